// The MIDI device option selectors on fake MIDI ports: options from the slots, clicks claiming and
// releasing slots, slots held elsewhere disabled, the saved selection restored only for slots that
// can be claimed, unregistering and registering, MIDI to every held output device in order and
// from held input devices out of output 0.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/media/midi/InstMidiOptionSelector.h"
#include "components/media/midi/InstMidiOutSelect.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/FakeMidiPorts.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using MidiOptionSelectorBytes = std::vector<BYTE>;
using wb::test::StoreBytes;

struct MidiOptionSelectorRig {
  wb::ScopedRunMode mode{2};
  wbtest::ScopedFakeMidiPorts ports;
  wbtest::Schematic s{false};
  MidiOptionSelectorRig(std::vector<CString> inputs, std::vector<CString> outputs) : ports(std::move(inputs), std::move(outputs)) {}
  template <class T>
  T* Make(int typeId) {
    const float position[2] = {0, 0};
    return static_cast<T*>(s.Add(wb::FindTypeIdRow(typeId)->creator(typeId, s.root(), position)));
  }
};

void MidiOptionSelectorClick(CInstOptionSelector* sel, int row) {
  CGuiMouseEvent e;
  e.m_kind = CGuiMouseEvent::LeftDown;
  e.m_x = 3;
  e.m_y = 2.5f + 2.0f * static_cast<float>(row);
  sel->OnMouse(&e);
}

TEST(MidiOptionSelectors, OutputSelectorClaimsSlotsByClicksAndSendsToEach) {
  MidiOptionSelectorRig r({}, {"synth", "drums", "bass"});
  auto* sel = r.Make<CInstMidiOutputSelector>(TypeIds::MidiOutputSelector);
  EXPECT_EQ(sel->GetOptions(), (std::vector<CString>{"synth", "drums", "bass"}));
  EXPECT_FALSE(sel->IsSingleChoice());
  EXPECT_EQ(sel->GetStyleBase(), 298);
  EXPECT_EQ(sel->GetEmptyText(), "<no devices>");
  // Another component holds "drums": disabled, a click does not select it.
  auto* other = r.Make<CInstMidiOutSelect>(TypeIds::MidiOutSelect);
  other->SelectDevice(1);
  MidiOptionSelectorClick(sel, 0);
  MidiOptionSelectorClick(sel, 1);
  MidiOptionSelectorClick(sel, 2);
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(sel->IsOptionDisabled(0));  // held by this selector
  EXPECT_TRUE(sel->IsOptionDisabled(1));
  wbtest::CProbe* source = r.s.Probe({}, {Midi});
  r.s.Link(source, 0, sel, 0);
  source->GetOutput(0)->SendMidi(1, CMidiMessage(0x90, 60, 100));
  EXPECT_EQ(r.ports->Sent(0), (std::vector<MidiOptionSelectorBytes>{{0x90, 60, 100}}));
  EXPECT_TRUE(r.ports->Sent(1).empty());
  EXPECT_EQ(r.ports->Sent(2), (std::vector<MidiOptionSelectorBytes>{{0x90, 60, 100}}));
  // A click on a held slot releases it, for others to claim.
  MidiOptionSelectorClick(sel, 0);
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{2}));
  EXPECT_TRUE(r.s.synth.Midi().IsMidiOutDeviceAvailable(0));
  source->GetOutput(0)->SendMidi(2, CMidiMessage(0xB0, 7, 1));
  EXPECT_EQ(r.ports->Sent(0).size(), 1u);
  EXPECT_EQ(r.ports->Sent(2).size(), 2u);
  // Unregistering releases every slot; registering claims the selection again.
  sel->Unregister(sel);
  EXPECT_TRUE(r.s.synth.Midi().IsMidiOutDeviceAvailable(2));
  sel->Register(sel);
  EXPECT_FALSE(r.s.synth.Midi().IsMidiOutDeviceAvailable(2));
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{2}));
  // Registering twice keeps the selection (its own slots are not taken for held elsewhere).
  sel->Register(sel);
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{2}));
  EXPECT_FALSE(r.s.synth.Midi().IsMidiOutDeviceAvailable(2));
  // The listener side: the engine hands a slot over or takes it back.
  sel->SelectDevice(0);
  sel->SelectDevice(1);  // held by the other: refused
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{0, 2}));
  sel->DeselectDevice(0);
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{2}));
  EXPECT_TRUE(r.s.synth.Midi().IsMidiOutDeviceAvailable(0));
}

TEST(MidiOptionSelectors, SavedSelectionIsClaimedAgainWhereItCanBe) {
  MidiOptionSelectorRig r({}, {"synth", "drums", "bass", "pads"});
  auto* sel = r.Make<CInstMidiOutputSelector>(TypeIds::MidiOutputSelector);
  MidiOptionSelectorClick(sel, 3);
  MidiOptionSelectorClick(sel, 0);
  const MidiOptionSelectorBytes record = StoreBytes([&](CArchive& ar) { sel->SaveData(ar); });
  EXPECT_EQ(record, wb::test::Bytes().u32f(12).u32f(8).i32(2).i32(0).i32(3).data);
  // The first one gives its slots up; with slot 3 held elsewhere only slot 0 comes back.
  sel->Unregister(sel);
  auto* holder = r.Make<CInstMidiOutSelect>(TypeIds::MidiOutSelect);
  holder->SelectDevice(3);
  auto* back = r.Make<CInstMidiOutputSelector>(TypeIds::MidiOutputSelector);
  wb::test::ArchiveOver over(record);
  back->LoadData(over.ar, 200);
  EXPECT_EQ(back->GetSelectedIndexes(), (std::vector<int>{0}));
  EXPECT_FALSE(r.s.synth.Midi().IsMidiOutDeviceAvailable(0));
}

TEST(MidiOptionSelectors, InputSelectorQueuesWhatItsDevicesPlay) {
  MidiOptionSelectorRig r({"keys", "pads"}, {});
  auto* sel = r.Make<CInstMidiInputSelector>(TypeIds::MidiInputSelector);
  EXPECT_EQ(sel->GetOptions(), (std::vector<CString>{"keys", "pads"}));
  EXPECT_EQ(sel->GetStyleBase(), 288);
  wbtest::CProbe* heard = r.s.Probe({Midi}, {});
  r.s.Link(sel, 0, heard, 0);
  MidiOptionSelectorClick(sel, 1);
  EXPECT_EQ(sel->GetSelectedIndexes(), (std::vector<int>{1}));
  EXPECT_TRUE(r.ports->IsInputOpen(1));
  r.ports->Deliver(1, {0x90, 0x40, 0x20});
  r.ports->Deliver(0, {0x90, 0x41, 0x20});  // not held: nothing
  r.s.synth.Phases().GetEventQueue()->AdvanceTo(r.s.synth.Phases().GetEventTime() + 0.01);
  ASSERT_EQ(heard->midi.size(), 1u);
  EXPECT_EQ(heard->midi[0], CMidiMessage(0x90, 0x40, 0x20));
  MidiOptionSelectorClick(sel, 1);
  EXPECT_TRUE(sel->GetSelectedIndexes().empty());
  EXPECT_TRUE(r.s.synth.Midi().IsMidiInDeviceAvailable(1));
}

TEST(MidiOptionSelectors, WithoutDevicesTheListIsEmpty) {
  MidiOptionSelectorRig r({}, {});
  auto* in = r.Make<CInstMidiInputSelector>(TypeIds::MidiInputSelector);
  auto* out = r.Make<CInstMidiOutputSelector>(TypeIds::MidiOutputSelector);
  EXPECT_EQ(in->GetOptionCount(), 0);
  EXPECT_EQ(out->GetOptionCount(), 0);
  EXPECT_EQ(in->GetHeight(), 5);
  // A saved slot that does not exist is not selected.
  wb::test::ArchiveOver over(wb::test::Bytes().u32f(12).u32f(8).i32(1).i32(4).data);
  out->LoadData(over.ar, 200);
  EXPECT_EQ(out->GetSelectedCount(), 0);
}

}  // namespace
