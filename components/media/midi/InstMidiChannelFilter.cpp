/*
 * Matches a message when its zero-based channel plus one equals the setting.
 */
#include "components/media/midi/InstMidiChannelFilter.h"

#include "model/values/MidiMessage.h"

bool CInstMidiChannelFilter::Matches(const CMidiMessage& message, int setting) const {
  if (message.GetKind() >= 0xF0) return false;
  return setting == message.GetChannel() + 1;
}
