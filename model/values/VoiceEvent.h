// CVoiceEvent: the record that travels on a Voices connector and starts or changes a note.
//
// A note source (MIDI to voices) fills one per voice and sends it with a kind (below) through
// CConnectorOut::L2R_Voices; every poly engine linked to it copies the record into the lane that
// plays the voice and finds that lane again by the voice id in later events.
#pragma once

#include "platform/WinTypes.h"

struct CVoiceEvent {
  BYTE note = 0;      // 0..127
  BYTE velocity = 0;  // 0..127
  // Per-voice values; tag 0 carries the index of the key and velocity zone that started it.
  float tags[16] = {};
  // Given by the sender, unique per started voice, never 0.
  int voiceId = 0;
};

// The kinds of voice event.
namespace wb::voice {
constexpr int kStart = 0;     // start a new voice with the record's values
constexpr int kRestart = 1;   // the voice takes the values and is retriggered
constexpr int kContinue = 2;  // the voice takes the values; retriggered only when released
constexpr int kRelease = 3;   // note off
constexpr int kKill = 4;      // cut at once (the voice is being stolen)
}  // namespace wb::voice
