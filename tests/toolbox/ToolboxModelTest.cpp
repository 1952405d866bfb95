// The toolbox's model: the search words and scores, the four filters, the sort orders, the usage
// notes, and the rows' names and keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Inst.h"
#include "platform/RunMode.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxSearch.h"

namespace {

using wb::toolbox::ScoreSearch;
using wb::toolbox::SplitSearchWords;

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  for (const CString& w : SplitSearchWords(CString(text))) out.push_back(w.str());
  return out;
}

TEST(ToolboxSearch, WordsSplitAtEachSeparator) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"add", {"add"}},
      {"add float", {"add", "float"}},
      {"add  float", {"add", "", "float"}},  // two equal separators: an empty word between
      {"add, float", {"add", "float"}},      // two different ones: none
      {" add", {"add"}},                     // a separator at the start gives nothing
      {"a;b,c\td", {"a", "b", "c", "d"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a ", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text;
}

TEST(ToolboxSearch, ScoresFollowWhereTheWordsLie) {
  const auto words = SplitSearchWords(CString("add"));
  const struct {
    const char* name;
    int score;
  } cases[] = {
      {"Add", 2 * (1 + 100000 + 1 + 81) * 4},  // the whole name
      {"Add Float", 2 * (1 + 1 + 81) * 4},     // 664: at the start, followed by a space
      {"Float Add", 2 * (1 + 1 + 31) * 4},     // 264: after one space, at the end
      {"Float Adder", 2 * (1 + 0 + 31) * 4},   // inside no word's end
      {"Padding", 2 * (0 + 0 + 41) * 4},       // inside a word
      {"A B C D E xadd", 2 * (0 + 1 + 1) * 4},  // four spaces count at most
  };
  for (const auto& c : cases) {
    const auto s = ScoreSearch(words, CString(c.name), CString(), CString());
    EXPECT_TRUE(s.matches) << c.name;
    EXPECT_EQ(s.score, c.score) << c.name;
  }
  EXPECT_EQ(ScoreSearch(words, CString("Add"), CString(), CString()).score, 800664);
}

TEST(ToolboxSearch, KindNamesFallbacksAndEmptyWords) {
  // A word found only in the kind name moves the search there: "float" is then not looked for in
  // the display name "Float Box".
  const auto moved = ScoreSearch(SplitSearchWords(CString("edit float")), CString("Float Box"), CString("Edit"), CString());
  EXPECT_FALSE(moved.matches);
  const auto kind = ScoreSearch(SplitSearchWords(CString("edit")), CString("Float Box"), CString("Edit"), CString());
  EXPECT_TRUE(kind.matches);
  EXPECT_EQ(kind.score, 2 * (1 + 10 + 1 + 81) * 4);  // the whole kind name: 10, not 100000
  // The first word in neither name: every word must be in the help text; the score is the count.
  const auto help = ScoreSearch(SplitSearchWords(CString("reverb tail")), CString("Hall"), CString(),
                                CString("A long Reverb with a soft tail"));
  EXPECT_TRUE(help.matches);
  EXPECT_EQ(help.score, 2);
  EXPECT_FALSE(ScoreSearch(SplitSearchWords(CString("reverb echo")), CString("Hall"), CString(),
                           CString("A long reverb")).matches);
  // A later word missing from the names fails even when the help text has it.
  EXPECT_FALSE(ScoreSearch(SplitSearchWords(CString("hall reverb")), CString("Hall"), CString(),
                           CString("reverb")).matches);
  // Two spaces: the empty word matches every name at its start.
  const auto spaced = ScoreSearch(SplitSearchWords(CString("add  x")), CString("Add x"), CString(), CString());
  EXPECT_TRUE(spaced.matches);
  EXPECT_EQ(Words("add  x").size(), 3u);
}

// A toolbox of module-file rows named as given (entries without files).
struct NamedRows {
  CToolbox toolbox;
  std::vector<CGOToolboxItem*> rows;
  explicit NamedRows(const std::vector<const char*>& names) {
    for (const char* name : names) {
      auto* entry = new CModuleFileEntry();
      entry->SetName(CString(name));
      rows.push_back(toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, entry, false)));
    }
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const CGOToolboxItem* item : toolbox.GetShownItems()) out.push_back(item->GetName().str());
    return out;
  }
};

TEST(Toolbox, SearchOrdersByScoreThenName) {
  NamedRows t({"Float Add", "Add Float", "Multiply", "Add", "add"});
  t.toolbox.SetSearchText("add");
  t.toolbox.ApplyFilter(true);
  const auto shown = t.Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(CString(shown[0].c_str()).CompareNoCase("add"), 0);  // equal names in either order
  EXPECT_EQ(CString(shown[1].c_str()).CompareNoCase("add"), 0);
  EXPECT_EQ(shown[2], "Add Float");
  EXPECT_EQ(shown[3], "Float Add");
  EXPECT_EQ(t.toolbox.GetSelectedItem(), t.toolbox.GetShownItems().front());
  // The selected row filtered out is dropped; a search with no match selects nothing.
  t.toolbox.SetSearchText("zzz");
  t.toolbox.ApplyFilter(false);
  EXPECT_TRUE(t.toolbox.GetShownItems().empty());
  EXPECT_EQ(t.toolbox.GetSelectedItem(), nullptr);
}

TEST(Toolbox, SortModes) {
  NamedRows t({"C", "A", "D", "B"});
  t.rows[0]->SetLastUse(100);
  t.rows[2]->SetLastUse(200);
  t.rows[0]->SetInsertCount(5);
  t.rows[3]->SetInsertCount(7);
  t.rows[2]->SetFavorite(true);
  const struct {
    int mode;
    std::vector<std::string> order;
  } cases[] = {
      {kSortAlphabetic, {"A", "B", "C", "D"}},
      {kSortFavourites, {"D", "A", "B", "C"}},
      {kSortRecent, {"D", "C", "A", "B"}},  // never used last, by name among themselves
      {kSortMostUsed, {"B", "C", "A", "D"}},
  };
  for (const auto& c : cases) {
    t.toolbox.SetSortMode(c.mode);
    t.toolbox.ApplyFilter(true);
    EXPECT_EQ(t.Shown(), c.order) << c.mode;
  }
  EXPECT_EQ(t.toolbox.GetFavoriteItems(), std::vector<CGOToolboxItem*>{t.rows[2]});
  EXPECT_EQ(t.toolbox.GetRecentItems(), (std::vector<CGOToolboxItem*>{t.rows[2], t.rows[0]}));
}

TEST(Toolbox, KindAndTagFilters) {
  NamedRows t({"Plain", "Panel"});
  t.rows[0]->GetEntry()->GetTags() = {CString("Synth")};
  wb::ScopedRunMode mode(0);
  const float origin[2] = {0, 0};
  CGOToolboxItem* kind =
      t.toolbox.AddItem(std::make_unique<CGOToolboxItem>(&t.toolbox, CreateComponent(TypeIds::AllAdd, nullptr, origin), false));
  const struct {
    unsigned mask;
    std::vector<CString> tags;
    size_t shown;
  } cases[] = {
      {0, {}, 3}, {kKindPrimitive, {}, 1}, {kKindNoGui, {}, 2}, {kKindGui, {}, 0}, {kKindNoGui, {CString("Synth")}, 1},
      {0, {CString("synth")}, 0},  // tags compare exactly
  };
  for (const auto& c : cases) {
    t.toolbox.SetKindMask(c.mask);
    t.toolbox.SetSelectedTags(c.tags);
    t.toolbox.ApplyFilter(true);
    EXPECT_EQ(t.toolbox.GetShownItems().size(), c.shown) << c.mask;
  }
  EXPECT_EQ(kind->GetKey(), CToolboxItemKey::ForKind(TypeIds::AllAdd));
  EXPECT_FALSE(kind->GetName().IsEmpty());
}

TEST(Toolbox, ConnectorFilterOfModuleRows) {
  NamedRows t({"Template", "Stream", "Float"});
  // Without loadable modules the header lists stand; none were read, so every list is empty and
  // a selected type leaves the rows out.
  t.toolbox.SetSelectedConnectorTypes({ConnectorTypes::Float});
  t.toolbox.ApplyFilter(true);
  EXPECT_TRUE(t.toolbox.GetShownItems().empty());
  t.toolbox.SetSelectedConnectorTypes({});
  t.toolbox.ApplyFilter(true);
  EXPECT_EQ(t.toolbox.GetShownItems().size(), 3u);
}

TEST(Toolbox, DeviceSwitches) {
  using F = CPrimitiveSymbol;
  CGOToolboxItem::DeviceSwitches off, on;
  on.experimental = on.dmx = on.phidgets = true;
  const struct {
    unsigned flags;
    bool off, on;
  } cases[] = {
      {F::FlagListed, true, true},
      {F::FlagSdkModule, true, true},
      {F::FlagExperimental, false, true},  // bit 16 alone: only with experimental components shown
      {0, false, false},
      {F::FlagListed | F::FlagDmx, false, true},
      {F::FlagListed | F::FlagDmx | F::FlagWii, false, false},
      {F::FlagListed | F::FlagPhidgets, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindFlagsPassDeviceFilter(c.flags, off), c.off) << c.flags;
    EXPECT_EQ(KindFlagsPassDeviceFilter(c.flags, on), c.on) << c.flags;
  }
}

TEST(Toolbox, NoteItemUsedCountsKindsOnly) {
  wb::ScopedRunMode mode(0);
  CToolbox toolbox;
  const float origin[2] = {0, 0};
  CGOToolboxItem* add =
      toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, CreateComponent(TypeIds::AllAdd, nullptr, origin), false));
  CGOToolboxItem* mul = toolbox.AddItem(
      std::make_unique<CGOToolboxItem>(&toolbox, CreateComponent(TypeIds::AllMultiply, nullptr, origin), false));
  std::int64_t now = 1000;
  toolbox.SetClock([&] { return now; });
  toolbox.SetSortMode(kSortMostUsed);
  toolbox.ApplyFilter(true);
  toolbox.NoteItemUsed(TypeIds::AllMultiply);
  EXPECT_TRUE(toolbox.IsUsageChanged());
  EXPECT_EQ(mul->GetInsertCount(), 1u);
  EXPECT_EQ(mul->GetLastUse(), 1000);
  EXPECT_EQ(add->GetLastUse(), -1);
  EXPECT_EQ(toolbox.GetShownItems().front(), mul);  // resorted at once
  toolbox.ClearUsageChanged();
  toolbox.NoteItemUsed(-1);
  toolbox.NoteItemUsed(12345);
  EXPECT_FALSE(toolbox.IsUsageChanged());
}

TEST(Toolbox, SelectionSteps) {
  NamedRows t({"A", "B", "C"});
  t.toolbox.ApplyFilter(true);
  EXPECT_EQ(t.toolbox.GetSelectedItem()->GetName(), "A");
  t.toolbox.SelectNext(false);  // stays at the top
  EXPECT_EQ(t.toolbox.GetSelectedItem()->GetName(), "A");
  t.toolbox.SelectNext(true);
  t.toolbox.SelectNext(true);
  t.toolbox.SelectNext(true);
  EXPECT_EQ(t.toolbox.GetSelectedItem()->GetName(), "C");
  EXPECT_TRUE(t.rows[2]->IsChecked());
  EXPECT_FALSE(t.rows[0]->IsChecked());
  EXPECT_FALSE(t.toolbox.InsertSelected());  // no window
}

// Space in the view starts a new search: the text it had stays, selected, and the first character
// typed replaces it; the Space's own character does not reach the search. A click on the search
// box keeps the text for typing on.
TEST(Toolbox, SpaceStartsANewSearch) {
  // Keys as a keyboard gives them: a key, then its character when it types one.
  struct Press {
    UINT vk;
    char c;
    bool ctrl;
  };
  const Press space{VK_SPACE, ' ', false}, back{VK_BACK, 0, false};
  auto letter = [](char c) { return Press{static_cast<UINT>(c - 'a' + 'A'), c, false}; };
  const struct {
    const char* name;
    bool click;  // the search started by a click on the box instead of Space
    std::vector<Press> keys;
    const char* text;
  } cases[] = {
      {"Space, then a word", false, {space, letter('k'), letter('n')}, "kn"},
      {"Space, then Backspace", false, {space, back}, ""},
      {"Space, then Space", false, {space, space, letter('k')}, "k"},
      {"Space, then Ctrl+A", false, {space, {'A', 0, true}, letter('k')}, "k"},
      {"a click on the box", true, {letter('k')}, "dsp codek"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NamedRows t({"DSP Code", "Knob"});
    t.toolbox.SetSearchText("dsp code");
    t.toolbox.ActivateSearch();
    t.toolbox.LeaveSearch();  // a click in the view
    ASSERT_FALSE(t.toolbox.IsSearchActive());
    if (c.click) t.toolbox.ActivateSearch();
    for (size_t k = 0; k < c.keys.size(); ++k) {
      ASSERT_TRUE(t.toolbox.HandleSearchKey(c.keys[k].vk, false, c.keys[k].ctrl));
      if (k == 0 && !c.click) {
        EXPECT_TRUE(t.toolbox.IsSearchActive());
        EXPECT_TRUE(t.toolbox.IsSearchTextSelected());
        EXPECT_EQ(t.toolbox.GetSearchText(), "dsp code");  // shown until something is typed
      }
      if (c.keys[k].c) EXPECT_TRUE(t.toolbox.TypeSearchCharacter(c.keys[k].c));
    }
    EXPECT_EQ(t.toolbox.GetSearchText().str(), std::string(c.text));
    EXPECT_FALSE(t.toolbox.IsSearchTextSelected());
  }
  // An empty search started by Space has nothing selected and takes no blank.
  NamedRows t({"Knob"});
  ASSERT_TRUE(t.toolbox.HandleSearchKey(VK_SPACE, false));
  EXPECT_FALSE(t.toolbox.IsSearchTextSelected());
  EXPECT_TRUE(t.toolbox.TypeSearchCharacter(' '));
  EXPECT_TRUE(t.toolbox.TypeSearchCharacter('k'));
  EXPECT_EQ(t.toolbox.GetSearchText(), "k");
}

TEST(ToolboxItemKey, LocationsCompareByKindAndPathIgnoringCase) {
  EXPECT_EQ(CToolboxItemKey(-1, CModuleFileLocation(2, "Sub\\A.hom")), CToolboxItemKey(-1, CModuleFileLocation(2, "sub\\a.HOM")));
  EXPECT_FALSE(CToolboxItemKey(-1, CModuleFileLocation(2, "A.hom")) == CToolboxItemKey(-1, CModuleFileLocation(3, "A.hom")));
  EXPECT_FALSE(CToolboxItemKey::ForKind(5) == CToolboxItemKey::ForKind(6));
  EXPECT_EQ(CToolboxItemKey::ForKind(5), CToolboxItemKey::ForKind(5));
}

}  // namespace
