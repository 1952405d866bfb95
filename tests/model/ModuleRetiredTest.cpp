// Retired component kinds: placeholder modules built from their table, their stored data
// consumed, saved as plain modules; built-in modules loaded from resources.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestKinds.h"
#include "catalogue/ComponentCreators.h"
#include "model/InstAllIn.h"
#include "model/InstCustom.h"
#include "model/InstDeprecated.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/ModuleRetired.h"
#include "platform/Resources.h"

namespace {

using wb::test::Bytes;

TEST(ModuleRetired, ARetiredIdBuildsTheModuleItsResourceHolds) {
  struct Case {
    int id;
    UINT resource;
  } cases[] = {{7, 4549}, {31, 4500}, {201, 4500}, {26, 4553}, {48, 4553}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const float origin[2] = {4, 5};
    std::unique_ptr<CInst> component(CreateComponent(c.id, nullptr, origin));
    ASSERT_NE(component, nullptr);
    auto* placeholder = dynamic_cast<CInstDeprecated*>(component.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(CInstDeprecated::ResourceFor(c.id), c.resource);
    EXPECT_EQ(placeholder->GetRetiredTypeId(), c.id);
    EXPECT_EQ(placeholder->GetTypeId(), TypeIds::Custom);  // saved as a module
    EXPECT_EQ(placeholder->GetX(), 4);
    EXPECT_EQ(placeholder->GetSyncId(), 0);
    EXPECT_NE(std::string(placeholder->GetLabel().GetString()).find(std::to_string(c.id)), std::string::npos);
  }
}

TEST(ModuleRetired, StoredRetiredKindsLoadAndTheRestOfTheFileReadsOn) {
  // A root holding retired 26 (8 bytes of its own), retired 7 (none) with an empty label, and a
  // module input after them.
  Bytes body;
  body.u16(1).u32f(1.0f).u32f(0).u32f(0).str("old").u16(0).u16(0);
  body.u8(3);
  body.u16(26).u16(1).u16(1).str("twenty-six").u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);
  body.u16(7).u16(2).u16(2).str("");
  body.u16(138).u16(3).u16(3).str("in").i32(2).u8(1).str("");
  body.u16(0);                                // links
  body.i32(6).i32(4).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  Bytes blob;
  blob.i32(static_cast<int>(body.data.size())).u16(175);
  blob.data.insert(blob.data.end(), body.data.begin(), body.data.end());
  auto module = wb::ReadModuleBlob(blob.data);
  const auto& components = module->GetContents()->GetComponents();
  ASSERT_EQ(components.size(), 3u);
  EXPECT_STREQ(components[0]->GetLabel().GetString(), "twenty-six");
  EXPECT_STREQ(components[1]->GetLabel().GetString(), "Retired 7");  // an empty label keeps the module's
  EXPECT_STREQ(components[2]->GetLabel().GetString(), "in");
  EXPECT_EQ(components[1]->GetX(), 2);
  // Saved again, the placeholders are modules (TypeIds::Custom) and read back as such.
  auto again = wb::ReadModuleBlob(wb::WriteModuleBlob(*module));
  EXPECT_EQ(again->GetContents()->GetComponents()[0]->GetTypeId(), TypeIds::Custom);
  EXPECT_EQ(dynamic_cast<CInstDeprecated*>(again->GetContents()->GetComponents()[0]), nullptr);
}

TEST(ModuleRetired, AKindWhoseInnerReaderIsNotBuiltFailsWithTheMissingModule) {
  // Retired_146 hands its data to an inner component of type ModuleGui_1191, which this build does
  // not have yet.
  const float origin[2] = {0, 0};
  EXPECT_THROW(CreateComponent(TypeIds::Retired_146, nullptr, origin), CString);
}

TEST(ModuleRetired, TheTableBuildsModulesWithInputsAndOutputs) {
  const std::vector<wb::RetiredModuleRow> rows = wb::ParseRetiredModuleTable(
      "# comment\n4700\tTwo ins\t-\t2:level;6:audio\\nthe signal\t9:done\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].inputs.size(), 2u);
  const std::vector<BYTE> bytes = wb::BuildRetiredModule(rows[0]);
  wb::SetBinaryResource("MODULE", 4700, bytes);
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  module.LoadFromResource(4700);
  EXPECT_STREQ(module.GetLabel().GetString(), "Two ins");
  ASSERT_EQ(module.GetInputCount(), 2);
  ASSERT_EQ(module.GetOutputCount(), 1);
  EXPECT_EQ(module.GetInput(0)->GetType(), 2);
  EXPECT_EQ(module.GetInput(1)->GetType(), 6);
  EXPECT_STREQ(module.GetInput(1)->GetLabel().GetString(), "audio");
  EXPECT_EQ(module.GetOutput(0)->GetType(), 9);
  EXPECT_THROW(wb::ParseRetiredModuleTable("4700\tbad\n"), std::runtime_error);
}

TEST(ModuleRetired, AModuleWiredThroughLinksItsPinsToTheInnerKind) {
  const std::vector<wb::RetiredModuleRow> rows =
      wb::ParseRetiredModuleTable("4710\tWired\t1195\t23:re;23:im;9:go\t23:re;23:im\tthrough\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].wiredThrough);
  wb::SetBinaryResource("MODULE", 4710, wb::BuildRetiredModule(rows[0]));
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  module.LoadFromResource(4710);
  ASSERT_EQ(module.GetContents()->GetLinks().size(), 5u);
  // A wiring needs an inner kind, and an inner kind with the pins it names.
  EXPECT_THROW(wb::ParseRetiredModuleTable("4711\tx\t-\t9:go\t-\tthrough\n"), std::runtime_error);
  EXPECT_THROW(wb::ParseRetiredModuleTable("4711\tx\t1195\t-\t-\tsideways\n"), std::runtime_error);
  const std::vector<wb::RetiredModuleRow> tooMany =
      wb::ParseRetiredModuleTable("4712\tx\t1195\t23:a;23:b;9:c;9:d\t-\tthrough\n");
  EXPECT_THROW(wb::BuildRetiredModule(tooMany[0]), std::runtime_error);
}

TEST(ModuleRetired, LoadFromResourceRestoresTheLoadingFlagAndDropsTheSyncId) {
  wbtest::Schematic s;
  CInstCustom source(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  source.SetLabel("grouped");
  source.SetSyncId(5);
  wb::SetBinaryResource("MODULE", 4701, wb::WriteModuleBlob(source));
  s.synth.SetLoading(true);
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &s.synth);
  module.LoadFromResource(4701);
  EXPECT_TRUE(s.synth.IsLoading());
  EXPECT_STREQ(module.GetLabel().GetString(), "grouped");
  EXPECT_EQ(module.GetSyncId(), 0);
  try {
    module.LoadFromResource(4699);
    FAIL() << "a missing resource loaded";
  } catch (const CString& text) {
    EXPECT_STREQ(text.GetString(), "The built-in module 4699 is missing");
  }
  EXPECT_TRUE(s.synth.IsLoading());
  std::vector<BYTE> damaged = wb::WriteModuleBlob(source);
  damaged.resize(damaged.size() - 3);
  wb::SetBinaryResource("MODULE", 4702, damaged);
  EXPECT_ANY_THROW(module.LoadFromResource(4702));
  EXPECT_TRUE(s.synth.IsLoading());
}

}  // namespace
