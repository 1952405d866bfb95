// The plain-text preset table reader and writer.
#include "components/media/presets/InstPresetTables.h"

#include <vector>

#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "platform/Mutex.h"
#include "util/StringUtils.h"

namespace {

void PresetTablesFire(CInst& c, int output) {
  if (CConnectorOut* out = c.GetOutput(output)) out->SendTrigger(c.NewTriggerId());
}
}  // namespace

void CInstPresetFromPlainText::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 3) return;
  CString text = GetInput(0) ? GetInput(0)->GetString(triggerId) : CString();
  const bool oneProgram = GetInput(2) && GetInput(2)->GetBoolean(triggerId);
  const int flags = GetInput(1) ? GetInput(1)->GetInt(triggerId) : 0;
  // The flags say what to keep, the arguments what to stop, hence the negation: flags 3 passes
  // false for both, flags 0 true.
  if (m_synth) AudioRoadOf(*m_synth).SuspendEngine(true, !(flags & kKeepDevices), !(flags & kKeepVoices));
  bool read = false;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_resultText.Empty();
    Names names;
    read = ReadPresetTable(text, names, oneProgram);
    if (read) JoinStrings(names, m_resultText, "\r\n", false);
  }
  if (m_synth) {
    // The appliers change the stored values; this recall brings them into the live values while
    // the engine is still suspended.
    if (CConnectorOut* preset = GetOutput(0)) preset->L2R_SetCurrentProg(1, -1);
    {
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      AudioRoadOf(*m_synth).SetRebuildSuspended(false);
    }
  }
  // The lock is released before the triggers fire, so what they start does not run under it. The
  // text goes out before done or failed; after a failure it is empty.
  PresetTablesFire(*this, 1);
  PresetTablesFire(*this, read ? 2 : 3);
  if (m_synth) AudioRoadOf(*m_synth).ResumeEngine(true, !(flags & kKeepDevices), true, !(flags & kNoRecompile));
}

void CInstPresetToPlainText::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 2) return;
  std::vector<CString> names;
  SplitString(GetInput(0) ? GetInput(0)->GetString(triggerId) : CString(), names, ",", true, true);
  const bool oneProgram = GetInput(1) && GetInput(1)->GetBoolean(triggerId);
  m_resultText.Empty();
  // Too few names are no error: "A,B" with four programs is filled up with "Program 2" and
  // "Program 3".
  WritePresetTable(m_resultText, names, oneProgram);
  PresetTablesFire(*this, 1);
  PresetTablesFire(*this, 2);
}
