// The MIDI device components on fake MIDI ports (no real device is needed): the device lists,
// the single selectors claiming, losing and releasing slots, MIDI from a held input device out of
// the in-selector and MIDI into the out-selector to its device.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/media/midi/InstMidiInSelect.h"
#include "components/media/midi/InstMidiOutSelect.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/FakeMidiPorts.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using MidiDeviceComponentsBytes = std::vector<BYTE>;

// An engine in a product's run mode (slot i is device i) over fake devices.
struct MidiDeviceComponentsRig {
  wb::ScopedRunMode mode{2};
  wbtest::ScopedFakeMidiPorts ports;
  wbtest::Schematic s{false};
  MidiDeviceComponentsRig(std::vector<CString> inputs, std::vector<CString> outputs) : ports(std::move(inputs), std::move(outputs)) {}
  CInst* Make(int typeId) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
    const float position[2] = {0, 0};
    return s.Add(row->creator(typeId, s.root(), position));
  }
  // A probe on every output of the component.
  wbtest::CProbe* Watch(CInst* kind) {
    std::vector<int> types;
    for (int i = 0; i < kind->GetOutputCount(); ++i) types.push_back(kind->GetOutput(i)->GetType());
    wbtest::CProbe* p = s.Probe(types, {});
    for (int i = 0; i < kind->GetOutputCount(); ++i) s.Link(kind, i, p, i);
    return p;
  }
  // An Int source on input `input` of the component.
  wbtest::CProbe* Feed(CInst* kind, int input, int value) {
    wbtest::CProbe* p = s.Probe({}, {Int});
    p->integer = value;
    s.Link(p, 0, kind, input);
    return p;
  }
};

std::vector<WORD> Fired(wbtest::CProbe* p) {
  std::vector<WORD> out;
  for (const auto& t : p->triggers) out.push_back(t.index);
  p->triggers.clear();
  return out;
}

TEST(MidiDeviceComponents, ListsShowSlotsNamesAndWhatIsFree) {
  MidiDeviceComponentsRig r({"keys", "pads"}, {"synth"});
  CInst* ins = r.Make(TypeIds::MidiInDevices);
  CInst* outs = r.Make(TypeIds::MidiOutDevices);
  wbtest::CProbe* watch = r.Watch(ins);
  EXPECT_EQ(ins->R2L_GetInt(0, 0), 2);
  EXPECT_EQ(outs->R2L_GetInt(0, 0), 1);
  ASSERT_TRUE(ins->R2L_GetStringArray(0, 1));
  EXPECT_EQ(*ins->R2L_GetStringArray(0, 1), (std::vector<CString>{"keys", "pads"}));
  EXPECT_EQ(*outs->R2L_GetStringArray(0, 1), (std::vector<CString>{"synth"}));
  EXPECT_EQ(*ins->R2L_GetIntArray(0, 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(ins->R2L_GetIntArray(0, 1), nullptr);
  ins->AfterLoad();
  EXPECT_EQ(Fired(watch), (std::vector<WORD>{0, 1, 2}));
  // A selector claims "pads": the list shows it taken and fires output 2.
  CInst* select = r.Make(TypeIds::MidiInSelect);
  r.Feed(select, 0, 1);
  select->AfterLoad();
  EXPECT_EQ(*ins->R2L_GetIntArray(0, 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(Fired(watch), (std::vector<WORD>{2}));
}

TEST(MidiDeviceComponents, SelectorsClaimReleaseAndReportFailure) {
  MidiDeviceComponentsRig r({"keys", "pads"}, {});
  auto* first = static_cast<CInstMidiInSelect*>(r.Make(TypeIds::MidiInSelect));
  auto* second = static_cast<CInstMidiInSelect*>(r.Make(TypeIds::MidiInSelect));
  wbtest::CProbe* a = r.Watch(first);
  wbtest::CProbe* b = r.Watch(second);
  wbtest::CProbe* index = r.Feed(first, 0, 0);
  wbtest::CProbe* other = r.Feed(second, 0, 0);
  first->L2R_TriggerId(first->NewTriggerId(), 0);
  EXPECT_EQ(first->GetSelected(), 0);
  EXPECT_EQ(Fired(a), (std::vector<WORD>{1}));
  // The same device for the second: it stays at -1 and says so.
  second->L2R_TriggerId(second->NewTriggerId(), 0);
  EXPECT_EQ(second->GetSelected(), -1);
  EXPECT_EQ(second->R2L_GetInt(0, 1), -1);
  EXPECT_EQ(Fired(b), (std::vector<WORD>{1, 2}));
  // Out of range and -1: no slot, only the selected-index output.
  for (int bad : {-1, 2, 100}) {
    other->integer = bad;
    second->L2R_TriggerId(second->NewTriggerId(), 0);
    EXPECT_EQ(second->GetSelected(), -1);
    EXPECT_EQ(Fired(b), (std::vector<WORD>{1})) << bad;
  }
  // The first moves on to device 1, which frees device 0 for the second.
  index->integer = 1;
  first->L2R_TriggerId(first->NewTriggerId(), 0);
  other->integer = 0;
  second->L2R_TriggerId(second->NewTriggerId(), 0);
  EXPECT_EQ(first->GetSelected(), 1);
  EXPECT_EQ(second->GetSelected(), 0);
  // Unregistering gives the slot up; registering claims it again.
  first->Unregister(first);
  EXPECT_TRUE(r.s.synth.Midi().IsMidiInDeviceAvailable(1));
  first->Register(first);
  EXPECT_FALSE(r.s.synth.Midi().IsMidiInDeviceAvailable(1));
  EXPECT_EQ(first->GetSelected(), 1);
  // A device that fails to open.
  r.ports->m_openInputResult = 5;
  first->Unregister(first);
  first->Register(first);
  EXPECT_EQ(first->GetSelected(), -1);
}

TEST(MidiDeviceComponents, InputMidiLeavesAsTimedEventsAndOutputMidiReachesItsDevice) {
  MidiDeviceComponentsRig r({"keys"}, {"synth", "drums"});
  auto* in = static_cast<CInstMidiInSelect*>(r.Make(TypeIds::MidiInSelect));
  wbtest::CProbe* heard = r.Watch(in);
  r.Feed(in, 0, 0);
  in->AfterLoad();
  ASSERT_EQ(in->GetSelected(), 0);
  r.ports->Deliver(0, {0x90, 0x3C, 0x64});
  r.s.synth.Phases().GetEventQueue()->AdvanceTo(r.s.synth.Phases().GetEventTime() + 0.01);
  ASSERT_EQ(heard->midi.size(), 1u);
  EXPECT_EQ(heard->midi[0], CMidiMessage(0x90, 0x3C, 0x64));

  auto* out = static_cast<CInstMidiOutSelect*>(r.Make(TypeIds::MidiOutSelect));
  wbtest::CProbe* source = r.s.Probe({}, {Midi});
  r.s.Link(source, 0, out, 0);
  source->GetOutput(0)->SendMidi(1, CMidiMessage(0xC0, 3, 0));  // nothing selected: dropped
  r.Feed(out, 1, 1);
  out->AfterLoad();
  ASSERT_EQ(out->GetSelected(), 1);
  source->GetOutput(0)->SendMidi(2, CMidiMessage(0xB0, 7, 100));
  EXPECT_TRUE(r.ports->Sent(0).empty());
  EXPECT_EQ(r.ports->Sent(1), (std::vector<MidiDeviceComponentsBytes>{{0xB0, 7, 100}}));
}

}  // namespace
