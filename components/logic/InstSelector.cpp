// The selector and the multiplexer.
#include "components/logic/InstSelector.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "model/VoiceInitContext.h"
#include "platform/Archive.h"
#include "platform/gdiplus/Gdiplus.h"

using namespace ConnectorTypes;

namespace {
// Type 0 and Template both mean that a link gave no usable type. The Adapt methods adopt a type
// only if it passes this test.
bool IsRealType(int type) { return type != 0 && type != Template; }

// The width of the symbol's body in grid units, cut to a whole number, or 8 without a symbol. The
// multiplexer places its outputs by it and both kinds end their drawn route by it, so the two must
// use the same value.
int SelectorSymbolWidth(const CInst* component) {
  return component->GetSymbol() ? static_cast<int>(component->GetSymbol()->GetBody().Width) : 8;
}

// The most value connectors a saved record may ask for: more is a damaged record.
constexpr int kSelectorMaxSavedConnectors = 4096;

// A spare value connector put back as the last of its list.
template <class Pin>
void RouterAppend(std::vector<Pin*>& pins, CConnectorBase* spare) {
  // The cast is unchecked: it holds because a spare was taken from the same list that it now
  // returns to, inputs for the selector and outputs for the multiplexer.
  auto* pin = static_cast<Pin*>(spare);
  // The index is set before the push, so it equals the place the connector takes: in a list of 3
  // it becomes 3.
  pin->SetIndex(static_cast<int>(pins.size()));
  pins.push_back(pin);
}
}  // namespace

// --- the common part ---

CInstRouter::CInstRouter(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInst(typeId, parent, position) {
  QueueForAfterLoad();
}

// Spares were popped from the connector list when they were trimmed, so this list is the one that
// still holds them and they are deleted here.
CInstRouter::~CInstRouter() {
  for (CConnectorBase* spare : m_spares) delete spare;
}

// Value connectors are the ones the index chooses among, including the unlinked Template one kept
// at the end. A selector's input 0 is the index and is not counted; a multiplexer's outputs all
// count.
int CInstRouter::ValueCount() const { return IsSelector() ? GetInputCount() - 1 : GetOutputCount(); }

// k counts from 0 over the value connectors: value 2 is input 3 of a selector, but output 2 of a
// multiplexer.
CConnectorBase* CInstRouter::Value(int k) const {
  if (IsSelector()) return GetInput(k + 1);
  return GetOutput(k);
}

// Reads the index input, limits it and stores it in m_selected. True is returned only to the call
// that finds the change; a second call with the same index gets false. Nearly all passes go
// through here first, so m_selected is fresh before it is compared with a connector index.
bool CInstRouter::UpdateSelection(DWORD triggerId) {
  CConnectorIn* index = GetInput(0);
  int selected = index ? index->GetInt(triggerId) : 0;
  // The last value connector is the Template spare and cannot be selected, hence the - 2. With 4
  // values an index of 7 becomes 2 and an index of -3 becomes 0. The lower limit must come second:
  // with a single value the upper limit is -1, which the next line raises to 0.
  selected = std::min(selected, ValueCount() - 2);
  selected = std::max(selected, 0);
  if (selected == m_selected) return false;
  m_selected = selected;
  // The drawn route depends on the selection, so a visible component is repainted at once.
  if (m_synth && IsInCurrentModule()) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
  return true;
}

// Gate of the stream passes: for a type outside the stream class they return without doing
// anything.
bool CInstRouter::IsStreamType() const { return IsConnectorTypeInClass(m_type, ClassStream); }

// Gives m_type to the value connectors and to the single one opposite them. This includes the
// spare at the end, so a caller that applies a real type has to run MakeLastTemplate or TrimSpares
// afterwards.
void CInstRouter::ApplyType() {
  for (int k = 0; k < ValueCount(); ++k) Value(k)->SetType(m_type);
  if (CConnectorBase* single = Single()) single->SetType(m_type);
}

// The last value connector stays Template so that it can take the next link. Its type is
// overwritten by ApplyType, which is why this is called again after it.
void CInstRouter::MakeLastTemplate() {
  if (ValueCount() > 0) Value(ValueCount() - 1)->SetType(Template);
}

// First half of a pair with TrimSpares: this one makes sure there is a connector after the last
// linked one, and TrimSpares then removes the surplus. With nothing set aside, a new value is
// added only if the last one has been linked; otherwise the set-aside connectors are used again.
void CInstRouter::GrowSpare() {
  if (m_spares.empty()) {
    CConnectorBase* last = ValueCount() > 0 ? Value(ValueCount() - 1) : nullptr;
    if (last && last->HasLinks()) {
      last->SetType(m_type);
      NewValue();
    }
    return;
  }
  // The spares with links, oldest first, up to the first without: the rest come back, most
  // recently removed first.
  size_t linked = 0;
  while (linked < m_spares.size() && m_spares[linked]->HasLinks()) ++linked;
  (void)linked;
  // TrimSpares pushes from the end of the list, so popping from the back restores the former
  // order. If values 4 and then 3 were removed, 3 returns first and 4 after it.
  while (!m_spares.empty()) {
    CConnectorBase* spare = m_spares.back();
    m_spares.pop_back();
    spare->SetType(m_type);
    AppendValue(spare);
  }
}

// Removes values from the end while the last two are both without links, leaving one free
// connector after the last linked one. With 5 values and links on 0 and 1, values 4 and 3 go and
// value 2 remains as the spare. Without links a single value remains.
void CInstRouter::TrimSpares() {
  const int least = 2;  // the selector's input 0 is not a value connector
  while (ValueCount() >= least && !Value(ValueCount() - 1)->HasLinks() && !Value(ValueCount() - 2)->HasLinks()) {
    // The connector object is kept, not deleted, so that GrowSpare can bring the same one back. It
    // must be stored before RemoveLastValue, which merely drops the pointer from the list.
    m_spares.push_back(Value(ValueCount() - 1));
    RemoveLastValue();
  }
  MakeLastTemplate();
}

// Once a single value is left and neither it nor the connector opposite has a link, the type is
// forgotten, so that the next link may choose another. It relies on TrimSpares having reduced the
// list first.
void CInstRouter::ResetTypeWhenBare() {
  CConnectorBase* single = Single();
  if (ValueCount() == 1 && !Value(0)->HasLinks() && single && !single->HasLinks()) {
    m_type = Template;
    ApplyType();
  }
}

// Draws a line through three points given in grid units from the component's position. The colour
// is that of output 0, also for a multiplexer whose selected output is another one; the thickness
// is 0.4 grid units, scaled with the zoom.
void CInstRouter::DrawRoute(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom,
                            const Gdiplus::PointF (&points)[3]) {
  CConnectorOut* output = GetOutput(0);
  if (!g || !output) return;
  Gdiplus::Pen pen(output->GetColourAt(0.0f), 0.4f * zoom);
  pen.SetLineJoin(Gdiplus::LineJoinRound);
  Gdiplus::PointF at[3];
  for (int k = 0; k < 3; ++k) at[k] = Gdiplus::PointF((position.X + points[k].X) * zoom, (position.Y + points[k].Y) * zoom);
  g->DrawLines(&pen, at, 3);
}

// Reads the count and then the type, in the order SaveRouter writes them. The saved number of
// connectors is added to the value connectors that the component already has. The new ones are
// Template until the kind's LoadData applies the type.
void CInstRouter::LoadRouter(CArchive& ar) {
  int count = 0;
  int type = Template;
  ar >> count >> type;
  // Checked before the loop, so that a damaged count cannot make it create connectors without
  // bound; a negative count is rejected as well.
  if (count < 0 || count > kSelectorMaxSavedConnectors)
    throw std::runtime_error(FormatString("Schematic Load: damaged connector count (%d) of a selector", count).str());
  m_type = MapOldConnectorType(type);
  for (int k = 0; k < count; ++k) NewValue();
}

// Writes one less than the number of value connectors. A selector with an index input and 4 values
// has 5 inputs and writes 3; a multiplexer with 4 outputs also writes 3.
void CInstRouter::SaveRouter(CArchive& ar) {
  ar << (IsSelector() ? GetInputCount() - 2 : GetOutputCount() - 1) << m_type;
}

// --- CInstSelector ---

// Older ids make the current kind and are saved as it.
CInstSelector::CInstSelector(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstRouter(TypeIds::Selector, parent, position) {}

// The selector has many inputs and one output, so its single connector is output 0.
CConnectorBase* CInstSelector::Single() const { return GetOutput(0); }

void CInstSelector::AppendValue(CConnectorBase* spare) { RouterAppend(m_inputs, spare); }

// The new input's number is the present input count i, which puts it at y = 2i + 3: input 2 lies
// at y 7. DrawContents computes the selected row from the same spacing, so the two must change
// together.
CConnectorBase* CInstSelector::NewValue() {
  const int i = GetInputCount();
  return AddInput(Template, 0, 2 * i + 3);
}

// Only takes the pointer out of the list; TrimSpares has already stored it among the spares.
void CInstSelector::RemoveLastValue() { m_inputs.pop_back(); }

// Refreshes the selection and returns the chosen input. Value k is input k + 1, because input 0 is
// the index. Callers check the result for null.
CConnectorIn* CInstSelector::Selected(DWORD triggerId) {
  UpdateSelection(triggerId);
  return GetInput(m_selected + 1);
}

// Runs the whole adjustment after a change at an input: grow, take the type, apply it, trim, reset
// if bare. Growing comes first, so that a connector added behind a newly linked one is there when
// the type is applied. TrimSpares follows ApplyType because it also sets the last input back to
// Template.
void CInstSelector::AdaptInputTypes(int inputIndex) {
  GrowSpare();
  // Input 0 carries the index, so its link must not decide the type of the values.
  if (inputIndex > 0) {
    CConnectorIn* input = GetInput(inputIndex);
    const int t = input ? input->GetFirstLinkSourceType() : Template;
    // The first real type wins: once m_type is set, further links do not replace it here.
    if (m_type == Template && IsRealType(t)) m_type = t;
  }
  ApplyType();
  TrimSpares();
  ResetTypeWhenBare();
  UpdateSelection(NewTriggerId());
}

// With no type yet, the selector takes the one asked for by whatever its output is linked to. The
// value count does not change here, so neither GrowSpare nor TrimSpares is needed;
// MakeLastTemplate undoes what ApplyType did to the spare.
void CInstSelector::AdaptOutputTypes(int) {
  CConnectorOut* output = GetOutput(0);
  const int t = output ? output->L2R_GetInputType(NewTriggerId()) : 0;
  if (m_type == Template && IsRealType(t)) {
    m_type = t;
    ApplyType();
  }
  ResetTypeWhenBare();
  UpdateSelection(NewTriggerId());
  MakeLastTemplate();
}

// A record without a type gets a second chance here to take one from the output's links. A record
// with a type needs only its selection brought up to date.
void CInstSelector::AfterLoad() {
  if (m_loadedTemplate) AdaptOutputTypes(0);
  UpdateSelection(NewTriggerId());
}

void CInstSelector::LoadData(CArchive& ar, int) {
  LoadRouter(ar);
  // Remembered for AfterLoad. A Template record has no type to apply, so the connectors keep the
  // types they have for now.
  m_loadedTemplate = m_type == Template;
  if (!m_loadedTemplate) ApplyType();
  MakeLastTemplate();
}

void CInstSelector::SaveData(CArchive& ar) { SaveRouter(ar); }

// A trigger at a value input passes on only if that input is selected. A trigger at the index
// input passes on only if it changes the limited selection: with 3 selectable inputs, going from 2
// to 9 changes nothing and sends nothing.
void CInstSelector::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const bool changed = UpdateSelection(triggerId);
  CConnectorOut* output = GetOutput(0);
  if (!output) return;
  if (inIndex >= 1) {
    if (inIndex == m_selected + 1) output->SendTrigger(triggerId);
    return;
  }
  if (!changed) return;
  output->SendTrigger(NewTriggerId());
  // Switching a stream changes the offset that consumers read from, so they are told of it and
  // then relinked. Before the first allocation there are no offsets to change. While rebuilding is
  // suspended the notice still goes out, but the relink is left out.
  if (m_synth && IsStreamType() && m_offsetsAllocated) {
    output->L2R_OffsetChange(triggerId);
    if (!AudioRoadOf(*m_synth).IsRebuildSuspended()) {
      // The engine's mutex is held during the relink and released when the block ends.
      std::lock_guard<CMutex> lock(GlobalEngineMutex());
      output->L2R_ReLink(NewTriggerId());
    }
  }
}

// Like the MIDI, mouse, draw and event handlers below, this refreshes the selection first and then
// drops whatever arrives at an input that is not selected. The index input is dropped too, as
// m_selected + 1 is at least 1.
void CInstSelector::L2R_BusTriggerId(const CString& name, DWORD triggerId, WORD inIndex) {
  UpdateSelection(triggerId);
  if (inIndex == m_selected + 1)
    if (CConnectorOut* output = GetOutput(0)) output->L2R_BusTriggerId(name, triggerId);
}

void CInstSelector::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) {
  UpdateSelection(triggerId);
  if (inIndex == m_selected + 1)
    if (CConnectorOut* output = GetOutput(0)) output->SendMidi(triggerId, message);
}

void CInstSelector::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  UpdateSelection(triggerId);
  if (inIndex == m_selected + 1)
    if (CConnectorOut* output = GetOutput(0)) output->L2R_TriggerIdMouse(triggerId, event);
}

void CInstSelector::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                      const Gdiplus::RectF* clip, int flags, WORD inIndex) {
  UpdateSelection(triggerId);
  if (inIndex == m_selected + 1)
    if (CConnectorOut* output = GetOutput(0)) output->L2R_TriggerIdDraw(triggerId, g, offset, scale, clip, flags);
}

void CInstSelector::T_Event(CTimedEventBase* event, WORD inIndex) {
  // An event brings no trigger id, so a new one is made to read the index with.
  UpdateSelection(NewTriggerId());
  if (inIndex == m_selected + 1)
    if (CConnectorOut* output = GetOutput(0)) output->SendEvent(event);
}

// Each entry of the included list becomes a method that forwards a request from the output to the
// selected input, or returns the entry's neutral value if there is no such input. The body uses
// the name triggerId, so each entry's parameters must contain it. The macro is undefined
// afterwards because the multiplexer defines it differently for the same list.
#define WB_ROUTER_PULL(Ret, Name, Params, Args, Neutral) \
  Ret CInstSelector::Name Params {                        \
    CConnectorIn* input = Selected(triggerId);            \
    return input ? input->Name Args : Neutral;            \
  }
#include "components/logic/RouterPulls.inc"
#undef WB_ROUTER_PULL

void CInstSelector::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  const float w = static_cast<float>(SelectorSymbolWidth(this));
  // Value k is input k + 1 at y = 2(k + 1) + 3 = 5 + 2k. With selection 1 and a width of 8 the
  // line runs from (0, 7) over (2, 7) to (6, 3).
  const float row = 5.0f + 2.0f * static_cast<float>(m_selected);
  DrawRoute(g, position, zoom, {{0.0f, row}, {2.0f, row}, {w - 2.0f, 3.0f}});
}

// --- the selector's stream passes ---

void CInstSelector::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  if (!IsStreamType() || passId == m_offsetPass) return;
  m_offsetPass = passId;
  UpdateSelection(passId);
  if (CConnectorIn* selected = GetInput(m_selected + 1)) selected->R2L_AllocateOffsets(passId, nextOffset);
  // The unselected inputs get offsets as well, after the selected one, so that a later switch
  // finds them already allocated.
  for (int k = 0; k < ValueCount(); ++k)
    if (k != m_selected) GetInput(k + 1)->R2L_AllocateOffsets(passId, nextOffset);
  m_offsetsAllocated = true;
}

// Has no pass check: each consumer needs the answer, not just the first that asks. The offset is
// the selected source's own; the selector allocates none for itself.
int CInstSelector::R2L_GetOffset(DWORD passId, WORD) {
  CConnectorIn* selected = Selected(NewTriggerId());
  return selected ? selected->GetOffset(passId) : 0;
}

// Each of the stages 0 to 3 has its own pass mark, so one pass id can run through all four. The
// range test stands before the array access and protects it.
void CInstSelector::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  if (!IsStreamType() || stage < 0 || stage > 3 || passId == m_compilePass[stage]) return;
  m_compilePass[stage] = passId;
  // Stage 2 reads the index again, and if it has moved, the consumers are told that their offset
  // changed before the newly selected source is compiled. The other stages use the selection as it
  // stands.
  if (stage == 2 && UpdateSelection(passId))
    if (CConnectorOut* output = GetOutput(0)) output->L2R_OffsetChange(passId);
  // Unlike allocation and initialisation, compiling follows the selected input alone.
  if (CConnectorIn* selected = GetInput(m_selected + 1)) selected->R2L_Compile(passId, stage, buffer, position);
}

void CInstSelector::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  // The process is noted before the checks, so it is also set for a selector that carries no
  // stream and on a repeated pass.
  SetOwnSoundProcess(process);
  if (!IsStreamType() || passId == m_initPass) return;
  m_initPass = passId;
  UpdateSelection(NewTriggerId());
  // Unselected sources are initialised too, matching the offsets they were given in
  // R2L_AllocateOffsets.
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_InitData(passId, process);
}

// A section's full pass follows the selected route only; the other passes initialise every
// source, the unselected ones with the context's active flag cleared (their envelopes do not
// decide when a voice ends).
void CInstSelector::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD) {
  if (!IsStreamType() || passId == m_soundPass) return;
  m_soundPass = passId;
  CConnectorIn* selected = Selected(NewTriggerId());
  if (selected) selected->R2L_InitSound(passId, sound);
  if (!sound || sound->selectedRoutesOnly) return;
  // The context is shared with the caller, so the flag is saved, cleared for the unselected
  // sources and put back. Without the restore, whatever is initialised next with this context
  // would count as inactive.
  const bool active = sound->active;
  sound->active = false;
  for (int k = 0; k < ValueCount(); ++k)
    if (GetInput(k + 1) != selected) GetInput(k + 1)->R2L_InitSound(passId, sound);
  sound->active = active;
}

// Filter for passes that come from the left: gives the selected input if the pass arrived there,
// else null. The selection is refreshed before the comparison, so an index change is respected at
// once.
CConnectorIn* CInstSelector::SelectedArrival(DWORD triggerId, WORD inIndex) {
  CConnectorIn* selected = Selected(triggerId);
  return selected && inIndex == m_selected + 1 ? selected : nullptr;
}

void CInstSelector::L2R_OffsetChange(DWORD passId, WORD inIndex) {
  if (passId == m_offsetChangePass) return;
  m_offsetChangePass = passId;
  if (!SelectedArrival(passId, inIndex)) return;
  if (CConnectorOut* output = GetOutput(0)) output->L2R_OffsetChange(passId);
}

void CInstSelector::L2R_BusOffsetChange(const CString& name, DWORD passId, WORD inIndex) {
  if (!SelectedArrival(passId, inIndex)) return;
  if (CConnectorOut* output = GetOutput(0)) output->L2R_BusOffsetChange(name, passId);
}

// The named passes differ in reach: allocation, initialisation and the collecting of names go to
// the value inputs regardless of selection, while compiling, offsets, types and voice ids follow
// the selected input.
void CInstSelector::R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset, WORD) {
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_AllocateOffsets2(callerData, passId, nextOffset);
}

void CInstSelector::R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  if (CConnectorIn* selected = Selected(NewTriggerId())) selected->R2L_Compile2(name, passId, stage, buffer, position);
}

int CInstSelector::R2L_GetOffset2(const CString& name, DWORD passId, WORD) {
  CConnectorIn* selected = Selected(NewTriggerId());
  return selected ? selected->R2L_GetOffset2(name, passId) : 0;
}

void CInstSelector::R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process, WORD) {
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_BusInitData(name, passId, process);
}

void CInstSelector::R2L_BusInitSound(const CString& name, DWORD passId, CSoundObject* sound, WORD) {
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_BusInitSound(name, passId, sound);
}

void CInstSelector::R2L_BusGetNames(DWORD triggerId, wb::StringArray* names, WORD) {
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_BusGetNames(triggerId, names);
}

void CInstSelector::R2L_BusSetInOutType(const CString& name, DWORD passId, int type, WORD) {
  if (CConnectorIn* selected = Selected(passId)) selected->R2L_BusSetInOutType(name, passId, type);
}

// Explores both sides of the selector, the output first. It shares its pass mark with the R2L
// version below, so a search that comes back from a neighbour in either direction ends here.
void CInstSelector::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  if (!IsStreamType() || passId == m_endPointPass) return;
  m_endPointPass = passId;
  if (CConnectorOut* output = GetOutput(0)) output->L2R_GetPolyStreamEndPoints(passId, collector);
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_GetPolyStreamEndPoints(passId, collector);
}

void CInstSelector::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  if (!IsStreamType() || passId == m_endPointPass) return;
  m_endPointPass = passId;
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_GetPolyStreamEndPoints(passId, collector);
  if (CConnectorOut* output = GetOutput(0)) output->L2R_GetPolyStreamEndPoints(passId, collector);
}

void CInstSelector::L2R_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                                  WORD) {
  if (CConnectorOut* output = GetOutput(0)) output->L2R_BusGetPolyStreamEndPoints(name, passId, collector);
}

// Uses a mark of its own, apart from the unnamed search, so the two do not block each other. The
// mark holds the pass id without the name: a second name under the same id would be skipped.
void CInstSelector::R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                                  WORD) {
  if (passId == m_busEndPointPass) return;
  m_busEndPointPass = passId;
  for (int k = 0; k < ValueCount(); ++k) GetInput(k + 1)->R2L_BusGetPolyStreamEndPoints(name, passId, collector);
  if (CConnectorOut* output = GetOutput(0)) output->L2R_BusGetPolyStreamEndPoints(name, passId, collector);
}

// An unselected input reports 0, so voice events arriving there do not reach the output.
int CInstSelector::L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) {
  CConnectorOut* output = GetOutput(0);
  return SelectedArrival(passId, inIndex) && output ? output->L2R_Voices(passId, event, kind) : 0;
}

int CInstSelector::L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) {
  CConnectorOut* output = GetOutput(0);
  return SelectedArrival(passId, inIndex) && output ? output->L2R_BusVoices(name, passId, event, kind) : 0;
}

void CInstSelector::R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD) {
  if (CConnectorIn* selected = Selected(passId)) selected->R2L_VoiceGetIds(passId, ids);
}

void CInstSelector::R2L_BusVoiceGetIds(const CString& name, DWORD passId, wb::VoiceIdList* ids, WORD) {
  if (CConnectorIn* selected = Selected(passId)) selected->R2L_BusVoiceGetIds(name, passId, ids);
}

// A consumer may change the type within the float streams or within the boolean streams, but not
// from one class to the other; such a request changes nothing. An accepted type is passed on to
// the sources.
void CInstSelector::R2L_SetInOutType(DWORD passId, int type, WORD) {
  if (passId == m_typePass) return;
  m_typePass = passId;
  CConnectorOut* output = GetOutput(0);
  const int current = output ? output->GetType() : 0;
  const bool sameClass = (IsConnectorTypeInClass(current, ClassFloatStream) && IsConnectorTypeInClass(type, ClassFloatStream)) ||
                         (IsConnectorTypeInClass(current, ClassBooleanStream) && IsConnectorTypeInClass(type, ClassBooleanStream));
  if (!sameClass) return;
  // The limit leaves out the Template spare: with 4 values, values 0 to 2 are changed.
  for (int k = 0; k + 1 < ValueCount(); ++k) {
    CConnectorIn* input = GetInput(k + 1);
    input->SetType(type);
    input->R2L_SetInOutType(passId, type);
  }
  if (output) output->SetType(type);
  // Kept in step with the connectors, since SaveRouter writes m_type and a later ApplyType would
  // bring an outdated one back.
  m_type = type;
}

// Passes a relink on from whichever input it arrives at, once per pass id. The consumers hear of
// the changed offset first, then relink.
void CInstSelector::L2R_ReLink(DWORD passId, WORD) {
  if (passId == m_relinkPass) return;
  m_relinkPass = passId;
  if (!m_offsetsAllocated || !m_synth || AudioRoadOf(*m_synth).IsRebuildSuspended()) return;
  if (CConnectorOut* output = GetOutput(0)) {
    output->L2R_OffsetChange(passId);
    output->L2R_ReLink(passId);
  }
}

// The answer depends on the output alone, so an unselected source gets the same one as the
// selected source.
bool CInstSelector::L2R_StreamIsActive(DWORD passId, WORD) {
  CConnectorOut* output = GetOutput(0);
  return output && output->L2R_StreamIsActive(passId);
}

// --- CInstMultiplexer ---

CInstMultiplexer::CInstMultiplexer(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstRouter(typeId, parent, position) {}

// The mirror image of the selector: input 0 is the index, input 1 the signal, and the outputs are
// the values.
CConnectorBase* CInstMultiplexer::Single() const { return GetInput(1); }

void CInstMultiplexer::AppendValue(CConnectorBase* spare) { RouterAppend(m_outputs, spare); }

// Output j lies at y = 2j + 3, two units inside the symbol's right edge. DrawContents ends its
// line at the same point.
CConnectorBase* CInstMultiplexer::NewValue() {
  const int j = GetOutputCount();
  return AddOutput(Template, SelectorSymbolWidth(this) - 2, 2 * j + 3);
}

void CInstMultiplexer::RemoveLastValue() { m_outputs.pop_back(); }

// Input 1 for the selected output and null for the others. Requests that go through it therefore
// end at an unselected output.
CConnectorIn* CInstMultiplexer::SourceFor(int j, DWORD triggerId) {
  UpdateSelection(triggerId);
  return j == m_selected ? GetInput(1) : nullptr;
}

// The change is on the single side, so the type is settled before GrowSpare, which gives m_type to
// the connectors it brings back. The input's number is ignored because the type is always read
// from input 1.
void CInstMultiplexer::AdaptInputTypes(int) {
  CConnectorIn* input = GetInput(1);
  const int t = input ? input->GetFirstLinkSourceType() : Template;
  if (m_type == Template && IsRealType(t)) {
    m_type = t;
    ApplyType();
  }
  GrowSpare();
  TrimSpares();
  ResetTypeWhenBare();
  UpdateSelection(NewTriggerId());
  MakeLastTemplate();
}

// The change is on the value side, so the order is that of the selector's AdaptInputTypes: grow
// first, then take the type from the linked output's consumer, apply it, and let TrimSpares make
// the last output Template again.
void CInstMultiplexer::AdaptOutputTypes(int outputIndex) {
  GrowSpare();
  CConnectorOut* output = GetOutput(outputIndex);
  const int t = output ? output->L2R_GetInputType(NewTriggerId()) : Template;
  if (m_type == Template && IsRealType(t)) m_type = t;
  ApplyType();
  TrimSpares();
  ResetTypeWhenBare();
  UpdateSelection(NewTriggerId());
}

void CInstMultiplexer::AfterLoad() { UpdateSelection(NewTriggerId()); }

void CInstMultiplexer::LoadData(CArchive& ar, int) {
  LoadRouter(ar);
  // Applied even if the record's type is Template; the multiplexer keeps no flag for that case,
  // and its AfterLoad just refreshes the selection.
  ApplyType();
  MakeLastTemplate();
}

void CInstMultiplexer::SaveData(CArchive& ar) { SaveRouter(ar); }

void CInstMultiplexer::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const bool changed = UpdateSelection(triggerId);
  CConnectorOut* output = GetOutput(m_selected);
  if (!output) return;
  // A trigger at the signal input goes to the selected output. An index change from 0 to 2
  // triggers output 2, the newly selected one, and not output 0.
  if (inIndex == 1 || (inIndex == 0 && changed)) output->SendTrigger(triggerId);
  if (inIndex == 0 && changed && m_synth && !AudioRoadOf(*m_synth).IsRebuildSuspended() && IsStreamType() && m_offsetsAllocated) {
    // A switch affects two outputs: the old one now reads zeros and the new one reads the input.
    // The loops address the whole list, and all offset notices go out before the first relink. The
    // mutex is taken anew for each output.
    for (CConnectorOut* each : m_outputs) each->L2R_OffsetChange(triggerId);
    for (CConnectorOut* each : m_outputs) {
      std::lock_guard<CMutex> lock(GlobalEngineMutex());
      each->L2R_ReLink(triggerId);
    }
  }
}

// As in the other handlers with an unnamed input index, the message goes to the selected output
// whichever input it came in by.
void CInstMultiplexer::L2R_BusTriggerId(const CString& name, DWORD triggerId, WORD) {
  UpdateSelection(triggerId);
  if (CConnectorOut* output = GetOutput(m_selected)) output->L2R_BusTriggerId(name, triggerId);
}

void CInstMultiplexer::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD) {
  UpdateSelection(triggerId);
  if (CConnectorOut* output = GetOutput(m_selected)) output->SendMidi(triggerId, message);
}

void CInstMultiplexer::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD) {
  UpdateSelection(triggerId);
  if (CConnectorOut* output = GetOutput(m_selected)) output->L2R_TriggerIdMouse(triggerId, event);
}

void CInstMultiplexer::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                         const Gdiplus::RectF* clip, int flags, WORD) {
  UpdateSelection(triggerId);
  if (CConnectorOut* output = GetOutput(m_selected)) output->L2R_TriggerIdDraw(triggerId, g, offset, scale, clip, flags);
}

void CInstMultiplexer::T_Event(CTimedEventBase* event, WORD inIndex) {
  // Events at the index input are dropped; the signal is input 1.
  if (inIndex != 1) return;
  UpdateSelection(NewTriggerId());
  if (CConnectorOut* output = GetOutput(m_selected)) output->SendEvent(event);
}

void CInstMultiplexer::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  const float w = static_cast<float>(SelectorSymbolWidth(this));
  // Matches the y of output k, 3 + 2k. With selection 2 and a width of 8 the line runs from (0, 5)
  // over (4, 7) to (6, 7).
  const float row = 3.0f + 2.0f * static_cast<float>(m_selected);
  DrawRoute(g, position, zoom, {{0.0f, 5.0f}, {w - 4.0f, row}, {w - 2.0f, row}});
}

// --- the multiplexer's stream passes ---

void CInstMultiplexer::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  if (!IsStreamType() || passId == m_offsetPass) return;
  m_offsetPass = passId;
  if (CConnectorIn* input = GetInput(1)) input->R2L_AllocateOffsets(passId, nextOffset);
  // The block for unselected outputs is taken after the input's own allocations. If those leave
  // nextOffset at 96, the block starts at 96 and the next free offset is 128.
  m_zeroOffset = nextOffset;  // zero-filled with the process's data block
  nextOffset += 32;
  m_offsetsAllocated = true;
}

// The answer depends on which output asks: the selected one reads the input's data, any other the
// zero block. That is why a switch has to be followed by offset notices to the outputs.
int CInstMultiplexer::R2L_GetOffset(DWORD passId, WORD outIndex) {
  UpdateSelection(NewTriggerId());
  CConnectorIn* input = GetInput(1);
  return outIndex == m_selected && input ? input->GetOffset(passId) : m_zeroOffset;
}

// The selection plays no part: the source behind input 1 is compiled once per pass and stage,
// whichever output asks first.
void CInstMultiplexer::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  if (!IsStreamType() || stage < 0 || stage > 3 || passId == m_compilePass[stage]) return;
  m_compilePass[stage] = passId;
  if (CConnectorIn* input = GetInput(1)) input->R2L_Compile(passId, stage, buffer, position);
}

void CInstMultiplexer::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  SetOwnSoundProcess(process);
  if (!IsStreamType() || passId == m_initPass) return;
  m_initPass = passId;
  if (CConnectorIn* input = GetInput(1)) input->R2L_InitData(passId, process);
}

// A section's full pass follows output j's route only when j is selected; the other passes
// continue into input 1 from every output, from the unselected ones with the context's active
// flag cleared.
void CInstMultiplexer::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) {
  if (!IsStreamType()) return;
  CConnectorIn* input = GetInput(1);
  if (!input) return;
  // SourceFor serves here as the test for the selected output, which passes the context on with
  // its active flag untouched.
  if (SourceFor(outIndex, NewTriggerId())) {
    input->R2L_InitSound(passId, sound);
    return;
  }
  if (!sound || sound->selectedRoutesOnly) return;
  // Saved and restored around the call because the caller goes on using the same context.
  const bool active = sound->active;
  sound->active = false;
  input->R2L_InitSound(passId, sound);
  sound->active = active;
}

// The named allocation, compile, offset, initialisation and name passes continue into input 1 from
// any output, selected or not. There is no zero block for them: unselected outputs get the same
// named offset as the selected one.
void CInstMultiplexer::R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset, WORD) {
  if (CConnectorIn* input = GetInput(1)) input->R2L_AllocateOffsets2(callerData, passId, nextOffset);
}

void CInstMultiplexer::R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position,
                                    WORD) {
  if (CConnectorIn* input = GetInput(1)) input->R2L_Compile2(name, passId, stage, buffer, position);
}

int CInstMultiplexer::R2L_GetOffset2(const CString& name, DWORD passId, WORD) {
  CConnectorIn* input = GetInput(1);
  return input ? input->R2L_GetOffset2(name, passId) : 0;
}

void CInstMultiplexer::R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process, WORD) {
  if (CConnectorIn* input = GetInput(1)) input->R2L_BusInitData(name, passId, process);
}

void CInstMultiplexer::R2L_BusInitSound(const CString& name, DWORD passId, CSoundObject* sound, WORD) {
  if (CConnectorIn* input = GetInput(1)) input->R2L_BusInitSound(name, passId, sound);
}

void CInstMultiplexer::R2L_BusGetNames(DWORD triggerId, wb::StringArray* names, WORD) {
  if (CConnectorIn* input = GetInput(1)) input->R2L_BusGetNames(triggerId, names);
}

// Only the selected output's consumer may set the type of a named signal; requests from the others
// end here.
void CInstMultiplexer::R2L_BusSetInOutType(const CString& name, DWORD passId, int type, WORD outIndex) {
  if (CConnectorIn* input = SourceFor(outIndex, passId)) input->R2L_BusSetInOutType(name, passId, type);
}

// Covers the unselected outputs too. The mark is shared with the R2L version, so the search does
// not run in circles between the two sides.
void CInstMultiplexer::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  if (!IsStreamType() || passId == m_endPointPass) return;
  m_endPointPass = passId;
  for (CConnectorOut* output : m_outputs) output->L2R_GetPolyStreamEndPoints(passId, collector);
  if (CConnectorIn* input = GetInput(1)) input->R2L_GetPolyStreamEndPoints(passId, collector);
}

void CInstMultiplexer::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  if (!IsStreamType() || passId == m_endPointPass) return;
  m_endPointPass = passId;
  if (CConnectorIn* input = GetInput(1)) input->R2L_GetPolyStreamEndPoints(passId, collector);
  for (CConnectorOut* output : m_outputs) output->L2R_GetPolyStreamEndPoints(passId, collector);
}

void CInstMultiplexer::L2R_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                                     WORD) {
  // The pass id is not used to read the index here; a new trigger id is made for it.
  UpdateSelection(NewTriggerId());
  if (CConnectorOut* output = GetOutput(m_selected)) output->L2R_BusGetPolyStreamEndPoints(name, passId, collector);
}

void CInstMultiplexer::R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                                     WORD) {
  if (passId == m_busEndPointPass) return;
  m_busEndPointPass = passId;
  if (CConnectorIn* input = GetInput(1)) input->R2L_BusGetPolyStreamEndPoints(name, passId, collector);
  for (CConnectorOut* output : m_outputs) output->L2R_BusGetPolyStreamEndPoints(name, passId, collector);
}

// Voice events follow the signal to the selected output, and 0 is returned if there is none.
int CInstMultiplexer::L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD) {
  UpdateSelection(passId);
  CConnectorOut* output = GetOutput(m_selected);
  return output ? output->L2R_Voices(passId, event, kind) : 0;
}

int CInstMultiplexer::L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind, WORD) {
  UpdateSelection(passId);
  CConnectorOut* output = GetOutput(m_selected);
  return output ? output->L2R_BusVoices(name, passId, event, kind) : 0;
}

void CInstMultiplexer::R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD outIndex) {
  if (CConnectorIn* input = SourceFor(outIndex, passId)) input->R2L_VoiceGetIds(passId, ids);
}

void CInstMultiplexer::R2L_BusVoiceGetIds(const CString& name, DWORD passId, wb::VoiceIdList* ids, WORD outIndex) {
  if (CConnectorIn* input = SourceFor(outIndex, passId)) input->R2L_BusVoiceGetIds(name, passId, ids);
}

// The type is taken as given and reaches the outputs, except the Template spare, then input 1 and
// the sources behind it. The pass mark stops repeated requests when several outputs lead here.
void CInstMultiplexer::R2L_SetInOutType(DWORD passId, int type, WORD) {
  if (passId == m_typePass) return;
  m_typePass = passId;
  for (int j = 0; j + 1 < GetOutputCount(); ++j) GetOutput(j)->SetType(type);
  if (CConnectorIn* input = GetInput(1)) {
    input->SetType(type);
    input->R2L_SetInOutType(passId, type);
  }
  m_type = type;
}

// A relink from upstream concerns the selected output, since the others read the zero block and
// not the input.
void CInstMultiplexer::L2R_ReLink(DWORD passId, WORD) {
  if (passId == m_relinkPass) return;
  m_relinkPass = passId;
  UpdateSelection(passId);
  if (CConnectorOut* output = GetOutput(m_selected)) output->L2R_ReLink(passId);
}

// One active output is enough, even an unselected one, and the search stops at the first.
bool CInstMultiplexer::L2R_StreamIsActive(DWORD passId, WORD) {
  for (CConnectorOut* output : m_outputs)
    if (output->L2R_StreamIsActive(passId)) return true;
  return false;
}

// Same list as for the selector, but the request passes only if it comes from the selected output;
// others get the neutral value. The entries' parameters must therefore also contain the name
// outIndex.
#define WB_ROUTER_PULL(Ret, Name, Params, Args, Neutral) \
  Ret CInstMultiplexer::Name Params {                     \
    CConnectorIn* input = SourceFor(outIndex, triggerId); \
    return input ? input->Name Args : Neutral;            \
  }
#include "components/logic/RouterPulls.inc"
#undef WB_ROUTER_PULL
