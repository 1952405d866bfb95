// The script class Midi: a MIDI message on the script side. A Midi object owns one
// CMidiMessage; scripts build messages from numbers or kind names, read and change status,
// channel and data bytes, handle system-exclusive data as hexadecimal text and marshal a
// message as hexadecimal text. Ruby thread only.
#pragma once

#include "ruby/RubyValue.h"

class CMidiMessage;

namespace wb {
// Defines the class (start-up, in the fixed order of the script classes); answers it.
RubyValue DefineMidiClass();
// A new Midi object holding a copy of the message.
RubyValue NewRubyMidi(const CMidiMessage& message);
// The message of an object whose class name is "Midi"; null for anything else.
const CMidiMessage* RubyMidiMessage(RubyValue value);
}  // namespace wb
