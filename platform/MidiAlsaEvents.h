// Conversion between MIDI bytes and ALSA sequencer events, for the sequencer back end. Both ways
// a note-on with velocity 0 becomes a note-off, and values are held to the MIDI ranges (data
// bytes 0..127, pitch bend 0..16383, channel 0..15), so that no malformed bytes leave or enter.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <vector>

#include "platform/WinTypes.h"

namespace wb {

// The bytes of a received event: a short message, or a piece of a system-exclusive message as
// it came. False for events that carry no MIDI message (port and client announcements ...).
bool AlsaEventToMidiBytes(const snd_seq_event_t& event, std::vector<BYTE>& bytes);

// Fills the event's type and data from one message (a system-exclusive message points at
// `bytes`, which must outlive the event). False for bytes that are no message the sequencer
// carries (an empty message, a data byte first, an undefined status, a meta event).
bool MidiBytesToAlsaEvent(const BYTE* bytes, size_t count, snd_seq_event_t& event);

}  // namespace wb
