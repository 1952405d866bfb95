// MIDI that enters the schematic from outside (the host's events through the host MIDI input, a
// MIDI-in device through its selector) runs its wave with redraws deferred: a redraw component
// asked to redraw inside that wave waits for the next tick on the UI thread, and the flag is
// down again once the wave has run.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/gui/InstDrawRedraw.h"
#include "components/media/midi/InstMidiInSelect.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "tests/support/FakeMidiPorts.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

struct MidiInputRedrawRedraw : CInstDrawRedraw {
  using CInstDrawRedraw::CInstDrawRedraw;
  int redraws = 0;
  void DoRedraw() override { ++redraws; }
};

// A probe that asks the redraw component for a redraw with every message it hears, and notes
// whether redraws were deferred then.
struct Listener {
  wbtest::CProbe* probe;
  std::vector<bool> deferred;
  Listener(wbtest::Schematic& s, MidiInputRedrawRedraw& view) : probe(s.Probe({Midi}, {})) {
    probe->onMidi = [this, &view](const CMidiMessage&, WORD) {
      deferred.push_back(CInstDrawRedraw::IsDeferred());
      view.RequestRedraw();
    };
  }
};

void FireDueEvents(CSynth& synth) { synth.Phases().GetEventQueue()->AdvanceTo(synth.Phases().GetEventTime() + 0.01); }

TEST(MidiInputRedraw, HostMidiWavesDeferRedrawsToTheNextTick) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s(false);
  MidiInputRedrawRedraw view(TypeIds::Ticker10, s.root(), Gdiplus::PointF(0, 0));
  Listener heard(s, view);
  s.synth.Host().LinkHostMidiInput(heard.probe->GetInput(0), "Keys");
  ASSERT_TRUE(s.synth.Host().HasHostMidiInput());

  s.synth.Host().OnHostMidiIn(CMidiMessage(0x90, 60, 100));
  s.synth.Host().OnHostMidiIn(CMidiMessage(0x80, 60, 0));
  EXPECT_FALSE(CInstDrawRedraw::IsDeferred());  // queued only: no wave has run yet
  FireDueEvents(s.synth);
  EXPECT_EQ(heard.deferred, (std::vector<bool>{true, true}));
  EXPECT_FALSE(CInstDrawRedraw::IsDeferred());
  EXPECT_EQ(view.redraws, 0);
  EXPECT_TRUE(view.IsPending());
  loop.AdvanceTime(10);
  EXPECT_EQ(view.redraws, 1);  // both requests in one redraw at the tick
  EXPECT_FALSE(view.IsPending());

  // A wave that does not come from MIDI input redraws at once.
  view.RequestRedraw();
  EXPECT_EQ(view.redraws, 2);
}

TEST(MidiInputRedraw, DeviceMidiWavesDeferRedrawsToo) {
  wb::ScopedRunMode mode(2);  // slot i is device i
  wbtest::ScopedFakeMidiPorts ports({"keys"}, {});
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s(false);
  s.synth.SetEditorOpen(true);  // a product redraws only while its editor shows
  MidiInputRedrawRedraw view(TypeIds::Ticker10, s.root(), Gdiplus::PointF(0, 0));
  Listener heard(s, view);
  const wb::TypeIdRow* row = wb::FindTypeIdRow(TypeIds::MidiInSelect);
  const float position[2] = {0, 0};
  auto* in = static_cast<CInstMidiInSelect*>(s.Add(row->creator(TypeIds::MidiInSelect, s.root(), position)));
  wbtest::CProbe* slot = s.Probe({}, {Int});
  s.Link(slot, 0, in, 0);
  s.Link(in, 0, heard.probe, 0);
  in->AfterLoad();
  ASSERT_EQ(in->GetSelected(), 0);

  ports->Deliver(0, {0xB0, 1, 64});
  FireDueEvents(s.synth);
  EXPECT_EQ(heard.deferred, (std::vector<bool>{true}));
  EXPECT_FALSE(CInstDrawRedraw::IsDeferred());
  EXPECT_EQ(view.redraws, 0);
  loop.AdvanceTime(10);
  EXPECT_EQ(view.redraws, 1);
}

}  // namespace
