// CMidiMessage: lengths by status, construction, hexadecimal and readable text.
#include "model/values/MidiMessage.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The result may be larger than `count`, as for a note-on given as two bytes; Take fills the gap
// with zeros.
DWORD MidiMessageLength(const BYTE* bytes, DWORD count) {
  if (!bytes || count == 0) return 0;
  const BYTE status = bytes[0];
  if (status < 0x80) return 0;
  if (status < 0xF0) {
    // The low four bits hold the channel, so 0x93 is looked up as 0x90.
    switch (status & 0xF0) {
      case MidiStatus::ProgramChange:
      case MidiStatus::ChannelPressure:
        return 2;
      default:
        return 3;
    }
  }
  switch (status) {
    case MidiStatus::SysEx:
    case MidiStatus::SysExEnd:
      // The search starts at the second byte so that a status of 0xF7 does not end its own
      // message. F0 01 02 F7 05 gives 4.
      for (DWORD i = 1; i < count; ++i)
        if (bytes[i] == 0xF7) return i + 1;
      return count;
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
      return 1;
    case MidiStatus::Meta:
      return count > 2 ? 3u + bytes[2] : 1u;
    default:  // 0xF4, 0xF5, 0xF9, 0xFD: undefined
      return 0;
  }
}

CString MidiNoteName(int note) {
  static const char kNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
  // Adding 12 and taking the remainder again keeps the step within 0..11 for a negative note too,
  // so the table is not read before its start. Note 70 gives step 10, the two characters at offset
  // 20, and "A#5".
  const int step = ((note % 12) + 12) % 12;
  return FormatString("%s%d", CString(kNames + 2 * step, 2).GetString(), note / 12);
}

// The old bytes are freed before the copy, so `source` must not point into this message's own
// buffer.
void CMidiMessage::Take(const BYTE* source, DWORD count, DWORD length) {
  delete[] m_bytes;
  m_bytes = nullptr;
  m_length = 0;
  if (length == 0) return;
  // The parentheses zero the buffer, so bytes beyond `count` read as 0: FF 03 05 given as three
  // bytes becomes eight, the last five zero.
  m_bytes = new BYTE[length]();
  std::memcpy(m_bytes, source, std::min(length, count));
  m_length = length;
}

CMidiMessage::CMidiMessage(BYTE status, BYTE data1, BYTE data2) {
  const BYTE source[4] = {status, data1, data2, 0};
  Take(source, 4, MidiMessageLength(source, 4));
}

CMidiMessage::CMidiMessage(DWORD packed) {
  if (packed == 0) return;
  // Unpacks from the lowest byte up: 0x007F3C90 becomes 90 3C 7F 00, of which a note-on keeps
  // three.
  const BYTE source[4] = {static_cast<BYTE>(packed), static_cast<BYTE>(packed >> 8), static_cast<BYTE>(packed >> 16),
                          static_cast<BYTE>(packed >> 24)};
  // A short message carries no meta event: 0xFF from a device is a system reset, which a meta
  // event's length would turn into three bytes that no output sends.
  Take(source, 4, source[0] == 0xFF ? 1 : MidiMessageLength(source, 4));
}

CMidiMessage::CMidiMessage(BYTE* bytes, DWORD length, bool copy) {
  if (copy) {
    CopyFrom(bytes, length);
  } else if (bytes && length) {
    m_bytes = bytes;
    m_length = length;
  } else {
    // The buffer belongs to the message even when its length is 0, so it is freed here; a null
    // pointer does no harm.
    delete[] bytes;
  }
}

CMidiMessage& CMidiMessage::operator=(const CMidiMessage& other) {
  if (this != &other) Assign(other);
  return *this;
}

CMidiMessage& CMidiMessage::operator=(CMidiMessage&& other) noexcept {
  if (this != &other) {
    delete[] m_bytes;
    m_bytes = other.m_bytes;
    m_length = other.m_length;
    // The source must let go of the buffer, or both destructors would free it.
    other.m_bytes = nullptr;
    other.m_length = 0;
  }
  return *this;
}

void CMidiMessage::CopyFrom(const BYTE* bytes, DWORD count) {
  // Leaves the message as it was. A first byte below 0x80, in contrast, empties it, because its
  // length comes out as 0.
  if (!bytes || count == 0) return;
  Take(bytes, count, MidiMessageLength(bytes, count));
}

void CMidiMessage::Assign(const CMidiMessage& other) {
  if (this == &other) return;
  // Keeps the other's length instead of working it out again, so a message that took over a buffer
  // of unusual length is copied whole.
  Take(other.m_bytes, other.m_length, other.m_bytes ? other.m_length : 0);
}

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A pair of characters read as "%X" reads: the hexadecimal digits from its start.
BYTE ReadHexPair(char first, char second) {
  const int high = HexDigit(first);
  // Reading stops at the first character that is no digit: "G5" gives 0, "5G" gives 5.
  if (high < 0) return 0;
  const int low = HexDigit(second);
  return static_cast<BYTE>(low < 0 ? high : high * 16 + low);
}

}  // namespace

void CMidiMessage::FromHexText(const CString& text) {
  std::vector<BYTE> bytes;
  for (int i = 0; i + 1 < text.GetLength(); i += 2) bytes.push_back(ReadHexPair(text[i], text[i + 1]));
  // This step comes before the test for the end byte, so that a message that gets 0xF0 here also
  // gets its 0xF7.
  if (!bytes.empty() && bytes.front() < 0x80) bytes.insert(bytes.begin(), 0xF0);
  if (!bytes.empty() && bytes.front() == 0xF0 && bytes.back() != 0xF7) bytes.push_back(0xF7);
  if (bytes.empty()) {
    // CopyFrom would leave the old message in place for an empty input, so it is emptied directly.
    Take(nullptr, 0, 0);
    return;
  }
  // The length still follows the status: "903C" becomes 90 3C 00.
  CopyFrom(bytes.data(), static_cast<DWORD>(bytes.size()));
}

BYTE CMidiMessage::GetKind() const {
  const BYTE status = GetStatus();
  return status < 0xF0 ? static_cast<BYTE>(status & 0xF0) : status;
}

CString CMidiMessage::GetMetaText() const {
  // Three bytes (status, type and length) come before the text, so a message of three or fewer has
  // none.
  if (GetStatus() != MidiStatus::Meta || m_length <= 3) return CString();
  return CString(reinterpret_cast<const char*>(m_bytes + 3), static_cast<int>(m_length - 3));
}

CString CMidiMessage::ToHexText(const CString& separator, const CString& prefix) const {
  CString text;
  for (DWORD i = 0; i < m_length; ++i) {
    if (i) text += separator;
    text += prefix;
    text.AppendFormat("%02X", m_bytes[i]);
  }
  return text;
}

CString CMidiMessage::ToText() const {
  // A first byte below 0x80 can only come from a buffer taken over without copying.
  if (m_length == 0 || m_bytes[0] < 0x80) return CString();
  const int channel = GetChannel() + 1;
  const int data1 = GetData1();
  const int data2 = GetData2();
  switch (GetKind()) {
    case MidiStatus::NoteOff:
      return FormatString("NoteOff(%s) Ch=%d,Note=%d,Vel=%d", MidiNoteName(data1).GetString(), channel, data1, data2);
    case MidiStatus::NoteOn:
      return FormatString("NoteOn(%s) Ch=%d,Note=%d,Vel=%d", MidiNoteName(data1).GetString(), channel, data1, data2);
    case MidiStatus::PolyPressure:
      return FormatString("ATouch(%s) Ch=%d,Note=%d,Prs=%d", MidiNoteName(data1).GetString(), channel, data1, data2);
    case MidiStatus::ControlChange:
      return FormatString("CC Ch=%d, Ctrl=%d,Val=%d", channel, data1, data2);
    case MidiStatus::ProgramChange:
      return FormatString("ProgChg Ch=%d,Prg=%d", channel, data1);
    case MidiStatus::ChannelPressure:
      return FormatString("CPress Ch=%d,Prs=%d", channel, data1);
    case MidiStatus::PitchBend:
      // Joins two 7-bit halves, the low one first: E0 00 40 gives 64 * 128 + 0 = 8192, the centre
      // position.
      return FormatString("PBend Ch=%d,Bend=%d", channel, data2 * 128 + data1);
    case MidiStatus::SysEx:
    case MidiStatus::SysExEnd:
      return "SysEx";
    case 0xF1:
      return "TimeCode";
    case 0xF2:
      return "SongPos";
    case 0xF3:
      return "SongSel";
    case 0xF6:
      return "TuneReq";
    case 0xF8:
      return "Clock";
    case 0xFA:
      return "Start";
    case 0xFB:
      return "Continue";
    case 0xFC:
      return "Stop";
    case 0xFE:
      return "ASense";
    case MidiStatus::Meta:
      return "SysReset";
    default:
      return CString();
  }
}

DWORD CMidiMessage::ToShortMessage() const {
  DWORD word = 0;
  // The reverse of the packed constructor: 90 3C 7F gives 0x007F3C90. Bytes beyond the fourth are
  // left out.
  for (int i = 0; i < 4; ++i) word |= static_cast<DWORD>(GetByte(i)) << (8 * i);
  return word;
}

bool operator==(const CMidiMessage& a, const CMidiMessage& b) {
  // The length test comes first, so that memcmp reads within both buffers and is not given the
  // null pointers of empty messages.
  return a.m_length == b.m_length && (a.m_length == 0 || std::memcmp(a.m_bytes, b.m_bytes, a.m_length) == 0);
}
