// Item paths name the item's own level first and its root's child last; they are read back from
// the last entry, survive an export that leaves out excluded modules, and retarget into a copy.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "tests/support/TestKinds.h"

namespace {

// root: p0 p1 p2 p3 p4 M(5)   M: q0 q1 q2 N(3)   N: r0
struct Paths : ::testing::Test {
  // The order of these calls fixes the positions shown in the tree above, and the expected paths
  // below depend on them.
  Paths() {
    for (int i = 0; i < 5; ++i) top.push_back(Plain(s.root()));
    m = Sub(s.root(), "M");
    for (int i = 0; i < 3; ++i) inM.push_back(Plain(m));
    n = Sub(m, "N");
    r0 = Plain(n);
  }
  static CInst* Plain(CInstCustom* parent) {
    CInst* c = wb::CreateComponentChecked(TypeIds::AllIn, parent, nullptr);
    parent->GetContents()->AddComponent(c);
    return c;
  }
  // The cast holds only because the Custom type id creates a CInstCustom; another id here would
  // make it invalid.
  static CInstCustom* Sub(CInstCustom* parent, const char* label) {
    auto* c = static_cast<CInstCustom*>(wb::CreateComponentChecked(TypeIds::Custom, parent, nullptr));
    parent->GetContents()->AddComponent(c);
    c->SetLabel(label);
    return c;
  }
  wbtest::Schematic s{false};
  std::vector<CInst*> top, inM;
  CInstCustom* m = nullptr;
  CInstCustom* n = nullptr;
  CInst* r0 = nullptr;
};

// r0 is at 0 in N, N at 3 in M and M at 5 in the root, which gives {0, 3, 5}, or {0, 3} when
// counted from M. The root itself has an empty path, and that counts as success.
TEST_F(Paths, TheItemsLevelComesFirst) {
  struct Case {
    const char* what;
    CInst* item;
    CInstCustom* root;
    std::vector<int> path;
  };
  const Case cases[] = {
      {"a child of the root at 3", top[3], s.root(), {3}},
      {"at 2 inside the module at 5", inM[2], s.root(), {2, 5}},
      {"three levels", r0, s.root(), {0, 3, 5}},
      {"from a module below the root", r0, m, {0, 3}},
      {"the root itself", m, m, {}},
  };
  for (const Case& c : cases) {
    // The stale 99 proves that BuildItemPath replaces what the vector held and does not append to
    // it.
    std::vector<int> path{99};
    EXPECT_TRUE(wb::BuildItemPath(c.root, c.item, path)) << c.what;
    EXPECT_EQ(path, c.path) << c.what;
    EXPECT_EQ(wb::ResolveItemPath(c.root, path), c.item) << c.what;
  }
  std::vector<int> path;
  EXPECT_FALSE(wb::BuildItemPath(m, top[0], path)) << "not below the root";
}

TEST_F(Paths, ResolvingRefusesWhatIsNotThere) {
  struct Case {
    const char* what;
    std::vector<int> path;
    CInst* expected;
  };
  // The root holds positions 0 to 5, so 6 is one past its end, and M holds 0 to 3, so {4, 5} fails
  // inside M. Reading starts at the last entry: {5, 3, 0} goes to p0 first, which is a plain
  // component with nothing below it.
  const Case cases[] = {
      {"empty: the root", {}, s.root()},
      {"past the contents", {6}, nullptr},
      {"negative", {-1}, nullptr},
      {"through a plain component", {0, 1}, nullptr},
      {"past an inner module's contents", {4, 5}, nullptr},
      {"root first is not the stored order", {5, 3, 0}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(wb::ResolveItemPath(s.root(), c.path), c.expected) << c.what;
}

// During an export an excluded module at position 0 is not counted: the component at 4 gets 3,
// and nothing inside the excluded module has a path.
TEST_F(Paths, AnExportCountsWithoutExcludedModules) {
  CInstCustom* excluded = Sub(s.root(), "X");
  // The module was appended at the end. InsertComponent places it by its stored index, so it has
  // to be taken out and given index 0 before it goes back in. This moves all the other children of
  // the root up by one.
  s.root()->GetContents()->RemoveComponent(excluded);
  excluded->SetIndex(0);
  s.root()->GetContents()->InsertComponent(excluded);
  excluded->SetExcludedFromExport(true);
  CInst* inside = Plain(excluded);
  std::vector<int> path;
  ASSERT_TRUE(wb::BuildItemPath(s.root(), top[3], path));
  EXPECT_EQ(path, std::vector<int>{4});
  s.synth.Phases().SetExportExclusion(true);
  ASSERT_TRUE(wb::BuildItemPath(s.root(), top[3], path));
  EXPECT_EQ(path, std::vector<int>{3});
  ASSERT_TRUE(wb::BuildItemPath(s.root(), r0, path));
  // M now sits at 6, but without the excluded module it counts as 5, so the path is the same as
  // before the insertion. Positions inside M are not affected.
  EXPECT_EQ(path, (std::vector<int>{0, 3, 5}));
  EXPECT_FALSE(wb::BuildItemPath(s.root(), inside, path));
  EXPECT_FALSE(wb::BuildItemPath(s.root(), excluded, path));
  s.synth.Phases().SetExportExclusion(false);
}

TEST_F(Paths, RetargetingFindsTheSamePlaceInACopy) {
  // A copy of M whose inner module N is missing its only component.
  CInstCustom* copy = Sub(s.root(), "M2");
  // Three plain components come before N, so that it gets position 3 as in M; retargeting matches
  // by position.
  for (int i = 0; i < 3; ++i) Plain(copy);
  CInstCustom* copyN = Sub(copy, "N");
  EXPECT_EQ(wb::RetargetItem(inM[1], m, copy), copy->GetContents()->GetComponents()[1]);
  EXPECT_EQ(wb::RetargetItem(n, m, copy), copyN);
  EXPECT_EQ(wb::RetargetItem(m, m, copy), copy);
  // The path {0, 3} leads to the copy's N, which has no entry 0, so the answer is null and not
  // some nearby component.
  EXPECT_EQ(wb::RetargetItem(r0, m, copy), nullptr) << "the missing place";
  EXPECT_EQ(wb::RetargetItem(top[0], m, copy), nullptr) << "not below the source";
  // Excluded modules count while retargeting, even during an export.
  s.synth.Phases().SetExportExclusion(true);
  n->SetExcludedFromExport(true);
  std::vector<int> path;
  // The same module has no path for the export, while RetargetItem still finds it at position 3.
  EXPECT_FALSE(wb::BuildItemPath(m, n, path));
  EXPECT_EQ(wb::RetargetItem(n, m, copy), copyN);
  n->SetExcludedFromExport(false);
  s.synth.Phases().SetExportExclusion(false);
}

// Texts run from the root down to the item, the reverse of the index order. A module without a
// label shows as [noname], but an item without one adds nothing, so the text ends in a backslash.
// The root on its own has no levels above it and gives just its own label.
TEST_F(Paths, PathTexts) {
  s.root()->SetLabel("");
  m->SetLabel("Env");
  struct Case {
    const char* what;
    CInst* item;
    const char* label;
    const char* text;
  };
  const Case cases[] = {
      {"unlabelled item under Env under an unlabelled root", inM[0], "", "[noname]\\Env\\"},
      {"a labelled item", inM[0], "Gain", "[noname]\\Env\\Gain"},
      {"the root alone", s.root(), "", ""},
      {"an unlabelled module on the way", r0, "x", "[noname]\\Env\\N\\x"},
  };
  for (const Case& c : cases) {
    c.item->SetLabel(c.label);
    EXPECT_EQ(wb::ItemPathText(c.item).str(), std::string(c.text)) << c.what;
  }
  // r0 keeps the label "x" from the last row, so only the part for N changes.
  n->SetLabel("");
  EXPECT_EQ(wb::ItemPathText(r0).str(), "[noname]\\Env\\[noname]\\x");
  EXPECT_EQ(wb::ItemPathText(nullptr).str(), "");
}

}  // namespace
