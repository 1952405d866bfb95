/*
 * Masks the channel out of the setting before comparing: 0x93 becomes 0x90 and matches note-ons on
 * any channel.
 */
#include "components/media/midi/InstMidiStatusFilter.h"

#include "model/values/MidiMessage.h"

bool CInstMidiStatusFilter::Matches(const CMidiMessage& message, int setting) const {
  const BYTE status = static_cast<BYTE>(setting);
  return (status < 0xF0 ? status & 0xF0 : status) == message.GetKind();
}
