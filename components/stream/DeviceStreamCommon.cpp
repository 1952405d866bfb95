/*
 * Turns the choice of a device into running audio and each relink into fresh code and a fresh
 * status. Choosing an option starts the device, rebuilds the audio and then takes over the sample
 * rate; a relink pass generates the code and runs its init part under the engine mutex. The two
 * relink passes keep separate pass ids, so one does not block the other. FireStatus only sends a
 * trigger: the text itself is put together when output 0 is read.
 */
#include "components/stream/DeviceStreamCommon.h"

#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "compiler/asm/Disassembler.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/DeviceStreams.h"
#include "engine/EnginePhases.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "platform/RunMode.h"

namespace wb {

float LimitDeviceSample(float value) {
  // The negated test is deliberate in effect: not-a-number < 1.0 is false, so it becomes 1.0,
  // while a plain value >= 1.0 would let it through. 1.7 gives 1.0 and -3.0 gives -1.0.
  if (!(value < 1.0f)) value = 1.0f;
  return std::max(value, -1.0f);
}

bool DeviceSelectionAllowed(CSynth* engine) {
  return !engine || !PhasesOf(*engine).IsCollectingAfterLoad() || AllowStartAudio();
}

CString DeviceOutputStatus(CSynth* engine, bool selected, CInst& component, const IAudioOutputProcessing& output) {
  // A crash report comes before everything else, even when no device is chosen.
  if (engine && !AudioRoadOf(*engine).GetCrashText().IsEmpty()) return AudioRoadOf(*engine).GetCrashText();
  if (!selected) return "No audio code compiled";
  CString text;
  const DWORD pass = engine ? AudioRoadOf(*engine).GetGeneration() : 0;
  for (int i = 0; i < component.GetInputCount(); ++i)
    text.AppendFormat("in%d=%d\r\n", i, component.GetInput(i)->GetOffset(pass));
  // L2R_ReLink generates code under the same mutex, so the buffers cannot change through it while
  // they are being listed.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  text += "\r\n***** Init ***** \r\n";
  text += DisassembleToText(output.GetInitCode().Data(), output.GetInitCode().size, 0, 400);
  text += "\r\n***** Sample Rate ***** \r\n";
  text += DisassembleToText(output.GetSampleCode().Data(), output.GetSampleCode().size, 0, 400);
  return text;
}

void SettleInputsOnMono(CInst& component) {
  const DWORD triggerId = component.NewTriggerId();
  for (int i = 0; i < component.GetInputCount(); ++i)
    component.GetInput(i)->R2L_SetInOutType(triggerId, ConnectorTypes::Mono);
}

}  // namespace wb

void CInstDeviceStreamOut::L2R_ReLink(DWORD passId, WORD) {
  // The pass id is recorded only after all these tests, so a call turned away while rebuilding is
  // suspended does not use up its pass.
  if (!m_synth || GetFirstSelected() < 0 || AudioRoadOf(*m_synth).IsRebuildSuspended() || passId == m_lastRelinkPass) return;
  m_lastRelinkPass = passId;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    GenerateCode(passId);
    RunInitCode();
  }
  // Sent after the lock's scope has closed, so listeners do not run under the lock taken here.
  FireStatus(AudioRoadOf(*m_synth).GetGeneration());
}

void CInstDeviceStreamOut::L2R_ReLink2(DWORD passId, WORD) {
  if (passId == m_lastRelink2Pass) return;
  m_lastRelink2Pass = passId;
  wb::SettleInputsOnMono(*this);
}

bool CInstDeviceStreamOut::L2R_StreamIsActive(DWORD, WORD) { return GetFirstSelected() >= 0; }

CString CInstDeviceStreamOut::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex != 0) return CString();
  return wb::DeviceOutputStatus(m_synth, GetFirstSelected() >= 0, *this, *this);
}

void CInstDeviceStreamOut::SelectOption(int index, bool notify) {
  // A refused choice returns without a status, whereas an index out of range changes nothing but
  // still fires it.
  if (!wb::DeviceSelectionAllowed(m_synth)) return;
  if (index >= 0 && index < GetOptionCount()) {
    CInstOptionSelector::SelectOption(index, notify);
    // During loading only the choice is stored; no device is started from here.
    if (m_synth && !m_synth->Phases().IsLoading()) {
      StartDevice();
      AudioRoadOf(*m_synth).RebuildAudio();
      m_synth->SyncSampleRateFromDevice(false);
    }
  }
  FireStatus(NewTriggerId());
}

void CInstDeviceStreamOut::DeselectOption(int index) {
  if (index >= 0 && index < GetOptionCount()) {
    CInstOptionSelector::DeselectOption(index);
    if (m_synth && !m_synth->Phases().IsLoading()) {
      StopDevice();
      AudioRoadOf(*m_synth).GetLoadMeter().Reset();
      m_synth->SyncSampleRateFromDevice(false);
    }
  }
  FireStatus(NewTriggerId());
}

// Drops the choice only: neither StopDevice nor the status trigger is called, unlike in
// DeselectOption.
void CInstDeviceStreamOut::ClearDeviceSelection() {
  if (GetFirstSelected() < 0) return;
  SetSelected(-1);
  if (RunMode() != 1) RedrawOptions();
}

void CInstDeviceStreamOut::FireStatus(DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
