// The module body and contents records: nested trees saved and read back byte for byte, the
// component-count boundaries and the older file versions the reader branches on (against blobs
// written by tests/model/make_module_fixtures.py), export mode with an excluded module, the
// stop flag, unknown type ids, and damaged blobs.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "catalogue/TypeIdNames.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"
#include "catalogue/ComponentCreators.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/LoadProgress.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"

namespace {

using wb::test::ReadFixture;

using wb::test::Place;

TEST(ModuleRecord, FixturesReadAndWriteBackByteForByte) {
  for (const char* name : {"module_count254_v175.bin", "module_count255_v175.bin", "module_nested_v175.bin"}) {
    SCOPED_TRACE(name);
    const std::vector<BYTE> bytes = ReadFixture(name);
    ASSERT_FALSE(bytes.empty());
    auto module = wb::ReadModuleBlob(bytes);
    EXPECT_EQ(wb::test::FirstDifference(wb::WriteModuleBlob(*module), bytes), -1);
  }
}

// A damaged stream record (flags of two stream kinds on a Stream input) loads, and what it saves
// reads back and saves to the same bytes: the type no longer turns into another kind each time.
TEST(ModuleRecord, DamagedStreamFlagsSettleOnTheFirstSave) {
  auto module = wb::ReadModuleBlob(ReadFixture("module_mixed_stream_flags_v77.bin"));
  const std::vector<BYTE> saved = wb::WriteModuleBlob(*module);
  auto again = wb::ReadModuleBlob(saved);
  EXPECT_EQ(wb::test::FirstDifference(wb::WriteModuleBlob(*again), saved), -1);
  EXPECT_EQ(again->GetInput(0)->GetType(), module->GetInput(0)->GetType());
}

TEST(ModuleRecord, CountBoundaries) {
  struct Case {
    const char* name;
    size_t components;
    size_t countBytes;  // 1: one byte; 3: 255 and a u16
  } cases[] = {
      {"module_count254_v175.bin", 254, 1},
      {"module_count255_v175.bin", 255, 3},
      {"module_count255_v107.bin", 255, 3},
      {"module_count255_v106.bin", 255, 1},  // before 107 the byte 255 means 255 slots
  };
  const std::vector<BYTE> current = ReadFixture("module_count255_v175.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto module = wb::ReadModuleBlob(ReadFixture(c.name));
    const auto& components = module->GetContents()->GetComponents();
    ASSERT_EQ(components.size(), c.components);
    for (size_t i = 0; i < components.size(); ++i) ASSERT_EQ(components[i]->GetIndex(), static_cast<short>(i));
    EXPECT_EQ(module->GetInputCount(), static_cast<int>(c.components));
    if (c.components == 255) {
      EXPECT_EQ(wb::test::FirstDifference(wb::WriteModuleBlob(*module), current), -1);  // upgraded on save
    }
  }
}

TEST(ModuleRecord, LinkCountIsAByteBeforeVersion78) {
  for (const char* name : {"module_link_v77.bin", "module_link_v78.bin"}) {
    SCOPED_TRACE(name);
    auto module = wb::ReadModuleBlob(ReadFixture(name));
    ASSERT_EQ(module->GetContents()->GetLinks().size(), 1u);
    const CLink* link = module->GetContents()->GetLinks()[0];
    EXPECT_EQ(link->GetOutput()->GetOwner()->GetIndex(), 0);
    EXPECT_EQ(link->GetInput()->GetOwner()->GetIndex(), 1);
  }
}

TEST(ModuleRecord, OlderPositionsAndLabelsUpgradeOnSave) {
  auto old = wb::ReadModuleBlob(ReadFixture("module_nested_v120.bin"));
  const auto& components = old->GetContents()->GetComponents();
  ASSERT_EQ(components.size(), 3u);
  EXPECT_EQ(components[1]->GetX(), 10);
  EXPECT_EQ(components[1]->GetY(), 4);
  // Until version 126 a module input's two texts were stored the other way round.
  EXPECT_STREQ(components[0]->GetLabel().GetString(), "the value");
  EXPECT_STREQ(static_cast<CInstAllIn*>(components[0])->GetLongLabel().GetString(), "in");
  EXPECT_EQ(old->GetSyncId(), 3);
  EXPECT_TRUE(old->ArePropertiesPinned());
  // Saved again at the current version and read back, the tree stays the same.
  const std::vector<BYTE> saved = wb::WriteModuleBlob(*old);
  auto again = wb::ReadModuleBlob(saved);
  EXPECT_EQ(wb::test::FirstDifference(wb::WriteModuleBlob(*again), saved), -1);
}

TEST(ModuleRecord, NestedTreeBuiltInCodeSavesIdenticallyTwice) {
  wbtest::Schematic s;
  auto root = std::make_unique<CInstCustom>(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &s.synth);
  root->SetLabel("top");
  CInst* in = Place(root.get(), TypeIds::AllIn_75, 1, 2);  // an older id: Mono, fixed
  auto* sub = static_cast<CInstCustom*>(Place(root.get(), TypeIds::Custom_543, 10, 3));
  sub->SetLabel("sub");
  CInst* subIn = Place(sub, TypeIds::AllIn, 1, 1);
  auto* subSub = static_cast<CInstCustom*>(Place(sub, TypeIds::Custom, 8, 1));
  CInst* deepIn = Place(subSub, TypeIds::AllIn_3, 1, 1);
  CInst* deepOut = Place(subSub, TypeIds::AllOut_5, 9, 1);
  subSub->CreateLink(deepIn, 0, deepOut, 0);
  subSub->RebuildConnectors();
  CInst* subOut = Place(sub, TypeIds::AllOut, 20, 1);
  sub->CreateLink(subIn, 0, subSub, 0);
  sub->CreateLink(subSub, 0, subOut, 0);
  sub->RebuildConnectors();
  CInst* out = Place(root.get(), TypeIds::AllOut_76, 30, 2);
  root->RebuildConnectors();
  root->CreateLink(in, 0, sub, 0);
  root->CreateLink(sub, 0, out, 0);

  EXPECT_EQ(sub->GetTypeId(), TypeIds::Custom);  // Custom_543 makes a module of type Custom
  // Reading settles the template types from the inside out (the sub-module's input takes the
  // Int of the module behind it); from then on the bytes stay the same. Read back under the same
  // engine: the needs-after-load flag depends on having one.
  const std::vector<BYTE> first = wb::WriteModuleBlob(*root);
  EXPECT_EQ(first[first.size() - 1], 1);  // the Mono input of the root asks for the after-load pass
  auto loaded = wb::ReadModuleBlob(first, &s.synth);
  const std::vector<BYTE> second = wb::WriteModuleBlob(*loaded);
  auto again = wb::ReadModuleBlob(second, &s.synth);
  EXPECT_EQ(wb::test::FirstDifference(wb::WriteModuleBlob(*again), second), -1);
  EXPECT_EQ(first.size(), second.size());
  auto* loadedSub = static_cast<CInstCustom*>(loaded->GetContents()->GetComponents()[1]);
  EXPECT_STREQ(loadedSub->GetLabel().GetString(), "sub");
  EXPECT_EQ(loadedSub->GetInputCount(), 1);
  EXPECT_EQ(loadedSub->GetOutputCount(), 1);
  EXPECT_EQ(loadedSub->GetContents()->GetLinks().size(), 2u);
  EXPECT_EQ(loaded->GetContents()->GetLinks().size(), 2u);
}

// The module's record as the export writes it (excluded modules left out), framed as a blob.
std::vector<BYTE> ExportedBlob(wbtest::Schematic& s, CInstCustom& module) {
  s.synth.Phases().SetExportExclusion(true);
  std::vector<BYTE> bytes = wb::test::StoreBytes([&](CArchive& ar) { module.Save(ar); });
  s.synth.Phases().SetExportExclusion(false);
  const auto size = static_cast<DWORD>(bytes.size());
  const BYTE header[6] = {static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), static_cast<BYTE>(size >> 16),
                          static_cast<BYTE>(size >> 24), static_cast<BYTE>(wb::kCurrentFileVersion & 0xFF),
                          static_cast<BYTE>(wb::kCurrentFileVersion >> 8)};
  bytes.insert(bytes.begin(), header, header + 6);
  return bytes;
}

TEST(ModuleRecord, ExportLeavesAnExcludedModuleOutAsAnEmptySlot) {
  wbtest::Schematic s;
  CInstCustom* root = s.root();
  CInst* in = Place(root, TypeIds::AllIn, 0, 0);
  auto* keep = static_cast<CInstCustom*>(Place(root, TypeIds::Custom, 10, 0));
  Place(keep, TypeIds::AllIn, 0, 0);
  Place(keep, TypeIds::AllOut, 10, 0);
  keep->RebuildConnectors();
  auto* excluded = static_cast<CInstCustom*>(Place(root, TypeIds::Custom, 10, 10));
  Place(excluded, TypeIds::AllIn, 0, 0);
  excluded->RebuildConnectors();
  excluded->SetExcludedFromExport(true);
  CInst* out = Place(root, TypeIds::AllOut, 30, 0);
  root->RebuildConnectors();
  root->CreateLink(in, 0, keep, 0);
  root->CreateLink(in, 0, excluded, 0);
  root->CreateLink(keep, 0, out, 0);

  const std::vector<BYTE> exported = ExportedBlob(s, *root);
  const std::vector<BYTE> plain = wb::WriteModuleBlob(*root);
  EXPECT_LT(exported.size(), plain.size());

  auto read = wb::ReadModuleBlob(exported);
  const auto& components = read->GetContents()->GetComponents();
  ASSERT_EQ(components.size(), 3u);
  for (short i = 0; i < 3; ++i) EXPECT_EQ(components[static_cast<size_t>(i)]->GetIndex(), i);
  EXPECT_EQ(components[0]->GetTypeId(), TypeIds::AllIn);
  EXPECT_EQ(components[1]->GetTypeId(), TypeIds::Custom);
  EXPECT_EQ(components[2]->GetTypeId(), TypeIds::AllOut);
  const auto& links = read->GetContents()->GetLinks();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]->GetOutput()->GetOwner(), components[0]);
  EXPECT_EQ(links[0]->GetInput()->GetOwner(), components[1]);
  EXPECT_EQ(links[1]->GetOutput()->GetOwner(), components[1]);
  EXPECT_EQ(links[1]->GetInput()->GetOwner(), components[2]);

  auto all = wb::ReadModuleBlob(plain);
  EXPECT_EQ(all->GetContents()->GetComponents().size(), 4u);
  EXPECT_EQ(all->GetContents()->GetLinks().size(), 3u);
}

// A save made while an export writes (the export's progress lets the editor's messages run, a
// save step or the recovery timer among them) writes the ordinary blob, and leaves the export's
// state as it found it.
TEST(ModuleRecord, ABlobWrittenDuringAnExportIsTheOrdinaryOne) {
  wbtest::Schematic s;
  CInstCustom* root = s.root();
  auto* excluded = static_cast<CInstCustom*>(Place(root, TypeIds::Custom, 10, 10));
  Place(excluded, TypeIds::AllIn, 0, 0);
  excluded->RebuildConnectors();
  excluded->SetExcludedFromExport(true);
  const std::vector<BYTE> plain = wb::WriteModuleBlob(*root);
  CEnginePhases& phases = s.synth.Phases();
  phases.SetExportExclusion(true);
  phases.SetSerialising(true);
  phases.SetExportFlag(true);
  phases.SetSaveCodeTarget(1);  // a 32-bit product's code
  EXPECT_EQ(wb::WriteModuleBlob(*root), plain);
  EXPECT_TRUE(phases.IsExportExclusion() && phases.IsSerialising() && phases.GetExportFlag());
  EXPECT_EQ(phases.GetSaveCodeTarget(), 1);
}

TEST(ModuleRecord, MoreComponentsThanSlotNumbersAreRefusedWhenSaving) {
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  module.SetLabel("huge");
  for (int i = 0; i < CModuleContents::kMaxComponents; ++i)
    module.GetContents()->AddComponent(new CInst(wbtest::kTestTypeId, &module, Gdiplus::PointF(0, 0)));
  // 32767 still fits (the count is written; the test kind itself writes no record worth reading).
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    EXPECT_NO_THROW(module.GetContents()->Save(ar));
  }
  module.GetContents()->AddComponent(new CInst(wbtest::kTestTypeId, &module, Gdiplus::PointF(0, 0)));
  try {
    wb::WriteModuleBlob(module);
    FAIL() << "a module of 32768 components was written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("32768 components"), std::string::npos) << e.what();
  }
}

TEST(ModuleRecord, TheReaderTakesALongCountAsSigned) {
  // 255, then 0x8000: read as -32768, so no slot follows; the link count comes next.
  wb::test::Bytes b;
  b.u8(255).u16(0x8000).u16(0);
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  const size_t left = wb::test::ReadThrough(b.data, [&](CArchive& ar) { module.GetContents()->Load(ar, 175); });
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(module.GetContents()->GetComponents().empty());
}

TEST(ModuleRecord, AnIdWithoutAClassEndsTheLoadWithItsNumber) {
  for (int id : {14, 21, 0}) {
    SCOPED_TRACE(id);
    wb::test::Bytes b;
    b.u8(2).u16(138).u16(0).u16(0).str("").i32(20).u8(0).str("").u16(static_cast<unsigned>(id)).u16(0);
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
    try {
      wb::test::ReadThrough(b.data, [&](CArchive& ar) { module.GetContents()->Load(ar, 175); });
      FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Schematic Load: Type (" + std::to_string(id) + ") not found", 0), 0u) << e.what();
    }
    EXPECT_EQ(module.GetContents()->GetComponents().size(), 1u);  // what was read stays, freed with the module
  }
}

TEST(ModuleRecord, TheStopFlagEndsReadingAndWriting) {
  wbtest::Schematic s;
  const std::vector<BYTE> bytes = ReadFixture("module_nested_v175.bin");
  {
    CLoadProgress progress(&s.synth, 100);
    progress.Stop();
    auto module = wb::ReadModuleBlob(std::span<const BYTE>(bytes).first(8 + 20), &s.synth);  // nothing more is read
    EXPECT_TRUE(module->GetContents()->GetComponents().empty());
    EXPECT_EQ(wb::WriteModuleBlob(*module).size(), 6u);  // nothing is written
  }
  CLoadProgress progress(&s.synth, 1000);
  auto module = wb::ReadModuleBlob(bytes, &s.synth);
  EXPECT_EQ(progress.GetCurrent(), 3);  // one step per module read (version 132 and later)
  wb::WriteModuleBlob(*module);
  EXPECT_EQ(progress.GetCurrent(), 6);
}

TEST(ModuleRecord, TruncatedAndCorruptedBlobsFailCleanly) {
  const std::vector<BYTE> bytes = ReadFixture("module_nested_v175.bin");
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    EXPECT_ANY_THROW(wb::ReadModuleBlob(cut)) << "cut at " << n;
  }
  for (size_t i = 8; i < bytes.size(); ++i)
    for (BYTE value : {BYTE{0x00}, BYTE{0x7F}, BYTE{0xFF}}) {
      std::vector<BYTE> damaged = bytes;
      damaged[i] = value;
      try {
        wb::ReadModuleBlob(damaged);  // some damage still reads: a label, a position
      } catch (const std::exception&) {
      } catch (const CString&) {
      }
    }
}

// A module whose only component is a module, levels deep; the innermost is empty.
std::vector<BYTE> NestedBlob(int levels) {
  std::vector<BYTE> body;
  wb::test::Bytes open, close;
  open.u16(1).u32f(1.0f).u32f(0).u32f(0).str("").u16(0).u16(0).u8(1);
  close.u16(0).i32(6).i32(3).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  for (int i = 0; i < levels; ++i) body.insert(body.end(), open.data.begin(), open.data.end());
  wb::test::Bytes innermost;
  innermost.u16(1).u32f(1.0f).u32f(0).u32f(0).str("").u16(0).u16(0).u8(0);
  body.insert(body.end(), innermost.data.begin(), innermost.data.end());
  for (int i = 0; i <= levels; ++i) body.insert(body.end(), close.data.begin(), close.data.end());
  wb::test::Bytes blob;
  blob.i32(static_cast<int>(body.size())).u16(175);
  blob.data.insert(blob.data.end(), body.begin(), body.end());
  return blob.data;
}

TEST(ModuleRecord, DeepNestingReadsUpToALimit) {
  auto module = wb::ReadModuleBlob(NestedBlob(50));
  int depth = 0;
  for (CInstCustom* m = module.get(); !m->GetContents()->GetComponents().empty(); ++depth)
    m = static_cast<CInstCustom*>(m->GetContents()->GetComponents()[0]);
  EXPECT_EQ(depth, 50);
  try {
    wb::ReadModuleBlob(NestedBlob(5000));
    FAIL() << "5000 levels read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Schematic Load: modules nested deeper than 1000");
  }
  EXPECT_NO_THROW(wb::ReadModuleBlob(NestedBlob(50)));  // the count was unwound
}

TEST(ModuleRecord, OutlandishSizesFromARecordAreKeptInRange) {
  for (int width : {INT_MIN, INT_MAX, -5}) {
    SCOPED_TRACE(width);
    wb::test::Bytes blob;
    blob.i32(0).u16(175).u16(1).u32f(1.0f).u32f(0).u32f(0).str("").u16(0).u16(0).u8(0).u16(0);
    blob.i32(width).i32(INT_MIN).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    auto module = wb::ReadModuleBlob(blob.data);
    EXPECT_GE(module->GetWidth(), 2);
    EXPECT_EQ(module->GetHeight(), 3);
  }
  // With connectors on the module the width places its outputs before it is normalised.
  auto module = wb::ReadModuleBlob(ReadFixture("module_hostile_width_v175.bin"));
  EXPECT_EQ(module->GetWidth(), 2);
  ASSERT_EQ(module->GetOutputs().size(), 1u);
}

TEST(ModuleRecord, CloningAModuleCopiesItsContents) {
  auto source = wb::ReadModuleBlob(ReadFixture("module_nested_v175.bin"));
  CInstCustom parent(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  Place(&parent, TypeIds::AllIn, 0, 0);
  std::unique_ptr<CInst> unowned(CloneComponent(source.get(), nullptr));
  CInst* copy = CloneComponent(source.get(), &parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetIndex(), 1);
  auto* module = static_cast<CInstCustom*>(copy);
  EXPECT_STREQ(module->GetLabel().GetString(), "root");
  EXPECT_EQ(module->GetContents()->GetComponents().size(), 3u);
  EXPECT_EQ(module->GetContents()->GetLinks().size(), 2u);
  EXPECT_EQ(wb::WriteModuleBlob(*module), wb::WriteModuleBlob(*source));
}

TEST(ModuleRecord, SyncIdsInModuleTrees) {
  auto tree = wb::ReadModuleBlob(ReadFixture("module_nested_v175.bin"));  // the root carries id 3
  auto* inner = static_cast<CInstCustom*>(tree->GetContents()->GetComponents()[1]);
  auto* deepest = static_cast<CInstCustom*>(inner->GetContents()->GetComponents()[1]);
  deepest->SetSyncId(4);
  CInstCustom other(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  other.SetSyncId(4);
  EXPECT_TRUE(ModuleTreeHasSyncId(4, tree.get(), nullptr));
  EXPECT_FALSE(ModuleTreeHasSyncId(4, tree.get(), deepest));  // the excluded module is not searched
  EXPECT_FALSE(ModuleTreeHasSyncId(0, tree.get(), nullptr));
  EXPECT_TRUE(other.IsSynced(tree.get()));
  EXPECT_FALSE(deepest->IsSynced(deepest));
  EXPECT_EQ(tree->GetSyncGroupSize(), 1);
  tree->ReleaseSyncIdsTree();
  EXPECT_EQ(tree->GetSyncId(), 0);
  EXPECT_EQ(deepest->GetSyncId(), 0);
  EXPECT_EQ(tree->GetSyncGroupSize(), 0);
  EXPECT_EQ(tree->FindHelpComponent(), nullptr);
}

}  // namespace
