// The MIDI message components made by type id and linked to probes: value extractors, builders,
// filters, the buffer, the sysex text converters and the note player with its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/media/midi/InstMidiNoteEvent.h"
#include "model/Connector.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// Gives null for an id that has no row or no creator. MidiMessageComponentsRig uses the result
// without a check, so it needs an id that has both.
CInst* MidiMessageComponentsMake(wbtest::Schematic& s, int typeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  const float position[2] = {0, 0};
  return row && row->creator ? s.Add(row->creator(typeId, s.root(), position)) : nullptr;
}

// A component with a MIDI source on input 0 and a probe on every output.
struct MidiMessageComponentsRig {
  wbtest::Schematic s{false};
  CInst* kind = nullptr;
  wbtest::CProbe* source = nullptr;
  wbtest::CProbe* sink = nullptr;
  // The sink gets one input per output, of the same type and in the same order, so the indexes
  // that Fired and Sent report are the component's own output numbers.
  explicit MidiMessageComponentsRig(int typeId) {
    kind = MidiMessageComponentsMake(s, typeId);
    source = s.Probe({}, {Midi});
    std::vector<int> types;
    for (int i = 0; i < kind->GetOutputCount(); ++i) types.push_back(kind->GetOutput(i)->GetType());
    sink = s.Probe(types, {});
    // Components whose input 0 takes something else, such as the Int status of MidiEvent or the
    // text of MidiStringToSysex, leave the source unlinked, and Feed can then use input 0.
    if (kind->GetInputCount() && kind->GetInput(0)->GetType() == Midi) s.Link(source, 0, kind, 0);
    for (int i = 0; i < kind->GetOutputCount(); ++i) s.Link(kind, i, sink, i);
  }
  void Send(std::vector<BYTE> bytes) {
    source->GetOutput(0)->SendMidi(kind->NewTriggerId(), CMidiMessage(bytes.data(), static_cast<DWORD>(bytes.size())));
  }
  // An Int source on input i with the value given.
  wbtest::CProbe* Feed(int input, int value, int type = Int) {
    wbtest::CProbe* p = s.Probe({}, {type});
    p->integer = value;
    s.Link(p, 0, kind, input);
    return p;
  }
  // Empties the list as it reads it, so each expectation sees just the triggers since the previous
  // call. A call whose result is dropped serves to clear them.
  std::vector<WORD> Fired() {
    std::vector<WORD> out;
    for (const auto& t : sink->triggers) out.push_back(t.index);
    sink->triggers.clear();
    return out;
  }
  // Each message becomes its output number, a colon and its bytes in hex, as in "0:C0 02". The
  // messages and their indexes are cleared together because they are matched by position.
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (size_t i = 0; i < sink->midi.size(); ++i)
      out.push_back(std::to_string(sink->midiIndexes[i]) + ":" + sink->midi[i].ToHexText(" ").GetString());
    sink->midi.clear();
    sink->midiIndexes.clear();
    return out;
  }
  int Get(int out) { return kind->R2L_GetInt(0, static_cast<WORD>(out)); }
};

using Strings = std::vector<std::string>;
using Indexes = std::vector<WORD>;

TEST(MidiMessageComponents, NoteKeepsTheLastHeldNote) {
  MidiMessageComponentsRig r(TypeIds::MidiNote);
  r.s.synth.SetSampleRate(44100, false);
  for (int n : {60, 64, 67}) r.Send({0x90, static_cast<BYTE>(n), 100});
  // Three new notes fire three outputs each, which makes nine triggers.
  EXPECT_EQ(r.Fired().size(), 9u);
  r.Send({0x90, 64, 100});  // held already
  r.Send({0x80, 50, 0});    // not held
  EXPECT_TRUE(r.Fired().empty());
  // Releasing the newest note falls back to the one held before it: 67 goes, 64 is current again
  // and two notes remain.
  r.Send({0x80, 67, 0});
  EXPECT_EQ(r.Get(0), 64);
  EXPECT_EQ(r.Get(1), 2);
  r.Send({0x90, 64, 0});  // a note-on of velocity 0 ends it
  EXPECT_EQ(r.Get(0), 60);
  EXPECT_EQ(r.Get(1), 1);
  r.Send({0x80, 60, 0});
  // With the last note gone the count drops to 0, but output 0 keeps the number 60.
  EXPECT_EQ(r.Get(0), 60);
  EXPECT_EQ(r.Get(1), 0);
  EXPECT_EQ(r.Fired(), (Indexes{0, 1, 2, 0, 1, 2, 0, 1, 2}));
  r.Send({0x90, 69, 1});
  // Note 69 is 440 Hz, and the output gives it as a fraction of half the sample rate set above,
  // 44100 / 2 = 22050.
  EXPECT_FLOAT_EQ(r.kind->R2L_GetFloat(0, 2), 440.0f / 22050);
}

TEST(MidiMessageComponents, ExtractorsFireOnChange) {
  MidiMessageComponentsRig bend(TypeIds::MidiPitchBend);
  // The low seven bits come first: 0x00 + 0x40 * 128 = 8192, the centre. The later 0x7F, 0x7F
  // gives 127 + 127 * 128 = 16383.
  bend.Send({0xE0, 0x00, 0x40});
  EXPECT_TRUE(bend.Fired().empty());  // 8192 already
  bend.Send({0xE3, 0x7F, 0x7F});
  EXPECT_EQ(bend.Get(0), 16383);
  bend.Send({0xB0, 1, 2});
  EXPECT_EQ(bend.Fired(), (Indexes{0}));

  MidiMessageComponentsRig touch(TypeIds::MidiAftertouch);
  touch.Send({0xD5, 33});
  touch.Send({0xD5, 33});
  touch.Send({0xA0, 60, 40});  // key pressure is not channel pressure
  EXPECT_EQ(touch.Get(0), 33);
  EXPECT_EQ(touch.Fired(), (Indexes{0}));

  MidiMessageComponentsRig cc(TypeIds::MidiCC);
  cc.Feed(1, 7);
  // The controller number is announced by a trigger on input 1. After that controller 10 fires
  // nothing, while controller 7 gets through, here on channel 3.
  cc.kind->L2R_TriggerId(cc.kind->NewTriggerId(), 1);
  cc.Send({0xB0, 10, 5});
  EXPECT_TRUE(cc.Fired().empty());
  cc.Send({0xB2, 7, 99});
  cc.Send({0xB2, 7, 99});
  EXPECT_EQ(cc.Get(0), 99);
  // Output 0 fires when the value changes, output 1 with every matching message, so the repeated
  // 99 adds just another 1.
  EXPECT_EQ(cc.Fired(), (Indexes{0, 1, 1}));
}

TEST(MidiMessageComponents, SplitTakesMessagesApart) {
  MidiMessageComponentsRig r(TypeIds::MidiSplit);
  r.Send({0x93, 0x3C, 0x64});
  // The status comes out without its channel, and the channel counts from 1: 0x93 gives 0x90 and
  // 4.
  EXPECT_EQ((std::vector<int>{r.Get(0), r.Get(1), r.Get(2), r.Get(3)}), (std::vector<int>{0x90, 4, 60, 100}));
  EXPECT_EQ(r.Fired(), (Indexes{0, 1, 2, 3, 4}));
  r.Send({0xF8});
  // A real-time status has no channel nibble, so it stays whole as 248 and the other values go to
  // 0.
  EXPECT_EQ((std::vector<int>{r.Get(0), r.Get(1), r.Get(2), r.Get(3)}), (std::vector<int>{248, 0, 0, 0}));
  r.Fired();
  // System-exclusive and meta messages are not split: neither fires an output.
  r.Send({0xF0, 1, 2, 0xF7});
  r.Send({0xFF, 0x2F, 0});
  EXPECT_TRUE(r.Fired().empty());
}

TEST(MidiMessageComponents, EventBuildsMessagesByTheChannelRule) {
  struct Case {
    int status, channel;
    std::string sent;
  };
  // Channels 1 to 16 become the nibbles 0 to 15 and replace the one in the status, so 0x9F with
  // channel 3 gives 0x92. Higher numbers wrap (17 gives 0, 18 gives 1), and 0 acts like 1. 0xC0
  // keeps one data byte, 0xF8 takes neither channel nor data, and 5, which is no status, still
  // sends a message, but an empty one.
  const Case cases[] = {{0x9F, 3, "0:92 01 02"}, {0x95, 0, "0:90 01 02"}, {0x95, 1, "0:90 01 02"},
                        {0x95, 17, "0:90 01 02"}, {0x95, 18, "0:91 01 02"}, {0xC0, 16, "0:CF 01"},
                        {0xF8, 9, "0:F8"}, {5, 3, "0:"}};
  for (const Case& c : cases) {
    MidiMessageComponentsRig r(TypeIds::MidiEvent);
    r.Feed(0, c.status);
    r.Feed(1, c.channel);
    r.Feed(2, 0x101);  // taken as a byte
    r.Feed(3, 2);
    r.kind->L2R_TriggerId(r.kind->NewTriggerId(), 4);
    EXPECT_EQ(r.Sent(), Strings{c.sent}) << c.status << " " << c.channel;
  }
}

TEST(MidiMessageComponents, FiltersRouteMatchesToTheFirstOutput) {
  MidiMessageComponentsRig channel(TypeIds::MidiChannelFilter);
  // Channel 16 is nibble F. The real-time 0xF8 belongs to no channel and goes to the second
  // output.
  channel.Feed(1, 16);
  channel.Send({0x9F, 60, 1});
  channel.Send({0x90, 60, 1});
  channel.Send({0xF8});
  EXPECT_EQ(channel.Sent(), (Strings{"0:9F 3C 01", "1:90 3C 01", "1:F8"}));
  MidiMessageComponentsRig note(TypeIds::MidiNoteFilter);
  note.Feed(1, 60);
  note.Send({0x80, 60, 0});
  note.Send({0xA0, 61, 5});
  // The data byte is 60 here too, but in a control change it is no note number, so the message
  // counts as a mismatch.
  note.Send({0xB0, 60, 5});
  EXPECT_EQ(note.Sent(), (Strings{"0:80 3C 00", "1:A0 3D 05", "1:B0 3C 05"}));
  MidiMessageComponentsRig status(TypeIds::MidiStatusFilter);
  // Just the kind is compared: 0xB5 lets 0xB9 through although the channels differ.
  status.Feed(1, 0xB5);
  status.Send({0xB9, 1, 2});
  status.Send({0xC0, 1});
  EXPECT_EQ(status.Sent(), (Strings{"0:B9 01 02", "1:C0 01"}));
}

TEST(MidiMessageComponents, SysexTextBothWays) {
  MidiMessageComponentsRig to(TypeIds::MidiStringToSysex);
  wbtest::CProbe* text = to.Feed(0, 0, String);
  // Missing F0 and F7 bytes are added around the text, and an F0 already there is not doubled.
  // "90" sends nothing, so three texts give two messages.
  for (const char* t : {"7E7F0901", "90", "F07E"}) {
    text->text = t;
    to.kind->L2R_TriggerId(to.kind->NewTriggerId(), 1);
  }
  EXPECT_EQ(to.Sent(), (Strings{"0:F0 7E 7F 09 01 F7", "0:F0 7E F7"}));
  MidiMessageComponentsRig from(TypeIds::MidiSysexToString);
  from.Send({0xF0, 0x43, 0xF7});
  from.Send({0x90, 1, 1});
  EXPECT_EQ(from.kind->R2L_GetString(0, 0), CString("F043F7"));
  // The text keeps the framing F0 and F7. The note-on that follows neither changes it nor fires
  // again.
  EXPECT_EQ(from.Fired(), (Indexes{1}));
}

TEST(MidiMessageComponents, BufferSendsInArrivalOrder) {
  MidiMessageComponentsRig r(TypeIds::MidiBuffer);
  r.Send({0x90, 1, 1});
  r.Send({0xC0, 2});
  r.Send({0x80, 1, 0});
  r.kind->L2R_TriggerId(r.kind->NewTriggerId(), 1);
  EXPECT_EQ(r.Sent(), (Strings{"0:90 01 01", "0:C0 02", "0:80 01 00"}));
  EXPECT_EQ(r.Fired(), (Indexes{1}));
  // Sending has emptied the buffer, so a second trigger on input 1 sends no message, yet output 1
  // still fires.
  r.kind->L2R_TriggerId(r.kind->NewTriggerId(), 1);
  EXPECT_TRUE(r.Sent().empty());
  EXPECT_EQ(r.Fired(), (Indexes{1}));
  r.Send({0x90, 1, 1});
  // Input 2 discards what is held, so the send after it finds nothing.
  r.kind->L2R_TriggerId(r.kind->NewTriggerId(), 2);
  r.kind->L2R_TriggerId(r.kind->NewTriggerId(), 1);
  EXPECT_TRUE(r.Sent().empty());
}

// The note player's threads send into the sink; read it only after they are done.
TEST(MidiMessageComponents, NoteEventPlaysNotesOnThreadsItFinishes) {
  MidiMessageComponentsRig r(TypeIds::MidiNoteEvent);
  auto* player = static_cast<CInstMidiNoteEvent*>(r.kind);
  wbtest::CProbe* duration = r.Feed(3, 20);
  // A trigger on input 3 announces the duration and one on input 4 starts a note, so the duration
  // has to be announced first, and again after each change.
  player->L2R_TriggerId(player->NewTriggerId(), 3);
  player->L2R_TriggerId(player->NewTriggerId(), 4);  // defaults: channel 1, note 64, velocity 127
  // Polls for about a second at most, so a note that never ends fails the next expectation instead
  // of hanging the test.
  for (int i = 0; i < 200 && player->GetPlayingCount(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(player->GetPlayingCount(), 0u);
  EXPECT_EQ(r.Sent(), (Strings{"0:90 40 7F", "0:80 40 00"}));
  // A negative duration is none at all, not a wait of years.
  duration->integer = -5;
  player->L2R_TriggerId(player->NewTriggerId(), 3);
  player->L2R_TriggerId(player->NewTriggerId(), 4);
  const auto quick = std::chrono::steady_clock::now();
  for (int i = 0; i < 200 && player->GetPlayingCount(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(player->GetPlayingCount(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - quick, std::chrono::seconds(1));
  EXPECT_EQ(r.Sent(), (Strings{"0:90 40 7F", "0:80 40 00"}));
  // Unregistering ends a long note at once, with its note-off.
  duration->integer = 100000;
  player->L2R_TriggerId(player->NewTriggerId(), 3);
  player->L2R_TriggerId(player->NewTriggerId(), 4);
  player->L2R_TriggerId(player->NewTriggerId(), 4);
  const auto start = std::chrono::steady_clock::now();
  // Two long notes are playing now. Unregister returns with none left, so the sink can be read
  // straight away without polling.
  player->Unregister(player);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(player->GetPlayingCount(), 0u);
  // Each thread sends its note-on when it starts, so the two notes may interleave either way.
  Strings sent = r.Sent();
  // Sorting puts both note-offs before both note-ons, whichever way the threads ran. This checks
  // that each note was sent and ended, not the order.
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (Strings{"0:80 40 00", "0:80 40 00", "0:90 40 7F", "0:90 40 7F"}));
}

TEST(MidiMessageComponents, DeletingANoteEventWithNotesPlayingJoinsThem) {
  wbtest::Schematic s(false);
  const wb::TypeIdRow* row = wb::FindTypeIdRow(TypeIds::MidiNoteEvent);
  const float position[2] = {0, 0};
  // Made by the creator directly and not passed to s.Add, as the test deletes the player itself.
  auto* player = static_cast<CInstMidiNoteEvent*>(row->creator(TypeIds::MidiNoteEvent, s.root(), position));
  wbtest::CProbe duration(s.root(), {}, {Int});
  duration.integer = 100000;
  player->L2R_TriggerId(player->NewTriggerId(), 4);
  // The note is counted as soon as the trigger returns, so the delete below meets a note that is
  // still playing.
  EXPECT_EQ(player->GetPlayingCount(), 1u);
  delete player;  // without unregistering: the thread is woken and joined, nothing touches freed memory
}

}  // namespace
