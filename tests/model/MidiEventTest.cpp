// MIDI on its way into components: directly, through the engine's GUI queue for kinds that handle
// it on the UI thread, and as timed events that an output sends to every link.
#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

TEST(MidiArrival, DirectlyWithAFreshTriggerId) {
  wbtest::Schematic s;
  CProbe* c = s.Probe({Midi}, {});
  c->OnMidi(CMidiMessage{0x90, 60, 100}, 0);
  ASSERT_EQ(c->midi.size(), 1u);
  EXPECT_EQ(c->midiIndexes[0], 0);
  EXPECT_EQ(s.synth.Phases().GetTriggerCounter(), 1u);
}

TEST(MidiArrival, ThroughTheGuiQueueAsInput99) {
  wbtest::Schematic s;
  CProbe* c = s.Probe({Midi}, {});
  c->queueMidi = true;
  c->OnMidi(CMidiMessage{0x90, 61, 100}, 0);
  EXPECT_TRUE(c->midi.empty());
  EXPECT_EQ(s.synth.Phases().GetEventQueue()->GetGuiEventCount(), 1u);
  // What the queue does when the event falls due on the UI thread.
  CTimedEventMIDI event(c);
  event.m_index = 99;
  event.m_message = CMidiMessage{0x90, 61, 100};
  event.Fire();
  ASSERT_EQ(c->midi.size(), 1u);
  EXPECT_EQ(c->midiIndexes[0], 99);
  EXPECT_EQ(c->midi[0].GetByte(1), 61);
}

TEST(MidiArrival, OtherEventsAtInput99AreIgnored) {
  wbtest::Schematic s;
  CProbe* c = s.Probe({Midi}, {});
  CTimedEventValue value(c);
  c->T_Event(&value, 99);
  c->T_Event(&value, 0);
  EXPECT_TRUE(c->midi.empty());
}

TEST(MidiArrival, AnOutputSendsOneEventToEveryLink) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Midi});
  CProbe* a = s.Probe({Midi}, {});
  CProbe* b = s.Probe({Midi, Midi}, {});
  s.Link(source, 0, a, 0);
  s.Link(source, 0, b, 1);
  CTimedEventMIDI event(nullptr);
  event.m_message = CMidiMessage{0xB0, 7, 127};
  source->GetOutput(0)->SendEvent(&event);
  ASSERT_EQ(a->midi.size(), 1u);
  ASSERT_EQ(b->midi.size(), 1u);
  EXPECT_EQ(b->midiIndexes[0], 1);
  EXPECT_EQ(source->GetOutput(0)->CopyHistory().size(), 1u);
  EXPECT_EQ(b->GetInput(1)->CopyHistory().front(), event.m_message);
}

}  // namespace
