// The script class Midi.
#include "ruby/RubyMidiClass.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/values/MidiMessage.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Gives Ruby scripts a Midi class whose objects each wrap one CMidiMessage. DefineMidiClass
// registers the class and keeps it in g_midiClass, which stays nil until then. Every object starts
// in MidiAllocate with a default message, which the constructor, copying, _load or NewRubyMidi
// then fills. Getters and setters reach the message through MessageOf, and single-byte edits go
// through SetByte. NewRubyMidi and RubyMidiMessage are the way in and out for C++ code.
VALUE g_midiClass = Qnil;

// Reports the wrapper plus the bytes of the message, so a long SysEx counts with its real length.
// A null pointer yields just the fixed size.
size_t MidiSize(const void* data) {
  const auto* message = static_cast<const CMidiMessage*>(data);
  return sizeof(CMidiMessage) + (message ? static_cast<size_t>(message->GetLength()) : 0);
}

// The address of this descriptor is what identifies Midi data: wrapping, MessageOf and
// RubyMidiMessage must all use this same object.
const rb_data_type_t kRubyMidiClassMidiType = RubyDataType("Midi", RubyDeleteData<CMidiMessage>, nullptr, MidiSize);

CMidiMessage& MessageOf(VALUE self) { return RubyDataOf<CMidiMessage>(self, kRubyMidiClassMidiType); }

// The Ruby object owns the new message. MidiLoad and NewRubyMidi call this directly, without
// initialize, so the default message must already be usable.
VALUE MidiAllocate(VALUE klass) { return TypedData_Wrap_Struct(klass, &kRubyMidiClassMidiType, new CMidiMessage); }

// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
BYTE Low8(int value) { return static_cast<BYTE>(value & 0xFF); }

// The kind of a first byte: its high nibble below 0xF0, itself from 0xF0 on.
int KindOf(BYTE first) { return first < 0xF0 ? (first & 0xF0) : first; }

// Takes the name by value because MakeLower changes it. Gives the status byte with channel bits
// zero, or -1 for an unknown name, which MidiInitialize takes as a sign to read the text as hex.
int StatusOfName(CString name) {
  name.MakeLower();
  struct Row {
    int status;
    const char* names[7];
  };
  static const Row kRows[] = {
      {0x90, {"noteon", "on"}},
      {0x80, {"noteoff", "off"}},
      {0xB0, {"cc", "control", "controlchange"}},
      {0xE0, {"pb", "bend", "pitch", "pitchbend"}},
      {0xD0, {"at", "cp", "after", "touch", "aftertouch", "channelpressure"}},
      {0xA0, {"pat", "pp", "pafter", "ptouch", "paftertouch", "polypressure"}},
      {0xC0, {"pc", "program", "programchange"}},
      {0xF0, {"se", "sysex", "systemexlusive"}},
      {0xF1, {"mtc", "timecode", "miditimecode"}},
      {0xF2, {"sp", "spp", "songposition", "songpositionpointer"}},
      {0xF3, {"ss", "songselect"}},
      {0xF6, {"tr", "tune", "tunerequest"}},
      {0xF7, {"eoe", "eos", "eox", "sysexend", "endofsysex", "endofexclusive"}},
      {0xF8, {"tc", "clock", "time", "timing", "timeclock", "timingclock"}},
      {0xFA, {"start"}},
      {0xFB, {"continue"}},
      {0xFC, {"stop"}},
      {0xFE, {"as", "sensing", "activesensing"}},
      {0xFF, {"sr", "reset", "systemreset", "meta"}},
  };
  for (const Row& row : kRows)
    for (const char* n : row.names)
      if (n && name == n) return row.status;
  return -1;
}

// Values after the first: a fixnum as it is, anything else through Ruby's integer conversion
// (which raises TypeError for nil and texts).
int ValueAt(const std::vector<VALUE>& values, size_t i) {
  const VALUE v = values[i];
  if (FIXNUM_P(v)) return FIX2INT(v);
  return NUM2INT(rb_Integer(v));
}

// Accepts separate arguments or one array holding them. The first value picks the form: a channel
// status, a system status, a name, hex text, or the first data byte of a SysEx.
VALUE MidiInitialize(int argc, VALUE* argv, VALUE self) {
  CMidiMessage& message = MessageOf(self);
  std::vector<VALUE> values;
  if (argc >= 1 && RB_TYPE_P(argv[0], T_ARRAY)) {
    for (long i = 0; i < RARRAY_LEN(argv[0]); ++i) values.push_back(rb_ary_entry(argv[0], i));
  } else {
    values.assign(argv, argv + argc);
  }
  // Without values the message stays as MidiAllocate made it.
  if (values.empty()) return self;
  int status = 0;
  if (FIXNUM_P(values[0])) {
    status = Low8(FIX2INT(values[0]));
  } else {
    const CString text = RubyValueToString(values[0]);
    status = StatusOfName(text);
    // Text that names no status is parsed whole as hex; any further values are ignored.
    if (status < 0) {
      message.FromHexText(text);
      return self;
    }
  }
  const size_t n = values.size();
  if (status >= 0x80 && status < 0xF0) {
    // A note-on given without a second data byte gets full velocity 127; other kinds get 0.
    const int defaultData2 = (status & 0xF0) == 0x90 ? 127 : 0;
    int data1 = 0, data2 = defaultData2;
    // With four values the second is a channel from 1, which replaces the low nibble of the
    // status: 0x90, 2, 60, 100 gives 0x91, 60, 100. With fewer values the channel already in the
    // status byte stays.
    if (n >= 4) {
      int channel = ValueAt(values, 1);
      // Zero and negative channels count as 1. Channels above 16 wrap through the mask, so 17 also
      // becomes 1.
      if (channel <= 0) channel = 1;
      status = (status & 0xF0) | ((channel - 1) & 0x0F);
      data1 = ValueAt(values, 2);
      data2 = ValueAt(values, 3);
    } else if (n == 3) {
      data1 = ValueAt(values, 1);
      data2 = ValueAt(values, 2);
    } else if (n == 2) {
      data1 = ValueAt(values, 1);
    }
    message = CMidiMessage(Low8(status), Low8(data1), Low8(data2));
    return self;
  }
  std::vector<BYTE> bytes;
  // System statuses other than 0xF0 keep exactly the bytes given, with no terminator added.
  if (status > 0xF0) {
    bytes.push_back(static_cast<BYTE>(status));
    for (size_t i = 1; i < n; ++i) bytes.push_back(Low8(ValueAt(values, i)));
    message.CopyFrom(bytes.data(), static_cast<DWORD>(bytes.size()));
    return self;
  }
  bytes.push_back(0xF0);
  // A leading 0xF0 or SysEx name is skipped, since that byte is already in place. A first number
  // below 0x80 is itself data, so 0x7E, 0x7F, 9, 1 becomes F0 7E 7F 09 01 F7.
  for (size_t i = status == 0xF0 ? 1 : 0; i < n; ++i) bytes.push_back(Low8(ValueAt(values, i)));
  if (bytes.back() != 0xF7) bytes.push_back(0xF7);
  message.CopyFrom(bytes.data(), static_cast<DWORD>(bytes.size()));
  return self;
}

// Ruby's dup and clone allocate a fresh object and then call this, so the copy gets the contents
// by assignment into its own message.
VALUE MidiInitializeCopy(VALUE self, VALUE other) {
  if (self == other) return self;
  MessageOf(self) = MessageOf(other);
  return self;
}

// Channel bits are stripped, so 0x91 reads as 0x90. An empty message reads as 0.
VALUE MidiStatus(VALUE self) {
  const CMidiMessage& m = MessageOf(self);
  return INT2NUM(m.IsEmpty() ? 0 : KindOf(m.GetStatus()));
}

// System messages have no channel and give 0, while an empty message gives 1.
VALUE MidiChannel(VALUE self) {
  const CMidiMessage& m = MessageOf(self);
  if (m.IsEmpty()) return INT2NUM(1);
  return INT2NUM(m.GetStatus() < 0xF0 ? 1 + (m.GetStatus() & 0x0F) : 0);
}

VALUE MidiData1(VALUE self) { return INT2NUM(MessageOf(self).GetByte(1)); }
VALUE MidiData2(VALUE self) { return INT2NUM(MessageOf(self).GetByte(2)); }

bool IsSysEx(const CMidiMessage& m) { return !m.IsEmpty() && (KindOf(m.GetStatus()) == 0xF0 || KindOf(m.GetStatus()) == 0xF7); }

VALUE MidiSysex(VALUE self) {
  const CMidiMessage& m = MessageOf(self);
  return CStringToRubyString(IsSysEx(m) ? m.ToHexText() : CString());
}

// Nonzero for SysEx only; a three-byte note message gives 0 here, though to_bytes lists its bytes.
VALUE MidiBytes(VALUE self) {
  const CMidiMessage& m = MessageOf(self);
  return INT2NUM(IsSysEx(m) ? m.GetLength() : 0);
}

VALUE MidiToBytes(VALUE self) {
  const CMidiMessage& m = MessageOf(self);
  VALUE out = rb_ary_new();
  for (int i = 0; i < m.GetLength(); ++i) rb_ary_push(out, INT2NUM(m.GetByte(i)));
  return out;
}

// The shape depends on the message: hex text and length for SysEx and for 0xFF with further bytes,
// an empty array for other system messages, otherwise status, channel and two data bytes.
VALUE MidiToArray(VALUE self) {
  const CMidiMessage& m = MessageOf(self);
  const BYTE first = m.GetStatus();
  if (IsSysEx(m) || (first == 0xFF && m.GetLength() > 1))
    return rb_ary_new_from_args(2, CStringToRubyString(m.ToHexText()), INT2NUM(m.GetLength()));
  if (!m.IsEmpty() && first >= 0xF0) return rb_ary_new();
  const int channel = m.IsEmpty() ? 1 : 1 + (first & 0x0F);
  return rb_ary_new_from_args(4, INT2NUM(m.IsEmpty() ? 0 : KindOf(first)), INT2NUM(channel), INT2NUM(m.GetByte(1)),
                              INT2NUM(m.GetByte(2)));
}

VALUE MidiAt(VALUE self, VALUE index) { return INT2NUM(MessageOf(self).GetByte(RubyValueToInt(index))); }

// Writes byte i of the message in place (a copy with the byte changed).
void SetByte(CMidiMessage& m, int i, int value) {
  // Writes outside the current length are ignored, so no setter based on this can lengthen a
  // message.
  if (i < 0 || i >= m.GetLength()) return;
  const DWORD length = static_cast<DWORD>(m.GetLength());
  BYTE* bytes = new BYTE[length];
  std::copy(m.GetData(), m.GetData() + length, bytes);
  bytes[i] = Low8(value);
  m = CMidiMessage(bytes, length, false);
}

VALUE MidiSetAt(VALUE self, VALUE index, VALUE value) {
  SetByte(MessageOf(self), RubyValueToInt(index), RubyValueToInt(value));
  return value;
}

// Does nothing on an empty message or when asked for 0xF0 or 0xF7.
VALUE MidiSetStatus(VALUE self, VALUE value) {
  CMidiMessage& m = MessageOf(self);
  const int s = Low8(RubyValueToInt(value));
  if (s == 0xF0 || s == 0xF7 || m.IsEmpty()) return self;
  // A system message has no channel to preserve, so it is replaced whole, long data included, by a
  // short message with zero data.
  if (m.GetStatus() >= 0xF0) {
    m = CMidiMessage(static_cast<BYTE>(s), 0, 0);
    return self;
  }
  // Between channel kinds the old channel survives: 0x93 set to 0x80 becomes 0x83. A system status
  // takes the whole byte.
  SetByte(m, 0, s >= 0xF0 ? s : ((s & 0xF0) | (m.GetStatus() & 0x0F)));
  return self;
}

VALUE MidiSetChannel(VALUE self, VALUE value) {
  CMidiMessage& m = MessageOf(self);
  if (m.IsEmpty() || m.GetStatus() >= 0xF0) return self;
  int channel = RubyValueToInt(value) - 1;
  if (channel < 0) channel = 0;
  SetByte(m, 0, (m.GetStatus() & 0xF0) | (channel & 0x0F));
  return self;
}

VALUE MidiSetData1(VALUE self, VALUE value) {
  SetByte(MessageOf(self), 1, RubyValueToInt(value));
  return self;
}

VALUE MidiSetData2(VALUE self, VALUE value) {
  SetByte(MessageOf(self), 2, RubyValueToInt(value));
  return self;
}

// Replaces the whole message from hex text, whatever kind it was before.
VALUE MidiSetSysex(VALUE self, VALUE text) {
  MessageOf(self).FromHexText(RubyValueToString(text));
  return self;
}

VALUE MidiDump(VALUE self, VALUE) { return CStringToRubyString(MessageOf(self).ToHexText()); }

// Reads two formats: hex text as MidiDump writes it, and four decimal numbers, each followed by a
// colon, for status, channel and two data bytes. "144:2:60:100:" loads as 0x91, 60, 100.
VALUE MidiLoad(VALUE klass, VALUE textValue) {
  VALUE object = MidiAllocate(klass);
  CMidiMessage& m = MessageOf(object);
  CString text = RubyValueToString(textValue);
  if (text.Find(':') >= 0) {
    int numbers[4] = {0, 0, 0, 0};
    CString rest = text;
    bool complete = true;
    for (int& number : numbers) {
      const int colon = rest.Find(':');
      if (colon < 0) {
        complete = false;
        break;
      }
      number = static_cast<int>(std::strtol(rest.Left(colon).GetString(), nullptr, 10));
      rest = rest.Mid(colon + 1);
    }
    // Exactly four fields must use up the text. Otherwise the untouched original, not the
    // shortened rest, goes to the hex parser below.
    if (complete && rest.IsEmpty()) {
      int s = Low8(numbers[0]);
      if (s < 0xF0) s = (s & 0xF0) | (numbers[1] > 0 ? ((numbers[1] - 1) & 0x0F) : 0);
      m = CMidiMessage(static_cast<BYTE>(s), Low8(numbers[2]), Low8(numbers[3]));
      return object;
    }
  }
  m.FromHexText(text);
  return object;
}

}  // namespace

RubyValue DefineMidiClass() {
  g_midiClass = DefineRubyClass("Midi", MidiAllocate,
                                {{"initialize", MidiInitialize},
                                 {"initialize_copy", MidiInitializeCopy},
                                 {"status", MidiStatus},
                                 {"channel", MidiChannel},
                                 {"data1", MidiData1},
                                 {"data2", MidiData2},
                                 {"sysex", MidiSysex},
                                 {"bytes", MidiBytes},
                                 {"to_bytes", MidiToBytes},
                                 {"to_array", MidiToArray},
                                 {"[]", MidiAt},
                                 {"[]=", MidiSetAt},
                                 {"status=", MidiSetStatus},
                                 {"channel=", MidiSetChannel},
                                 {"data1=", MidiSetData1},
                                 {"data2=", MidiSetData2},
                                 {"sysex=", MidiSetSysex},
                                 {"_dump", MidiDump}},
                                {{"_load", MidiLoad}});
  return g_midiClass;
}

RubyValue NewRubyMidi(const CMidiMessage& message) {
  // Before DefineMidiClass has run there is no class to instantiate, so callers get nil.
  if (NIL_P(g_midiClass)) return Qnil;
  VALUE object = MidiAllocate(g_midiClass);
  MessageOf(object) = message;
  return object;
}

// Gives null for anything but a Midi object. The pointer refers to the message inside the Ruby
// object, so it is valid only while that object lives, and script setters change what it shows.
const CMidiMessage* RubyMidiMessage(RubyValue value) {
  if (!RB_TYPE_P(value, T_DATA) || !CRubyInterpreter::IsObjectOfClass(value, "Midi")) return nullptr;
  return static_cast<const CMidiMessage*>(rb_check_typeddata(value, &kRubyMidiClassMidiType));
}

}  // namespace wb
