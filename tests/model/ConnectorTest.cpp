// Connectors: link order (add, remove, re-insert), the message history, value texts, types,
// triggers through links that block them, fan-out, mouse capture and the first-link requests.
#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"
#include "catalogue/PrimitiveSymbol.h"
#include "model/GuiMouseEvent.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// Links are added in the order a, b, c with the positions 2, 0, 1, so the sorted list is b, c, a.
TEST(LinkOrder, KeepOrderSortsByTheStoredPositions) {
  CConnectorIn in(nullptr, 0, 0, 0);
  // The links are destroyed before the connector, as they are declared after it; the loop at the
  // end empties its list while all of them still exist.
  CLink a(nullptr), b(nullptr), c(nullptr);
  a.SetInputOrder(2);
  b.SetInputOrder(0);
  c.SetInputOrder(1);
  // The result is the stored position, not the index in the list, where this link is still alone.
  EXPECT_EQ(in.AddLink(&a, true), 2);
  in.AddLink(&b, true);
  in.AddLink(&c, true);
  EXPECT_EQ(in.GetLinks(), (std::vector<CLink*>{&b, &c, &a}));
  EXPECT_EQ(a.GetInputOrder(), 2);  // not rewritten
  while (in.HasLinks()) in.RemoveLink(in.GetLinks().back());
}

// The links start at 0, 1 and 2. Taking out the middle one moves the last to 1, and the one taken
// out is then put back twice, with a position past the end and with position 0.
TEST(LinkOrder, RemovingRenumbersAndReinsertingAppendsPastTheEnd) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Float});
  std::vector<CLink*> links;
  for (int i = 0; i < 3; ++i) links.push_back(s.Link(source, 0, s.Probe({Float}, {}), 0));
  CConnectorOut* out = source->GetOutput(0);
  out->RemoveLink(links[1]);
  EXPECT_EQ(links[2]->GetOutputOrder(), 1);
  links[1]->SetOutputOrder(5);
  out->RemoveLink(links[2]);
  // Passing false appends the link instead of sorting it by its stored position.
  out->AddLink(links[2], false);
  ASSERT_EQ(out->GetLinkCount(), 2);
  // Position 5 lies past the two links present, so the link goes to the back and its position is
  // rewritten to 2.
  out->ReinsertLink(links[1]);
  EXPECT_EQ(out->GetLinks().back(), links[1]);
  EXPECT_EQ(links[1]->GetOutputOrder(), 2);
  // The position is set before the removal and must survive it, because ReinsertLink goes by it.
  links[1]->SetOutputOrder(0);
  out->RemoveLink(links[1]);
  out->ReinsertLink(links[1]);
  EXPECT_EQ(out->GetLinks().front(), links[1]);
}

// The history runs from newest to oldest: of the keys 1 to 4 it keeps 4, 3 and 2, while the event
// count still includes the one dropped. In run mode 3 a MIDI message is not counted but a trigger
// is.
TEST(History, KeepsTheThreeNewestInTheEditorOnly) {
  CConnectorOut out(nullptr, 0, 0, 0);
  for (BYTE k = 1; k <= 4; ++k) out.SendMidi(1, CMidiMessage{0x90, k, 100});
  const auto history = out.CopyHistory();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].GetByte(1), 4);
  EXPECT_EQ(history[2].GetByte(1), 2);
  EXPECT_EQ(out.GetEventCount(), 4u);
  // The mode holds until the end of the test, so the second connector is both created and used in
  // it.
  wb::ScopedRunMode mode(3);
  CConnectorOut plugin(nullptr, 0, 0, 0);
  plugin.SendMidi(1, CMidiMessage{0x90, 1, 1});
  EXPECT_EQ(plugin.GetEventCount(), 0u);
  plugin.SendTrigger(1);
  EXPECT_EQ(plugin.GetEventCount(), 1u);
}

TEST(ValueText, ListsAndTexts) {
  wbtest::Schematic s;
  CProbe* p = s.Probe({}, {FloatArray, StringArray, Boolean, Point, Int, Trigger});
  // One element more than the 30 that are shown, so the text ends in ",...]", with no space before
  // the dots. The string of 31 characters below tests the limit of 30 in the same way and gets
  // "..." after it.
  for (int i = 0; i < 31; ++i) p->floats.push_back(static_cast<float>(i));
  CString expected("[");
  for (int i = 0; i < 30; ++i) expected += FormatString(i ? ", %d" : "%d", i);
  EXPECT_EQ(p->GetOutput(0)->GetValueText(), expected + ",...]");
  p->strings = {CString('a', 31), "b"};
  EXPECT_EQ(p->GetOutput(1)->GetValueText(), "[" + CString('a', 30) + "..., b]");
  p->boolean = true;
  EXPECT_EQ(p->GetOutput(2)->GetValueText(), "True");
  p->point = {1.5f, 2};
  EXPECT_EQ(p->GetOutput(3)->GetValueText(), "(1.5, 2)");
  p->integer = -4;
  EXPECT_EQ(p->GetOutput(4)->GetValueText(), "-4");
  // A trigger carries no value, so its text is empty.
  EXPECT_EQ(p->GetOutput(5)->GetValueText(), "");
  // The output now has no array to give, and the text is that of an empty list.
  p->haveArrays = false;
  EXPECT_EQ(p->GetOutput(0)->GetValueText(), "[]");
}

// An unknown type number is stored as 0 with no descriptor, yet the type before it is still
// remembered.
TEST(Types, SetTypeRemembersThePreviousOne) {
  CConnectorIn in(nullptr, 0, 0, 0);
  in.SetType(Float);
  in.SetType(53);
  EXPECT_EQ(in.GetType(), 0);
  EXPECT_EQ(in.GetTypeDescriptor(), nullptr);
  EXPECT_EQ(in.GetPreviousType(), Float);
}

TEST(Pushes, BlockedLinksStopTriggersButPassMidi) {
  wbtest::Schematic s;
  CProbe* a = s.Probe({}, {Float});
  CProbe* b = s.Probe({Float}, {});
  CLink* link = s.Link(a, 0, b, 0);
  // Cleared so that only triggers sent after this point count, whatever linking itself may have
  // caused.
  b->triggers.clear();
  link->SetBlocksTriggers(true);
  a->GetOutput(0)->SendTrigger(5);
  EXPECT_TRUE(b->triggers.empty());
  a->GetOutput(0)->SendMidi(6, CMidiMessage{0x80, 60, 0});
  EXPECT_EQ(b->midi.size(), 1u);
}

TEST(Pushes, TriggersLeaveInLinkOrderAndCountTheFanOut) {
  wbtest::Schematic s;
  CProbe* a = s.Probe({}, {Trigger});
  CProbe* b = s.Probe({Trigger}, {});
  CProbe* c = s.Probe({Trigger}, {});
  s.Link(a, 0, b, 0);
  s.Link(a, 0, c, 0);
  std::vector<char> order;
  bool fanOutSeen = false;
  // The state is read inside the handler because it holds only while the trigger is being passed
  // on; afterwards the flag is down and the depth is back at 0.
  b->onTrigger = [&](DWORD, WORD) { order.push_back('b'); fanOutSeen = b->IsInTriggerFanOut(); };
  c->onTrigger = [&](DWORD, WORD) { order.push_back('c'); };
  a->GetOutput(0)->SendTrigger(a->NewTriggerId());
  EXPECT_EQ(order, (std::vector<char>{'b', 'c'}));
  EXPECT_TRUE(fanOutSeen);
  EXPECT_FALSE(b->IsInTriggerFanOut());
  EXPECT_EQ(s.synth.Phases().GetTriggerFanOutDepth(), 0);
}

TEST(Pushes, NotificationsReachEveryLinkedOwner) {
  wbtest::Schematic s;
  CProbe* a = s.Probe({}, {Float});
  CProbe* b = s.Probe({Float}, {});
  CProbe* c = s.Probe({Float}, {});
  s.Link(a, 0, b, 0);
  s.Link(a, 0, c, 0);
  a->GetOutput(0)->L2R_SetNProgs(1, 16);
  EXPECT_EQ(b->nProgs, 16);
  EXPECT_EQ(c->nProgs, 16);
}

// Three events in turn: a captured move passes only the link that holds the capture, a button
// press ends the capture and reaches the other link again, and an event already marked as stopped
// goes no further.
TEST(Mouse, CaptureKindsPassOnlyCapturedLinks) {
  wbtest::Schematic s;
  CProbe* host = s.Probe({}, {View});
  CProbe* first = s.Probe({View}, {});
  CProbe* second = s.Probe({View}, {});
  s.Link(host, 0, first, 0);
  CLink* captured = s.Link(host, 0, second, 0);
  captured->SetMouseCapture(true);
  CGuiMouseEvent move;
  move.m_kind = CGuiMouseEvent::MoveCaptured;
  host->GetOutput(0)->L2R_TriggerIdMouse(1, &move);
  EXPECT_TRUE(first->mouseArrivals.empty());
  EXPECT_EQ(second->mouseArrivals.size(), 1u);
  CGuiMouseEvent down;
  down.m_kind = CGuiMouseEvent::LeftDown;
  host->GetOutput(0)->L2R_TriggerIdMouse(2, &down);
  EXPECT_FALSE(captured->HasMouseCapture());
  EXPECT_EQ(first->mouseArrivals.size(), 1u);
  CGuiMouseEvent stopped;
  stopped.m_kind = CGuiMouseEvent::Move;
  stopped.m_stop = true;
  host->GetOutput(0)->L2R_TriggerIdMouse(3, &stopped);
  // Still the one arrival from the button press.
  EXPECT_EQ(first->mouseArrivals.size(), 1u);
}

// The capture is requested at the input, but the mark is kept on the link.
TEST(Mouse, SetCaptureMarksTheLinksOfTheInput) {
  wbtest::Schematic s;
  CProbe* host = s.Probe({}, {View});
  CProbe* user = s.Probe({View}, {});
  CLink* link = s.Link(host, 0, user, 0);
  user->GetInput(0)->R2L_SetCapture(1);
  EXPECT_TRUE(link->HasMouseCapture());
  user->GetInput(0)->R2L_ReleaseCapture(2);
  EXPECT_FALSE(link->HasMouseCapture());
}

// A label set on the connector comes first. Otherwise GetLabel gives the pin's description and
// GetDefaultLabel its name, or the description if the name is empty. Without a symbol that
// describes the pin both are empty.
TEST(Labels, OwnLabelElseTheDescriptorPin) {
  CInst edit(11, nullptr, Gdiplus::PointF(0, 0));
  ASSERT_GE(edit.GetOutputCount(), 1);
  edit.GetOutput(0)->SetLabel("mine");
  EXPECT_EQ(edit.GetOutput(0)->GetLabel(), "mine");
  CProbe probe(nullptr, {Float}, {Float});
  EXPECT_EQ(probe.GetInput(0)->GetLabel(), "");
  EXPECT_EQ(probe.GetInput(0)->GetDefaultLabel(), "");
  CPrimitiveSymbol symbol(9001);
  symbol.AddInput(1, Float, "in", "the input");
  symbol.AddOutput(1, Float, "", "the output");
  probe.SetSymbol(&symbol);
  EXPECT_EQ(probe.GetInput(0)->GetLabel(), "the input");
  EXPECT_EQ(probe.GetInput(0)->GetDefaultLabel(), "in");
  EXPECT_EQ(probe.GetOutput(0)->GetLabel(), "the output");
  EXPECT_EQ(probe.GetOutput(0)->GetDefaultLabel(), "the output");  // no pin name
}

}  // namespace
