// Output connectors: pushes through every link (triggers under the fan-out count,
// MIDI, events, notifications of the operation list), and answers to pulls, converted from the
// output's own connector type to the kind of value asked for.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/PolyEngines.h"
#include "engine/MonoSoundProcess.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/Inst.h"
#include "model/Link.h"
#include "model/ModelSettings.h"
#include "model/TimedEvent.h"
#include "model/ValueCombine.h"
#include "model/ValueConversion.h"
#include "model/VoiceInitContext.h"
#include "model/values/PaintTool.h"

namespace {
// The type id of the sensor board, whose "Unique..." outputs answer integer pulls themselves.
constexpr int kSensorBoardTypeId = TypeIds::Kestrix;

// A null array counts as empty, so the conversions below can pass the owner's answer straight in
// without a check of their own.
template <typename T>
int CountOf(const std::vector<T>* array) {
  return array ? static_cast<int>(array->size()) : 0;
}
}  // namespace

CConnectorOut::CConnectorOut(CInst* owner, int index, int dx, int dy) : CConnectorBase(owner, index, dx, dy) {}

// The slot must not outlive this object in the process's listener list, so DropValueSlot
// unregisters it here. If the links' removal already dropped the slot, the second call does
// nothing.
CConnectorOut::~CConnectorOut() {
  DeleteLinks();
  DropValueSlot();
}

// The slot is dropped only when EraseLink returns true. Its offsets and engine pointer go with it;
// MakeValueSlot builds a fresh one when a later pass needs it.
void CConnectorOut::RemoveLink(CLink* link) {
  if (EraseLink(link)) DropValueSlot();
}

// The owner adapts its output types first, so the relink notification that follows travels over
// outputs whose types are already settled.
void CConnectorOut::OnLinksChanged() {
  if (!m_owner) return;
  m_owner->AdaptOutputTypes(m_index);
  L2R_ReLink2(NewTriggerId());
}

bool CConnectorOut::IsOwnSoundProcess(CMonoSoundProcess* process, int extra) {
  return m_owner && m_owner->IsOutputSoundProcess(process, m_index, extra);
}

// Clears the pointer only if the slot still names this process. If R2L_InitData has meanwhile
// bound the slot to process B, a late call for process A leaves B in place. RemoveListener is not
// called here, unlike in DropValueSlot.
void CConnectorOut::OnRemove(CMonoSoundProcess* process) {
  if (!m_valueSlot) return;
  CMonoSoundProcess* expected = process;
  m_valueSlot->process.compare_exchange_strong(expected, nullptr);
}

// --- pushes ---

void CConnectorOut::SendTrigger(DWORD triggerId) {
  CountEvent();
  CSynth* synth = m_owner ? m_owner->GetSynth() : nullptr;
  // Decided once, before the loop, so that Enter and Leave stay paired even if a push changes the
  // number of links. A single link needs no fan-out count.
  const bool fanOut = m_links.size() >= 2 && synth;
  if (fanOut) PhasesOf(*synth).EnterTriggerFanOut();
  // Indexing with the size read again on each turn: a push that alters m_links would invalidate an
  // iterator, but not this loop.
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->SendTrigger(triggerId);
  if (fanOut) PhasesOf(*synth).LeaveTriggerFanOut();
  // Comes after the links, and pulls the owner's value under the same trigger id.
  RefreshValueSlot(triggerId);
}

void CConnectorOut::SendMidi(DWORD triggerId, const CMidiMessage& message) {
  RecordMidi(message);
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->SendMidi(triggerId, message);
}

// The same event object reaches every link; an event kind that must prepare for that is told
// before the links (once) and before each link.
void CConnectorOut::SendEvent(CTimedEventBase* event) {
  if (!event) return;
  CConnectorBase::SendEvent(event);
  // With exactly one link the event is passed on without any preparation. Otherwise BeginFanOut
  // runs once, even when there are no links at all.
  if (m_links.size() == 1) {
    m_links.front()->SendEvent(event);
  } else {
    event->BeginFanOut();
    for (size_t i = 0; i < m_links.size(); ++i) {
      event->BeforeEachLink();
      m_links[i]->SendEvent(event);
    }
  }
  // Only a Value output can have changed its number through an event. The event brings no trigger
  // id, so the pull gets a new one.
  if (GetType() == ConnectorTypes::Value) RefreshValueSlot(NewTriggerId());
}

// Generates one forwarding method per operation of this group. The method returns void, so Ret and
// Neutral go unused and the links' results are ignored.
#define WB_CONN_OUT_PushEvery(Ret, Name, Params, Args, Neutral) \
  void CConnectorOut::Name Params {                              \
    for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->Name Args; \
  }
// Only the first link is asked, since one answer has to be returned; without links the operation's
// neutral value stands in for it.
#define WB_CONN_OUT_PushFirst(Ret, Name, Params, Args, Neutral) \
  Ret CConnectorOut::Name Params {                               \
    if (m_links.empty()) return Neutral;                         \
    return m_links.front()->Name Args;                           \
  }
// Swallows an entry of the operation list. An operation in one of the groups mapped to it below
// gets no body from the list, so it needs a handwritten one if this class defines it.
#define WB_CONN_OUT_Skip(...)
#define WB_CONN_OUT_Own WB_CONN_OUT_Skip
#define WB_CONN_OUT_PushSpecial WB_CONN_OUT_Skip
#define WB_CONN_OUT_PullEvery WB_CONN_OUT_Skip
#define WB_CONN_OUT_PullFirst WB_CONN_OUT_Skip
#define WB_CONN_OUT_PullGuarded WB_CONN_OUT_Skip
#define WB_CONN_OUT_PullSpecial WB_CONN_OUT_Skip
// The group name is pasted onto WB_CONN_OUT_ to choose the macro, so each group used in the list
// needs its macro defined above the include.
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_CONN_OUT_, Group)(Ret, Name, Params, Args, Neutral)
#include "model/InstOperations.def"
#undef WB_INST_OP

// Returns the first concrete type found in link order. Zero and Template both mean undecided and
// let the search go on; 0 comes back if no link can decide.
int CConnectorOut::L2R_GetInputType(DWORD triggerId) {
  for (size_t i = 0; i < m_links.size(); ++i) {
    const CConnectorIn* input = m_links[i]->GetInput();
    if (!input) continue;
    int type = input->GetType();
    // An input with no type of its own yet passes the question on through its link, to whatever
    // lies behind it.
    if (type == 0 || type == ConnectorTypes::Template) type = m_links[i]->L2R_GetInputType(triggerId);
    if (type != 0 && type != ConnectorTypes::Template) return type;
  }
  return 0;
}

int CConnectorOut::L2R_BusGetInputType(const CString& name, DWORD passId) {
  for (size_t i = 0; i < m_links.size(); ++i) {
    const int type = m_links[i]->L2R_BusGetInputType(name, passId);
    if (type != 0 && type != ConnectorTypes::Template) return type;
  }
  return 0;
}

// Stops at the first active link, so the links after it are not asked in this pass.
bool CConnectorOut::L2R_StreamIsActive(DWORD passId) {
  for (size_t i = 0; i < m_links.size(); ++i)
    if (m_links[i]->L2R_StreamIsActive(passId)) return true;
  return false;
}

// Adds up the answers of all links without stopping early, so each chain sees the voice event even
// when an earlier one has already returned voices.
int CConnectorOut::L2R_Voices(DWORD passId, CVoiceEvent* event, int kind) {
  int sum = 0;
  for (size_t i = 0; i < m_links.size(); ++i) sum += m_links[i]->L2R_Voices(passId, event, kind);
  return sum;
}

int CConnectorOut::L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind) {
  int sum = 0;
  for (size_t i = 0; i < m_links.size(); ++i) sum += m_links[i]->L2R_BusVoices(name, passId, event, kind);
  return sum;
}

// The chain drawn last lies on top, so the mouse asks the links from the last to the first.
CMousePositionInfo* CConnectorOut::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point) {
  CMousePositionInfo* first = nullptr;
  for (size_t i = m_links.size(); i-- > 0;) {
    CMousePositionInfo* answer = m_links[i]->L2R_GetMousePositionInfo(triggerId, point);
    // A link that holds the mouse capture decides alone, even if its answer is null. That is why
    // the loop goes on after a first hit: with three links, the top one may answer while the
    // bottom one has the capture, and then the bottom one's answer is returned.
    if (m_links[i]->HasMouseCapture()) return answer;
    if (!first) first = answer;
  }
  return first;
}

// Runs from the top link down, like the position query. The stop flag is read before each link, so
// an event that arrives already stopped reaches none; a null event cannot stop the loop.
void CConnectorOut::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event) {
  for (size_t i = m_links.size(); i-- > 0;) {
    if (event && event->m_stop) break;
    m_links[i]->L2R_TriggerIdMouse(triggerId, event);
  }
}

// --- pulls: the owner's answer, converted from the output's own type ---

int CConnectorOut::GetInt(DWORD triggerId) {
  using namespace ConnectorTypes;
  if (!m_owner) return 0;
  const WORD i = static_cast<WORD>(m_index);
  const int t = GetType();
  if (t == Int) return m_owner->R2L_GetInt(triggerId, i);
  // Checked before the type switch, so these outputs hand over the owner's integer unconverted
  // whatever type they have. The comparison is case-sensitive.
  if (m_owner->GetTypeId() == kSensorBoardTypeId && GetLabel().Left(6) == "Unique") return m_owner->R2L_GetInt(triggerId, i);
  switch (t) {
    case Boolean: return m_owner->R2L_GetBoolean(triggerId, i) ? 1 : 0;
    case Float: {
      const float x = m_owner->R2L_GetFloat(triggerId, i);
      // Truncation alone would turn a float just short of a whole number into the one below. The
      // small push away from zero makes 2.999995 give 3 and -2.999995 give -3, while 2.7 still
      // gives 2.
      return wb::TruncateToInt(x < 0 ? x - 0.00001f : x + 0.00001f);
    }
    case String:
      // A true word gives 1 before any number parsing is tried; other text is pulled again and
      // read as a decimal.
      if (wb::IsTrueWord(m_owner->R2L_GetString(triggerId, i))) return 1;
      return wb::DecimalToInt(m_owner->R2L_GetString(triggerId, i));
    case Trigger: return 0;
    // An array answers with its length, not its content: three floats of whatever value give 3,
    // and a null array gives 0.
    case FloatArray: return CountOf(m_owner->R2L_GetFloatArray(triggerId, i));
    case StringArray: return CountOf(m_owner->R2L_GetStringArray(triggerId, i));
    default: return m_owner->R2L_GetInt(triggerId, i);
  }
}

// Besides answering pulls, this supplies the number kept in the value slot. A String output
// holding a true word therefore feeds 1.0 into the stream code, and a Boolean output feeds 1.0 or
// 0.0.
float CConnectorOut::GetFloat(DWORD triggerId) {
  using namespace ConnectorTypes;
  if (!m_owner) return 0.0f;
  const WORD i = static_cast<WORD>(m_index);
  switch (GetType()) {
    case Float:
    case Value: return m_owner->R2L_GetFloat(triggerId, i);
    case Boolean: return m_owner->R2L_GetBoolean(triggerId, i) ? 1.0f : 0.0f;
    case Int: return static_cast<float>(m_owner->R2L_GetInt(triggerId, i));
    case String: {
      CString text = m_owner->R2L_GetString(triggerId, i);
      if (wb::IsTrueWord(text)) return 1.0f;
      text.MakeUpper();
      return static_cast<float>(wb::DecimalToDouble(text));
    }
    case Trigger: return 0.0f;
    case FloatArray: return static_cast<float>(CountOf(m_owner->R2L_GetFloatArray(triggerId, i)));
    case IntArray: return static_cast<float>(CountOf(m_owner->R2L_GetIntArray(triggerId, i)));
    case StringArray: return static_cast<float>(CountOf(m_owner->R2L_GetStringArray(triggerId, i)));
    default: return m_owner->R2L_GetFloat(triggerId, i);
  }
}

// Not the same as GetInt being non-zero: a Float of 0.3 is true here but truncates to 0 there.
// Arrays are true when they have at least one element.
bool CConnectorOut::GetBoolean(DWORD triggerId) {
  using namespace ConnectorTypes;
  if (!m_owner) return false;
  const WORD i = static_cast<WORD>(m_index);
  switch (GetType()) {
    case Int: return m_owner->R2L_GetInt(triggerId, i) != 0;
    case Float: return m_owner->R2L_GetFloat(triggerId, i) != 0.0f;  // NaN counts as true
    case String: return wb::IsTrueWord(m_owner->R2L_GetString(triggerId, i));
    case Trigger: return false;
    case FloatArray: return CountOf(m_owner->R2L_GetFloatArray(triggerId, i)) > 0;
    case StringArray: return CountOf(m_owner->R2L_GetStringArray(triggerId, i)) > 0;
    default: return m_owner->R2L_GetBoolean(triggerId, i);
  }
}

CString CConnectorOut::GetString(DWORD triggerId) {
  using namespace ConnectorTypes;
  if (!m_owner) return CString();
  const WORD i = static_cast<WORD>(m_index);
  const bool exact = wb::DisplayExactFloats();
  // Plain %g keeps six significant digits, the exact form eight: 0.1234567 reads as 0.123457 or as
  // 0.1234567.
  const char* f = exact ? "%.8g" : "%g";
  switch (GetType()) {
    case Float: return FormatString(f, static_cast<double>(m_owner->R2L_GetFloat(triggerId, i)));
    case Int: return FormatString("%d", m_owner->R2L_GetInt(triggerId, i));
    case Area: {
      const Gdiplus::RectF* r = m_owner->R2L_GetArea(triggerId, i);
      if (!r) return "0, 0, 0, 0";
      return FormatString(exact ? "%.8g, %.8g, %.8g, %.8g" : "%g, %g, %g, %g", static_cast<double>(r->X),
                          static_cast<double>(r->Y), static_cast<double>(r->Width), static_cast<double>(r->Height));
    }
    case Trigger: return CString();
    case Boolean: return m_owner->R2L_GetBoolean(triggerId, i) ? "True" : "False";
    case Point: {
      const Gdiplus::PointF p = m_owner->R2L_GetPoint(triggerId, i);
      return FormatString(exact ? "%.8g, %.8g" : "%g, %g", static_cast<double>(p.X), static_cast<double>(p.Y));
    }
    case FloatArray: {
      CString text;
      // Each element is followed by a line break, the last one included, so 1 and 2 give two
      // terminated lines. A null array and an empty one both give empty text.
      if (const wb::FloatArray* a = m_owner->R2L_GetFloatArray(triggerId, i))
        for (float v : *a) text += FormatString(exact ? "%.8g\r\n" : "%g\r\n", static_cast<double>(v));
      return text;
    }
    case IntArray: {
      CString text;
      if (const wb::IntArray* a = m_owner->R2L_GetIntArray(triggerId, i))
        for (int v : *a) text += FormatString("%d\r\n", v);
      return text;
    }
    case StringArray: {
      CString text;
      if (const wb::StringArray* a = m_owner->R2L_GetStringArray(triggerId, i))
        for (const CString& s : *a) text += s + "\r\n";
      return text;
    }
    case PointArray: {
      CString text;
      if (const wb::PointArray* a = m_owner->R2L_GetPointArray(triggerId, i))
        for (const Gdiplus::PointF& p : *a)
          text += FormatString(exact ? "%.8g, %.8g\r\n" : "%g, %g\r\n", static_cast<double>(p.X), static_cast<double>(p.Y));
      return text;
    }
    default: return m_owner->R2L_GetString(triggerId, i);
  }
}

// A single number fills both coordinates, so 3 becomes (3, 3), and a true Boolean becomes (1, 1).
Gdiplus::PointF CConnectorOut::GetPoint(DWORD triggerId) {
  using namespace ConnectorTypes;
  if (!m_owner) return Gdiplus::PointF();
  const WORD i = static_cast<WORD>(m_index);
  switch (GetType()) {
    case Float:
    case Value: {
      const float x = m_owner->R2L_GetFloat(triggerId, i);
      return Gdiplus::PointF(x, x);
    }
    case Int: {
      const float v = static_cast<float>(m_owner->R2L_GetInt(triggerId, i));
      return Gdiplus::PointF(v, v);
    }
    case Trigger: return Gdiplus::PointF();
    case Boolean: return m_owner->R2L_GetBoolean(triggerId, i) ? Gdiplus::PointF(1, 1) : Gdiplus::PointF();
    default: return m_owner->R2L_GetPoint(triggerId, i);
  }
}

// Either passes on the owner's own array or wraps one converted value in an array kept by this
// output. Both sources come as callables, so only the one needed is pulled. The caller must not
// delete the result, and the next wrapped answer of the same element type overwrites it. An array
// of another kind also goes through the scalar path: three floats asked for as integers give the
// single element 3.
template <typename T, typename Array, typename Scalar>
std::vector<T>* CConnectorOut::ArrayAnswer(int arrayType, Array ownerArray, Scalar scalar) {
  if (!m_owner) return nullptr;
  const int t = GetType();
  if (t == ConnectorTypes::String || t == ConnectorTypes::Template || t == arrayType) return ownerArray();
  if (t == ConnectorTypes::Trigger) return nullptr;
  T value = scalar();
  if (!m_oneElementArrays) m_oneElementArrays = std::make_unique<wb::CombinedArrays>();
  std::unique_ptr<std::vector<T>>& own = m_oneElementArrays->Of<T>();
  if (!own) own = std::make_unique<std::vector<T>>();
  own->assign(1, std::move(value));
  return own.get();
}

// The lambdas use m_owner unchecked; ArrayAnswer tests it before it calls either of them. The same
// holds for the three getters below.
wb::FloatArray* CConnectorOut::GetFloatArray(DWORD triggerId) {
  const WORD i = static_cast<WORD>(m_index);
  return ArrayAnswer<float>(
      ConnectorTypes::FloatArray, [&] { return m_owner->R2L_GetFloatArray(triggerId, i); },
      [&] { return GetFloat(triggerId); });
}

wb::IntArray* CConnectorOut::GetIntArray(DWORD triggerId) {
  const WORD i = static_cast<WORD>(m_index);
  return ArrayAnswer<int>(
      ConnectorTypes::IntArray, [&] { return m_owner->R2L_GetIntArray(triggerId, i); },
      [&] { return GetInt(triggerId); });
}

// The scalar path goes through GetString, so a float array asked for as strings gives one string
// with all its lines, not one string per number.
wb::StringArray* CConnectorOut::GetStringArray(DWORD triggerId) {
  const WORD i = static_cast<WORD>(m_index);
  return ArrayAnswer<CString>(
      ConnectorTypes::StringArray, [&] { return m_owner->R2L_GetStringArray(triggerId, i); },
      [&] { return GetString(triggerId); });
}

wb::PointArray* CConnectorOut::GetPointArray(DWORD triggerId) {
  const WORD i = static_cast<WORD>(m_index);
  return ArrayAnswer<Gdiplus::PointF>(
      ConnectorTypes::PointArray, [&] { return m_owner->R2L_GetPointArray(triggerId, i); },
      [&] { return GetPoint(triggerId); });
}

// The values an output asks its owner for as they are.
#define WB_CONN_OUT_VALUE_First(Ret, Getter, Operation) \
  Ret CConnectorOut::Getter(DWORD triggerId) {            \
    return m_owner ? m_owner->Operation(triggerId, static_cast<WORD>(m_index)) : nullptr; \
  }
// Entries marked Combine produce nothing here, so their getters have to be written out by hand.
// Entries marked First get the one-line getter above, which returns nullptr without an owner.
#define WB_CONN_OUT_VALUE_Combine(...)
#define WB_CONN_OUT_VALUE(Ret, Getter, Operation, Links) WB_CONN_OUT_VALUE_##Links(Ret, Getter, Operation)
WB_CONNECTOR_VALUES(WB_CONN_OUT_VALUE)
#undef WB_CONN_OUT_VALUE
#undef WB_CONN_OUT_VALUE_First
#undef WB_CONN_OUT_VALUE_Combine

CPaintTool* CConnectorOut::GetPaintTool(DWORD triggerId) {
  if (!m_owner) return nullptr;
  if (GetType() == ConnectorTypes::Colour) {
    const Gdiplus::ARGB* colour = m_owner->R2L_GetColor(triggerId, static_cast<WORD>(m_index));
    // The tool is created once and reused, so the returned pointer stays the same while each pull
    // gives it a new brush. A null colour becomes opaque black.
    if (!m_solidBrush) m_solidBrush = std::make_unique<CPaintTool>();
    m_solidBrush->SetBrush(new Gdiplus::SolidBrush(colour ? *colour : 0xFF000000u),
                           PaintToolKind::Brush);
    return m_solidBrush.get();
  }
  return m_owner->R2L_GetPaintTool(triggerId, static_cast<WORD>(m_index));
}

// --- stream passes ---

bool CConnectorOut::IsValueSlotType(int type) {
  using namespace ConnectorTypes;
  // Divides the stream passes in two: these types live in a slot this output fills itself, the
  // others are handed to the owner. Allocation, offset lookup, compile and initialisation all test
  // it and must agree, or code would read an offset that nobody fills.
  return type == String || type == Float || type == Int || type == Boolean || type == Value;
}

CConnectorOut::ValueSlot& CConnectorOut::MakeValueSlot() {
  if (!m_valueSlot) {
    m_valueSlot = std::make_unique<ValueSlot>();
    // The slot starts with the current value, as no trigger may arrive before it is first read.
    m_valueSlot->value = GetFloat(NewTriggerId());
  }
  return *m_valueSlot;
}

void CConnectorOut::DropValueSlot() {
  if (!m_valueSlot) return;
  // The exchange takes the process pointer out in one step, so an OnRemove that got there first
  // leaves null and no RemoveListener call follows. Unregistering must precede the reset.
  if (CMonoSoundProcess* process = m_valueSlot->process.exchange(nullptr)) process->RemoveListener(this);
  m_valueSlot.reset();
}

namespace {
bool PolyCompiling(const CInst* owner) {
  const CSynth* synth = owner ? owner->GetSynth() : nullptr;
  return synth && PhasesOf(*synth).IsPolyCompile();
}

// Four lanes of one float, each lane a single 32-bit store: the code that reads the slot on
// another thread sees an old or a new lane, never a torn one.
void WriteLanes(BYTE* at, float value) {
  // Copying the bits avoids reading a float through an integer pointer. Relaxed order protects
  // each lane by itself, but a reader may still see old and new lanes side by side.
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  auto* lanes = reinterpret_cast<std::uint32_t*>(at);
  for (int i = 0; i < 4; ++i) __atomic_store_n(lanes + i, bits, __ATOMIC_RELAXED);
}
}  // namespace

// The chosen offset must leave 16 bytes in the block for the four lanes; this is not checked here.
void CConnectorOut::BroadcastValueToBlock(BYTE* block, bool second) {
  if (!block || !m_valueSlot) return;
  const int offset = second ? m_valueSlot->secondOffset : m_valueSlot->firstOffset;
  WriteLanes(block + offset, m_valueSlot->value);
}

// Does nothing until a stream pass has made the slot, so outputs outside the stream code pay only
// for the test.
void CConnectorOut::RefreshValueSlot(DWORD triggerId) {
  if (!m_valueSlot || !m_owner || !m_owner->GetSynth()) return;
  m_valueSlot->value = GetFloat(triggerId);
  // Read once into a local, because OnRemove can clear the member between the test and the use.
  CMonoSoundProcess* process = m_valueSlot->process.load();
  if (process && process->GetDataBlock()) BroadcastValueToBlock(process->GetDataBlock(), false);
  // The value also goes into every voice of the poly engine it feeds, while that engine lives.
  if (m_valueSlot->secondOffset > 0 && m_valueSlot->voiceEngine &&
      PolyEnginesOf(*m_owner->GetSynth()).Has(m_valueSlot->voiceEngine))
    m_valueSlot->voiceEngine->SetVoiceValue(m_valueSlot->secondOffset, m_valueSlot->value);
}

// Several links can lead here in one pass; the pass id lets only the first visit reserve space, so
// all readers share one slot.
void CConnectorOut::R2L_AllocateOffsets(DWORD passId, int& nextOffset) {
  if (passId == m_allocationPassId || !m_owner) return;
  m_allocationPassId = passId;
  if (!IsValueSlotType(GetType())) {
    m_owner->R2L_AllocateOffsets(passId, nextOffset, static_cast<WORD>(m_index));
    return;
  }
  ValueSlot& slot = MakeValueSlot();
  slot.firstOffset = nextOffset;
  if (PolyCompiling(m_owner)) slot.secondOffset = nextOffset;
  // Four lanes of four bytes: a slot placed at 32 moves the next free offset to 48.
  nextOffset += 16;
}

// Shares its pass id with R2L_AllocateOffsets, so the two need different ids; under the same id
// the second would return at once.
void CConnectorOut::R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset) {
  if (passId == m_allocationPassId || !m_owner) return;
  m_allocationPassId = passId;
  m_owner->R2L_AllocateOffsets2(callerData, passId, nextOffset, static_cast<WORD>(m_index));
}

void CConnectorOut::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position) {
  // Each of the four stages remembers its own pass id, so one pass can visit the output once per
  // stage. The range test must come before the array access.
  if (!m_owner || stage < 0 || stage > 3 || passId == m_compilePassIds[stage]) return;
  m_compilePassIds[stage] = passId;
  if (IsValueSlotType(GetType())) return;  // the slot is written from outside the code
  m_owner->R2L_Compile(passId, stage, buffer, position, static_cast<WORD>(m_index));
}

int CConnectorOut::GetOffset(DWORD passId) {
  if (passId == m_offsetPassId) return m_cachedOffset;
  // Stored before the owner is asked, so a loop that comes back here gets the previous offset
  // instead of recursing without end. The answer then holds for the whole pass, so allocation has
  // to be finished before the first call.
  m_offsetPassId = passId;
  if (IsValueSlotType(GetType())) {
    const ValueSlot& slot = MakeValueSlot();
    m_cachedOffset = PolyCompiling(m_owner) ? slot.secondOffset : slot.firstOffset;
  } else {
    m_cachedOffset = m_owner ? m_owner->R2L_GetOffset(passId, static_cast<WORD>(m_index)) : 0;
  }
  return m_cachedOffset;
}

void CConnectorOut::R2L_InitData(DWORD passId, CMonoSoundProcess* process) {
  if (!m_owner) return;
  if (!IsValueSlotType(GetType())) {
    m_owner->R2L_InitData(passId, process, static_cast<WORD>(m_index));
    return;
  }
  // Unlike R2L_InitSound, this does not create a slot: without an earlier allocation or offset
  // lookup there is no place to write to.
  if (!m_valueSlot || m_valueSlot->initPassId == passId) return;
  m_valueSlot->initPassId = passId;
  m_valueSlot->value = GetFloat(passId);
  if (!process) return;
  // The listener is registered only when the process changes, so repeated passes with the same one
  // do not add it twice. A former process is told to forget this output, or it would go on
  // reporting to it.
  if (m_valueSlot->process.load() != process) {
    if (CMonoSoundProcess* former = m_valueSlot->process.exchange(process)) former->RemoveListener(this);
    process->AddListener(this);
  }
  // Also into a block the slot already had: the allocation may have moved the slot.
  BroadcastValueToBlock(process->GetDataBlock(), false);
}

void CConnectorOut::R2L_InitSound(DWORD passId, CSoundObject* sound) {
  if (!m_owner) return;
  if (!IsValueSlotType(GetType())) {
    m_owner->R2L_InitSound(passId, sound, static_cast<WORD>(m_index));
    return;
  }
  ValueSlot& slot = MakeValueSlot();
  if (slot.soundPassId == passId) return;
  // Marked before the null check, so a visit without a sound also uses up this pass.
  slot.soundPassId = passId;
  if (!sound) return;
  sound->AddScalarOutput(this);
  // RefreshValueSlot later sends new values to the voices through this pointer, after checking
  // that the engine still exists.
  slot.voiceEngine = sound->owner;
}

void CConnectorOut::R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector) {
  if (!m_owner || GetType() != ConnectorTypes::Bus) return;
  m_owner->R2L_BusGetPolyStreamEndPoints(name, passId, collector, static_cast<WORD>(m_index));
  // The type is read again after the owner's visit, and the search goes forward through the links
  // only if the output is still a bus.
  if (GetType() == ConnectorTypes::Bus) L2R_BusGetPolyStreamEndPoints(name, passId, collector);
}

// --- the poly stream visit ---

void CConnectorOut::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector) {
  if (!IsConnectorTypeInClass(GetType(), ConnectorTypes::ClassStream)) return;
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->L2R_GetPolyStreamEndPoints(passId, collector);
}

void CConnectorOut::L2R_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector) {
  if (GetType() != ConnectorTypes::Bus) return;
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->L2R_BusGetPolyStreamEndPoints(name, passId, collector);
}

// Searches both ways from this output: first back through the owner, then forward through the
// links, with both adding to the same collector.
void CConnectorOut::VisitPolyStream(DWORD passId, CStreamEndPoints* collector) {
  if (!m_owner || !IsConnectorTypeInClass(GetType(), ConnectorTypes::ClassStream)) return;
  m_owner->R2L_GetPolyStreamEndPoints(passId, collector, static_cast<WORD>(m_index));
  L2R_GetPolyStreamEndPoints(passId, collector);
}
