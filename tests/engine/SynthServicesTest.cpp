// The engine's services: group ids and their reference counts (modules hold one each), teaching
// goals with their report, the goal record of lesson files, the sample-rate change, the
// forwards to the host interface, and the export options remembered per module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "engine/AudioRoad.h"
#include "engine/Listener.h"
#include "engine/ModuleExportOptions.h"
#include "engine/SyncIds.h"
#include "engine/Synth.h"
#include "engine/TeachingGoal.h"
#include "engine/VstPlugin.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "platform/Exceptions.h"
#include "platform/RunMode.h"
#include "tests/support/ArchiveBytes.h"
#include "util/Folders.h"

namespace {

// An engine whose event queue timer is stopped as soon as it exists, so no timed work runs between
// the steps of a test. Modules made through it become children of the root module and share the
// engine's one table of group ids.
struct SynthServicesEngine {
  CSynth synth;
  SynthServicesEngine() { synth.Phases().GetEventQueue()->StopTimer(); }
  // The module joins the root's contents before it takes its group id. The returned pointer is on
  // that list too, so a test that deletes the module must take it off the list first.
  CInstCustom* Module(short syncId) {
    auto* module = new CInstCustom(TypeIds::Custom, synth.GetRootModule(), Gdiplus::PointF(0, 0));
    synth.GetRootModule()->GetContents()->AddComponent(module);
    module->SetSyncId(syncId);
    return module;
  }
};

// Ids 1 and 2 are carried by modules and 5 is claimed ahead of the counter, so the first pass
// yields 1, 2, 3, 4, 6 and so on up to the maximum. After the wrap an id counts as free when no
// module carries it, even if it was handed out before.
TEST(SynthServices, SyncIdsCountUpPastIdsInUseThenReuseFreeIdsAfterTheWrap) {
  SynthServicesEngine e;
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 1);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 2);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 3);
  e.Module(1);
  e.Module(2);
  e.Module(5);
  // In turn, passing over the id a module carries (a new group never joins module 5's), then the
  // search from 1 for ids no module carries, then on from each result.
  for (int id = 4; id < CSyncIds::kMaxSyncId; ++id)
    if (id != 5) ASSERT_EQ(SyncIdsOf(e.synth).NewSyncId(), id);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), CSyncIds::kMaxSyncId);
  // The search restarts at 1 and passes over 1 and 2, which modules carry. Id 3 was handed out at
  // the start, but no module took it, so it is free again.
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 3);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 4);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 6);
  // Once wrapped, the search goes on past the top and comes round to the free ids below.
  for (int id = 7; id < CSyncIds::kMaxSyncId - 1; ++id) ASSERT_EQ(SyncIdsOf(e.synth).NewSyncId(), id);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), CSyncIds::kMaxSyncId - 1);
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), CSyncIds::kMaxSyncId);
  // The second wrap lands on 3 once more: asking for an id reserves nothing until a module carries
  // it.
  EXPECT_EQ(SyncIdsOf(e.synth).NewSyncId(), 3);
}

// A release returns true while references remain: with two references on 9 the first release
// leaves one and gives true, the second leaves none and gives false. Releasing an id without
// references also gives false.
TEST(SynthServices, SyncIdReferencesFollowTheModules) {
  SynthServicesEngine e;
  SyncIdsOf(e.synth).AddSyncIdRef(9);
  SyncIdsOf(e.synth).AddSyncIdRef(9);
  EXPECT_TRUE(SyncIdsOf(e.synth).ReleaseSyncIdRef(9));
  EXPECT_FALSE(SyncIdsOf(e.synth).ReleaseSyncIdRef(9));
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(9), 0);
  EXPECT_FALSE(SyncIdsOf(e.synth).ReleaseSyncIdRef(9));
  // Two modules of one group; unregistered, registered again, given another id, destroyed.
  CInstCustom* a = e.Module(7);
  CInstCustom* b = e.Module(7);
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(7), 2);
  // Being synced takes a partner: with two modules on id 7 it holds, and once b is unregistered it
  // no longer does, although a still carries the id.
  EXPECT_TRUE(a->IsSynced(nullptr));
  EXPECT_EQ(a->GetSyncGroupSize(), 2);
  b->Unregister(b);
  b->Unregister(b);  // a second time releases nothing more
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(7), 1);
  EXPECT_FALSE(a->IsSynced(nullptr));
  // Unregistering gave up the reference but b kept its id, so registering again brings the count
  // of 7 back from 1 to 2.
  b->Register(b);
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(7), 2);
  // A new id moves the module's reference: 7 drops from 2 to 1 while 8 rises from 0 to 1.
  b->SetSyncId(8);
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(7), 1);
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(8), 1);
  // Removal from the contents comes before the delete, otherwise the root would keep a pointer to
  // a freed module and meet it again when the engine closes.
  e.synth.GetRootModule()->GetContents()->RemoveComponent(a);
  delete a;
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(7), 0);
  // This clears the ids in the modules as well as the counts, so b ends with id 0 although it is
  // still in the schematic.
  SyncIdsOf(e.synth).ReleaseAllSyncIds();
  EXPECT_EQ(SyncIdsOf(e.synth).GetSyncIdCount(8), 0);
  EXPECT_EQ(b->GetSyncId(), 0);
}

// A goal with plain fields. The goals list takes it by pointer, so the object stays the test's
// own.
struct Goal : ITeachingGoal {
  CString label;
  bool completed = false;
  int seconds = 0;
  Goal(const char* l, bool c, int s) : label(l), completed(c), seconds(s) {}
  CString GetGoalLabel() const override { return label; }
  bool IsGoalCompleted() const override { return completed; }
  void SetGoalCompleted(bool c) override { completed = c; }
  int GetGoalSeconds() const override { return seconds; }
};

// A report line is the goal's name, followed by its time if the goal is completed. A goal without
// a name of its own is called after its position, counted from 1.
TEST(SynthServices, TheGoalReportNamesCountsAndTimesGoals) {
  SynthServicesEngine e;
  EXPECT_TRUE(GoalsOf(e.synth).GetReport().empty());
  // The times exercise the formatting: 59 seconds stay below a minute, 3725 is 3600 + 120 + 5 and
  // gives 01:02:05, and 360000 is 100 hours, which shows that the hours may grow past two digits.
  Goal first("Wire the filter", true, 59), second("", false, 0), third("", true, 3725), fourth("Long", true, 360000);
  // The first goal is added twice, yet the count is 4: adding a goal that is already listed
  // changes nothing.
  for (Goal* g : {&first, &second, &third, &fourth, &first}) GoalsOf(e.synth).Add(g);
  EXPECT_EQ(GoalsOf(e.synth).GetCount(), 4);
  EXPECT_EQ(GoalsOf(e.synth).CountCompleted(), 3);
  EXPECT_EQ(GoalsOf(e.synth).GetReport(),
            (std::vector<CString>{"Wire the filter, Completed in 00:00:59", "Goal2", "Goal3, Completed in 01:02:05",
                                  "Long, Completed in 100:00:00"}));
  GoalsOf(e.synth).Remove(&second);
  // The third goal moved up when the second left, so its line now says Goal2. The number comes
  // from the current position and is not kept with the goal.
  EXPECT_EQ(GoalsOf(e.synth).GetReport()[1], "Goal2, Completed in 01:02:05");
  GoalsOf(e.synth).Reset();
  EXPECT_EQ(GoalsOf(e.synth).CountCompleted(), 0);
}

// A record is a 16-bit version, a 32-bit count, then a label and a state per goal. Seconds follow
// only a state of 1, so a reader that expected them after state 0 or 2 would lose its place in the
// rest. Goals appear from version 136 on, and versions such as 5136 are read as 136.
TEST(SynthServices, GoalListsReadTheirRecord) {
  using wb::test::Bytes;
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<CString> goals;
  };
  const Case cases[] = {
      {"5136 reads as 136",
       Bytes().u16(5136).i32(3).str("Open").i32(0).str("Connect").i32(1).i32(42).str("").i32(2),
       {"Open,0", "Connect,1,42", ",2"}},
      {"136", Bytes().u16(136).i32(1).str("A").i32(1).i32(-1), {"A,1,-1"}},
      {"135 holds none", Bytes().u16(135).i32(1).str("A").i32(0), {}},
      {"5135 holds none", Bytes().u16(5135), {}},
      {"no goals", Bytes().u16(200).i32(0), {}},
  };
  for (const Case& c : cases) {
    std::vector<CString> goals;
    wb::test::ReadThrough(c.bytes.data, [&](CArchive& ar) { goals = ReadGoalList(ar); });
    EXPECT_EQ(goals, c.goals) << c.name;
  }
  // A record shorter than its count ends in the archive's exception.
  const Bytes shortRecord = Bytes().u16(136).i32(2).str("A").i32(1);
  // The record promises two goals but ends after the first one's state of 1, where the seconds
  // should follow. The exception has to reach the caller instead of a partly filled list being
  // returned.
  EXPECT_THROW(
      {
        CMemFile file(const_cast<BYTE*>(shortRecord.data.data()), static_cast<UINT>(shortRecord.data.size()));
        CArchive ar(&file, CArchive::load);
        ReadGoalList(ar);
      },
      CArchiveException);
}

// Counts the notifications. It hears nothing until it subscribes, and it must unsubscribe before
// it goes out of scope.
struct RateListener : ISampleRateListener {
  using ISampleRateListener::ISampleRateListener;
  int calls = 0;
  void OnSampleRate() override { ++calls; }
};

TEST(SynthServices, TheSampleRateChangesOnlyWhenItDiffersOrIsForced) {
  SynthServicesEngine e;
  RateListener listener(&e.synth);
  listener.Subscribe();
  // A fresh engine already runs at 44100, so an unforced request for that rate returns false and
  // notifies nobody.
  EXPECT_FALSE(e.synth.SetSampleRate(44100.0f, false));
  EXPECT_EQ(listener.calls, 0);
  EXPECT_TRUE(e.synth.SetSampleRate(48000.0f, false));
  EXPECT_EQ(e.synth.GetSampleRate(), 48000.0f);
  // Forcing announces the rate even though it is unchanged, which makes this the second call after
  // the real change to 48000.
  EXPECT_TRUE(e.synth.SetSampleRate(48000.0f, true));
  EXPECT_EQ(listener.calls, 2);
  e.synth.SyncSampleRateFromDevice(false);
  EXPECT_EQ(listener.calls, 2);
  e.synth.SyncSampleRateFromDevice(true);
  EXPECT_EQ(listener.calls, 3);
  listener.Unsubscribe();
}

// Edits, latency and the program-changed call reach the host interface; without one nothing happens.
TEST(SynthServices, ForwardsReachTheHostInterface) {
  // Writes the calls down as text in order of arrival, so a single comparison checks order, ids
  // and values together.
  struct Host : IVstPlugin {
    std::vector<std::string> calls;
    void OnProgramChanged() override { calls.push_back("program"); }
    void BeginEndEdit(int id, bool begin) override { calls.push_back((begin ? "begin " : "end ") + std::to_string(id)); }
    void PerformEdit(int id, double value) override { calls.push_back("edit " + std::to_string(id) + " " + std::to_string(value)); }
    void SetLatency(int samples) override { calls.push_back("latency " + std::to_string(samples)); }
  } host;
  SynthServicesEngine e;
  // These two calls come before a host is set. They must do no harm, and they must not be
  // delivered later, since the expected list starts with the edit made after the host was
  // attached.
  e.synth.Host().HostBeginEndEdit(3, true);
  e.synth.Host().HostSetLatency(7);
  e.synth.Host().SetHostInterface(&host);
  e.synth.Host().HostBeginEndEdit(3, true);
  // 0.25 is exact in a float, and std::to_string prints six decimals, hence the expected 0.250000.
  e.synth.Host().HostPerformEdit(3, 0.25f);
  e.synth.Host().HostBeginEndEdit(3, false);
  e.synth.Host().HostSetLatency(128);
  // Resuming after an edit that rebuilt: the program may have changed; a quiet resume says nothing.
  AudioRoadOf(e.synth).SuspendEngine(true, false, false);
  AudioRoadOf(e.synth).ResumeEngine(true, false, false, false);
  AudioRoadOf(e.synth).SuspendEngine(false, false, false);
  AudioRoadOf(e.synth).ResumeEngine(false, false, false, false);
  e.synth.Host().SetHostInterface(nullptr);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 3", "edit 3 0.250000", "end 3", "latency 128", "program"}));
}

// Options are looked up by module. Before anything is stored both lookups give null, and storing
// the exe records and the plug-in options are separate steps.
TEST(SynthServices, ExportOptionsAreRememberedPerModuleAndGoWithIt) {
  CSynth synth(false);
  CInstCustom* root = synth.GetRootModule();
  auto* module = new CInstCustom(TypeIds::Custom, root, Gdiplus::PointF(0, 0));
  root->GetContents()->AddComponent(module);
  EXPECT_EQ(ExportOptionsOf(synth).FindExe(module), nullptr);
  EXPECT_EQ(ExportOptionsOf(synth).FindPlugin(module), nullptr);
  CModuleExportOptions::ExeRecords exe;
  exe[0].m_name = "Synth";
  exe[1].m_fullScreen = true;
  ExportOptionsOf(synth).SetExe(module, exe);
  CPluginExportOptions plugin;
  plugin.m_vst3[1].m_name = "Synth x64";
  plugin.m_vst2[0].m_version = 7;
  ExportOptionsOf(synth).SetPlugin(module, plugin);
  ASSERT_NE(ExportOptionsOf(synth).FindExe(module), nullptr);
  EXPECT_EQ((*ExportOptionsOf(synth).FindExe(module))[0].m_name, "Synth");
  EXPECT_TRUE((*ExportOptionsOf(synth).FindExe(module))[1].m_fullScreen);
  ASSERT_NE(ExportOptionsOf(synth).FindPlugin(module), nullptr);
  EXPECT_EQ(ExportOptionsOf(synth).FindPlugin(module)->m_vst3[1].m_name, "Synth x64");
  EXPECT_EQ(ExportOptionsOf(synth).FindPlugin(module)->m_vst2[0].m_version, 7);
  // The parent has no entry of its own: options set on a child are not found through the root.
  EXPECT_EQ(ExportOptionsOf(synth).FindExe(root), nullptr);
  // A module's entries go when it is destroyed.
  root->GetContents()->GetComponents().pop_back();
  // The module was the root's only component, so the pop above took exactly this pointer off the
  // list. Entries must go with the module, because a later one could be allocated at the same
  // address and would find options that were never its own.
  delete module;
  EXPECT_EQ(ExportOptionsOf(synth).FindExe(module), nullptr);
  EXPECT_EQ(ExportOptionsOf(synth).FindPlugin(module), nullptr);
}

}  // namespace

// Relative paths start from the plug-in's folder in a product, from the schematic's folder in the
// editor, and from the install folder while the schematic has no file.
TEST(SynthServices, TheStartFolderOfRelativePathsFollowsTheRunMode) {
  CSynth synth(false);
  // The module path is shared by the whole process, so it is put back at the end for the tests
  // that follow.
  const CString savedModule = GetModulePath();
  SetModulePath("/opt/products/Gain.vst3/Contents/x86_64-linux/Gain.so");
  {
    wb::ScopedRunMode mode(3);
    synth.SetSchematicPath("/home/me/songs/gain.wbs");
    // The schematic path set just before has no effect on the answer in this run mode. It is kept
    // all the same, and the editor case below relies on it.
    EXPECT_EQ(synth.GetFileDialogStartFolder(), "/opt/products/Gain.vst3/Contents/x86_64-linux");
  }
  {
    wb::ScopedRunMode mode(0);
    EXPECT_EQ(synth.GetFileDialogStartFolder(), "/home/me/songs");
    synth.SetSchematicPath("");
    EXPECT_EQ(synth.GetFileDialogStartFolder(), GetInstallFolder());
  }
  SetModulePath(savedModule);
}
