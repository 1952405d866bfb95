// The signal analyser where `wirebench run` cannot look (its values against python are in
// tests/tools/check_signal_analyser.py): an unfed input analyses the snippets alone, the sample
// count is at least one and at most the cap, unregistering empties the listing, and without an
// engine a trigger does nothing.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/stream/InstSignalAnalyser.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

using namespace ConnectorTypes;

TEST(InstSignalAnalyser, AnUnfedInputRunsTheSnippetsAloneAndUnregisteringEmptiesTheListing) {
  wbtest::Schematic s;
  auto* analyser = s.Add(wbtest::MakeKind<CInstSignalAnalyser>(TypeIds::SignalAnalyser, s.root()));
  ASSERT_NE(analyser, nullptr);
  EXPECT_TRUE(analyser->IsStandalone());
  EXPECT_TRUE(analyser->IsActive());
  EXPECT_FALSE(analyser->IsInputLinked(0));
  EXPECT_EQ(analyser->GetSampleCount(), 256);
  wbtest::CProbe* count = s.Probe({}, {Int});
  s.Link(count, 0, analyser, 1);
  wbtest::CProbe* watcher = s.Probe({Trigger, Trigger, Trigger}, {});
  for (int k = 0; k < 3; ++k) s.Link(analyser, k, watcher, k);

  const struct {
    int asked, runs;
  } counts[] = {{0, 1}, {1, 1}, {-3, 1}, {7, 7}, {CInstSignalAnalyser::kMaxSamples + 5, CInstSignalAnalyser::kMaxSamples}};
  for (const auto& c : counts) {
    count->integer = c.asked;
    analyser->L2R_TriggerId(1, 2);
    EXPECT_EQ(analyser->GetSampleCount(), c.runs) << c.asked;
    const wb::FloatArray* values = analyser->R2L_GetFloatArray(2, 0);
    const wb::FloatArray* cycles = analyser->R2L_GetFloatArray(2, 2);
    ASSERT_NE(values, nullptr);
    ASSERT_NE(cycles, nullptr);
    EXPECT_EQ(values->size(), static_cast<size_t>(c.runs));
    EXPECT_EQ(cycles->size(), static_cast<size_t>(c.runs));
    for (float v : *values) ASSERT_EQ(v, 0.0f);
  }
  EXPECT_EQ(analyser->R2L_GetFloatArray(2, 1), nullptr);
  // The buffers hold the prologue and the epilogue only.
  EXPECT_TRUE(analyser->IsCompiled());
  EXPECT_GT(analyser->GetSampleCodeSize(), 0);
  EXPECT_EQ(analyser->GetSampleCodeSize(), analyser->GetInitCodeSize());
  const CString listing = analyser->R2L_GetString(3, 1);
  EXPECT_EQ(CString(listing.Left(19)), CString("***** Init ***** \r\n"));
  EXPECT_GE(listing.Find("\r\n***** Sample Rate ***** \r\n"), 0);
  // Triggers: the listing once, the values and the cycles once, per analysis.
  int onOutput[3] = {};
  for (const auto& t : watcher->triggers) ++onOutput[t.index];
  EXPECT_EQ(onOutput[0], 5);
  EXPECT_EQ(onOutput[1], 5);
  EXPECT_EQ(onOutput[2], 5);

  analyser->Unregister(analyser);
  EXPECT_EQ(analyser->R2L_GetString(4, 1), CString());
  analyser->L2R_TriggerId(5, 1);  // only input 2 analyses
  EXPECT_EQ(analyser->R2L_GetString(6, 1), CString());
}

TEST(InstSignalAnalyser, WithoutAnEngineATriggerDoesNothing) {
  std::unique_ptr<CInstSignalAnalyser> analyser(
      wbtest::MakeKind<CInstSignalAnalyser>(TypeIds::SignalAnalyser, nullptr));
  ASSERT_NE(analyser, nullptr);
  analyser->L2R_TriggerId(1, 2);
  EXPECT_FALSE(analyser->IsCompiled());
  EXPECT_TRUE(analyser->R2L_GetFloatArray(1, 0)->empty());
  EXPECT_EQ(analyser->R2L_GetString(1, 1), CString());
}
