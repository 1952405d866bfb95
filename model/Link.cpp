// Links: bend points, attaching and detaching at either end, the loop guard on pushes and pulls,
// the forwarders of the operation list, and the link record.
#include "model/Link.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/DrawingTable.h"
#include "model/GuiMouseEvent.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "model/ValueConversion.h"
#include "platform/RunMode.h"

// --- bend points ---

namespace {
// A coordinate stored as i16: truncated, and wrapped like the 16-bit store it is (NaN gives 0).
short ToCoordinate(float v) { return static_cast<short>(static_cast<unsigned>(wb::TruncateToInt(v)) & 0xFFFF); }
}  // namespace

// The list is full at 32766 coordinates, that is 16383 points: a size of 32764 still passes the
// test and takes one more pair, 32766 does not. Both coordinates go in or neither does, so the
// size stays even.
void CLinkPoints::Add(float x, float y) {
  if (m_coords.size() > 32764) return;
  m_coords.push_back(ToCoordinate(x));
  m_coords.push_back(ToCoordinate(y));
}

// Cannot append: with 3 points, index 3 is dropped and index -5 lands before point 0. In an empty
// list no index passes, so the first point has to come through Add.
void CLinkPoints::Insert(int i, float x, float y) {
  if (i < 0) i = 0;
  if (i >= GetCount()) return;
  // Point i starts at coordinate 2 * i, so point 2 starts at coordinate 4. Inserting x and y in
  // one call keeps the pairs aligned.
  const auto at = m_coords.begin() + 2 * i;
  m_coords.insert(at, {ToCoordinate(x), ToCoordinate(y)});
}

// Takes out one whole pair, for point 1 the coordinates 2 and 3; the points after it move down by
// one index. An index outside the list changes nothing.
void CLinkPoints::Remove(int i) {
  if (i < 0 || i >= GetCount()) return;
  m_coords.erase(m_coords.begin() + 2 * i, m_coords.begin() + 2 * i + 2);
  m_coords.shrink_to_fit();
}

void CLinkPoints::Set(int i, float x, float y) {
  if (i < 0 || i >= GetCount()) return;
  m_coords[static_cast<size_t>(2 * i)] = ToCoordinate(x);
  m_coords[static_cast<size_t>(2 * i + 1)] = ToCoordinate(y);
}

// An index outside the list answers 0, which is also a valid coordinate, so a caller has to check
// GetCount to tell the two apart.
short CLinkPoints::GetX(int i) const { return i >= 0 && i < GetCount() ? m_coords[static_cast<size_t>(2 * i)] : 0; }
short CLinkPoints::GetY(int i) const { return i >= 0 && i < GetCount() ? m_coords[static_cast<size_t>(2 * i + 1)] : 0; }

// The offsets are truncated once, before the loop, so every point moves by the same whole amount.
// A move by 0.9 is a move by 0, and fractions do not add up over repeated calls.
void CLinkPoints::Offset(float dx, float dy) {
  const int ix = wb::TruncateToInt(dx), iy = wb::TruncateToInt(dy);
  for (size_t k = 0; k < m_coords.size(); k += 2) {
    m_coords[k] = static_cast<short>(m_coords[k] + ix);
    m_coords[k + 1] = static_cast<short>(m_coords[k + 1] + iy);
  }
}

// --- life ---

CLink::CLink(CInstCustom* module) : m_module(module) {
  // A link always belongs to a module; one made without is a program error. It is still made, and
  // reported once in the log rather than in a message box, since links are also made off the UI
  // thread.
  if (!module) wb::LogOnce("CLink::CLink", "CLink::CLink>pParentInstCustom==NULL");
}

// Frees the bend points, which the link owns, and nothing else. The connectors and the module's
// contents still list the link unless it left them first, as Delete makes it do.
CLink::~CLink() { delete m_points; }

CLinkPoints* CLink::MakePoints() {
  if (!m_points) m_points = new CLinkPoints;
  return m_points;
}

// The old connector lets go before the pointer changes. Setting the same connector again therefore
// takes the link out and adds it anew as the last one. With null the order byte keeps its former
// value. The module's link list and the detached flags are not touched.
void CLink::SetOutput(CConnectorOut* output) {
  if (m_output) m_output->RemoveLink(this);
  m_output = output;
  if (m_output) m_outputOrder = static_cast<BYTE>(m_output->AddLink(this, false));
}

void CLink::SetInput(CConnectorIn* input) {
  if (m_input) m_input->RemoveLink(this);
  m_input = input;
  if (m_input) m_inputOrder = static_cast<BYTE>(m_input->AddLink(this, false));
}

// Without an input the answer is 0, the same as for the first input.
int CLink::GetInputIndex() const { return m_input ? m_input->GetIndex() : 0; }

// With 3 inputs on the owner, output 1 gets number 4.
int CLink::GetOutputNumber() const {
  if (!m_output) return 0;
  return m_output->GetIndex() + (m_output->GetOwner() ? m_output->GetOwner()->GetInputCount() : 0);
}

bool CLink::IsExcludedFromExport() const {
  auto excluded = [](const CConnectorBase* end) {
    CInst* owner = end ? end->GetOwner() : nullptr;
    return owner && owner->IsInstCustom() && static_cast<CInstCustom*>(owner)->IsExcludedFromExport();
  };
  return excluded(m_input) || excluded(m_output);
}

// --- attaching and detaching ---

namespace {
// A link that comes back returns to the place it left in its module's link list (the order a save
// writes); links detached together come back in the reverse order, each to its own place.
void AddToContents(CInstCustom* module, CLink* link, int index) {
  // The HasLink test keeps a link that never left the contents from being listed twice.
  if (module && !module->GetContents()->HasLink(link)) module->GetContents()->InsertLink(link, index);
}
// A negative answer means nothing was taken out; DetachAt relies on that to keep the place it
// recorded earlier.
int RemoveFromContents(CInstCustom* module, CLink* link) { return module ? module->GetContents()->RemoveLink(link) : -1; }
}  // namespace

// Detaching a frozen link had the module's error mark re-evaluated, so a link that comes back
// still frozen has to set the mark again.
void CLink::NotifyAttached() {
  if (m_output) m_output->OnLinksChanged();
  if (m_input) m_input->OnLinksChanged();
  if (IsFrozen() && m_module) m_module->MarkError();
}

// Undoes Detach. The connectors are told last, when the link is back in both their lists and in
// the contents, so whatever they do in OnLinksChanged finds it in place.
void CLink::Attach(bool notify) {
  if (m_output) m_output->ReinsertLink(this);
  if (m_input) m_input->ReinsertLink(this);
  AddToContents(m_module, this, m_contentsIndex);
  m_detachedAtInput = m_detachedAtOutput = false;
  if (notify) NotifyAttached();
}

void CLink::ReattachAtInput(bool notify) { ReattachAt(m_input, notify); }
void CLink::ReattachAtOutput(bool notify) { ReattachAt(m_output, notify); }

// For a link that left one end only. Both flags are cleared whichever end is given, so a link
// detached at both ends has to come back through Attach.
void CLink::ReattachAt(CConnectorBase* end, bool notify) {
  if (end) end->ReinsertLink(this);
  if (m_detachedAtInput || m_detachedAtOutput) AddToContents(m_module, this, m_contentsIndex);
  m_detachedAtInput = m_detachedAtOutput = false;
  if (notify) NotifyAttached();
}

void CLink::Detach(bool notify) { DetachAt(true, true, notify); }
void CLink::DetachAtInput(bool notify) { DetachAt(true, false, notify); }
void CLink::DetachAtOutput(bool notify) { DetachAt(false, true, notify); }

// The end pointers stay set although the connectors drop the link: reattaching needs them to find
// the way back, and NotifyDetached to reach the ends. The flags record which list the link has
// left, so that Delete does not remove it there a second time.
void CLink::DetachAt(bool input, bool output, bool notify) {
  if (output && m_output) m_output->RemoveLink(this);
  if (input && m_input) m_input->RemoveLink(this);
  // Only a real removal updates the place. When the second end is detached later, the link is
  // already out of the contents, and the place from the first time must survive.
  if (const int at = RemoveFromContents(m_module, this); at >= 0) m_contentsIndex = at;
  if (input) m_detachedAtInput = true;
  if (output) m_detachedAtOutput = true;
  if (notify) NotifyDetached();
}

// The connectors re-read their links; a frozen link that leaves lets the components past it
// settle, and the module's error mark is re-evaluated.
void CLink::NotifyDetached() {
  if (m_output) m_output->OnLinksChanged();
  if (m_input) m_input->OnLinksChanged();
  if (!IsFrozen() || !m_module) return;
  // Push and pull share one new id, so both belong to the same fresh message. The string pulled is
  // thrown away; the pull is made for its effect on the components upstream.
  const DWORD id = m_module->NewTriggerId();
  if (m_input) m_input->SendTrigger(id);
  if (m_output) m_output->GetString(id);
  m_module->UnmarkError(true);
}

// Ends with delete this: the link must come from new, and the caller must not use the pointer
// afterwards. None of the notifications of Detach are sent from here.
void CLink::Delete() {
  if (m_output && !m_detachedAtOutput) m_output->RemoveLink(this);
  if (m_input && !m_detachedAtInput) m_input->RemoveLink(this);
  RemoveFromContents(m_module, this);
  delete this;
}

// --- loop guard ---

void CLink::UpdateFrozen(bool& flag, bool frozen) {
  // The guard calls this on every pass; leaving early when nothing changes means the module and
  // the engine hear of transitions only.
  if (flag == frozen) return;
  flag = frozen;
  if (!m_module) return;
  if (frozen)
    m_module->MarkError();
  else
    m_module->UnmarkError(true);
  // Raised for thawing as well as for freezing; the value passed is true in both cases.
  if (CSynth* synth = m_module->GetSynth()) PhasesOf(*synth).SetLinkOverflowSeen(true);
}

// The depth counters are not touched, so the mark lasts only until the next guarded pass in that
// direction: a SendTrigger on an idle link enters at depth 1, below the limit, and clears a push
// mark set here.
bool CLink::SetLoopMark(bool value, bool pull) {
  UpdateFrozen(pull ? m_pullFrozen : m_pushFrozen, value);
  return value;
}

// Depth 19 passes unfrozen, 20 passes and freezes, 21 is refused. The flag itself stops nothing,
// only the depth does. The counter is raised even when the answer is false, so the caller must
// lower it in either case.
bool CLink::EnterGuard(short& depth, bool& frozen) {
  const short d = ++depth;
  UpdateFrozen(frozen, d >= kLoopLimit);
  return d <= kLoopLimit;
}

// The early return comes before the counter is raised, which keeps the raise and the lowering
// below in pairs.
void CLink::SendTrigger(DWORD triggerId) {
  if (m_blocksTriggers || !m_input) return;
  if (EnterGuard(m_pushDepth, m_pushFrozen)) m_input->SendTrigger(triggerId);
  --m_pushDepth;
}

// The guarded scalar pull: the far output's answer while the depth allows it, else the neutral value.
template <typename T, typename Pull>
T CLink::GuardedPull(T neutral, Pull pull) {
  // This test also covers the lambdas passed in, which use m_output without checking it.
  if (!m_output) return neutral;
  T result = EnterGuard(m_pullDepth, m_pullFrozen) ? pull() : neutral;
  --m_pullDepth;
  return result;
}

// All guarded pulls and both redraws share m_pullDepth, so a loop that changes from one value type
// to another on its way round is still counted as one nest.
bool CLink::GetBoolean(DWORD triggerId) {
  return GuardedPull(false, [&] { return m_output->GetBoolean(triggerId); });
}

int CLink::GetInt(DWORD triggerId) {
  return GuardedPull(0, [&] { return m_output->GetInt(triggerId); });
}

float CLink::GetFloat(DWORD triggerId) {
  return GuardedPull(0.0f, [&] { return m_output->GetFloat(triggerId); });
}

CString CLink::GetString(DWORD triggerId) {
  return GuardedPull(CString(), [&] { return m_output->GetString(triggerId); });
}

// A redraw runs against the link's direction and so counts as a pull. It goes straight to the
// output's owner, with the output's index to say where it came in.
void CLink::R2L_Redraw(DWORD triggerId) {
  CInst* owner = m_output ? m_output->GetOwner() : nullptr;
  if (!owner) return;
  if (EnterGuard(m_pullDepth, m_pullFrozen)) owner->R2L_Redraw(triggerId, static_cast<WORD>(m_output->GetIndex()));
  --m_pullDepth;
}

void CLink::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area) {
  CInst* owner = m_output ? m_output->GetOwner() : nullptr;
  if (!owner) return;
  if (EnterGuard(m_pullDepth, m_pullFrozen))
    owner->R2L_RedrawArea(triggerId, area, static_cast<WORD>(m_output->GetIndex()));
  --m_pullDepth;
}

// Array pulls count differently: a pass that reaches the limit leaves the counter raised, and the
// outermost pass decides whether the link is frozen and resets the counter.
template <typename T, typename Pull>
T* CLink::GuardedArrayPull(Pull pull) {
  if (!m_output) return nullptr;
  // Traced for an endless loop: passes entering at 0 to 20 pull, the one at 21 is refused and
  // leaves the counter at 22. The passes at 21 and 20 do not lower it, the twenty at 19 to 0 do,
  // so 2 is left and the link freezes. A nest whose deepest pass enters at 19 comes back to 0 and
  // does not freeze.
  const short before = m_pullDepth;
  m_pullDepth = static_cast<short>(before + 1);
  T* result = nullptr;
  if (before <= kLoopLimit) {
    result = pull();
    if (before < kLoopLimit) --m_pullDepth;
  }
  if (before != 0) return result;
  UpdateFrozen(m_pullFrozen, m_pullDepth > 0);
  m_pullDepth = 0;
  return result;
}

wb::FloatArray* CLink::GetFloatArray(DWORD triggerId) {
  return GuardedArrayPull<wb::FloatArray>([&] { return m_output->GetFloatArray(triggerId); });
}

wb::IntArray* CLink::GetIntArray(DWORD triggerId) {
  return GuardedArrayPull<wb::IntArray>([&] { return m_output->GetIntArray(triggerId); });
}

wb::StringArray* CLink::GetStringArray(DWORD triggerId) {
  return GuardedArrayPull<wb::StringArray>([&] { return m_output->GetStringArray(triggerId); });
}

// --- unguarded paths ---

Gdiplus::PointF CLink::GetPoint(DWORD triggerId) { return m_output ? m_output->GetPoint(triggerId) : Gdiplus::PointF(); }

// Leaves the depth counter alone, so a nest of point pulls neither freezes the link nor is stopped
// by it.
wb::PointArray* CLink::GetPointArray(DWORD triggerId) { return m_output ? m_output->GetPointArray(triggerId) : nullptr; }

void CLink::SendMidi(DWORD triggerId, const CMidiMessage& message) {
  if (m_input) m_input->SendMidi(triggerId, message);
}

// The link neither keeps nor frees the event; without an input the call does nothing with it.
void CLink::SendEvent(CTimedEventBase* event) {
  if (m_input) m_input->SendEvent(event);
}

// Mouse events of the capture kinds pass only a link on the capture path; a left button down
// clears the capture and passes.
void CLink::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event) {
  if (!m_input || !m_input->GetOwner()) return;
  if (event) {
    if (event->m_kind == CGuiMouseEvent::LeftUpCaptured || event->m_kind == CGuiMouseEvent::MoveCaptured) {
      if (!m_mouseCapture) return;
    } else if (event->m_kind == CGuiMouseEvent::LeftDown) {
      // Cleared before the event is handed on, so a capture set while the button down is being
      // handled stays. A null event skips the filter altogether.
      m_mouseCapture = false;
    }
  }
  m_input->GetOwner()->L2R_TriggerIdMouse(triggerId, event, static_cast<WORD>(m_input->GetIndex()));
}

// --- stream passes ---

bool CLink::JoinsPolyAndMono() const {
  using namespace ConnectorTypes;
  // False for a link with a missing end, so a caller still has to test the end it uses. A type in
  // neither class also gives false.
  if (!m_output || !m_input) return false;
  const int from = m_output->GetType(), to = m_input->GetType();
  return (IsConnectorTypeInClass(from, ClassPoly) && IsConnectorTypeInClass(to, ClassMono)) ||
         (IsConnectorTypeInClass(from, ClassMono) && IsConnectorTypeInClass(to, ClassPoly));
}

void CLink::R2L_AllocateOffsets(DWORD passId, int& nextOffset) {
  if (!m_output) return;
  // A true answer implies that both ends exist, which is why the message may use m_input
  // unchecked. Leaving here keeps nextOffset as it was.
  if (JoinsPolyAndMono()) {
    OutputDebugString(FormatString("a link from a %s output into a %s input carries no stream\n",
                                   GetConnectorTypeName(m_output->GetType()).GetString(),
                                   GetConnectorTypeName(m_input->GetType()).GetString())
                          .GetString());
    return;
  }
  m_output->R2L_AllocateOffsets(passId, nextOffset);
}

void CLink::R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset) {
  if (m_output) m_output->R2L_AllocateOffsets2(callerData, passId, nextOffset);
}

void CLink::R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector) {
  if (m_output) m_output->R2L_BusGetPolyStreamEndPoints(name, passId, collector);
}

// The skip has to match the one in R2L_AllocateOffsets: a link that was given no offset must not
// add code either. A skipped link leaves the buffer and the position as they are.
void CLink::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position) {
  if (m_output && !JoinsPolyAndMono()) m_output->R2L_Compile(passId, stage, buffer, position);
}

int CLink::R2L_GetOffset(DWORD passId) { return m_output && !JoinsPolyAndMono() ? m_output->GetOffset(passId) : 0; }

void CLink::R2L_InitData(DWORD passId, CMonoSoundProcess* process) {
  if (m_output && !JoinsPolyAndMono()) m_output->R2L_InitData(passId, process);
}

void CLink::R2L_InitSound(DWORD passId, CSoundObject* sound) {
  if (m_output && !JoinsPolyAndMono()) m_output->R2L_InitSound(passId, sound);
}

// The mark is set before the visit goes on, so a loop of links ends when it comes back here.
// L2R_GetPolyStreamEndPoints shares it: a link crossed one way is not crossed back in the same
// pass. Each visit therefore needs a new pass id, and not 0xFFFFFFFF, the mark's starting value.
void CLink::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector) {
  if (passId == m_lastPassId) return;
  m_lastPassId = passId;
  if (m_output && !JoinsPolyAndMono()) m_output->VisitPolyStream(passId, collector);
}

void CLink::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector) {
  if (passId == m_lastPassId) return;
  m_lastPassId = passId;
  if (m_input && !JoinsPolyAndMono()) m_input->VisitPolyStream(passId, collector);
}

// --- forwarders of the operation list ---

#define WB_LINK_TARGET_In m_input
#define WB_LINK_TARGET_Out m_output
// Index is the word In or Out, pasted onto WB_LINK_TARGET_ to pick the end. The message then goes
// to that end's owner, with the connector's index put in the place of the Index argument.
#define WB_LINK_DEF_1(Ret, Name, Params, Args, Index, Neutral)                                   \
  Ret CLink::Name Params {                                                                       \
    auto* end = WB_PP_CAT(WB_LINK_TARGET_, Index);                                               \
    CInst* owner = end ? end->GetOwner() : nullptr;                                              \
    if (!owner) return Neutral;                                                                  \
    return owner->Name WB_INST_ARGS_WITH(Index, Args, static_cast<WORD>(end->GetIndex()));       \
  }
// Messages the link writes by hand expand to nothing here, otherwise they would be defined twice.
// Link.h chooses with the same WB_LINK_FORWARDS, so declarations and definitions stay in step.
#define WB_LINK_DEF_0(...)
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_LINK_DEF_, WB_LINK_FORWARDS(Group, Name))(Ret, Name, Params, Args, Index, Neutral)
#include "model/InstOperations.def"
#undef WB_INST_OP

// --- record ---

namespace {
[[noreturn]] void ThrowLoadError(const CString& text) { throw std::runtime_error(text.GetString()); }
}  // namespace

// The link record: bend points (n, then n pairs; the pair (-999, -999) marks a straight link),
// the source component and output index, the target component and input index, then by file
// version the two order bytes (62), the frozen flags (165) and the trigger block (174).
void CLink::Load(CArchive& ar, int fileVersion) {
  if (!m_module) ThrowLoadError(wb::LoadStringResource(11257));
  BYTE n;
  ar >> n;
  // In other run modes the points are still read, to keep the archive in position, but not stored.
  // m_points is used below only when n is above 0 and points are kept, exactly the case in which
  // the list has been made.
  const bool keepPoints = RunMode() == 0;
  if (n > 0 && keepPoints) MakePoints();
  for (int k = 0; k < n; ++k) {
    // Before version 126 a coordinate is one unsigned byte, so the straight marker cannot occur.
    if (fileVersion < 126) {
      BYTE x, y;
      ar >> x >> y;
      if (keepPoints) m_points->Add(x, y);
    } else {
      short x, y;
      ar >> x >> y;
      // (-999, -999) sets the flag, (-999, 5) is dropped; (1020, 0) is kept, (1021, 0) is dropped.
      // The flag is set even when points are not kept.
      if (x == -999) {
        if (y == -999) m_straight = true;
      } else if (keepPoints && x >= 0 && x <= 1020 && y >= 0 && y <= 1020) {
        m_points->Add(x, y);
      }
    }
  }
  short source, target;
  BYTE outputIndex, inputIndex;
  ar >> source >> outputIndex >> target >> inputIndex;
  // The orders must be in the members before JoinConnectors runs, since the connectors sort by
  // them.
  if (fileVersion >= 62) ar >> m_outputOrder >> m_inputOrder;
  // The flags go straight into the members, past UpdateFrozen, so this step marks no module and
  // tells the engine nothing.
  if (fileVersion >= 165) ar >> m_pushFrozen >> m_pullFrozen;
  if (fileVersion >= 174) ar >> m_blocksTriggers;

  // The ends are stored as positions in the contents, so the components must be in place before
  // their links are read.
  const std::vector<CInst*>& components = m_module->GetContents()->GetComponents();
  const int count = static_cast<int>(components.size());
  const CString& label = m_module->GetLabel();
  // With 5 components, 0 to 4 are accepted. The -1 that Save writes for an end without an owner is
  // refused as well.
  if (source < 0 || source >= count || target < 0 || target >= count)
    ThrowLoadError(FormatString(wb::LoadStringResource(11209), label.GetString()));
  if (!components[static_cast<size_t>(source)])
    ThrowLoadError(FormatString(wb::LoadStringResource(11255), source, label.GetString()));
  if (!components[static_cast<size_t>(target)])
    ThrowLoadError(FormatString(wb::LoadStringResource(11256), target, label.GetString()));
  // A missing connector, unlike a bad component index, does not stop the load. The record has been
  // read to its end by now, so the next one starts at the right place.
  CConnectorOut* output = components[static_cast<size_t>(source)]->GetOutput(outputIndex);
  CConnectorIn* input = components[static_cast<size_t>(target)]->GetInput(inputIndex);
  if (!output || !input) return;  // the contents drop a link that is attached to nothing
  JoinConnectors(output, input, fileVersion >= 62);
}

// Both connectors must be non-null, and the link must not be listed at other ends: unlike
// SetOutput and SetInput, nothing is removed first.
void CLink::JoinConnectors(CConnectorOut* output, CConnectorIn* input, bool keepOrder) {
  m_output = output;
  m_outputOrder = static_cast<BYTE>(output->AddLink(this, keepOrder));
  m_input = input;
  m_inputOrder = static_cast<BYTE>(input->AddLink(this, keepOrder));
}

// The order has to be stored before AddLink, which sorts by it.
void CLink::JoinOutputAt(CConnectorOut* output, BYTE order) {
  m_output = output;
  m_outputOrder = order;
  output->AddLink(this, true);
}

void CLink::JoinInputAt(CConnectorIn* input, BYTE order) {
  m_input = input;
  m_inputOrder = order;
  input->AddLink(this, true);
}

// The count of path points is one byte: a link with more bend points than fit keeps the first
// ones, so that the record stays readable.
void CLink::Save(CArchive& ar) const {
  // The straight marker takes one of the 255 places: of 300 points a straight link keeps 254 and
  // the marker, any other link 255.
  const int marker = m_straight ? 1 : 0;
  const int points = m_points ? std::min(m_points->GetCount(), 255 - marker) : 0;
  const BYTE n = m_points ? static_cast<BYTE>(points + marker) : 0;
  ar << n;
  if (m_points) {
    for (int k = 0; k < points; ++k) ar << m_points->GetX(k) << m_points->GetY(k);
    if (m_straight) ar << static_cast<short>(-999) << static_cast<short>(-999);
  }
  const CInst* source = m_output ? m_output->GetOwner() : nullptr;
  const CInst* target = m_input ? m_input->GetOwner() : nullptr;
  ar << static_cast<short>(source ? source->GetIndex() : -1) << static_cast<BYTE>(m_output ? m_output->GetIndex() : 0);
  ar << static_cast<short>(target ? target->GetIndex() : -1) << static_cast<BYTE>(m_input ? m_input->GetIndex() : 0);
  // Orders, frozen flags and the trigger block are written unconditionally, so Load has to be
  // given version 174 or later to read this record to its end.
  ar << m_outputOrder << m_inputOrder;
  ar << static_cast<BYTE>(m_pushFrozen) << static_cast<BYTE>(m_pullFrozen) << static_cast<BYTE>(m_blocksTriggers);
}

// --- drawing: through the drawing table (model/DrawingTable.h) ---

Gdiplus::ARGB CLink::GetColor(float t) const { return wb::LinkDrawing().colour(*this, t, false); }

Gdiplus::ARGB CLink::GetAccentColor(float t) const { return wb::LinkDrawing().colour(*this, t, true); }

// The link holds no drawing code of its own; the table's function gets the link by reference and
// the arguments unchanged.
void CLink::Draw(Gdiplus::Graphics* g, float z, const Gdiplus::RectF* clip, bool dragging, Gdiplus::PointF dragPoint,
                 float t) {
  wb::LinkDrawing().draw(*this, g, z, clip, dragging, dragPoint, t);
}
