// Memory blocks and the components that make, split, pick and store them, where `wirebench run`
// cannot look: blocks telling their dependents when they go, the old block living until the
// output wave is over, split elements going with their source and a picked element with them,
// the wave array's listing, layouts and record, and damaged lengths and counts refused before
// anything is allocated, the wavetable reader taking its table facts from a block, and the
// mipmap levels counted, listed and gone with their source.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/logic/InstMemArrays.h"
#include "components/logic/InstMemProducers.h"
#include "components/signal/InstMemToMipmap.h"
#include "components/stream/InstStreamWave.h"
#include "model/MemBlock.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/MakeKind.h"
#include "tests/support/MemDependentProbe.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A probe answering a block on its Mem output.
struct BlockSource : wbtest::CProbe {
  BlockSource(CInstCustom* parent) : wbtest::CProbe(parent, {}, {Mem}) {}
  CMemBlock* block = nullptr;
  CMemBlock* R2L_GetMemArray(DWORD, WORD) override { return block; }
};

std::vector<float> FloatsOf(const CMemBlock* block) {
  std::vector<float> v(static_cast<size_t>(block->GetLength() / 4));
  std::memcpy(v.data(), block->GetData(), v.size() * 4);
  return v;
}

}  // namespace

TEST(InstMem, BlocksTellTheirDependentsAndTheOldBlockOutlivesTheWave) {
  wbtest::MemDependentProbe other, holder;
  {
    CMemBlock block(nullptr, 0, 1);
    holder.held = &block;
    block.AddDependent(&holder);
    block.AddDependent(&other);
  }
  EXPECT_EQ(holder.held, nullptr);
  EXPECT_EQ(other.told, 1);  // a dependent holding another block only hears of it

  wbtest::Schematic s;
  auto* create = s.Add(wbtest::MakeKind(TypeIds::MemCreate, s.root()));
  wbtest::CProbe* inputs = s.Probe({}, {Int, Trigger, Boolean});
  inputs->integer = 10;
  s.Link(inputs, 0, create, 0);
  s.Link(inputs, 2, create, 3);
  wbtest::CProbe* reader = s.Probe({Trigger}, {});
  s.Link(create, 0, reader, 0);
  create->L2R_TriggerId(1, 1);
  CMemBlock* first = create->R2L_GetMemArray(2, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetLength(), 10);
  EXPECT_EQ(first->GetKind(), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first->GetData()) % 16, 0u);
  first->GetBytes()[3] = 42;
  holder.held = first;
  first->AddDependent(&holder);
  // Stereo: a new block over the same memory; during the wave the new block is current and the
  // old one still there.
  inputs->boolean = true;
  bool checked = false;
  reader->onTrigger = [&](DWORD, WORD) {
    CMemBlock* now = create->R2L_GetMemArray(3, 0);
    EXPECT_NE(now, first);
    EXPECT_EQ(now->GetKind(), 2);
    EXPECT_EQ(now->GetBytes()[3], 42);
    EXPECT_EQ(holder.held, first);
    checked = true;
  };
  create->L2R_TriggerId(4, 3);
  EXPECT_TRUE(checked);
  EXPECT_EQ(holder.held, nullptr);
  reader->onTrigger = nullptr;
  inputs->integer = -5;
  create->L2R_TriggerId(5, 1);
  EXPECT_EQ(create->R2L_GetMemArray(6, 0), nullptr);
}

TEST(InstMem, SplitElementsGoWithTheirSourceAndAPickedOneWithThem) {
  wbtest::Schematic s;
  auto* source = s.Add(new BlockSource(s.root()));
  void* memory = wb::AllocateBlockMemory(4096);
  auto* block = new CMemBlock(memory, 4096, 1);
  source->block = block;
  auto* split = s.Add(wbtest::MakeKind(TypeIds::MemToMemArray, s.root()));
  auto* pick = s.Add(wbtest::MakeKind(TypeIds::MemArrayGetAt, s.root()));
  wbtest::CProbe* numbers = s.Probe({}, {Int, Int});
  s.Link(source, 0, split, 0);
  s.Link(numbers, 0, split, 1);
  s.Link(split, 0, pick, 0);
  s.Link(numbers, 1, pick, 1);
  for (auto [samples, elements] : {std::pair{256, 4}, {300, 3}, {0, 0}}) {
    numbers->integer = samples;
    split->L2R_TriggerId(split->NewTriggerId(), 1);
    wb::MemBlockList* list = split->R2L_GetMemArray2(1, 0);
    ASSERT_EQ(list ? static_cast<int>(list->size()) : 0, elements);
  }
  numbers->integer = 256;
  split->L2R_TriggerId(split->NewTriggerId(), 1);
  numbers->integer = 2;  // index 2 of the split... and index 5 selects none
  pick->L2R_TriggerId(pick->NewTriggerId(), 2);
  ASSERT_NE(pick->R2L_GetMemArray(1, 0), nullptr);
  EXPECT_EQ(pick->R2L_GetMemArray(1, 0)->GetBytes(), static_cast<BYTE*>(memory) + 2048);
  source->block = nullptr;
  delete block;  // the elements go, and the pick forgets its element
  EXPECT_EQ(split->R2L_GetMemArray2(1, 0), nullptr);
  EXPECT_EQ(pick->R2L_GetMemArray(1, 0), nullptr);
  wb::FreeBlockMemory(memory);
}

TEST(InstMem, WaveArrayStoresInItsLayoutListsAndSavesItsElements) {
  wbtest::Schematic s;
  auto* waves = s.Add(wbtest::MakeKind(TypeIds::MemArraySetAt, s.root()));
  auto* source = s.Add(new BlockSource(s.root()));
  wbtest::CProbe* numbers = s.Probe({}, {Int, Int, Boolean});
  s.Link(numbers, 0, waves, 0);
  s.Link(numbers, 1, waves, 3);
  s.Link(source, 0, waves, 4);
  s.Link(numbers, 2, waves, 6);
  numbers->integer = 3;
  waves->L2R_TriggerId(1, 1);
  EXPECT_STREQ(waves->R2L_GetString(2, 0).GetString(),
               "3 Waves\r\nindex\tbytes\tsamples\tchannels\r\n0\t\t<empty>\r\n1\t\t<empty>\r\n2\t\t<empty>\r\n");
  // A mono block of 8 floats into the stereo array: 16 floats, 8 samples per channel.
  float mono[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CMemBlock monoBlock(mono, sizeof mono, 1);
  source->block = &monoBlock;
  numbers->integer = 1;  // the index (input 3), and the size input reads 1 too
  waves->L2R_TriggerId(3, 5);
  wb::MemBlockList* list = waves->R2L_GetMemArray2(4, 0);
  ASSERT_EQ(list->size(), 3u);
  ASSERT_NE((*list)[1], nullptr);
  EXPECT_EQ((*list)[1]->GetLength(), 64);
  EXPECT_EQ((*waves->R2L_GetIntArray(5, 1))[1], 8);
  // To mono: back to the 8 floats.
  numbers->boolean = true;
  waves->L2R_TriggerId(6, 6);
  EXPECT_EQ(waves->R2L_GetInt(7, 2), 1);
  EXPECT_EQ(FloatsOf((*waves->R2L_GetMemArray2(8, 0))[1]), std::vector<float>(mono, mono + 8));
  // Saved and loaded.
  CMemFile file;
  {
    CArchive out(&file, CArchive::store);
    waves->SaveData(out);
  }
  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  std::unique_ptr<CInst> loaded(wbtest::MakeKind(TypeIds::MemArraySetAt, nullptr));
  loaded->LoadData(in, 200);
  EXPECT_STREQ(loaded->R2L_GetString(1, 0).GetString(), waves->R2L_GetString(1, 0).GetString());
  EXPECT_EQ(FloatsOf((*loaded->R2L_GetMemArray2(1, 0))[1]), std::vector<float>(mono, mono + 8));
  source->block = nullptr;
}

TEST(InstMem, DamagedLengthsAndCountsAreRefusedBeforeAllocating) {
  struct Case {
    int typeId;
    std::vector<int> record;
  };
  for (const Case& c : {Case{TypeIds::MemCreate, {-16, 1}}, Case{TypeIds::MemCreate, {0x7FFFFFF0, 1}},
                        Case{TypeIds::MemCreate, {64, 1}},  // the contents end early
                        Case{TypeIds::MemArraySetAt, {2, -1}}, Case{TypeIds::MemArraySetAt, {2, 0x40000000}},
                        Case{TypeIds::MemArraySetAt, {2, 1, -4}}, Case{TypeIds::MemArraySetAt, {2, 1, 0x7FFFFFFF}}}) {
    SCOPED_TRACE(c.record[0]);
    CMemFile file;
    {
      CArchive out(&file, CArchive::store);
      for (int v : c.record) out << v;
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    std::unique_ptr<CInst> component(wbtest::MakeKind(c.typeId, nullptr));
    EXPECT_ANY_THROW(component->LoadData(in, 200));
    EXPECT_EQ(component->R2L_GetMemArray(1, 0), nullptr);
  }
}

TEST(InstMem, TableFactsFollowTheBlockOnItsTrigger) {
  wbtest::Schematic s;
  auto* source = s.Add(new BlockSource(s.root()));
  auto* table = s.Add(wbtest::MakeKind<CInstStreamTableRead>(TypeIds::StreamTableRead, s.root()));
  s.Link(source, 0, table, 0);
  struct Case {
    int bytes;
    float mul;
    int waveMask;
    int bits;
  };
  // 1024 waves of 2048 samples; 4 waves of 8; too small for one wave: all 0.
  for (const Case& c : {Case{8388608, 2048.0f, 1023, 11}, Case{128, 8.0f, 3, 3}, Case{7, 0.0f, 0, 0}}) {
    SCOPED_TRACE(c.bytes);
    CMemBlock block(nullptr, c.bytes, 1);
    source->block = &block;
    source->GetOutput(0)->SendTrigger(source->NewTriggerId());
    EXPECT_EQ(table->GetSampleMul(), c.mul);
    EXPECT_EQ(table->GetWaveMask(), c.waveMask);
    EXPECT_EQ(table->GetBits(), c.bits);
    source->block = nullptr;
  }
}

TEST(InstMem, MipmapLevelsListAndGoWithTheirSource) {
  EXPECT_EQ(CInstMemToMipmap::LevelCount(1000, 1.0f), 8);
  EXPECT_EQ(CInstMemToMipmap::LevelCount(2, 1.0f), 0);
  EXPECT_EQ(CInstMemToMipmap::LevelCount(1000, -1.0f), 0);
  wbtest::Schematic s;
  auto* source = s.Add(new BlockSource(s.root()));
  void* memory = wb::AllocateBlockMemory(4 * 1000 * 4);
  auto* block = new CMemBlock(memory, 4 * 1000 * 4, 1);
  source->block = block;
  auto* mipmap = s.Add(wbtest::MakeKind<CInstMemToMipmap>(TypeIds::MemToMipmap, s.root()));
  wbtest::CProbe* numbers = s.Probe({}, {Int, Float});
  numbers->integer = 1000;
  numbers->number = 1.0f;
  s.Link(source, 0, mipmap, 0);
  s.Link(numbers, 0, mipmap, 1);
  s.Link(numbers, 1, mipmap, 3);
  mipmap->L2R_TriggerId(mipmap->NewTriggerId(), 0);
  wb::MemBlockList* levels = mipmap->R2L_GetMemArray2(1, 0);
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->size(), 32u);
  const CString listing = mipmap->R2L_GetString(1, 0);
  const CString head("n waves=32\r\nindex\tsize in bytes\r\n0\t\t4000\t\r\n1\t\t4000\t\r\n");
  EXPECT_EQ(listing.Left(head.GetLength()), head);
  wbtest::MemDependentProbe holder;
  holder.held = (*levels)[5];
  (*levels)[5]->AddDependent(&holder);
  source->block = nullptr;
  delete block;  // the levels go with the source, and say so
  EXPECT_EQ(holder.held, nullptr);
  EXPECT_EQ(mipmap->R2L_GetMemArray2(1, 0), nullptr);
  wb::FreeBlockMemory(memory);
}

// A wave length whose byte size does not fit an int holds no wave of any block: no levels, and
// no wrapped divisor (4 * 2^30 is 0 in 32 bits).
TEST(InstMem, MipmapOfAWaveLargerThanAnIntCanCount) {
  wbtest::Schematic s;
  auto* source = s.Add(new BlockSource(s.root()));
  void* memory = wb::AllocateBlockMemory(4096);
  auto* block = new CMemBlock(memory, 4096, 1);
  source->block = block;
  auto* mipmap = s.Add(wbtest::MakeKind<CInstMemToMipmap>(TypeIds::MemToMipmap, s.root()));
  wbtest::CProbe* numbers = s.Probe({}, {Int, Float});
  numbers->number = 1.0f;
  s.Link(source, 0, mipmap, 0);
  s.Link(numbers, 0, mipmap, 1);
  s.Link(numbers, 1, mipmap, 3);
  for (const int n : {536870912, 1073741824, 0x7fffffff}) {
    SCOPED_TRACE(n);
    numbers->integer = n;
    mipmap->L2R_TriggerId(mipmap->NewTriggerId(), 0);
    wb::MemBlockList* levels = mipmap->R2L_GetMemArray2(1, 0);
    EXPECT_TRUE(levels == nullptr || levels->empty());
  }
  // A wave that fits still builds its levels from the same block.
  numbers->integer = 256;
  mipmap->L2R_TriggerId(mipmap->NewTriggerId(), 0);
  wb::MemBlockList* levels = mipmap->R2L_GetMemArray2(1, 0);
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->size() % 4, 0u);
  EXPECT_FALSE(levels->empty());
  source->block = nullptr;
  delete block;
  wb::FreeBlockMemory(memory);
}
