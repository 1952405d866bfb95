// The stream probe: the editor reads the last 256 samples that the compiled code wrote into the
// probe record of the main sound process's data block.
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/MonoSoundProcess.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

constexpr int kRecord = CMonoSoundProcess::kProbeRecordOffset;

int ReadInt(std::span<const BYTE> block, int at) {
  int v;
  std::memcpy(&v, block.data() + at, 4);
  return v;
}

struct Probe {
  wbtest::Schematic s;
  // The engine's main sound process is its audio output's.
  struct Output : IAudioOutputProcessing {
    CInst* GetComponent() override { return nullptr; }
    void StoreOutputs(int, int) override {}
    void Use(CMonoSoundProcess* process) { m_mainSoundProcess = process; }
    ~Output() override { m_mainSoundProcess = nullptr; }
  };
  CMonoSoundProcess process{&s.synth, kRecord + 80 + 256 * 32};
  std::span<BYTE> block{process.GetDataBlock(), static_cast<size_t>(process.GetDataSize())};
  Output output;
  CProbe* c = s.Probe({}, {Mono});
  Probe() {
    output.Use(&process);
    AudioRoadOf(s.synth).SetHostAudioOutput(&output);
    c->SetOwnSoundProcess(&process);
    c->offset = 64;
  }
  // What compiled code does: write the ring entries 0 .. n-1 (entry j, lane l holds 10 j + l).
  template <typename T>
  void Write(int n) {
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < 4; ++l) {
        const T v = static_cast<T>(10 * j + l);
        std::memcpy(block.data() + kRecord + 80 + (j * 4 + l) * static_cast<int>(sizeof(T)), &v, sizeof(T));
      }
    const T extra[4] = {1, 2, 3, 4};
    std::memcpy(block.data() + kRecord + 16, extra, sizeof extra);
    const int position = n - 1;
    std::memcpy(block.data() + kRecord + 8, &position, 4);
  }
};

TEST(StreamProbe, TheFirstReadArmsTheRecord) {
  Probe p;
  float a[256], b[256], c[256], d[256];
  EXPECT_FALSE(p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d));
  EXPECT_EQ(ReadInt(p.block, kRecord), 64);
  EXPECT_EQ(ReadInt(p.block, kRecord + 4), 0);
  EXPECT_EQ(ReadInt(p.block, kRecord + 8), -1);
  EXPECT_FALSE(p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d));  // nothing written yet
}

TEST(StreamProbe, TheRingIsCopiedOldestFirst) {
  Probe p;
  float a[256], b[256], c[256], d[256], first[4];
  p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d);
  p.Write<float>(3);  // newest entry is 2
  ASSERT_TRUE(p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d, first));
  EXPECT_EQ(a[0], 0.0f);    // entry 3 (never written) comes first
  EXPECT_EQ(a[253], 0.0f);  // entry 0
  EXPECT_EQ(b[254], 11.0f); // entry 1, lane 1
  EXPECT_EQ(d[255], 23.0f); // entry 2, lane 3
  EXPECT_EQ(first[3], 4.0f);
}

TEST(StreamProbe, DoublesRearmForTheOtherPrecision) {
  Probe p;
  float a[256], b[256], c[256], d[256];
  double da[256], db[256], dc[256], dd[256];
  p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d);
  p.Write<float>(1);
  EXPECT_FALSE(p.c->GetOutput(0)->ReadStreamProbeDouble(da, db, dc, dd));
  EXPECT_EQ(ReadInt(p.block, kRecord + 4), 1);
  p.Write<double>(256);
  ASSERT_TRUE(p.c->GetOutput(0)->ReadStreamProbeDouble(da, db, dc, dd));
  EXPECT_EQ(da[0], 0.0);
  EXPECT_EQ(dd[255], 2553.0);
}

TEST(StreamProbe, OnlyTheOwnSoundProcessWithinItsBlock) {
  Probe p;
  float a[256], b[256], c[256], d[256];
  p.c->SetOwnSoundProcess(nullptr);
  EXPECT_FALSE(p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d));
  p.c->SetOwnSoundProcess(&p.process);
  p.c->offset = static_cast<int>(p.block.size());
  EXPECT_FALSE(p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d));
  EXPECT_EQ(ReadInt(p.block, kRecord), 0);  // not armed
  p.c->offset = 64;
  CMonoSoundProcess small(&p.s.synth, kRecord + 16);  // too small for the record
  p.output.Use(&small);
  p.c->SetOwnSoundProcess(&small);
  EXPECT_FALSE(p.c->GetOutput(0)->ReadStreamProbe(a, b, c, d));
  p.output.Use(&p.process);
}

}  // namespace
