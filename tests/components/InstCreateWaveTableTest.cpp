// The wave-table builder as a memory-block producer, where `wirebench run` cannot look (its
// tables against numpy are in tests/tools/check_maths.py): the new block is current while both
// output triggers go out, a build of another shape destroys the old block only after that wave
// and tells its dependents, a build of the same shape keeps the block object, and a period too
// short for a table gives no block but still both triggers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "model/MemBlock.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

struct Dependent : IMemDependent {
  std::vector<CMemBlock*> gone;
  void OnMemBlockGone(CMemBlock* block) override { gone.push_back(block); }
};

struct CreateWaveTableBench {
  wbtest::Schematic s;
  CInst* builder = s.Add(wbtest::MakeKind(TypeIds::CreateWaveTable, s.root()));
  wbtest::CProbe* inputs = s.Probe({}, {FloatArray, Boolean, IntArray});
  wbtest::CProbe* table = s.Probe({Trigger}, {});
  wbtest::CProbe* built = s.Probe({Trigger}, {});
  std::vector<CMemBlock*> seenOnTable, seenOnBuilt;
  CreateWaveTableBench() {
    for (int k = 0; k < 3; ++k) s.Link(inputs, k, builder, k);
    s.Link(builder, 0, table, 0);
    s.Link(builder, 1, built, 0);
    table->onTrigger = [this](DWORD id, WORD) { seenOnTable.push_back(builder->R2L_GetMemArray(id, 0)); };
    built->onTrigger = [this](DWORD id, WORD) { seenOnBuilt.push_back(builder->R2L_GetMemArray(id, 0)); };
  }
  CMemBlock* Build(std::vector<float> period, std::vector<int> limits) {
    inputs->floats = std::move(period);
    inputs->ints = std::move(limits);
    builder->L2R_TriggerId(7, 3);
    return builder->R2L_GetMemArray(8, 0);
  }
};

}  // namespace

TEST(InstCreateWaveTable, ReplacesItsBlockAfterTheWaveAndKeepsOneOfTheSameShape) {
  CreateWaveTableBench b;
  ASSERT_NE(b.builder, nullptr);
  std::vector<float> saw(100);
  for (size_t j = 0; j < saw.size(); ++j) saw[j] = static_cast<float>(j) / 50.0f - 1.0f;
  CMemBlock* first = b.Build(saw, {});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetLength(), 64 * 32 * 4);  // d = 64, 32 default tables
  EXPECT_EQ(first->GetKind(), 1);
  EXPECT_EQ(b.seenOnTable, std::vector<CMemBlock*>{first});
  EXPECT_EQ(b.seenOnBuilt, std::vector<CMemBlock*>{first});
  EXPECT_EQ(b.table->triggers.at(0).id, 7u);

  // The same shape: the block object and its memory stay, overwritten in place.
  Dependent dependent;
  first->AddDependent(&dependent);
  const float before = static_cast<const float*>(first->GetData())[64 * 31 + 10];
  std::vector<float> inverted = saw;
  for (float& v : inverted) v = -v;
  EXPECT_EQ(b.Build(inverted, {}), first);
  EXPECT_FLOAT_EQ(static_cast<const float*>(first->GetData())[64 * 31 + 10], -before);
  EXPECT_TRUE(dependent.gone.empty());

  // Another shape: a new block during the wave, the old one told only afterwards.
  size_t toldDuringTheWave = 99;
  b.table->onTrigger = [&](DWORD id, WORD) {
    b.seenOnTable.push_back(b.builder->R2L_GetMemArray(id, 0));
    toldDuringTheWave = dependent.gone.size();
  };
  CMemBlock* second = b.Build(saw, {1, 2, 3});
  EXPECT_EQ(toldDuringTheWave, 0u);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->GetLength(), 64 * 3 * 4);
  EXPECT_EQ(b.seenOnTable.back(), second);
  EXPECT_EQ(dependent.gone, std::vector<CMemBlock*>{first});

  // Too short a period: no block, both triggers all the same.
  const size_t tables = b.table->triggers.size(), builds = b.built->triggers.size();
  EXPECT_EQ(b.Build({0.5f}, {}), nullptr);
  EXPECT_EQ(b.table->triggers.size(), tables + 1);
  EXPECT_EQ(b.built->triggers.size(), builds + 1);
  EXPECT_EQ(b.seenOnBuilt.back(), nullptr);
  // Other inputs build nothing.
  b.Build(saw, {});
  const size_t after = b.built->triggers.size();
  b.builder->L2R_TriggerId(9, 0);
  b.builder->L2R_TriggerId(9, 2);
  EXPECT_EQ(b.built->triggers.size(), after);
}
