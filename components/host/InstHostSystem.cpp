// The host and system components.
#include "components/host/InstHostSystem.h"

#include <algorithm>
#include <ctime>
#include <sys/time.h>

#include "engine/Synth.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Registry.h"
#include "platform/RunMode.h"
#include "platform/WebAddress.h"
#include "util/Folders.h"
#include "util/RegistryAccess.h"

namespace {
void HostSystemFireAll(CInst* component, DWORD triggerId) {
  for (CConnectorOut* output : component->GetOutputs()) output->SendTrigger(triggerId);
}
constexpr int kInstallFolderId = -1;
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 192000;
}  // namespace

// --- CInstFolders ---

CInstFolders::CInstFolders(int typeId, CInstCustom* parent, Gdiplus::PointF position, int triggeredOutput)
    : CInst(typeId, parent, position), m_triggeredOutput(triggeredOutput) {
  QueueForAfterLoad();
}

void CInstFolders::AfterLoad() { HostSystemFireAll(this, NewTriggerId()); }

// Whichever input was triggered, only the one output chosen at construction fires, while AfterLoad
// fires them all.
void CInstFolders::L2R_TriggerId(DWORD triggerId, WORD) {
  if (CConnectorOut* output = GetOutput(m_triggeredOutput)) output->SendTrigger(triggerId);
}

// --- CInstPluginFolder ---

CString CInstPluginFolder::R2L_GetString(DWORD triggerId, WORD) {
  // In an exported product the module's own folder wins and the input is ignored. Otherwise a
  // linked input beats the registry, even when its string is empty.
  if (IsExportedProduct()) return GetModuleFolder();
  CConnectorIn* input = GetInput(0);
  if (input && input->HasLinks()) return input->GetString(triggerId);
  // The folder the editor exports plug-ins into.
  return ReadRegistryString("Plugins Folder (64)", CString());
}

// --- CInstSystemFolders ---

CString CInstSystemFolders::R2L_GetString(DWORD triggerId, WORD outIndex) {
  switch (outIndex) {
    case 0: {
      const CString folder = GetDocumentsFolder();
      // An unknown documents folder falls back to the install folder, as does the application data
      // folder below.
      return folder.IsEmpty() ? GetInstallFolder() : folder;
    }
    case 1: {
      const CString folder = GetAppDataFolder();
      return folder.IsEmpty() ? GetInstallFolder() : folder;
    }
    case 2: {
      CConnectorIn* input = GetInput(0);
      const int id = input ? input->GetInt(triggerId) : 0;
      // The id -1 is handled here and never reaches the shell lookup. Outside run mode 0 it gives
      // an empty string.
      if (id == kInstallFolderId) return RunMode() == 0 ? GetInstallFolder() : CString();
      return GetShellFolderPath(id);
    }
    default:
      return CString();
  }
}

// --- CInstSystemTime ---

CInstSystemTime::CInstSystemTime(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  // Gives the outputs a time before the first trigger.
  ReadClock();
}

void CInstSystemTime::ReadClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // The order is that of the outputs. tm_mon counts from 0 and tm_year from 1900, so 0 and 100
  // become 1 and 2000. Microseconds are cut to milliseconds: 345678 gives 345.
  const int values[8] = {local.tm_wday, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                         local.tm_hour, local.tm_min,  local.tm_sec,     static_cast<int>(now.tv_usec / 1000)};
  for (int k = 0; k < 8; ++k) m_fields[k] = static_cast<WORD>(values[k]);
}

void CInstSystemTime::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  // The clock is read once before any output fires, so all eight values belong to the same moment.
  ReadClock();
  for (int k = 0; k < 8; ++k)
    if (CConnectorOut* output = GetOutput(k)) output->SendTrigger(triggerId);
}

int CInstSystemTime::R2L_GetInt(DWORD, WORD outIndex) { return outIndex < 8 ? m_fields[outIndex] : 0; }

void CInstSystemTime::LoadData(CArchive& ar, int) {
  // Eight fields in output order, with no count or version; SaveData must write the same sequence.
  for (WORD& field : m_fields) ar >> field;
}

void CInstSystemTime::SaveData(CArchive& ar) {
  for (WORD field : m_fields) ar << field;
}

// --- CInstSetSampleRate ---

void CInstSetSampleRate::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1 || !m_synth) return;
  CConnectorIn* input = GetInput(0);
  const int requested = input ? input->GetInt(triggerId) : 0;
  const int applied = std::clamp(requested, kLowestRate, kHighestRate);
  // Tested with the requested rate, not the clamped one. A request of 500 therefore goes on even
  // when the engine already runs at 1000.
  if (static_cast<float>(requested) == m_synth->GetSampleRate()) return;
  const bool changed = m_synth->SetSampleRate(static_cast<float>(applied), false);
  // Fires when the request was not met as asked: the engine kept its rate, or the value was
  // clamped, as 500 is to 1000. An accepted 48000 fires nothing here.
  if (!changed || applied != requested)
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

// --- CInstWebURL ---

void CInstWebURL::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Input 1 opens the address that input 0 holds at that moment; a new address alone does nothing.
  if (inIndex != 1) return;
  CConnectorIn* input = GetInput(0);
  const CString address = input ? input->GetString(triggerId) : CString();
  if (!address.IsEmpty()) wb::OpenWebAddress(address);  // anything but http and https is refused
}
