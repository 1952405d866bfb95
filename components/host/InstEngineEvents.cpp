// The engine event components.
#include "components/host/InstEngineEvents.h"

#include "engine/FontTable.h"
#include "engine/AudioRoad.h"
#include "engine/EngineSchematic.h"
#include "model/Connector.h"
#include "util/Folders.h"

namespace {
// All outputs get the same trigger id.
void FireAll(CInst* component, DWORD triggerId) {
  for (CConnectorOut* output : component->GetOutputs()) output->SendTrigger(triggerId);
}
constexpr float kEngineEventsRateWithoutEngine = 44100.0f;
}  // namespace

// --- CInstAboutToClose ---

void CInstAboutToClose::OnAboutToClose() {
  CConnectorIn* wait = GetInput(0);
  // Set before the output fires, because the triggered chain may reach input 1 at once. Set
  // afterwards, the flag would undo that release and hold the close.
  m_waiting = wait && wait->GetBoolean(NewTriggerId());
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

void CInstAboutToClose::L2R_TriggerId(DWORD, WORD inIndex) {
  // The one place that ends the wait early; IsBusy reports the flag.
  if (inIndex == 1) m_waiting = false;
}

// --- CInstAfterLoad, CInstAfterDuplicate ---

void CInstAfterLoad::OnAfterLoad() {
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// No listener is needed here, as the AfterLoad call is itself the event.
void CInstAfterDuplicate::AfterLoad() {
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// --- CInstSampleRate ---

CInstSampleRate::CInstSampleRate(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstListening(typeId, parent, position), m_rate(m_synth ? SampleRateOf(*m_synth) : kEngineEventsRateWithoutEngine) {}

void CInstSampleRate::Register(CInst* component) {
  // Joins first, then compares. A rate that changed while the component was unregistered fires
  // once here, and an unchanged one stays silent.
  CInstListening::Register(component);
  OnSampleRate();
}

void CInstSampleRate::OnSampleRate() {
  const float rate = m_synth ? SampleRateOf(*m_synth) : kEngineEventsRateWithoutEngine;
  if (rate == m_rate) return;
  // Stored before the trigger, so a reader that answers it gets the new rate.
  m_rate = rate;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// --- the host transport followers ---

CInstHostValue::CInstHostValue(int typeId, CInstCustom* parent, Gdiplus::PointF position, std::vector<int> values)
    : CInst(typeId, parent, position), IPlaybackInfoListener(CInst::GetSynth()), m_values(std::move(values)) {
  // Join walks m_values, which the initialiser list has already filled.
  Join();
  AddToParentRegisterList();
}

void CInstHostValue::Join() {
  // One registration for each value followed, so a time signature sits in two lists. Leave must
  // walk the same values to undo them all.
  for (int value : m_values) AddHostTimeListener(value, this);
}

void CInstHostValue::Leave() {
  for (int value : m_values) RemoveHostTimeListener(value, this);
}

void CInstHostValue::OnHostValueChanged(int valueIndex, int sequenceNumber) {
  // The position in m_values is the output number: for a time signature the denominator is at k =
  // 1 and fires output 1.
  for (size_t k = 0; k < m_values.size(); ++k)
    if (m_values[k] == valueIndex)
      if (CConnectorOut* output = GetOutput(static_cast<int>(k))) output->SendTrigger(static_cast<DWORD>(sequenceNumber));
}

float CInstTempo::R2L_GetFloat(DWORD, WORD) { return static_cast<float>(wb::GetHostValue(HOST_TEMPO)); }

// The outputs follow the order of the values given to the constructor, numerator then denominator.
// Changing one order without the other would fire the wrong output.
float CInstTimeSignature::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex == 0) return static_cast<float>(wb::GetHostValue(HOST_TIME_SIG_NUMERATOR));
  if (outIndex == 1) return static_cast<float>(wb::GetHostValue(HOST_TIME_SIG_DENOMINATOR));
  return 0.0f;
}

bool CInstOfflineMode::R2L_GetBoolean(DWORD, WORD) { return wb::IsHostFlagSet(HOST_OFFLINE); }

// --- CInstSchematicFolder ---

CInstSchematicFolder::CInstSchematicFolder(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), ISynthListener(CInst::GetSynth(), {0}) {
  QueueForAfterLoad();
}

void CInstSchematicFolder::AfterLoad() { FireAll(this, NewTriggerId()); }

void CInstSchematicFolder::OnSynthEvent(int) {
  // The subscription is to event 0 alone, so the event id needs no check.
  if (!IsLocked(true)) FireAll(this, NewTriggerId());
}

CString CInstSchematicFolder::R2L_GetString(DWORD, WORD outIndex) {
  if (!m_synth) return CString();
  const CString& path = SchematicPathOf(*m_synth);
  // Any output other than 0 gives the file name.
  return outIndex == 0 ? GetFolderOfPath(path) : GetFileNameOfPath(path);
}

// --- CInstSystemFonts ---

namespace {
// One list for the process, used on the UI thread only.
struct FontNameCache {
  wb::StringArray names;
  bool valid = false;
};
// All font components share this list, so when one marks it stale, the next read through any of
// them refills it.
FontNameCache& FontNames() {
  static FontNameCache cache;
  return cache;
}
}  // namespace

CInstSystemFonts::CInstSystemFonts(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), ISynthListener(CInst::GetSynth(), {1}) {}

void CInstSystemFonts::L2R_TriggerId(DWORD triggerId, WORD) {
  // Only marked stale here. The list is built when somebody reads it, and marking it before the
  // trigger lets a reader in that chain get fresh names.
  FontNames().valid = false;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

void CInstSystemFonts::OnSynthEvent(int) {
  if (IsLocked(true)) return;
  FontNames().valid = false;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

wb::StringArray* CInstSystemFonts::R2L_GetStringArray(DWORD, WORD) {
  FontNameCache& cache = FontNames();
  // Without an engine the list is returned as it stands, possibly empty, and is not marked valid,
  // so a later read with an engine still fills it.
  if (cache.valid || !m_synth) return &cache.names;
  cache.names.clear();
  FontTableOf(*m_synth).ListFontFamilies(cache.names, 3);
  cache.valid = true;
  // The pointer leads to the shared list itself, which a later refill changes in place.
  return &cache.names;
}
