// MIDI bytes to and from ALSA sequencer events.
#include "platform/MidiAlsaEvents.h"

#include <algorithm>

namespace wb {

namespace {

// Translates single MIDI messages between raw bytes and ALSA sequencer events, one function for
// each direction, with no state kept between calls. Each picks the message kind, from the event
// type or the status byte, and fills its output from that; false means there is nothing to pass
// on. Data and Status hold outgoing bytes in range in different ways: a data value is clamped, so
// 200 becomes 127, while a channel is masked, so 17 becomes 1.
BYTE Data(int value) { return static_cast<BYTE>(std::clamp(value, 0, 127)); }
BYTE Status(int kind, int channel) { return static_cast<BYTE>(kind | (channel & 0x0F)); }

}  // namespace

// The vector is cleared first, so a caller can reuse one for many events and finds it empty
// whenever the answer is false.
bool AlsaEventToMidiBytes(const snd_seq_event_t& event, std::vector<BYTE>& bytes) {
  bytes.clear();
  // event.data is a union: only the view that matches event.type may be read. Binding both
  // references reads nothing yet.
  const snd_seq_ev_note_t& note = event.data.note;
  const snd_seq_ev_ctrl_t& control = event.data.control;
  switch (event.type) {
    case SND_SEQ_EVENT_NOTEON:
      if (note.velocity == 0)
        bytes = {Status(0x80, note.channel), Data(note.note), 0};
      else
        bytes = {Status(0x90, note.channel), Data(note.note), Data(note.velocity)};
      return true;
    case SND_SEQ_EVENT_NOTEOFF:
      bytes = {Status(0x80, note.channel), Data(note.note), Data(note.velocity)};
      return true;
    case SND_SEQ_EVENT_KEYPRESS:
      bytes = {Status(0xA0, note.channel), Data(note.note), Data(note.velocity)};
      return true;
    case SND_SEQ_EVENT_CONTROLLER:
      bytes = {Status(0xB0, control.channel), Data(static_cast<int>(control.param)), Data(control.value)};
      return true;
    case SND_SEQ_EVENT_PGMCHANGE:
      bytes = {Status(0xC0, control.channel), Data(control.value)};
      return true;
    case SND_SEQ_EVENT_CHANPRESS:
      bytes = {Status(0xD0, control.channel), Data(control.value)};
      return true;
    case SND_SEQ_EVENT_PITCHBEND: {
      // ALSA counts the bend from -8192 to 8191 around 0, MIDI from 0 to 16383 around 8192. A
      // centred bend of 0 becomes 8192 and goes out low seven bits first, as 0x00 0x40.
      const int bend = std::clamp(control.value + 8192, 0, 16383);
      bytes = {Status(0xE0, control.channel), static_cast<BYTE>(bend & 0x7F), static_cast<BYTE>(bend >> 7)};
      return true;
    }
    case SND_SEQ_EVENT_QFRAME:
      bytes = {0xF1, Data(control.value)};
      return true;
    case SND_SEQ_EVENT_SONGPOS: {
      // Split like the bend but with no offset: position 300 gives 44 and 2, since 2 * 128 + 44 =
      // 300.
      const int position = std::clamp(control.value, 0, 16383);
      bytes = {0xF2, static_cast<BYTE>(position & 0x7F), static_cast<BYTE>(position >> 7)};
      return true;
    }
    case SND_SEQ_EVENT_SONGSEL:
      bytes = {0xF3, Data(control.value)};
      return true;
    case SND_SEQ_EVENT_TUNE_REQUEST: bytes = {0xF6}; return true;
    case SND_SEQ_EVENT_CLOCK: bytes = {0xF8}; return true;
    case SND_SEQ_EVENT_START: bytes = {0xFA}; return true;
    case SND_SEQ_EVENT_CONTINUE: bytes = {0xFB}; return true;
    case SND_SEQ_EVENT_STOP: bytes = {0xFC}; return true;
    case SND_SEQ_EVENT_SENSING: bytes = {0xFE}; return true;
    case SND_SEQ_EVENT_RESET: bytes = {0xFF}; return true;
    case SND_SEQ_EVENT_SYSEX: {
      const BYTE* data = static_cast<const BYTE*>(event.data.ext.ptr);
      if (!data || event.data.ext.len == 0) return false;
      // Copied because the data lies outside the event, in memory the vector does not own. The
      // bytes are not clamped, as 0xF0 and 0xF7 must pass unchanged.
      bytes.assign(data, data + event.data.ext.len);
      return true;
    }
    default:
      return false;
  }
}

bool MidiBytesToAlsaEvent(const BYTE* bytes, size_t count, snd_seq_event_t& event) {
  // A message must bring its own status byte; running status is not supported, since nothing is
  // remembered from the call before.
  if (!bytes || count == 0 || bytes[0] < 0x80) return false;
  const BYTE status = bytes[0];
  const int channel = status & 0x0F;
  // Missing data bytes count as 0, so a lone 0x90 0x3C is taken as velocity 0 and becomes a
  // note-off.
  const BYTE data1 = Data(count > 1 ? bytes[1] : 0);
  const BYTE data2 = Data(count > 2 ? bytes[2] : 0);
  // Below 0xF0 the low four bits are the channel. From 0xF0 up they are part of the status, so
  // those messages need the second switch on the whole byte.
  if (status < 0xF0) {
    switch (status & 0xF0) {
      case 0x90:
        if (data2 != 0) {
          snd_seq_ev_set_noteon(&event, channel, data1, data2);
          return true;
        }
        [[fallthrough]];  // a note-on with velocity 0 is a note-off
      case 0x80:
        snd_seq_ev_set_noteoff(&event, channel, data1, data2);
        return true;
      case 0xA0:
        snd_seq_ev_set_keypress(&event, channel, data1, data2);
        return true;
      case 0xB0:
        snd_seq_ev_set_controller(&event, channel, data1, data2);
        return true;
      case 0xC0:
        snd_seq_ev_set_pgmchange(&event, channel, data1);
        return true;
      case 0xD0:
        snd_seq_ev_set_chanpress(&event, channel, data1);
        return true;
      default:  // 0xE0
        // Undoes the split and the offset: 0x00 0x40 gives 64 * 128 - 8192 = 0, the centre.
        snd_seq_ev_set_pitchbend(&event, channel, (data1 | (data2 << 7)) - 8192);
        return true;
    }
  }
  // Marks the event as fixed length, its data held inside the event, and answers true so that each
  // case can return it directly.
  auto fixed = [&event](snd_seq_event_type_t type) {
    event.type = type;
    snd_seq_ev_set_fixed(&event);
    return true;
  };
  switch (status) {
    case 0xF0:
    case 0xF7:
      // Only the pointer and length are stored, hence the cast from const.
      snd_seq_ev_set_sysex(&event, static_cast<unsigned>(count), const_cast<BYTE*>(bytes));
      return true;
    case 0xF1:
      event.data.control.value = data1;
      return fixed(SND_SEQ_EVENT_QFRAME);
    case 0xF2:
      event.data.control.value = data1 | (data2 << 7);
      return fixed(SND_SEQ_EVENT_SONGPOS);
    case 0xF3:
      event.data.control.value = data1;
      return fixed(SND_SEQ_EVENT_SONGSEL);
    case 0xF6: return fixed(SND_SEQ_EVENT_TUNE_REQUEST);
    case 0xF8: return fixed(SND_SEQ_EVENT_CLOCK);
    case 0xFA: return fixed(SND_SEQ_EVENT_START);
    case 0xFB: return fixed(SND_SEQ_EVENT_CONTINUE);
    case 0xFC: return fixed(SND_SEQ_EVENT_STOP);
    case 0xFE: return fixed(SND_SEQ_EVENT_SENSING);
    case 0xFF:
      if (count >= 2) return false;  // a meta event belongs to files, not to ports
      return fixed(SND_SEQ_EVENT_RESET);
    default:
      return false;
  }
}

}  // namespace wb
