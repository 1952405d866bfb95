// Loading and cloning components by type id: what the entry points read of an archive for ids
// that make no component, the error that names the id, and the round trip of the common record
// through LoadComponent and CloneComponent (with a test creator in a slot).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/UnbuiltTypeId.h"

namespace {

// A loading archive over bytes, read by the entry point under test and then by the test, which
// checks where the entry point left off.
using Reader = wb::test::ArchiveOver;

using wb::test::FirstUnbuiltTypeId;

// A plain component base as the creator of a slot, for the round trips.
CInst* NewPlainInst(ComponentTypeId typeId, CInstCustom* parent, const float* position) {
  return new CInst(typeId, parent, Gdiplus::PointF(position[0], position[1]));
}

TEST(LoadComponent, IdsWithoutAComponentConsumeOnlyTheId) {
  EXPECT_EQ(FirstUnbuiltTypeId(), -1);  // every class of the table is built
  for (int id : {0xFFFF, 1200, 0, 14, 21, 70}) {
    SCOPED_TRACE("id " + std::to_string(id));
    Reader r({BYTE(id & 0xFF), BYTE(id >> 8), 0x34, 0x12});
    EXPECT_EQ(LoadComponent(r.ar, wb::kCurrentFileVersion, nullptr), nullptr);
    EXPECT_EQ(r.NextWord(), 0x1234);
  }
}

TEST(LoadComponent, CheckedFormNamesTheIdAndStopsAfterIt) {
  Reader r({14, 0, 0x34, 0x12});
  try {
    wb::LoadComponentChecked(r.ar, wb::kCurrentFileVersion, nullptr);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Schematic Load: Type (14) not found");
  }
  EXPECT_EQ(r.NextWord(), 0x1234);

  Reader empty({0xFF, 0xFF});
  EXPECT_THROW(wb::LoadComponentChecked(empty.ar, wb::kCurrentFileVersion, nullptr), std::runtime_error);
}

TEST(LoadComponent, ArchiveErrorsPassToTheCaller) {
  CMemFile file;
  CArchive storing(&file, CArchive::store);
  EXPECT_THROW(LoadComponent(storing, wb::kCurrentFileVersion, nullptr), CArchiveException);
  Reader shortId({0x11});
  EXPECT_THROW(LoadComponent(shortId.ar, wb::kCurrentFileVersion, nullptr), CArchiveException);
}

TEST(LoadComponent, ReadsTheRecordOfTheCreatedComponent) {
  wb::ScopedComponentCreator slot(17, &NewPlainInst);
  // id 17, x 1021 (folds to 1), y 6, label "ab", then the next record's bytes.
  Reader r({0x11, 0x00, 0xFD, 0x03, 0x06, 0x00, 0x02, 'a', 'b', 0x34, 0x12});
  CInst* component = LoadComponent(r.ar, wb::kCurrentFileVersion, nullptr);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->GetX(), 1);
  EXPECT_EQ(component->GetY(), 6);
  EXPECT_EQ(component->GetLabel().str(), "ab");
  EXPECT_EQ(r.NextWord(), 0x1234);
  delete component;

  // A record cut short: the half-read component is not leaked, the exception passes on.
  Reader cut({0x11, 0x00, 0x05, 0x00});
  EXPECT_THROW(LoadComponent(cut.ar, wb::kCurrentFileVersion, nullptr), CArchiveException);
}

TEST(CloneComponent, CopiesTheRecordAndJoinsTheParent) {
  EXPECT_EQ(CloneComponent(nullptr, nullptr), nullptr);

  // A plain component has no descriptor for id 0, so its record carries type id 0.
  wb::ScopedComponentCreator slot(0, &NewPlainInst);
  const float at[2] = {7.9f, 3.0f};
  CInst* source = CreateComponent(0, nullptr, at);
  ASSERT_NE(source, nullptr);
  source->SetLabel("copy me");

  CInst* copy = CloneComponent(source, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy->GetX(), 7);
  EXPECT_EQ(copy->GetY(), 3);
  EXPECT_EQ(copy->GetLabel().str(), "copy me");
  delete copy;

  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF());
  const float origin[2] = {0, 0};
  module.GetContents()->AddComponent(CreateComponent(0, &module, origin));
  copy = CloneComponent(source, &module);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetParent(), &module);
  ASSERT_EQ(module.GetContents()->GetComponents().size(), 2u);
  EXPECT_EQ(module.GetContents()->GetComponents()[1], copy);
  EXPECT_EQ(copy->GetIndex(), 1);
  delete source;
}

TEST(CloneComponent, KindWithoutCreatorGivesNull) {
  CInst plain(0, nullptr, Gdiplus::PointF());
  EXPECT_EQ(CloneComponent(&plain, nullptr), nullptr);
}

}  // namespace
