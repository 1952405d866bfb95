// The searches over a module tree: by type id (depth first, with a limit), the reading order of
// edit fields and stepping through it, the neighbours of a component, the statistics of a tree
// (the modules of property editors counted apart) and the module's help text.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/InstMHelp.h"
#include "model/ModuleContents.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

using wb::test::Place;

CInstCustom* PlaceModule(CInstCustom* parent, float x, float y) {
  return static_cast<CInstCustom*>(Place(parent, TypeIds::Custom, x, y));
}

}  // namespace

TEST(ModuleSearch, ByTypeDepthFirstAndWithALimit) {
  wbtest::Schematic s;
  CInstCustom* inner = PlaceModule(s.root(), 1, 1);
  CInst* nested = Place(inner, TypeIds::PresetManager);
  CInst* outer = Place(s.root(), TypeIds::PresetManager, 20, 1);
  // The one inside the first module is found before its later sibling.
  EXPECT_EQ(s.root()->FindComponentByType(TypeIds::PresetManager), nested);
  EXPECT_EQ(s.root()->FindComponentByType(TypeIds::Color), nullptr);
  const struct {
    size_t held, limit, expected;
  } cases[] = {{0, 0, 2}, {0, 1, 1}, {1, 1, 2}, {1, 3, 3}};
  for (const auto& c : cases) {
    std::vector<CInst*> found(c.held, nullptr);
    s.root()->GetContents()->FindAllByType(found, TypeIds::PresetManager, c.limit);
    EXPECT_EQ(found.size(), c.expected) << c.held << " held, limit " << c.limit;
  }
  std::vector<CInst*> all;
  s.root()->GetContents()->FindAllByType(all, TypeIds::PresetManager);
  EXPECT_EQ(all, (std::vector<CInst*>{nested, outer}));
}

TEST(ModuleSearch, ReadingOrderIsColumnsTopToBottom) {
  wbtest::Schematic s;
  const CModuleContents& contents = *s.root()->GetContents();
  EXPECT_EQ(contents.GetNextOfKind(nullptr, true), nullptr);
  // Placed out of order: a column of three at x 10 (bottom first) and one further right, higher.
  CInst* bottom = Place(s.root(), TypeIds::AllEdit_11, 10, 20);
  CInst* right = Place(s.root(), TypeIds::AllEdit_11, 40, 0);
  CInst* top = Place(s.root(), TypeIds::AllEdit_11, 10, 4);
  CInst* middle = Place(s.root(), TypeIds::AllEdit_11, 11, 12);
  Place(s.root(), TypeIds::PresetManager, 0, 0);  // not an edit field
  std::vector<CInst*> order;
  contents.CollectInReadingOrder(order, true);
  EXPECT_EQ(order, (std::vector<CInst*>{top, middle, bottom, right}));
  order.clear();
  contents.CollectInReadingOrder(order, false);
  EXPECT_EQ(order.size(), 5u);
  // Stepping wraps round both ways; a component that is not listed has no next.
  const struct {
    CInst* current;
    bool forward;
    CInst* expected;
  } steps[] = {{nullptr, true, top}, {nullptr, false, right}, {top, true, middle}, {right, true, top},
               {top, false, right}, {bottom, false, middle}, {s.root(), true, nullptr}};
  for (const auto& c : steps)
    EXPECT_EQ(c.forward ? contents.GetNextOfKind(c.current, true) : contents.GetPreviousOfKind(c.current, true), c.expected);
}

TEST(ModuleSearch, NeighboursNearerThanTheDistance) {
  wbtest::Schematic s;
  CInstCustom* c = PlaceModule(s.root(), 20, 10);
  const Gdiplus::RectF r = c->GetRect(1.0f);
  const float w = r.Width;  // every module's rectangle lies the same way around its position
  // Left of c: gaps 5 (not nearer than 5), 4 and 1 (level), 1 but lower, 2 but not overlapping.
  CInstCustom* five = PlaceModule(s.root(), 20 - 5 - w, 10);
  CInstCustom* four = PlaceModule(s.root(), 20 - 4 - w, 10);
  CInstCustom* one = PlaceModule(s.root(), 20 - 1 - w, 8);
  CInstCustom* oneLower = PlaceModule(s.root(), 20 - 1 - w, 12);
  PlaceModule(s.root(), 20 - 2 - w, 30);
  CInstCustom* rightTwo = PlaceModule(s.root(), 20 + w + 2, 11);
  std::vector<CInst*> left;
  EXPECT_TRUE(s.root()->GetContents()->FindNeighboursLeft(c, left, 5));
  EXPECT_EQ(left, (std::vector<CInst*>{one, oneLower, four}));
  std::vector<CInst*> wide;
  s.root()->GetContents()->FindNeighboursLeft(c, wide, 6);
  EXPECT_EQ(wide, (std::vector<CInst*>{one, oneLower, four, five}));
  std::vector<CInst*> right;
  EXPECT_TRUE(s.root()->GetContents()->FindNeighboursRight(c, right, 5));
  EXPECT_EQ(right, (std::vector<CInst*>{rightTwo}));
  std::vector<CInst*> none;
  EXPECT_FALSE(s.root()->GetContents()->FindNeighboursRight(rightTwo, none, 5));
  EXPECT_FALSE(s.root()->GetContents()->FindNeighboursLeft(nullptr, none, 5));
}

TEST(ModuleSearch, StatisticsOfATree) {
  wbtest::Schematic s;
  CInstCustom* inner = PlaceModule(s.root(), 1, 1);
  CInst* a = Place(inner, TypeIds::AllEdit_11, 1, 1);
  CInst* b = Place(inner, TypeIds::AllEdit_11, 1, 5);
  inner->CreateLink(a, 0, b, 0);
  Place(s.root(), TypeIds::PresetManager, 20, 1);
  CInstCustom* deeper = PlaceModule(inner, 10, 10);
  Place(deeper, TypeIds::AllEdit_11, 1, 1);
  CModuleStats stats;
  s.root()->GetContents()->CountComponents(stats, true);
  EXPECT_EQ(stats.modules, 2);
  EXPECT_EQ(stats.components, 4);
  EXPECT_EQ(stats.links, 1);
  EXPECT_EQ(stats.rubyComponents, 0);
  EXPECT_EQ(stats.synchronisedModules, 0);
  EXPECT_EQ(stats.editorModules + stats.editorComponents + stats.editorLinks + stats.editorDepth, 0);
  const auto extent = s.root()->GetContents()->GetExtent();
  EXPECT_GT(extent.first, 20.0f);
  EXPECT_EQ(CModuleContents(nullptr).GetExtent(), (std::pair<float, float>{0, 0}));
}

TEST(ModuleSearch, HelpTextOfTheFirstHelpComponent) {
  wbtest::Schematic s;
  CInstCustom* module = PlaceModule(s.root(), 1, 1);
  EXPECT_EQ(module->GetHelpText(), "");
  CInst* first = Place(module, TypeIds::MHelp, 1, 1);
  CInst* second = Place(module, TypeIds::MHelp, 1, 5);
  ASSERT_NE(dynamic_cast<CInstMHelp*>(first), nullptr);
  auto* text = new wbtest::CProbe(module, {}, {ConnectorTypes::String});
  module->GetContents()->AddComponent(text);
  text->text = "Line\\nTwo";
  module->CreateLink(text, 0, first, 0);
  auto* other = new wbtest::CProbe(module, {}, {ConnectorTypes::String});
  module->GetContents()->AddComponent(other);
  other->text = "Not this";
  module->CreateLink(other, 0, second, 0);
  EXPECT_EQ(module->GetHelpText(), "Line\nTwo");
  EXPECT_EQ(first->GetName(), "Module Help");
}
