// CMidiMessage: one MIDI message as it travels on Midi connectors, in timed events, from MIDI
// input devices and the host to the engine and on to output devices and the host. It owns its
// bytes (allocated with array new; null when empty) and their count. The first byte, the status,
// decides the kind and how many bytes a message has (MidiMessageLength); a first byte below 0x80
// is no status and builds nothing. Copies are deep.
#pragma once

#include <cstddef>

#include "platform/CString.h"
#include "platform/WinTypes.h"

// The status bytes by name: the kinds of channel message (with channel nibble 0) and the system
// messages that the code tells apart.
namespace MidiStatus {
constexpr BYTE NoteOff = 0x80;
constexpr BYTE NoteOn = 0x90;
constexpr BYTE PolyPressure = 0xA0;
constexpr BYTE ControlChange = 0xB0;
constexpr BYTE ProgramChange = 0xC0;
constexpr BYTE ChannelPressure = 0xD0;
constexpr BYTE PitchBend = 0xE0;
constexpr BYTE SysEx = 0xF0;     // system exclusive
constexpr BYTE SysExEnd = 0xF7;  // the end of (or a continuation of) a system-exclusive message
constexpr BYTE Meta = 0xFF;      // a meta event in a MIDI file, the system reset on the wire
}  // namespace MidiStatus

class CMidiMessage {
 public:
  CMidiMessage() = default;
  // Status and two data bytes; the source is the four bytes status, data1, data2, 0 and the
  // length comes from the status (a system-exclusive message ends at the first 0xF7 among the
  // source's bytes 1 to 3, else takes all four; a meta event 0xFF has 3 + data2 bytes, those
  // beyond the source zero).
  CMidiMessage(BYTE status, BYTE data1, BYTE data2);
  // The packed short message of the multimedia MIDI functions: status in the lowest byte, then
  // data 1, data 2 and a fourth byte, with the lengths of the three-byte constructor, except that
  // 0xFF is the one-byte system reset. A zero word is an empty message.
  explicit CMidiMessage(DWORD packed);
  // A copy of `count` bytes, as CopyFrom.
  CMidiMessage(const BYTE* bytes, DWORD count) { CopyFrom(bytes, count); }
  // With `copy`, as CopyFrom. Without, the message takes the buffer (allocated with array new)
  // and its length as they are and frees it when it dies.
  CMidiMessage(BYTE* bytes, DWORD length, bool copy);
  CMidiMessage(const CMidiMessage& other) { Assign(other); }
  CMidiMessage(CMidiMessage&& other) noexcept : m_bytes(other.m_bytes), m_length(other.m_length) {
    other.m_bytes = nullptr;
    other.m_length = 0;
  }
  CMidiMessage& operator=(const CMidiMessage& other);
  CMidiMessage& operator=(CMidiMessage&& other) noexcept;
  ~CMidiMessage() { delete[] m_bytes; }

  // Replaces the message with the bytes given: nothing for a null pointer or a count of 0; else
  // the length comes from the first byte (system exclusive bounded by the count; 0xFF is a meta
  // event of 3 + byte 2 bytes when more than two are given, else a one-byte system reset), and
  // min(length, count) bytes are copied (the rest zero).
  void CopyFrom(const BYTE* bytes, DWORD count);
  // Frees its bytes and deep-copies those of `other`.
  void Assign(const CMidiMessage& other);
  // Reads the text as pairs of hexadecimal digits (a trailing odd character is ignored, a pair
  // that is not hexadecimal reads as far as its digits go, like "%X"). A first byte below 0x80
  // gets 0xF0 put in front; a system-exclusive message without its end byte gets 0xF7 appended;
  // then the bytes go through CopyFrom. "C005" is a program change, "407F" the message F0 40 7F F7.
  void FromHexText(const CString& text);

  BYTE GetStatus() const { return m_length ? m_bytes[0] : 0; }
  // status & 0xF0 below 0xF0, the status itself from 0xF0 up.
  BYTE GetKind() const;
  // A channel message: not empty and a status from 0x80 to 0xEF.
  bool IsChannelMessage() const { return GetStatus() >= 0x80 && GetStatus() < 0xF0; }
  // The channel (0..15) of a channel message, else 0.
  int GetChannel() const { return IsChannelMessage() ? (m_bytes[0] & 0x0F) : 0; }
  // The second and third byte of a channel message long enough to have them, else 0.
  int GetData1() const { return IsChannelMessage() && m_length > 1 ? m_bytes[1] : 0; }
  int GetData2() const { return IsChannelMessage() && m_length > 2 ? m_bytes[2] : 0; }
  int GetLength() const { return static_cast<int>(m_length); }
  bool IsEmpty() const { return m_length == 0; }
  const BYTE* GetData() const { return m_bytes; }
  // Byte i, 0 past the end.
  BYTE GetByte(int i) const { return i >= 0 && static_cast<DWORD>(i) < m_length ? m_bytes[i] : 0; }
  // The text of a meta event (status 0xFF, more than three bytes): the bytes from the fourth on.
  CString GetMetaText() const;
  // Each byte as "%02X" after `prefix`, with `separator` between bytes; empty for an empty message.
  CString ToHexText(const CString& separator = "", const CString& prefix = "") const;
  // The readable form for readouts ("NoteOn(E-5) Ch=13,Note=64,Vel=100", "SysEx" ...); empty for
  // an empty message and kinds without a name.
  CString ToText() const;
  // The packed short message of the first four bytes (missing bytes 0), status lowest.
  DWORD ToShortMessage() const;

  friend bool operator==(const CMidiMessage& a, const CMidiMessage& b);

 private:
  // Allocates `length` zeroed bytes and copies min(length, count) from `source`.
  void Take(const BYTE* source, DWORD count, DWORD length);

  BYTE* m_bytes = nullptr;
  DWORD m_length = 0;
};

// The length of a message by its first byte, from `count` source bytes: the status table (note
// off, note on, key pressure, controller, pitch bend, song position: 3; program change, channel
// pressure, time code, song select: 2; tune request and the real-time bytes: 1; system exclusive:
// up to and including the first 0xF7 from the second byte on, else all `count`; 0xFF: a meta
// event of 3 + byte 2 when more than two bytes are given, else a one-byte system reset; the
// undefined statuses 0xF4, 0xF5, 0xF9, 0xFD and data bytes below 0x80: 0).
DWORD MidiMessageLength(const BYTE* bytes, DWORD count);

// Two characters from "C-C#D-D#E-F-F#G-G#A-A#B-" and the octave note / 12: 60 is "C-5", 61 "C#5".
CString MidiNoteName(int note);
