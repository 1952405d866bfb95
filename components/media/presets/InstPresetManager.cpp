// The preset manager: programs, host parameters and the host state.
#include "components/media/presets/InstPresetManager.h"

#include <algorithm>

#include "components/media/presets/InstPresetBase.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostLink.h"
#include "engine/PresetManagers.h"
#include "engine/RedrawQueue.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"

namespace {
// Takes its own copy because Trim changes the string in place; the caller's text stays as it was.
CString PresetManagerTrimmed(CString text) {
  text.Trim();
  return text;
}
}  // namespace

CInstPresetManager::CInstPresetManager(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPresetStorage(typeId, parent, position) {
  // The list of managers is joined here if the synth is already known, otherwise later in
  // Register. m_registered records whether Add accepted this object, so it is not added twice and
  // the destructor removes just what was added.
  if (m_synth) m_registered = PresetManagersOf(*m_synth).Add(this);
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstPresetManager::~CInstPresetManager() {
  if (m_synth && m_registered) PresetManagersOf(*m_synth).Remove(this);
}

void CInstPresetManager::Register(CInst* component) {
  CInstPresetStorage::Register(component);
  if (m_synth && !m_registered) m_registered = PresetManagersOf(*m_synth).Add(this);
}

void CInstPresetManager::Unregister(CInst* component) {
  CInstPresetStorage::Unregister(component);
  if (m_synth && m_registered) PresetManagersOf(*m_synth).Remove(this);
  // Cleared even without a synth, so that a later Register tries Add again.
  m_registered = false;
}

// --- inputs and outputs ---

bool CInstPresetManager::Linked(int i) const {
  const CConnectorIn* input = GetInput(i);
  return input && input->HasLinks();
}

void CInstPresetManager::Trigger(int output) {
  // Each call makes a new trigger id, so two outputs fired in a row count as separate events for
  // whatever compares ids, as the store input does with m_lastStoreTriggerId.
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(NewTriggerId());
}

void CInstPresetManager::SendSetNProgs(int count, bool clear) {
  if (CConnectorOut* out = GetOutput(kPresetOut)) out->L2R_SetNProgs(clear ? 1 : 0, count);
}

void CInstPresetManager::SendSetCurrentProg(int index, bool force) {
  if (CConnectorOut* out = GetOutput(kPresetOut)) out->L2R_SetCurrentProg(force ? 1 : 0, index);
}

bool CInstPresetManager::IsInputLinked(int i) {
  // The two reset inputs report themselves as unlinked even when a link exists. The manager's own
  // code asks Linked instead, which gives the real state.
  if (i == kResetIn || i == kResetAllIn) return false;
  return Linked(i);
}

void CInstPresetManager::AdaptOutputTypes(int outputIndex) {
  CInstPresetStorage::AdaptOutputTypes(outputIndex);
  CConnectorOut* preset = GetOutput(kPresetOut);
  // A link to the Preset output may bring in a component that knows neither the program count nor
  // the lock, so both are sent again. The count goes without the clear flag, since existing values
  // are to be kept.
  if (!preset || !preset->HasLinks()) return;
  SendSetNProgs(m_programCount, false);
  preset->L2R_SetLock(0, m_locked);
}

int CInstPresetManager::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == kPresetOut || outIndex == kCurrentOut) return m_currentProgram;
  if (outIndex == kVersionOut) return m_loadedStateVersion;
  return 0;
}

CString CInstPresetManager::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex == kPresetOut) {
    if (m_programCount < 1) return "PRESET no programs";
    // The index is zero-based: with 8 programs and the third one current, the text is "PRESET
    // prog=2/7 total=8".
    return FormatString("PRESET prog=%d/%d total=%d", m_currentProgram, m_programCount - 1, m_programCount);
  }
  if (outIndex == kNameOut) return GetProgramName(m_currentProgram);
  if (outIndex == kNamesOut) {
    CString all;
    for (int i = 0; i < m_programCount; ++i) {
      if (i > 0) all += "\r\n";
      all += GetProgramName(i);
    }
    return all;
  }
  return CString();
}

void CInstPresetManager::R2L_PresetFloatAutomation(DWORD hostIndex, float value, WORD) {
  const int index = static_cast<int>(hostIndex);
  // The cast turns a host index above the int range negative, so the lower bound refuses it. Until
  // BuildParameterIndex has run, m_hostParameterCount is -1 and no index passes.
  if (m_synth && index >= 0 && index < m_hostParameterCount) HostLinkOf(*m_synth).HostPerformEdit(index, value);
}

void CInstPresetManager::R2L_PresetFloatAutomationRecording(DWORD hostIndex, bool editing, WORD) {
  const int index = static_cast<int>(hostIndex);
  if (m_synth && index >= 0 && index < m_hostParameterCount) HostLinkOf(*m_synth).HostBeginEndEdit(index, editing);
}

// --- programs ---

CString CInstPresetManager::GetProgramName(int i) {
  // A missing or empty name falls back to a numbered one counted from 1, so index 2 reads as
  // "Program 3". An empty slot is therefore a valid state of m_programNames.
  if (i >= 0 && i < static_cast<int>(m_programNames.size()) && !m_programNames[static_cast<size_t>(i)].IsEmpty())
    return m_programNames[static_cast<size_t>(i)];
  return FormatString("Program %d", i + 1);
}

void CInstPresetManager::SetProgramName(int i, const CString& name) {
  if (i < 0) return;
  const int index = std::min(i, m_programCount);
  if (index < 0) return;
  // The list may be shorter than the program count and grows on demand. Slots skipped by the
  // resize are empty and read back as "Program n".
  if (static_cast<int>(m_programNames.size()) <= index) m_programNames.resize(static_cast<size_t>(index) + 1);
  m_programNames[static_cast<size_t>(index)] = name;
}

// Recalls a program between suspending and resuming the engine. The index is limited to the count,
// and the recall is sent with force even if the index is already current; resetting all programs
// and LoadState rely on that. Without notify the components still get the program, but none of
// this manager's triggers fire.
void CInstPresetManager::SetCurrentProgram(int index, bool notify, bool redraw) {
  if (m_programCount < 1) return;
  index = std::clamp(index, 0, m_programCount - 1);
  // Read once, so that suspend and resume work from the same flags. With a value of 5 (bits 0 and
  // 2) the devices keep running, the voices are not kept, and the resume is told not to recompile.
  const int flags = InInt(kFlagsIn, NewTriggerId());
  bool wasChanging = false;
  if (m_synth) {
    // The earlier state is put back at the end, so a call made while a program change is already
    // marked does not clear the mark too soon.
    wasChanging = AudioRoadOf(*m_synth).IsProgramChanging();
    AudioRoadOf(*m_synth).SetProgramChanging(true);
    AudioRoadOf(*m_synth).SuspendEngine(notify, !(flags & kKeepDevices), !(flags & kKeepVoices));
  }
  // Set before the first trigger: a receiver of the "before" trigger that reads the outputs
  // already gets the new index, while the components have not yet been sent the new program.
  m_currentProgram = index;
  if (notify) {
    Trigger(kBeforeOut);
    SendSetCurrentProg(index, true);
    Trigger(kCurrentOut);
    Trigger(kNameOut);
    {
      // Rebuilding is released before the "after" trigger, so that what its receivers set off is
      // no longer held back, and both happen under the engine mutex. The block ends the lock
      // before ResumeEngine is called.
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      if (m_synth) AudioRoadOf(*m_synth).SetRebuildSuspended(false);
      Trigger(kAfterOut);
    }
  } else {
    SendSetCurrentProg(index, true);
  }
  if (m_synth) {
    AudioRoadOf(*m_synth).ResumeEngine(notify, !(flags & kKeepDevices), redraw, !(flags & kNoRecompile));
    AudioRoadOf(*m_synth).SetProgramChanging(wasChanging);
  }
}

// The flag is inverted: a call that is not quiet sends the selection with force.
void CInstPresetManager::ApplyProgramInputs(bool quiet) { ReadProgramInputs(!quiet); }

void CInstPresetManager::AfterLoad() { ReadProgramInputs(false); }

void CInstPresetManager::ReadProgramInputs(bool force) {
  if (!m_synth) return;
  const DWORD id = NewTriggerId();
  // An unlinked count input keeps the count the schematic saved.
  const int count = Linked(kCountIn) ? std::clamp(InInt(kCountIn, id), 1, kMaxPrograms)
                                     : std::clamp(m_programCount, 1, kMaxPrograms);
  m_programCount = count;
  // The count goes out before any selection, so that the components have room for the program they
  // are then told to use.
  SendSetNProgs(count, false);
  // A selection outside the count leaves the current program alone if it still fits, and then no
  // program message is sent. With 4 programs, a selection of -1 and a current program of 6, index
  // 3 is recalled.
  const int selected = InInt(kSelectIn, id);
  if (selected >= 0 && selected < count) {
    m_currentProgram = selected;
    SendSetCurrentProg(selected, force);
  } else if (const int kept = std::clamp(m_currentProgram, 0, count - 1); kept != m_currentProgram) {
    // A current program the count no longer holds: the last one is recalled.
    m_currentProgram = kept;
    SendSetCurrentProg(kept, true);
  }
}

// Follows the same suspend, "before", change, "after", resume order as SetCurrentProgram, but the
// index stays and the components are told to clear their current values.
void CInstPresetManager::ResetCurrentProgram() {
  const int flags = InInt(kFlagsIn, NewTriggerId());
  if (m_synth) AudioRoadOf(*m_synth).SuspendEngine(true, !(flags & kKeepDevices), !(flags & kKeepVoices));
  Trigger(kBeforeOut);
  // Catching the error here lets control reach the "after" trigger and ResumeEngine; otherwise the
  // engine would stay suspended.
  try {
    if (CConnectorOut* out = GetOutput(kPresetOut)) out->L2R_ClearCurrentProg(1);
  } catch (const wb::PresetError&) {
    // A component whose current program lies outside its values keeps them.
  }
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (m_synth) AudioRoadOf(*m_synth).SetRebuildSuspended(false);
    Trigger(kAfterOut);
  }
  if (m_synth) AudioRoadOf(*m_synth).ResumeEngine(true, !(flags & kKeepDevices), true, !(flags & kNoRecompile));
}

// Walks from separator to separator, remembering the kind of the previous one. "A,,B" gives "A",
// "" and "B", because the empty piece lies between two commas. "A,\r\nB" gives just "A" and "B",
// because the kinds differ. An empty piece at the very start or end is dropped.
std::vector<CString> CInstPresetManager::SplitProgramNames(const CString& text) {
  const std::string s = text.str();
  std::vector<CString> names;
  size_t position = 0;
  int previous = -1;  // the kind of the separator before the piece: -1 none, 0 comma, 1 line break
  while (true) {
    const size_t comma = s.find(',', position);
    const size_t line = s.find('\n', position);
    const size_t crlf = s.find("\r\n", position);
    // npos is the largest size_t, so the minimum is the nearest separator, or npos when neither is
    // left.
    size_t at = std::min(comma, line);
    int kind = at == std::string::npos ? -1 : (at == comma ? 0 : 1);
    size_t width = 1;
    // In "A\r\nB" the pair is found at 1 and the bare "\n" at 2, so the pair wins and both
    // characters are skipped. A comma that comes earlier still goes first.
    if (crlf != std::string::npos && crlf <= at) {
      at = crlf;
      kind = 1;
      width = 2;
    }
    const CString piece = PresetManagerTrimmed(CString(s.substr(position, at == std::string::npos ? std::string::npos : at - position)));
    if (kind < 0) {
      if (!piece.IsEmpty()) names.push_back(piece);
      break;
    }
    if (!piece.IsEmpty() || previous == kind) names.push_back(piece);
    previous = kind;
    position = at + width;
  }
  return names;
}

void CInstPresetManager::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const bool lock = GetInput(kLockIn) && GetInput(kLockIn)->GetBoolean(triggerId);
  switch (inIndex) {
    case kCountIn: {
      if (!Linked(kCountIn)) return;
      const int count = InInt(kCountIn, triggerId);
      if (count < 1 || count > kMaxPrograms || count == m_programCount) return;
      // Names beyond a lowered count stay in m_programNames, so raising the count again in the
      // same session brings them back. SaveData does not write them.
      m_programCount = count;
      SendSetNProgs(count, false);
      // Lowering the count from 8 to 4 while program 6 is current recalls program 3.
      if (m_currentProgram < 0 || m_currentProgram >= count)
        SetCurrentProgram(std::min(count - 1, std::max(m_currentProgram, 0)), true, true);
      Trigger(kCurrentOut);
      Trigger(kNameOut);
      Trigger(kNamesOut);
      return;
    }
    case kSelectIn: {
      if (!Linked(kSelectIn)) return;
      const int v = InInt(kSelectIn, triggerId);
      // Selecting the program that is already current does nothing, so unsaved live values are not
      // overwritten by a repeated trigger.
      if (v >= 0 && v < m_programCount && v != m_currentProgram) SetCurrentProgram(v, true, true);
      return;
    }
    case kNameIn: {
      if (!Linked(kNameIn) || m_currentProgram < 0) return;
      CString name = InString(kNameIn, triggerId);
      // The cut comes before the comparison, so a text that differs from the stored name just
      // after its 24th character fires no output.
      if (name.GetLength() > 24) name = name.Left(24);
      const bool differs = name != GetProgramName(m_currentProgram);
      SetProgramName(m_currentProgram, name);
      if (differs) {
        Trigger(kNameOut);
        Trigger(kNamesOut);
      }
      return;
    }
    case kLockIn: {
      CConnectorOut* preset = GetOutput(kPresetOut);
      // Going from locked to unlocked stores the live values first, while the components have not
      // yet heard of the unlocking. Locking stores nothing. m_locked is updated last because this
      // test needs the old state.
      if (m_locked && !lock) {
        if (preset) preset->L2R_SaveCurrentProg(triggerId);
        if (Linked(kNameIn) && m_currentProgram >= 0) {
          SetProgramName(m_currentProgram, InString(kNameIn, triggerId));
          Trigger(kNameOut);
          Trigger(kNamesOut);
        }
      }
      if (preset) preset->L2R_SetLock(triggerId, lock);
      m_locked = lock;
      return;
    }
    case kStoreIn: {
      // One trigger can arrive by more than one link; the remembered id makes it store once.
      if (triggerId == m_lastStoreTriggerId) return;
      m_lastStoreTriggerId = triggerId;
      if (CConnectorOut* preset = GetOutput(kPresetOut)) preset->L2R_SaveCurrentProg(triggerId);
      if (Linked(kNameIn) && m_currentProgram >= 0) {
        const CString name = InString(kNameIn, triggerId);
        if (name != GetProgramName(m_currentProgram)) {
          SetProgramName(m_currentProgram, name);
          Trigger(kNameOut);
          Trigger(kNamesOut);
        }
      }
      return;
    }
    case kNamesIn: {
      if (!Linked(kNamesIn)) return;
      // Replaces the whole list. Programs beyond its end get their numbered default names.
      m_programNames = SplitProgramNames(InString(kNamesIn, triggerId));
      Trigger(kNameOut);
      Trigger(kNamesOut);
      return;
    }
    case kResetIn:
      ResetCurrentProgram();
      return;
    case kResetAllIn:
      // Clearing resets the stored programs; the recall that follows brings the current one back
      // into use, though its index has not changed.
      SendSetNProgs(m_programCount, true);
      SetCurrentProgram(m_currentProgram, true, true);
      return;
    default:
      return;
  }
}

// --- host parameters ---

void CInstPresetManager::BuildParameterIndex() {
  // Gives each component a block of consecutive host indices and fills a table from index to
  // component. With automatable components of 4 and 1 parameters followed by a non-automatable one
  // of 2, the blocks start at 0, 4 and 5, the table has 7 entries and the host sees 5. Checking an
  // index against that smaller number works because automatable components must come first in the
  // host order.
  const std::vector<CInstPresetBase*> components = CollectInHostOrder();
  int sum = 0;
  int automatable = 0;
  m_parameterTable.clear();
  for (CInstPresetBase* component : components) {
    component->SetFirstHostIndex(sum);
    const int count = component->GetParameterCount();
    sum += count;
    if (component->IsAutomatable()) automatable += count;
  }
  m_parameterTable.reserve(static_cast<size_t>(sum));
  for (CInstPresetBase* component : components)
    for (int i = 0; i < component->GetParameterCount(); ++i) m_parameterTable.push_back(component);
  m_hostParameterCount = automatable;
}

int CInstPresetManager::GetParameterCount() {
  // Once the index is built its count is returned as it stands; a component that changes size
  // later is not counted until BuildParameterIndex runs again. Before that, the count is added up
  // directly.
  if (m_hostParameterCount >= 0) return m_hostParameterCount;
  int count = 0;
  for (CInstPresetBase* component : CollectPresetComponents())
    if (component->IsAutomatable()) count += component->GetParameterCount();
  return count;
}

int CInstPresetManager::GetParameterKind(int i) {
  // The range test also protects the empty table, as the count is -1 before the first build. The
  // getters below follow the same pattern and pass on the host index itself, not an index within
  // the component.
  return i >= 0 && i < m_hostParameterCount ? m_parameterTable[static_cast<size_t>(i)]->GetPresetKind() : 0;
}

CString CInstPresetManager::GetParameterTitle(int i) {
  return i >= 0 && i < m_hostParameterCount ? m_parameterTable[static_cast<size_t>(i)]->GetParameterTitle(i) : CString();
}

CString CInstPresetManager::GetParameterUnits(int i) {
  return i >= 0 && i < m_hostParameterCount ? m_parameterTable[static_cast<size_t>(i)]->GetUnits() : CString();
}

float CInstPresetManager::GetParameterValue(int i) {
  return i >= 0 && i < m_hostParameterCount ? m_parameterTable[static_cast<size_t>(i)]->GetValue(i) : 0.0f;
}

void CInstPresetManager::SetParameterValue(int i, float value) {
  if (i >= 0 && i < m_hostParameterCount) m_parameterTable[static_cast<size_t>(i)]->SetFromHost(i, value);
}

// --- the host state ---

int CInstPresetManager::GetOwnStateVersion() {
  const int mode = RunMode();
  IVstPlugin* host = m_synth ? HostLinkOf(*m_synth).GetHostInterface() : nullptr;
  // Without a host, or in other run modes, the version is 0; a negative host version is raised to
  // 0 as well.
  if ((mode != 2 && mode != 3) || !host) return 0;
  return std::max(host->GetVersion(), 0);
}

// Writes all programs whatever the second argument says. The returned pointer refers to
// m_stateBlock, so it belongs to the manager and holds until the next SaveState or the manager's
// destruction.
int CInstPresetManager::SaveState(const BYTE** buffer, bool) {
  CMemFile file(1024);
  {
    // The archive has its own buffer, so it is flushed and closed in this block before the file's
    // bytes are read.
    CArchive ar(&file, CArchive::store, 4096);
    WriteStateChunkHeader(ar, GetOwnStateVersion());
    Names names;
    // GetProgramName fills in the defaults, so the state holds one name per program even if
    // m_programNames is shorter.
    for (int i = 0; i < m_programCount; ++i) names.push_back(GetProgramName(i));
    WritePresetFile(ar, names, false, true);
    ar.Flush();
    ar.Close();
  }
  const BYTE* data = file.GetData();
  m_stateBlock.assign(data, data + file.GetLength());
  if (buffer) *buffer = m_stateBlock.data();
  return static_cast<int>(m_stateBlock.size());
}

// Reads the state under the engine mutex, then recalls a program and reports the outcome after the
// lock is released. The recall also happens after a refusal, with the program that was current
// before. The last argument is not used.
bool CInstPresetManager::LoadState(const BYTE* bytes, DWORD length, bool) {
  if (m_synth) RedrawsOf(*m_synth).SuspendRedraw();
  bool accepted = false;
  int selected = m_currentProgram;
  int chunkVersion = 0;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    const int own = GetOwnStateVersion();
    const DWORD id = NewTriggerId();
    const int low = std::max(InInt(kLowIn, id), 0);
    const bool bounded = Linked(kHighIn);
    // An unlinked upper limit means no limit. A linked one below the lower limit is raised to it:
    // limits of 3 and 1 accept version 3 alone.
    const int high = bounded ? std::max(InInt(kHighIn, id), low) : 0;
    m_loadedStateVersion = 0;
    try {
      CMemFile file(const_cast<BYTE*>(bytes), length, 0);
      CArchive ar(&file, CArchive::load, 4096);
      const bool header = ReadStateChunkHeader(ar, chunkVersion);
      if (!header) chunkVersion = 0;
      const bool inRange = chunkVersion >= low && (!bounded || chunkVersion <= high);
      // Data without a header skips the version check and counts as version 0. The plug-in's own
      // version is accepted even outside the limits: with limits 5 to 8 and own version 12,
      // versions 5 to 8 and 12 pass and 4 is refused.
      if (!header || inRange || chunkVersion == own) {
        Names names;
        const int current = ReadPresetFile(ar, names, false);
        // A negative result means the programs were not taken, so names, selection and loaded
        // version are left alone.
        if (current >= 0) {
          accepted = true;
          for (size_t i = 0; i < names.size(); ++i) SetProgramName(static_cast<int>(i), names[i]);
          selected = current;
          m_loadedStateVersion = chunkVersion;
        }
      }
      ar.Close();
    } catch (...) {
      accepted = false;
    }
  }
  if (m_synth) {
    SetCurrentProgram(selected, true, true);
    Trigger(kNamesOut);
    if (accepted) Trigger(kVersionOut);
    Trigger(accepted ? kLoadedOut : kRefusedOut);
    RedrawsOf(*m_synth).ResumeRedraw();
    RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
  }
  return accepted;
}

// --- the record ---

CStateData* CInstPresetManager::GetData() {
  auto* data = new CPresetManagerData();
  data->names = m_programNames;
  data->count = m_programCount;
  data->current = m_currentProgram;
  data->locked = m_locked;
  return data;
}

void CInstPresetManager::SetData(CStateData* data) {
  // The cast yields null for a null pointer or another component's data, and the manager then
  // stays unchanged.
  const auto* state = dynamic_cast<const CPresetManagerData*>(data);
  if (!state) return;
  // Compared before the copy, so that restoring an identical state fires no triggers.
  const bool changed = state->names != m_programNames || state->count != m_programCount ||
                       state->current != m_currentProgram || state->locked != m_locked;
  m_programNames = state->names;
  m_programCount = state->count;
  m_currentProgram = state->current;
  m_locked = state->locked;
  if (!changed) return;
  Trigger(kCurrentOut);
  Trigger(kNameOut);
  Trigger(kNamesOut);
}

void CInstPresetManager::SaveData(CArchive& ar) {
  // The order of the fields must match LoadData. The number of names is written first because it
  // may be smaller than the program count, which comes last.
  const int n = std::min(static_cast<int>(m_programNames.size()), std::max(m_programCount, 0));
  ar << n;
  for (int i = 0; i < n; ++i) ar << m_programNames[static_cast<size_t>(i)];
  ar << static_cast<BYTE>(m_locked ? 1 : 0);
  ar << m_programCount;
}

void CInstPresetManager::LoadData(CArchive& ar, int fileVersion) {
  m_programNames.clear();
  int n = 0;
  ar >> n;
  for (int i = 0; i < n; ++i) {
    CString name;
    ar >> name;
    m_programNames.push_back(name);
  }
  // Files of version 23 or lower have no lock byte, and those below 64 no program count; reading
  // them anyway would shift everything after. The members then keep the values they had.
  if (fileVersion > 23) {
    BYTE locked = 0;
    ar >> locked;
    m_locked = locked != 0;
  }
  if (fileVersion >= 64) {
    int count = 1;
    ar >> count;
    // Limited on reading because ReadProgramInputs uses this count when the count input is
    // unlinked; a stored 0 becomes 1.
    m_programCount = std::clamp(count, 1, kMaxPrograms);
  }
}
