// The data block that compiled stream code runs on: where the engine's own fields lie.
//
// Every piece of linked machine code is called with the running sample counter and the address
// of one data block, and addresses every engine field, stream value and code variable by a fixed
// byte offset from it. Every value is four lanes (16 bytes, or 32 for double streams); the four
// lanes are four channels (or, in a voice block, four notes) of the same code. The block's layout
// is a contract between the engine (engine/MonoSoundProcess.h), the code generators, the built-in
// snippets (engine/CodeCache.cpp), the names that code may use (code/CodeNames.cpp) and saved
// compiled code:
//
//   offset  size  contents
//        0  4112  reserved, zero
//     4112    16  _CHANNEL_GATE_OFFSET: gate mask per lane (voices)
//     4128    16  _CHANNEL_TRIGGER_OFFSET: trigger count per lane (voices)
//     4144    16  _SAMPLE_POS_OFFSET: counter at the latest note start (voices; 0 here)
//     4160    16  _FRAME_POS_OFFSET: play position in samples, float, first lane
//     4176    16  _CHANNEL_MASK_OFFSET: lane activity masks (-1 in all lanes here)
//     4192    32  x64 save slots of xmm6 and xmm7 (prologue and epilogue)
//     4224    16  _IS_POLY_PROCESS: -1 in a voice block, 0 here
//     4240   352  note frequency, number, velocity, channel id, note id (-1 when free), voice
//                 id and the 16 voice-event tags (voices)
//     4592  8272  the stream probe: watched offset, double flag, ring index, minimum, maximum,
//                 and the 256-entry ring (ends at 12864)
//    12864        stream outputs, code variables and the inputs' own slots, placed upward by
//                 the offset pass
//
// This header depends on nothing.
#pragma once

namespace wb::datablock {

constexpr int kGateOffset = 4112;         // _CHANNEL_GATE_OFFSET
constexpr int kTriggerOffset = 4128;      // _CHANNEL_TRIGGER_OFFSET
constexpr int kSamplePosOffset = 4144;    // _SAMPLE_POS_OFFSET
constexpr int kFramePosOffset = 4160;     // _FRAME_POS_OFFSET
constexpr int kChannelMaskOffset = 4176;  // _CHANNEL_MASK_OFFSET
constexpr int kXmm6Slot = 4192;
constexpr int kXmm7Slot = 4208;
constexpr int kIsPolyOffset = 4224;       // _IS_POLY_PROCESS
constexpr int kChannelIdOffset = 4288;    // _CHANNEL_CHANNEL_ID_OFFSET
constexpr int kNoteIdOffset = 4304;       // _CHANNEL_NOTE_ID_OFFSET
constexpr int kVoiceIdOffset = 4320;      // _CHANNEL_VOICE_ID_OFFSET
constexpr int kProbeRecordOffset = 4592;  // the stream probe record (fields below)
// Where the stream components' data starts: the size of the engine's own area.
constexpr int kStreamDataOffset = 12864;

// The fields of the stream probe record, in bytes from its start: the offset it watches (i32), its
// precision (i32, 1 for double), the ring's last write position (i32, -1 when re-armed), two
// 4-lane values (the minimum and the maximum), and a ring of 256 4-lane entries.
namespace probe {
constexpr int kWatchedOffset = 0;
constexpr int kPrecision = 4;
constexpr int kWritePosition = 8;
constexpr int kMinimum = 16;
constexpr int kMaximum = 48;
constexpr int kRing = 80;
constexpr int kRingEntries = 256;
}  // namespace probe

}  // namespace wb::datablock
