/*
 * Ties one preset parameter to a sequencer track: the parameter's input is recorded through
 * RecordValue, and played values come back through SetAutomationValue.
 */
#include "components/media/presets/PresetTrack.h"

#include "components/media/presets/InstPresetBase.h"
#include "components/media/sequencer/SeqTrack.h"

namespace wb {

CPresetTrackIO::CPresetTrackIO(CSynth* synth, CInstPresetBase* owner) : ISeqIO(synth, nullptr), m_owner(owner) {
  // The track must exist before the sequencer learns of this object.
  m_track = new CSeqTrackPresetFloat(this);
  AddToSequencer();
}

CPresetTrackIO::~CPresetTrackIO() { RemoveFromSequencer(); }

CString CPresetTrackIO::GetName() const { return m_owner->GetParameterName(); }

float CPresetTrackIO::GetDisplayValue() { return m_owner->GetValue(0); }

bool CPresetTrackIO::SetAutomationValue(float value) {
  const float before = m_owner->GetValue(0);
  m_owner->SetFromHost(0, value);
  // Reads the parameter back, so a set that leaves its value as it was answers false.
  return m_owner->GetValue(0) != before;
}

void CPresetTrackIO::RecordValue(float value) { static_cast<CSeqTrackBase*>(m_track)->RecordValue(value); }

}  // namespace wb
