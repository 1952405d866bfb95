// The background-colour component: the colour of its input taken on a trigger (kept when the
// input gives none), its record of red, green and blue, and the colour always opaque once read.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstBackgroundColor.h"
#include "platform/Archive.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestKinds.h"

namespace {

TEST(BackgroundColour, TakesItsInputsColourOnATriggerAndReadsBackOpaque) {
  wbtest::Schematic s;
  auto* background = s.Add(static_cast<CInstBackgroundColor*>(wb::CreateComponentChecked(TypeIds::BackgroundColor, s.root(), nullptr)));
  EXPECT_EQ(background->GetColour(), 0xFFFFFFFFu);
  ASSERT_EQ(background->GetInputCount(), 1);
  EXPECT_EQ(background->GetOutputCount(), 0);

  // Unlinked: a trigger keeps the colour.
  background->L2R_TriggerId(s.root()->NewTriggerId(), 0);
  EXPECT_EQ(background->GetColour(), 0xFFFFFFFFu);

  wbtest::CProbe* source = s.Probe({}, {ConnectorTypes::Colour});
  s.Link(source, 0, background, 0);
  source->colour = 0x80112233;
  background->L2R_TriggerId(s.root()->NewTriggerId(), 0);
  EXPECT_EQ(background->GetColour(), 0x80112233u);

  // Saved as red, green and blue; read back with alpha 0xFF.
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { background->SaveData(ar); });
  EXPECT_EQ(saved, (std::vector<BYTE>{0x11, 0x22, 0x33}));
  auto* copy = s.Add(static_cast<CInstBackgroundColor*>(wb::CreateComponentChecked(TypeIds::BackgroundColor, s.root(), nullptr)));
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { copy->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(copy->GetColour(), 0xFF112233u);
}

}  // namespace
