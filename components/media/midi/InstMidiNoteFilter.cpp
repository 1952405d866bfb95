#include "components/media/midi/InstMidiNoteFilter.h"

#include "model/values/MidiMessage.h"

bool CInstMidiNoteFilter::Matches(const CMidiMessage& message, int setting) const {
  const BYTE kind = message.GetKind();
  if (kind != 0x80 && kind != 0x90 && kind != 0xA0) return false;
  return setting == (message.GetLength() > 1 ? message.GetData1() : 0);
}
