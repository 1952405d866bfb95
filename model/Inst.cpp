// The component base: construction from the descriptor, destruction, the common component
// record, geometry, the neutral defaults of the operation list, and the defaults that do work
// (after-load relinking, retyping, MIDI arrival, removal from the schematic).
#include "model/Inst.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "engine/RedrawQueue.h"
#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/PropertyEditor.h"
#include "model/DrawingTable.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/StateData.h"
#include "model/LoadProgress.h"
#include "model/ModelSettings.h"
#include "model/TimedEvent.h"
#include "model/ValueConversion.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"

namespace {
// The trigger counter of components without engine. Waves start on several threads, so the
// counter is atomic (the first id handed out is 0).
std::atomic<DWORD> g_triggerCounter{0};
// Each flag stands alone and publishes no other data, so relaxed loads and stores are enough.
std::atomic<bool> g_highlightPass{true};
std::atomic<bool> g_relinkTrigger{true};

// MIDI queued for the UI thread arrives at this input index.
constexpr WORD kQueuedMidiIndex = 99;

// A component without an engine has no stop flag and answers false, so its Load and Save run in
// full.
bool StopFlagSet(const CSynth* synth) {
  return synth && PhasesOf(*synth).IsLoadStopped();
}
}  // namespace

namespace wb {
bool HighlightPassOn() { return g_highlightPass.load(std::memory_order_relaxed); }
void SetHighlightPass(bool on) { g_highlightPass.store(on, std::memory_order_relaxed); }
bool RelinkTriggerOn() { return g_relinkTrigger.load(std::memory_order_relaxed); }
void SetRelinkTrigger(bool on) { g_relinkTrigger.store(on, std::memory_order_relaxed); }

// Values up to 1020 pass unchanged, 0 included. Larger ones wrap into 1 to 1020, so the cast to
// WORD loses nothing.
WORD FoldLoadedCoordinate(unsigned value) {
  if (value > 1020) value = (value - 1) % 1020 + 1;  // 1021 -> 1, 2040 -> 1020, 2041 -> 1
  return static_cast<WORD>(value);
}
}  // namespace wb

// --- life ---

CInst::CInst(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : m_synth(engine ? engine : (parent ? parent->GetSynth() : nullptr)), m_parent(parent), m_kindTypeId(typeId) {
  m_symbol = GetPrimitiveSymbol(typeId);
  m_x = static_cast<WORD>(wb::TruncateToInt(position.X));
  m_y = static_cast<WORD>(wb::TruncateToInt(position.Y));
  try {
    if (m_symbol && typeId != TypeIds::Custom) {
      m_symbol->CreateOutputConnectors(this, m_outputs);
      m_symbol->CreateInputConnectors(this, m_inputs);
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the connectors made
    // so far are deleted here before the exception goes on.
    DeleteConnectors();
    throw;
  }
  bool fixedStreamInput = false;
  for (CConnectorIn* input : m_inputs)
    if (IsConnectorTypeInClass(input->GetType(), ConnectorTypes::ClassPolyOrMono)) fixedStreamInput = true;
  // AfterLoad looks for the same class of inputs and relinks from each, so a component without
  // such an input has no need of the queue here.
  if (fixedStreamInput) QueueForAfterLoad();
}

CInst::~CInst() {
  DeleteConnectors();
  // While the engine closes, the parent's register list and the redraw queue are left alone. At
  // other times both must drop this pointer, or they would keep the address of a deleted
  // component.
  if (!IsSynthClosing()) {
    RemoveFromParentRegisterList();
    if (m_synth) RedrawsOf(*m_synth).ForgetComponent({this});
  }
}

void CInst::DeleteConnectors() {
  for (CConnectorIn* input : m_inputs) delete input;
  m_inputs.clear();
  for (CConnectorOut* output : m_outputs) delete output;
  m_outputs.clear();
}

namespace {
// A position outside the list, negative or equal to the count, appends instead of failing.
template <typename C>
void InsertAt(std::vector<C*>& list, int position, C* connector) {
  if (position >= 0 && position < static_cast<int>(list.size()))
    list.insert(list.begin() + position, connector);
  else
    list.push_back(connector);
}
// Takes the connector out of the list without deleting it. From then on DeleteConnectors no longer
// reaches it, so the caller has to keep or delete it.
template <typename C>
C* TakeAt(std::vector<C*>& list, int position) {
  if (position < 0 || position >= static_cast<int>(list.size())) return nullptr;
  C* taken = list[static_cast<size_t>(position)];
  list.erase(list.begin() + position);
  return taken;
}
}  // namespace

void CInst::InsertInputAt(int position, CConnectorIn* connector) { InsertAt(m_inputs, position, connector); }
void CInst::InsertOutputAt(int position, CConnectorOut* connector) { InsertAt(m_outputs, position, connector); }
CConnectorIn* CInst::TakeInputAt(int position) { return TakeAt(m_inputs, position); }
CConnectorOut* CInst::TakeOutputAt(int position) { return TakeAt(m_outputs, position); }

void CInst::SwapConnectors(bool inputs, int a, int b) {
  const int n = inputs ? GetInputCount() : GetOutputCount();
  if (a < 0 || b < 0 || a >= n || b >= n) return;
  if (inputs)
    std::swap(m_inputs[static_cast<size_t>(a)], m_inputs[static_cast<size_t>(b)]);
  else
    std::swap(m_outputs[static_cast<size_t>(a)], m_outputs[static_cast<size_t>(b)]);
}

CConnectorIn* CInst::AddInput(int type, int dx, int dy) {
  // The count is read before the push, so it equals the place the new connector takes: 0 for the
  // first, 1 for the second.
  auto* input = new CConnectorIn(this, GetInputCount(), dx, dy);
  input->SetType(type);
  m_inputs.push_back(input);
  return input;
}

CConnectorOut* CInst::AddOutput(int type, int dx, int dy) {
  auto* output = new CConnectorOut(this, GetOutputCount(), dx, dy);
  output->SetType(type);
  m_outputs.push_back(output);
  return output;
}

// The id comes from the symbol, not from m_kindTypeId: a kind without a symbol gives 0 here, while
// GetName and GetDescription still look up the id given at construction.
int CInst::GetTypeId() const { return m_symbol ? m_symbol->GetId() : 0; }

// --- the neutral defaults ---

#define WB_INST_DEFAULT_Neutral(Ret, Name, Params, Index, Neutral) \
  Ret CInst::Name WB_INST_FULL_PARAMS(Index, Params) { return Neutral; }
// Operations marked Custom in the list expand to nothing here, so each one needs a body written by
// hand; the Neutral ones get a body that just returns their neutral value.
#define WB_INST_DEFAULT_Custom(...)
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_INST_DEFAULT_, Impl)(Ret, Name, Params, Index, Neutral)
#include "model/InstOperations.def"
#undef WB_INST_OP
#undef WB_INST_DEFAULT_Neutral
#undef WB_INST_DEFAULT_Custom

// --- identity and the common component record ---

// A kind's texts are data: the string ids of its row in the type-id table.
CString CInst::GetName() { return wb::TypeIdNameText(m_kindTypeId); }
CString CInst::GetDescription() { return wb::TypeIdDescriptionText(m_kindTypeId); }

// The common record: position (bytes up to file version 120, else u16), label, then the kind's own
// data. The type id before it belongs to the container.
void CInst::Load(CArchive& ar, int fileVersion) {
  // A stopped load returns before reading a byte, so the archive stays where it was and the
  // position and label keep their values.
  if (StopFlagSet(m_synth)) return;
  LoadPosition(ar, fileVersion);
  ar >> m_label;
  LoadData(ar, fileVersion);
}

void CInst::Save(CArchive& ar) {
  if (StopFlagSet(m_synth)) return;
  // The type id goes in front of what Load reads, so a reader has to take it off the archive
  // before calling Load. From the position on, the order here must match Load's.
  ar << static_cast<WORD>(GetTypeId());
  SavePosition(ar);
  ar << m_label;
  SaveData(ar);
}

void CInst::LoadPosition(CArchive& ar, int fileVersion) {
  unsigned x, y;
  if (fileVersion <= 120) {
    BYTE bx, by;
    ar >> bx >> by;
    x = bx;
    y = by;
  } else {
    WORD wx, wy;
    ar >> wx >> wy;
    x = wx;
    y = wy;
  }
  // Folding matters for the 16-bit form, as a byte reaches just 255. A stored 65535 becomes 65534
  // % 1020 + 1 = 255.
  m_x = wb::FoldLoadedCoordinate(x);
  m_y = wb::FoldLoadedCoordinate(y);
}

void CInst::SavePosition(CArchive& ar) const {
  // LoadPosition expects bytes for file versions up to 120 and words above that, so this setting
  // has to agree with the version given to the reader; otherwise all that follows in the archive
  // is read from the wrong place.
  if (wb::SavePositionsAsBytes())
    ar << static_cast<BYTE>(m_x) << static_cast<BYTE>(m_y);
  else
    ar << m_x << m_y;
}

void CInst::AfterLoad() {
  for (int i = 0; i < GetInputCount(); ++i)
    if (IsConnectorTypeInClass(m_inputs[i]->GetType(), ConnectorTypes::ClassPolyOrMono))
      L2R_ReLink2(NewTriggerId(), static_cast<WORD>(i));
}

void CInst::AfterLoadTree() { AfterLoad(); }

// --- geometry ---

bool CInst::Move(float dx, float dy) {
  auto moved = [](WORD stored, float d) {
    if (std::isnan(d)) return stored;  // no direction: no move
    // The sum is made in double and clamped before the cast, so a move past the edge stops there
    // instead of wrapping: 3 moved by -5 gives 0. Halves round away from zero, so 2.5 moves by 3.
    const double v = static_cast<double>(stored) + std::round(static_cast<double>(d));
    return static_cast<WORD>(std::clamp(v, 0.0, 65535.0));
  };
  const WORD x = moved(m_x, dx), y = moved(m_y, dy);
  // False tells the caller that nothing changed, as when dx and dy are both 0.4 and round to 0, or
  // when the component is already held at the edge.
  if (x == m_x && y == m_y) return false;
  m_x = x;
  m_y = y;
  return true;
}

WORD CInst::GetX() { return m_x; }
WORD CInst::GetY() { return m_y; }

Gdiplus::RectF CInst::GetRect(float zoom) {
  // The negative size makes DrawFitted return early and fails OverlapsClip against any given clip,
  // so Draw does not reach DrawBody for such a component unless the clip is null.
  if (!m_symbol) return Gdiplus::RectF(-999, -999, -999, -999);
  const Gdiplus::RectF& body = m_symbol->GetBody();
  // The body is relative to the component's place, both in grid units, and the sum is scaled last:
  // m_x 10, body.X 1 and zoom 8 give a left edge of 88.
  return Gdiplus::RectF((m_x + body.X) * zoom, (m_y + body.Y) * zoom, body.Width * zoom, body.Height * zoom);
}

Gdiplus::RectF CInst::GetLabelRect(Gdiplus::PointF position) {
  const float width = m_symbol ? m_symbol->GetBody().Width : 6.0f;
  // The rectangle is in grid units, without zoom. It starts 1.5 above the position and is 2 high,
  // so for Y = 10 it runs from 8.5 to 10.5.
  return Gdiplus::RectF(position.X, position.Y - 1.5f, width, 2.0f);
}

void CInst::SetLabel(const CString& label) {
  m_label = label;
  // A property's panel shows the label: its editor module hears of it at input 0.
  if (IsPropertyEnabled())
    if (CPropertyEditor* editor = GetPropertyEditor()) editor->L2R_TriggerId(NewTriggerId(), 0);
}

// --- questions ---

bool CInst::IsInCurrentModule() {
  // The middle test matters when no module is current: without it a component with no parent would
  // compare null with null and answer true.
  return m_synth && SessionOf(*m_synth).GetCurrentModule() && SessionOf(*m_synth).GetCurrentModule() == m_parent;
}

bool CInst::IsRemoved(bool askParents) {
  if (RunMode() != 0) return false;
  if (m_removed) return true;
  // The parent is asked with true as well, so the question climbs until a removed ancestor or the
  // top is met. This is how a component inside a removed module counts as removed though its own
  // flag is clear.
  if (askParents && m_synth && m_parent) return m_parent->IsRemoved(true);
  return false;
}

bool CInst::IsSuperseded() { return m_symbol && (m_symbol->GetFlags() & CPrimitiveSymbol::FlagSuperseded); }

bool CInst::HasConnectorType(int type) {
  if (m_symbol && m_symbol->HasPinOfConnectorType(type)) return true;
  // The symbol knows just its declared pins. These loops ask about the connectors the component
  // has now, which can include ones added since construction.
  for (int i = 0; i < GetInputCount(); ++i) {
    const wb::ConnectorTypeList types = GetInputTypes(i);
    if (std::find(types.begin(), types.end(), type) != types.end()) return true;
  }
  for (int i = 0; i < GetOutputCount(); ++i) {
    const wb::ConnectorTypeList types = GetOutputTypes(i);
    if (std::find(types.begin(), types.end(), type) != types.end()) return true;
  }
  return false;
}

void CInst::SetInputType(int i, int type) {
  if (CConnectorIn* input = GetInput(i)) input->SetType(type);
}

void CInst::SetOutputType(int i, int type) {
  if (CConnectorOut* output = GetOutput(i)) output->SetType(type);
}

namespace {
// Connector i read as a signed 16-bit index; null when negative or beyond the count.
template <typename T>
T* ConnectorAt(const std::vector<T*>& list, int i) {
  // Just the low 16 bits count: 65535 becomes -1 and gives null, while 65536 becomes 0 and gives
  // the first connector. GetInput and GetOutput test the full int instead.
  const short index = static_cast<short>(i);
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}
template <typename T>
bool ConnectorIs(const std::vector<T*>& list, int i, int type) {
  const T* c = ConnectorAt(list, i);
  return c && c->GetType() == type;
}
}  // namespace

// These questions compare with one exact type, not a class: once R2L_SetInOutType has turned an
// input from Stream to Poly, IsInputStream answers false for it.
bool CInst::IsInputTemplate(int i) { return ConnectorIs(m_inputs, i, ConnectorTypes::Template); }
bool CInst::IsOutputTemplate(int i) { return ConnectorIs(m_outputs, i, ConnectorTypes::Template); }
bool CInst::IsInputStream(int i) { return ConnectorIs(m_inputs, i, ConnectorTypes::Stream); }
bool CInst::IsOutputStream(int i) { return ConnectorIs(m_outputs, i, ConnectorTypes::Stream); }
bool CInst::IsInputStreamBoolean(int i) { return ConnectorIs(m_inputs, i, ConnectorTypes::StreamBoolean); }
bool CInst::IsOutputStreamBoolean(int i) { return ConnectorIs(m_outputs, i, ConnectorTypes::StreamBoolean); }
bool CInst::IsInputStreamDouble(int i) { return ConnectorIs(m_inputs, i, ConnectorTypes::StreamDouble); }
bool CInst::IsOutputStreamDouble(int i) { return ConnectorIs(m_outputs, i, ConnectorTypes::StreamDouble); }

bool CInst::IsInputLinked(int i) {
  const CConnectorIn* input = GetInput(i);
  return input && input->HasLinks();
}

CConnectorIn* CInst::GetInput(int i) const {
  return i >= 0 && i < GetInputCount() ? m_inputs[static_cast<size_t>(i)] : nullptr;
}

CConnectorOut* CInst::GetOutput(int i) const {
  return i >= 0 && i < GetOutputCount() ? m_outputs[static_cast<size_t>(i)] : nullptr;
}

bool CInst::InBool(int i, DWORD triggerId, bool unlinked) const {
  CConnectorIn* in = GetInput(i);
  // A missing input and one without links both give the caller's fallback; the connector is asked
  // for a value just when it has links. InInt, InFloat and InString follow the same rule.
  return in && in->HasLinks() ? in->GetBoolean(triggerId) : unlinked;
}

int CInst::InInt(int i, DWORD triggerId, int unlinked) const {
  CConnectorIn* in = GetInput(i);
  return in && in->HasLinks() ? in->GetInt(triggerId) : unlinked;
}

float CInst::InFloat(int i, DWORD triggerId, float unlinked) const {
  CConnectorIn* in = GetInput(i);
  return in && in->HasLinks() ? in->GetFloat(triggerId) : unlinked;
}

CString CInst::InString(int i, DWORD triggerId, const CString& unlinked) const {
  CConnectorIn* in = GetInput(i);
  return in && in->HasLinks() ? in->GetString(triggerId) : unlinked;
}

bool CInst::IsInputSoundProcess(CMonoSoundProcess* process, int index, int extra) {
  // The null test keeps a component that has no sound process of its own from claiming a null
  // process as its own.
  return process && process == m_ownSoundProcess;
}

bool CInst::IsOutputSoundProcess(CMonoSoundProcess* process, int index, int extra) {
  return process && process == m_ownSoundProcess;
}

// The editor asks for the data of kinds whose state it changes; a kind that does not keep any
// answers nothing. This can be reached from preset changes on the audio thread, so it never shows a
// message box: it logs once.
namespace {
// Set around the GetData call in GetDataIfKept, where having no data is a normal answer that
// should not be logged. Being per thread, it does not silence a GetData call made elsewhere at the
// same time.
thread_local bool t_askingIfKept = false;
}  // namespace

CStateData* CInst::GetData() {
  if (!t_askingIfKept) wb::LogOnce("CInst::GetData", "Error: GetData");
  return nullptr;
}

CStateData* CInst::GetDataIfKept() {
  t_askingIfKept = true;
  CStateData* data = GetData();
  t_askingIfKept = false;
  return data;
}

// --- drawing: through the kind's drawing table (model/DrawingTable.h) ---

void CInst::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  // The table is looked up at each call, so one registered later takes effect at the next drawing.
  // The other drawing operations below do the same.
  wb::InstDrawing(GetTypeId()).getOutline(*this, path, position, zoom);
}

namespace {
// Whether the body rectangle overlaps the clip rectangle by more than 2^-23 in both directions.
bool OverlapsClip(const Gdiplus::RectF& r, const Gdiplus::RectF* clip) {
  if (!clip) return true;
  constexpr float kEpsilon = 1.0f / 8388608.0f;
  // The overlap is negative for rectangles that lie apart and 0 for ones that just touch: a right
  // edge at 10 against a clip starting at 10 does not count.
  const float overlapX = std::min(r.GetRight(), clip->GetRight()) - std::max(r.X, clip->X);
  const float overlapY = std::min(r.GetBottom(), clip->GetBottom()) - std::max(r.Y, clip->Y);
  return overlapX > kEpsilon && overlapY > kEpsilon;
}
}  // namespace

void CInst::Draw(Gdiplus::Graphics* g, float zoom, const Gdiplus::RectF* clip, int flags) {
  // GetRect is already scaled by the zoom, so the clip must be in the same scaled units, while
  // DrawBody gets the position in grid units with the zoom beside it.
  if (OverlapsClip(GetRect(zoom), clip)) DrawBody(g, Gdiplus::PointF(m_x, m_y), zoom, clip, flags);
}

void CInst::DrawConnectorsOnly(Gdiplus::Graphics* g, float zoom, const Gdiplus::RectF* clip, int flags) {
  if (OverlapsClip(GetRect(zoom), clip)) DrawConnectors(g, Gdiplus::PointF(m_x, m_y), zoom, false);
}

void CInst::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                     int flags) {
  wb::InstDrawing(GetTypeId()).drawBody(*this, g, position, zoom, clip, flags);
}

void CInst::DrawConnectors(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, bool highlight) {
  wb::InstDrawing(GetTypeId()).drawConnectors(*this, g, position, zoom, highlight);
}

void CInst::DrawLabel(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  wb::InstDrawing(GetTypeId()).drawLabel(*this, g, position, zoom);
}

void CInst::DrawSupersededOutline(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  wb::InstDrawing(GetTypeId()).drawSupersededOutline(*this, g, position, zoom);
}

void CInst::DrawErrorOutline(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  wb::InstDrawing(GetTypeId()).drawErrorOutline(*this, g, position, zoom);
}

void CInst::Invalidate(const Gdiplus::RectF* rect) {
  if (m_synth) RedrawsOf(*m_synth).QueueRedraw(this, rect ? *rect : Gdiplus::RectF());
}

void CInst::DrawFitted(Gdiplus::Graphics* g, const Gdiplus::RectF& target, int flags) {
  const Gdiplus::RectF body = GetRect(1.0f);
  if (body.Width <= 0 || body.Height <= 0) return;
  // The smaller ratio keeps the proportions and fits both directions: a 4 by 2 body in an 80 by 20
  // target has ratios 20 and 10, so it is drawn at 10, as 40 by 20.
  const float z = std::min(target.Width / body.Width, target.Height / body.Height);
  DrawBody(g, Gdiplus::PointF(target.X / z - body.X, target.Y / z - body.Y), z, nullptr, flags);
}

// --- messages with a default of their own ---

// Kinds that handle MIDI on the UI thread have it sent there through the engine's GUI queue, as a
// MIDI event marked with input 99; it comes back through T_Event.
void CInst::OnMidi(const CMidiMessage& message, int index) {
  if (m_synth && QueuesMidi(message, index)) {
    auto* event = new CTimedEventMIDI(this);
    // The mark replaces the input index, so the original index does not travel with the event, and
    // the message reaches L2R_TriggerIdMidi with 99.
    event->m_index = kQueuedMidiIndex;
    event->m_message = message;
    event->m_time = PhasesOf(*m_synth).GetEventTime();
    PhasesOf(*m_synth).QueueUiEvent(event);
    return;
  }
  L2R_TriggerIdMidi(NewTriggerId(), message, static_cast<WORD>(index));
}

void CInst::T_Event(CTimedEventBase* event, WORD inIndex) {
  const auto* midi = event && event->GetType() == TimedEventKinds::Midi ? dynamic_cast<CTimedEventMIDI*>(event) : nullptr;
  if (inIndex == kQueuedMidiIndex) {
    if (midi) {
      // The message goes straight to L2R_TriggerIdMidi: OnMidi could queue it again and it would
      // circle without end. The copy keeps the message apart from the event while the receivers
      // run.
      const CMidiMessage copy = midi->m_message;
      L2R_TriggerIdMidi(NewTriggerId(), copy, kQueuedMidiIndex);
    }
    // Whatever else arrives at the queue's index is dropped here and does not reach OnMidi.
    return;
  }
  if (midi) OnMidi(midi->m_message, inIndex);
  // A script's Midi object sent as a value: its message, copied when the script sent it.
  const auto* value = event && event->GetType() == TimedEventKinds::Value ? dynamic_cast<CTimedEventValue*>(event) : nullptr;
  if (value && value->m_hasMidi) OnMidi(value->m_midi, inIndex);
}

void CInst::L2R_ReLink2(DWORD passId, WORD inIndex) {
  // The id marks one wave. A component reached again by the same wave, through a loop or a second
  // path, returns here, which is what ends the wave in a cyclic schematic. R2L_SetInOutType shares
  // the same field.
  if (passId == m_passId) return;
  m_passId = passId;
  AdaptInputTypes(inIndex);
  if (CConnectorIn* input = GetInput(inIndex)) {
    const int type = input->GetType();
    if (IsConnectorTypeInClass(type, ConnectorTypes::ClassPolyOrMono)) {
      // An input of fixed type turns the wave round and sends its type back upstream. That needs a
      // new id, because the components the wave came through have already stored passId and would
      // ignore it.
      input->R2L_SetInOutType(NewTriggerId(), type);
      return;
    }
    // An input whose type neither adapts nor is a template ends the wave, since nothing behind it
    // depends on the link. If there is no input at inIndex, the wave goes on to the outputs.
    if (type != ConnectorTypes::Template && !IsConnectorTypeInClass(type, ConnectorTypes::ClassAdaptableStream))
      return;
  }
  for (CConnectorOut* output : m_outputs) output->L2R_ReLink2(passId);
}

void CInst::R2L_SetInOutType(DWORD passId, int type, WORD outIndex) {
  using namespace ConnectorTypes;
  if (passId == m_passId) return;
  m_passId = passId;
  if (!IsConnectorTypeInClass(type, ClassStream) || !m_symbol) return;
  const int family = IsConnectorTypeInClass(type, ClassPoly) ? Poly : IsConnectorTypeInClass(type, ClassMono) ? Mono : Stream;
  const bool mono4 = type == Mono4 || type == Mono4Double;
  // Combines the declared variant of a pin with the family that arrived: for Poly, a StreamBoolean
  // pin becomes PolyBoolean, a StreamDouble pin PolyDouble and a plain Stream pin Poly. The
  // four-fold mono types are tested before the family, or they would be reduced to it.
  auto adapted = [&](int declared) -> int {
    switch (declared) {
      case StreamBoolean: return family == Poly ? PolyBoolean : family == Mono ? MonoBoolean : StreamBoolean;
      case StreamDouble: return mono4 ? Mono4Double : family == Poly ? PolyDouble : family == Mono ? MonoDouble : StreamDouble;
      default: return mono4 ? static_cast<int>(Mono4) : family;
    }
  };
  const auto& inPins = m_symbol->GetInputs();
  // Pins and connectors are paired by index, and both counts bound the loop because connectors can
  // be added or taken after construction.
  for (size_t i = 0; i < inPins.size() && i < m_inputs.size(); ++i) {
    // The choice rests on the pin's declared type, not the connector's current one. An input
    // already turned to Poly can therefore still follow a later change to Mono.
    const int declared = inPins[i]->GetConnectorType();
    if (!IsConnectorTypeInClass(declared, ClassAdaptableStream)) continue;
    const int n = adapted(declared);
    m_inputs[i]->SetType(n);
    // The wave carries the same id further upstream, so a component feeding several of these
    // inputs adapts once. The outputs below just change their type and send nothing on.
    m_inputs[i]->R2L_SetInOutType(passId, n);
  }
  const auto& outPins = m_symbol->GetOutputs();
  for (size_t i = 0; i < outPins.size() && i < m_outputs.size(); ++i) {
    const int declared = outPins[i]->GetConnectorType();
    if (IsConnectorTypeInClass(declared, ClassAdaptableStream)) m_outputs[i]->SetType(adapted(declared));
  }
}

void CInst::AdaptOutputTypes(int outputIndex) {
  using namespace ConnectorTypes;
  if (!m_symbol || outputIndex < 0 || outputIndex >= static_cast<int>(m_symbol->GetOutputs().size())) return;
  CConnectorOut* output = GetOutput(outputIndex);
  // As long as the output has a link its adapted type stays; the reset to the declared types is
  // for an output that has none left.
  if (!output || output->HasLinks()) return;
  const int declared = m_symbol->GetOutputs()[static_cast<size_t>(outputIndex)]->GetConnectorType();
  if (!IsConnectorTypeInClass(declared, ClassAdaptableStream) || output->GetType() == declared) return;
  const DWORD passId = NewTriggerId();
  output->SetType(declared);
  const auto& inPins = m_symbol->GetInputs();
  for (size_t i = 0; i < inPins.size() && i < m_inputs.size(); ++i) {
    const int pinType = inPins[i]->GetConnectorType();
    if (IsConnectorTypeInClass(pinType, ClassAdaptableStream) && m_inputs[i]->GetType() != pinType) {
      m_inputs[i]->SetType(pinType);
      m_inputs[i]->R2L_SetInOutType(passId, pinType);
    }
  }
  const auto& outPins = m_symbol->GetOutputs();
  for (size_t i = 0; i < outPins.size() && i < m_outputs.size(); ++i)
    if (IsConnectorTypeInClass(outPins[i]->GetConnectorType(), ClassAdaptableStream))
      m_outputs[i]->SetType(outPins[i]->GetConnectorType());
  // This comes after all the types are back to the declared ones, so the wave starts from a
  // settled component. A fixed input further down can then answer through L2R_ReLink2 and set the
  // types anew.
  for (CConnectorOut* out : m_outputs)
    if (IsConnectorTypeInClass(out->GetType(), ClassAdaptableStream)) out->L2R_ReLink2(passId);
}

// --- non-virtual operations ---

DWORD CInst::NewTriggerId() {
  if (m_synth) return PhasesOf(*m_synth).NewTriggerId();
  // Callers need just distinct ids, not an order between threads, so relaxed is enough. The count
  // wraps to 0 after the largest DWORD.
  return g_triggerCounter.fetch_add(1, std::memory_order_relaxed);
}

// The engine collects after-load components for the whole load of a schematic (it pauses while a
// module is read from a built-in resource).
void CInst::QueueForAfterLoad() {
  if (m_synth) PhasesOf(*m_synth).QueueAfterLoad(this);
}

void CInst::AddToParentRegisterList() {
  if (RunMode() != 0 || !m_synth || !m_parent) return;
  auto& list = m_parent->GetRegisterList();
  // A component is listed once at most, which lets RemoveFromParentRegisterList stop after erasing
  // a single entry.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void CInst::RemoveFromParentRegisterList() {
  if (RunMode() != 0 || !m_synth || !m_parent) return;
  auto& list = m_parent->GetRegisterList();
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
}

void CInst::RemoveFromSchematic() {
  // The flag is set before the closing test, so IsRemoved can tell even when the rest is skipped.
  // The component is not deleted and keeps its connectors, which ReturnToSchematic relies on.
  m_removed = true;
  if (IsSynthClosing()) return;
  for (CConnectorIn* input : m_inputs) input->DetachLinks();
  for (CConnectorOut* output : m_outputs) output->DetachLinks();
  Unregister(this);
  if (m_synth) RedrawsOf(*m_synth).ForgetComponent({this});
}

void CInst::ReturnToSchematic() {
  m_removed = false;
  // The reverse of RemoveFromSchematic, so that each link returns to its place in the module.
  for (auto it = m_outputs.rbegin(); it != m_outputs.rend(); ++it) (*it)->ReattachLinks();
  for (auto it = m_inputs.rbegin(); it != m_inputs.rend(); ++it) (*it)->ReattachLinks();
  Register(this);
}

void CInst::RegisterIfPresent(CInst* component) {
  // A removed component is passed over; ReturnToSchematic registers it when it comes back.
  if (!component->m_removed) component->Register(component);
}

void CInst::UnregisterIfPresent(CInst* component) {
  // RemoveFromSchematic has already unregistered a removed component and cleared its redraws, so
  // doing it again is avoided.
  if (component->m_removed) return;
  component->Unregister(component);
  if (component->m_synth) RedrawsOf(*component->m_synth).ForgetComponent({component});
}

bool CInst::IsSynthClosing() const { return m_synth && PhasesOf(*m_synth).IsClosing(); }

// Without an engine there is no depth to ask for, and the answer is true, whereas IsSynthClosing
// answers false in that case.
bool CInst::IsInTriggerFanOut() const { return !m_synth || PhasesOf(*m_synth).GetTriggerFanOutDepth() > 0; }

void CInst::PushDataChangeUndo(CStateData* data) {
  // The editor's window makes it an undoable edit; without one the change is made as that edit
  // makes it: the new data through SetData.
  if (m_synth && data)
    if (ISchematicView* view = SessionOf(*m_synth).GetSchematicView(); view && view->PushChangeData(this, data)) return;
  // Reached when no view took the data. The object is deleted on return, so SetData must copy what
  // it wants to keep and not hold the pointer. Null data changes nothing.
  const std::unique_ptr<CStateData> owned(data);
  if (owned) SetData(owned.get());
}
