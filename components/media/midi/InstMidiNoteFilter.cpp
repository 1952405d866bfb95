/*
 * Compares the setting with data 1 of note and key-pressure messages; one without data counts as
 * note 0.
 */
#include "components/media/midi/InstMidiNoteFilter.h"

#include "model/values/MidiMessage.h"

bool CInstMidiNoteFilter::Matches(const CMidiMessage& message, int setting) const {
  const BYTE kind = message.GetKind();
  if (kind != MidiStatus::NoteOff && kind != MidiStatus::NoteOn && kind != MidiStatus::PolyPressure) return false;
  return setting == (message.GetLength() > 1 ? message.GetData1() : 0);
}
