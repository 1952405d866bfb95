// The trigger, counter, loop and timer kinds inside a schematic, where `wirebench run` cannot
// reach: the trigger-to-index inputs growing, shrinking and coming back with an undone unlink, the
// up/down counter's maximum when its input loses its link, the trigger interval, the trigger
// thread's waves under the engine's GUI mutex and a trigger thread going while its workers wait,
// timers stopping on close and a tick without a timer, and damaged counts in saved records
// refused before anything is made.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "model/Link.h"
#include "components/logic/InstTimers.h"
#include "components/logic/InstTriggerTiming.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/MutexProbe.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// Waits (up to a few seconds) for a condition that another thread makes true.
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 4000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

std::vector<bool> Linked(CInst* component) {
  std::vector<bool> linked;
  for (CConnectorIn* input : component->GetInputs()) linked.push_back(input->HasLinks());
  return linked;
}

}  // namespace

TEST(InstTriggerLogic, TriggerToIndexKeepsOneFreeInputAndTakesItsConnectorsBack) {
  wbtest::Schematic s;
  CInst* index = s.Add(wbtest::MakeKind(TypeIds::TriggerToIndex, s.root()));
  ASSERT_NE(index, nullptr);
  wbtest::CProbe* source = s.Probe({}, {Trigger, Trigger, Trigger});
  EXPECT_EQ(Linked(index), (std::vector<bool>{false}));
  CLink* first = wbtest::ConnectNotified(s.root(), source, 0, index, 0);
  EXPECT_EQ(Linked(index), (std::vector<bool>{true, false}));
  CLink* second = wbtest::ConnectNotified(s.root(), source, 1, index, 1);
  EXPECT_EQ(Linked(index), (std::vector<bool>{true, true, false}));
  CConnectorIn* const input0 = index->GetInput(0);
  CConnectorIn* const input1 = index->GetInput(1);
  // Unlinking input 1 leaves input 0 linked and input 1 free.
  second->Detach(true);
  EXPECT_EQ(Linked(index), (std::vector<bool>{true, false}));
  // An undone deletion: both links come back to the same connectors, one free input follows.
  first->Detach(true);
  EXPECT_EQ(Linked(index), (std::vector<bool>{false}));
  first->Attach(true);
  second->Attach(true);
  EXPECT_EQ(Linked(index), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(index->GetInput(0), input0);
  EXPECT_EQ(index->GetInput(1), input1);
  EXPECT_EQ(input1->GetIndex(), 1);
  // A trigger at input 1 answers 1.
  wbtest::CProbe* reader = s.Probe({Int}, {});
  s.Link(index, 0, reader, 0);
  source->GetOutput(1)->SendTrigger(source->NewTriggerId());
  EXPECT_EQ(reader->GetInput(0)->GetInt(source->NewTriggerId()), 1);
}

TEST(InstTriggerLogic, UpDownCounterWithoutMaximumLinkCountsToOneBelowTheLargestInt) {
  wbtest::Schematic s;
  CInst* counter = s.Add(wbtest::MakeKind(TypeIds::CounterUpDown, s.root()));
  wbtest::CProbe* source = s.Probe({}, {Trigger, Int});
  wbtest::CProbe* reader = s.Probe({Int, Trigger}, {});
  s.Link(counter, 0, reader, 0);
  s.Link(counter, 1, reader, 1);
  source->integer = 2;
  CLink* maximum = wbtest::ConnectNotified(s.root(), source, 1, counter, 2);  // the link change reads the maximum: 2
  s.Link(source, 0, counter, 0);
  for (int i = 0; i < 5; ++i) source->GetOutput(0)->SendTrigger(source->NewTriggerId());
  EXPECT_EQ(reader->GetInput(0)->GetInt(0), 2);
  EXPECT_EQ(reader->triggers.size(), 3u);  // count 1, then maximum reached and count 2
  maximum->Detach(true);                   // no maximum: one below the largest i32
  delete maximum;
  for (int i = 0; i < 5; ++i) source->GetOutput(0)->SendTrigger(source->NewTriggerId());
  EXPECT_EQ(reader->GetInput(0)->GetInt(0), 7);
}

TEST(InstTriggerLogic, TriggerThreadFiresFromItsWorkerUnderTheGuiMutex) {
  wbtest::Schematic s;
  CInst* thread = s.Add(wbtest::MakeKind(TypeIds::TriggerThread, s.root()));
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(thread, 0, probe, 0);
  const std::thread::id ui = std::this_thread::get_id();
  std::atomic<int> fired{0}, locked{0}, elsewhere{0};
  probe->onTrigger = [&](DWORD, WORD) {
    locked += !wb::test::IsFreeForOtherThreads(s.synth.Redraws().GetPaintLock());
    elsewhere += std::this_thread::get_id() != ui;
    ++fired;
  };
  {
    // While the UI thread holds the mutex no worker's wave runs.
    std::lock_guard<CMutex> gui(s.synth.Redraws().GetPaintLock());
    for (int i = 0; i < 3; ++i) thread->L2R_TriggerId(thread->NewTriggerId(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fired.load(), 0);
  }
  ASSERT_TRUE(Eventually([&] { return fired.load() == 3; }));
  EXPECT_EQ(locked.load(), 3);
  EXPECT_EQ(elsewhere.load(), 3);
  EXPECT_EQ(probe->triggers.size(), 3u);
  // Fresh ids, not the incoming one.
  EXPECT_NE(probe->triggers[0].id, probe->triggers[1].id);
}

TEST(InstTriggerLogic, TriggerThreadGoingAwayEndsItsWaitingWorkersWithoutFiring) {
  wbtest::Schematic s;
  auto* thread = static_cast<CInstTriggerThread*>(wbtest::MakeKind(TypeIds::TriggerThread, s.root()));
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(thread, 0, probe, 0);
  {
    std::lock_guard<CMutex> gui(s.synth.Redraws().GetPaintLock());  // the editor deletes under the mutex
    for (int i = 0; i < 8; ++i) thread->L2R_TriggerId(thread->NewTriggerId(), 0);
    s.root()->GetContents()->RemoveComponent(thread);
    delete thread;  // waits for the workers, which see it gone
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(probe->triggers.empty());
}

TEST(InstTriggerLogic, TimersStopOnCloseAndATickWithoutTimerOnlyReports) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  CInst* timer = s.Add(wbtest::MakeKind(TypeIds::CustomTimer, s.root()));
  wbtest::CProbe* source = s.Probe({}, {Int, Trigger});
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(timer, 0, probe, 0);
  s.Link(source, 0, timer, 0);
  s.Link(source, 1, timer, 1);
  EXPECT_FALSE(static_cast<CInstCustomTimer*>(timer)->IsRunning());  // linking starts nothing
  source->GetOutput(1)->SendTrigger(source->NewTriggerId());  // start with period 0: nothing
  EXPECT_FALSE(static_cast<CInstCustomTimer*>(timer)->IsRunning());
  source->integer = 10;
  source->GetOutput(0)->SendTrigger(source->NewTriggerId());  // a period while active starts it
  loop.AdvanceTime(40);
  EXPECT_EQ(probe->triggers.size(), 4u);
  s.synth.NotifyClosingAndWait();
  loop.AdvanceTime(40);
  EXPECT_EQ(probe->triggers.size(), 4u);
  std::vector<CString> shown;
  auto previous = wb::SetMessageBoxHandler([&](const CString& text, UINT) {
    shown.push_back(text);
    return IDOK;
  });
  static_cast<CInstCustomTimer*>(timer)->OnTimer();
  wb::SetMessageBoxHandler(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].GetString(), "Error: Timer trigger when inactive");
  EXPECT_EQ(probe->triggers.size(), 4u);
}

// A start or stop that arrives on another thread (the audio thread's trigger, a plug-in's After
// Load on the host's thread) is carried out on the UI loop, in order, and the timer ticks there;
// a start still waiting when the component goes does nothing.
TEST(InstTriggerLogic, TimersStartedFromAnotherThreadRunOnTheUiLoop) {
  wb::CHeadlessMessageLoop loop(true);
  wbtest::Schematic s;
  CInst* timer = s.Add(wbtest::MakeKind(TypeIds::CustomTimer, s.root()));
  wbtest::CProbe* source = s.Probe({}, {Int, Trigger, Trigger});
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(timer, 0, probe, 0);
  s.Link(source, 0, timer, 0);
  s.Link(source, 1, timer, 1);
  s.Link(source, 2, timer, 2);
  source->integer = 10;
  auto* custom = static_cast<CInstCustomTimer*>(timer);
  std::thread([&] { source->GetOutput(1)->SendTrigger(source->NewTriggerId()); }).join();
  EXPECT_FALSE(custom->IsRunning());  // posted to the UI loop
  loop.AdvanceTime(40);
  EXPECT_TRUE(custom->IsRunning());
  EXPECT_EQ(probe->triggers.size(), 4u);
  std::thread([&] { source->GetOutput(2)->SendTrigger(source->NewTriggerId()); }).join();
  loop.AdvanceTime(40);
  EXPECT_FALSE(custom->IsRunning());
  EXPECT_EQ(probe->triggers.size(), 4u);
  // Started from another thread, then gone before the loop ran the start.
  std::thread([&] { source->GetOutput(1)->SendTrigger(source->NewTriggerId()); }).join();
  s.root()->GetContents()->RemoveComponent(timer);  // its links leave their far ends
  delete timer;
  loop.AdvanceTime(40);
  EXPECT_EQ(probe->triggers.size(), 4u);
}

TEST(InstTriggerLogic, DamagedInputCountsAreRefusedBeforeAnythingIsMade) {
  for (int count : {-1, 1 << 30}) {
    SCOPED_TRACE(count);
    CMemFile file;
    {
      CArchive out(&file, CArchive::store);
      out << count;
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    wbtest::Schematic s;
    std::unique_ptr<CInst> index(wbtest::MakeKind(TypeIds::TriggerToIndex, s.root()));
    EXPECT_THROW(index->LoadData(in, 200), std::runtime_error);
    EXPECT_EQ(index->GetInputCount(), 1);
  }
}

TEST(InstTriggerLogic, TriggerIntervalFiresFromTheSecondTriggerOn) {
  wbtest::Schematic s;
  CInst* delta = s.Add(wbtest::MakeKind(TypeIds::TriggerTimeDelta, s.root()));
  wbtest::CProbe* reader = s.Probe({Trigger}, {});
  s.Link(delta, 0, reader, 0);
  const DWORD first = delta->NewTriggerId();
  delta->L2R_TriggerId(first, 0);
  EXPECT_TRUE(reader->triggers.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const DWORD second = delta->NewTriggerId();
  delta->L2R_TriggerId(second, 0);
  ASSERT_EQ(reader->triggers.size(), 1u);
  EXPECT_EQ(reader->triggers[0].id, second);  // the incoming id
  EXPECT_GE(delta->R2L_GetFloat(1, 0), 19.0f);
  EXPECT_LT(delta->R2L_GetFloat(1, 0), 5000.0f);
}
