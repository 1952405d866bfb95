/*
 * Tracks the held notes for last-note priority: m_held keeps them in the order they were struck
 * and m_note is the newest. The outputs fire only after both are updated, so a receiver that reads
 * back at once gets the new state.
 */
#include "components/media/midi/InstMidiNote.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioRoad.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"

bool CInstMidiNote::QueuesMidi(const CMidiMessage& message, int) {
  return message.GetKind() == MidiStatus::NoteOff || message.GetKind() == MidiStatus::NoteOn;
}

void CInstMidiNote::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD) {
  const BYTE kind = message.GetKind();
  if (kind != MidiStatus::NoteOff && kind != MidiStatus::NoteOn) return;
  const int note = message.GetData1();
  const auto held = std::find(m_held.begin(), m_held.end(), note);
  if (kind == MidiStatus::NoteOff || message.GetData2() == 0) {
    if (held == m_held.end()) return;
    m_held.erase(held);
    // With 60 and 64 held, releasing 64 returns to 60. Releasing the last note leaves m_note as it
    // was, with a count of 0.
    if (!m_held.empty()) m_note = m_held.back();
  } else {
    // Ignoring a repeated note-on keeps m_held free of duplicates, so one note-off removes the
    // note.
    if (held != m_held.end()) return;
    m_held.push_back(note);
    m_note = note;
  }
  for (int i = 0; i < 3; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
}

float CInstMidiNote::Pitch() const {
  // Without a known sample rate 44100 is assumed: note 69 then gives 440 / 22050, about 0.02.
  const double nyquist = (m_synth && SampleRateOf(*m_synth) > 0 ? SampleRateOf(*m_synth) : 44100.0) / 2;
  return static_cast<float>(440.0 * std::pow(2.0, (m_note - 69) / 12.0) / nyquist);
}

int CInstMidiNote::R2L_GetInt(DWORD, WORD outIndex) {
  switch (outIndex) {
    case 0: return m_note;
    case 1: return static_cast<int>(m_held.size());
    case 2: return static_cast<int>(Pitch());
    default: return 0;
  }
}

float CInstMidiNote::R2L_GetFloat(DWORD triggerId, WORD outIndex) {
  return outIndex == 2 ? Pitch() : static_cast<float>(R2L_GetInt(triggerId, outIndex));
}
