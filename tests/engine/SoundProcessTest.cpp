// Sound processes and their data block, the code buffers and the processing-load meter.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "code/CompiledCode.h"
#include "engine/CodeBuffer.h"
#include "engine/CpuLoad.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"

namespace {

// Checks the data block of a sound process, the links between a process and its listeners and code
// objects, the resizing of code buffers and the averaging of the load meter. Block fields are read
// back as raw ints at byte offsets, copied with memcpy so that no aligned int access is needed.
// The process tests count removal calls through a probe and look at both ends of a link, since
// either side could keep a stale pointer to the other.
int IntAt(const BYTE* block, int at) {
  int v;
  std::memcpy(&v, block + at, 4);
  return v;
}

struct RemoveProbe : IRemoveListener<CMonoSoundProcess> {
  int removals = 0;
  void OnRemove(CMonoSoundProcess*) override { ++removals; }
};

TEST(SoundProcess, AFreshBlockHasItsFixedFields) {
  CSynth synth;
  CMonoSoundProcess main(&synth, CMonoSoundProcess::kStreamDataOffset + 100);
  const BYTE* block = main.GetDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // Each field spans 16 bytes, one int per lane, so lane 3 of a field sits at its offset + 12.
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(IntAt(block, CMonoSoundProcess::kIsPolyOffset + 4 * lane), 0);
    EXPECT_EQ(IntAt(block, CMonoSoundProcess::kGateOffset + 4 * lane), 0);
    EXPECT_EQ(IntAt(block, CMonoSoundProcess::kTriggerOffset + 4 * lane), 0);
    EXPECT_EQ(IntAt(block, CMonoSoundProcess::kNoteIdOffset + 4 * lane), -1);
    EXPECT_EQ(IntAt(block, CMonoSoundProcess::kChannelMaskOffset + 4 * lane), 0);  // set by the output
  }
  // The probe area and the stream data start zeroed.
  const int nonZero = std::accumulate(block + 4592, block + main.GetDataSize(), 0, [](int n, BYTE b) { return n + (b != 0); });
  EXPECT_EQ(nonZero, 0);
  // A voice block marks itself.
  CMonoSoundProcess voice(&synth, 4240, true);
  // Offset + 12 is the last lane; -1 has all bits set, where the plain block above holds 0.
  EXPECT_EQ(IntAt(voice.GetDataBlock(), CMonoSoundProcess::kIsPolyOffset + 12), -1);
}

TEST(SoundProcess, ListenersAndCodeObjectsAreSetsAndAreToldOnRemoval) {
  CSynth synth;
  RemoveProbe probe;
  CCompiledCode code;
  auto* process = new CMonoSoundProcess(&synth, CMonoSoundProcess::kStreamDataOffset);
  process->AddListener(&probe);
  process->AddListener(&probe);
  EXPECT_EQ(process->GetListeners().size(), 1u);
  EXPECT_TRUE(code.AddSoundProcess(process));
  EXPECT_FALSE(code.AddSoundProcess(process));
  EXPECT_EQ(process->GetCodeObjects().size(), 1u);
  // A reset tells both and keeps the block.
  process->Reset();
  EXPECT_EQ(probe.removals, 1);
  EXPECT_TRUE(code.GetSoundProcesses().empty());
  EXPECT_NE(process->GetDataBlock(), nullptr);
  // The reset emptied both lists, so they are joined again; otherwise the deletion would have
  // nobody to tell and the count would stay 1.
  process->AddListener(&probe);
  code.AddSoundProcess(process);
  delete process;
  EXPECT_EQ(probe.removals, 2);
  EXPECT_TRUE(code.GetSoundProcesses().empty());
}

// A component that an undo step kept is deleted quietly; the outputs that read its process live on
// and must hear that it went.
TEST(SoundProcess, AQuietDeletionStillTellsTheListenersAndDetachesCode) {
  auto* synth = new CSynth;
  RemoveProbe probe;
  CCompiledCode code;
  auto* process = new CMonoSoundProcess(synth, CMonoSoundProcess::kStreamDataOffset);
  process->AddListener(&probe);
  code.AddSoundProcess(process);
  {
    // The phases report closing only while this guard lives, so the process must be deleted inside
    // these braces.
    const CQuietDeletion quiet(synth->Phases());
    EXPECT_TRUE(synth->Phases().IsClosing());
    delete process;
  }
  EXPECT_FALSE(synth->Phases().IsClosing());
  EXPECT_EQ(probe.removals, 1);
  EXPECT_TRUE(code.GetSoundProcesses().empty());
  delete synth;
}

TEST(CodeBuffers, ResizeKeepsThePrefixAndSealsANewBuffer) {
  wb::CodeBuffer buffer;
  std::vector<BYTE> bytes(100);
  // The values run from 1 to 100, so a prefix lost to zero-filling would fail the comparisons.
  std::iota(bytes.begin(), bytes.end(), BYTE{1});
  ASSERT_TRUE(wb::AssignCodeBuffer(buffer, bytes.data(), 100));
  const BYTE* old = buffer.Data();
  ASSERT_TRUE(wb::ResizeCodeBuffer(buffer, 50));
  EXPECT_EQ(buffer.size, 50);
  EXPECT_TRUE(buffer.pages.IsSealed());
  EXPECT_EQ(std::memcmp(buffer.Data(), bytes.data(), 50), 0);
  ASSERT_TRUE(wb::ResizeCodeBuffer(buffer, 200));
  EXPECT_EQ(std::memcmp(buffer.Data(), bytes.data(), 50), 0);  // what the 50-byte buffer held
  (void)old;
  // Without old code the new buffer starts zero-filled.
  wb::CodeBuffer fresh;
  ASSERT_TRUE(wb::ResizeCodeBuffer(fresh, 16));
  EXPECT_EQ(std::count(fresh.Data(), fresh.Data() + 16, 0), 16);
}

TEST(CodeBuffers, TheSizeComesFromTheSettingUnlessSet) {
  // The size outlives this test, so the old value is kept and put back at the end.
  const int before = GetCodeBufferSize();
  EXPECT_GT(before, 0);
  SetCodeBufferSize(300000);
  EXPECT_EQ(GetCodeBufferSize(), 300000);
  SetCodeBufferSize(before);
}

TEST(CpuLoad, HalfASecondOfAudioIsNotYetAboveHalfASecond) {
  CCpuLoad load;
  EXPECT_EQ(load.GetLoad(), -1.0f);
  load.Add(0.05f, 0.25f);
  load.Add(0.05f, 0.25f);
  EXPECT_EQ(load.GetLoad(), -1.0f);
  // The audio sum goes from exactly 0.5 to 0.75 s, which passes the limit: 0.15 / 0.75 = 0.2,
  // times the processor factor.
  load.Add(0.05f, 0.25f);
  EXPECT_FLOAT_EQ(load.GetLoad(), 0.2f * load.GetProcessorFactor());
  // The sums restarted.
  load.Add(0.0f, 0.25f);
  // A quarter second alone gives no new value, so 0.2 stays; sums carried on would give 0.15 / 1.0
  // = 0.15.
  EXPECT_FLOAT_EQ(load.GetLoad(), 0.2f * load.GetProcessorFactor());
  load.Reset();
  EXPECT_EQ(load.GetLoad(), -1.0f);
}

}  // namespace
