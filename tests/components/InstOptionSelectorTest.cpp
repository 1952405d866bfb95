// The option-selector base and the kinds on it that need no devices: clicks and the selection
// rules (single and multiple choice, disabled options, re-applying through the kind's select),
// the geometry of rows, texts, the option area and resizing, text fitting, the record (version
// gate, damaged counts), the immediate redraw of the options; the index selector's splitting,
// options, selection repair and triggers; the settings selector's values; the button trigger.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/logic/InstButtonTrigger.h"
#include "components/logic/InstIndexSelector.h"
#include "components/logic/InstOptionSelector.h"
#include "components/host/InstXSettings.h"
#include "editor/session/EditorSession.h"
#include "look/DrawingHelpers.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

// A selector with the options, choice mode and margins a test sets; it records the kind-side
// select and deselect calls and can disable options.
class CTestSelector : public CInstOptionSelector {
 public:
  CTestSelector(CInstCustom* parent, std::vector<CString> options, bool single, Gdiplus::PointF at = {10, 20})
      : CInstOptionSelector(wbtest::kTestTypeId, parent, at) {
    SetOptions(std::move(options));
    SetSingleChoice(single);
  }
  using CInst::AddOutput;
  using CInstOptionSelector::SetNarrowMargin;
  using CInstOptionSelector::SetTextInset;
  void SelectOption(int index, bool notify) override {
    calls.push_back(notify ? "select!" + std::to_string(index) : "select" + std::to_string(index));
    if (!refused.count(index)) CInstOptionSelector::SelectOption(index, notify);
  }
  void DeselectOption(int index) override {
    calls.push_back("deselect" + std::to_string(index));
    CInstOptionSelector::DeselectOption(index);
  }
  bool IsOptionDisabled(int index) override { return disabled.count(index) > 0; }
  std::vector<std::string> calls;
  std::set<int> disabled, refused;
};

CGuiMouseEvent Press(float x, float y, int kind = CGuiMouseEvent::LeftDown) {
  CGuiMouseEvent e;
  e.m_kind = kind;
  e.m_x = x;
  e.m_y = y;
  return e;
}

// A click at a point relative to the component (placed at 10, 20).
void Click(CInstOptionSelector& s, float x, float y, int kind = CGuiMouseEvent::LeftDown) {
  CGuiMouseEvent e = Press(10 + x, 20 + y, kind);
  s.OnMouse(&e);
}

void ExpectRect(const Gdiplus::RectF& got, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(got.X, x, 1e-5) << what;
  EXPECT_NEAR(got.Y, y, 1e-5) << what;
  EXPECT_NEAR(got.Width, w, 1e-5) << what;
  EXPECT_NEAR(got.Height, h, 1e-5) << what;
}

TEST(OptionSelector, HeightFollowsTheOptions) {
  wbtest::Schematic s;
  const struct {
    int options, height;
  } cases[] = {{0, 5}, {1, 5}, {2, 7}, {3, 9}, {10, 23}};
  for (const auto& c : cases) {
    CTestSelector sel(s.root(), std::vector<CString>(static_cast<size_t>(c.options), "x"), true);
    EXPECT_EQ(sel.GetHeight(), c.height) << c.options;
  }
}

TEST(OptionSelector, ClicksToggleSingleChoice) {
  wbtest::Schematic s;
  CTestSelector sel(s.root(), {"a", "b", "c"}, true);
  sel.SetSelected(2);
  Click(sel, 1, 2.2f + 4 + 0.5f);  // row 2: deselects
  EXPECT_EQ(sel.GetFirstSelected(), -1);
  Click(sel, 1, 2.2f + 2 + 0.5f);  // row 1: selects it, as a pick
  EXPECT_EQ(sel.GetFirstSelected(), 1);
  EXPECT_EQ(sel.calls, (std::vector<std::string>{"deselect2", "select!1"}));
  Click(sel, 5, 2.2f + 0.5f);  // row 0 replaces it
  EXPECT_EQ(sel.GetFirstSelected(), 0);
  EXPECT_EQ(sel.GetSelectedCount(), 1);
  // Only a left press counts.
  for (int kind : {CGuiMouseEvent::LeftUp, CGuiMouseEvent::RightDown, CGuiMouseEvent::Move, CGuiMouseEvent::LeftDoubleClick}) {
    Click(sel, 5, 2.2f + 2.5f, kind);
    EXPECT_EQ(sel.GetFirstSelected(), 0) << kind;
  }
}

TEST(OptionSelector, ClicksToggleMultipleChoiceAndSkipDisabledOptions) {
  wbtest::Schematic s;
  CTestSelector sel(s.root(), {"a", "b", "c", "d"}, false);
  sel.disabled = {2};
  Click(sel, 1, 2.5f);
  Click(sel, 1, 8.5f);
  Click(sel, 1, 6.5f);  // disabled: not selected
  EXPECT_EQ(sel.GetSelectedIndexes(), (std::vector<int>{0, 3}));
  EXPECT_EQ(sel.GetFirstSelected(), 0);
  EXPECT_EQ(sel.GetSelectedCount(), 2);
  // A selected option that became disabled is still deselected by a click.
  sel.disabled = {0};
  Click(sel, 1, 2.5f);
  EXPECT_EQ(sel.GetSelectedIndexes(), (std::vector<int>{3}));
  // A select the kind refuses leaves the option clear.
  sel.refused = {1};
  Click(sel, 1, 4.5f);
  EXPECT_FALSE(sel.IsSelected(1));
}

TEST(OptionSelector, ClickPointsFindRowsByTheirEdges) {
  wbtest::Schematic s;
  // Width 12: rows are 9.5 wide; narrow margin from 0.5, wide from 2. Rows 2.2 + 2i, 1.6 high;
  // the item under the mouse is the rows' bounding rectangle, gaps included.
  const struct {
    bool narrow;
    float x, y;
    int row;
    bool item;
  } cases[] = {
      {true, 0.5f, 2.2f, 0, true},    {true, 0.49f, 2.5f, -1, false}, {true, 9.99f, 2.5f, 0, true},
      {true, 10.0f, 2.5f, -1, false}, {true, 5, 3.79f, 0, true},      {true, 5, 3.81f, -1, true},
      {true, 5, 4.1f, -1, true},      {true, 5, 4.2f, 1, true},       {true, 5, 6.2f, 2, true},
      {true, 5, 7.79f, 2, true},      {true, 5, 8.2f, -1, false},     {true, 5, 2.19f, -1, false},
      {false, 1.9f, 2.5f, -1, false}, {false, 2.0f, 2.5f, 0, true},   {false, 11.49f, 4.5f, 1, true},
      {false, 11.5f, 4.5f, -1, false},
  };
  for (const auto& c : cases) {
    CTestSelector sel(s.root(), {"a", "b", "c"}, true);
    sel.SetNarrowMargin(c.narrow);
    EXPECT_EQ(sel.OptionAt(c.x, c.y), c.row) << c.narrow << " " << c.x << ", " << c.y;
    EXPECT_EQ(sel.GetItemAt({c.x, c.y}) != nullptr, c.item) << c.narrow << " " << c.x << ", " << c.y;
  }
  CTestSelector none(s.root(), {}, true);
  EXPECT_EQ(none.GetItemAt({3, 3}), nullptr);
  CTestSelector some(s.root(), {"a", "b"}, true);
  ASSERT_NE(some.GetItemAt({3, 4.0f}), nullptr);  // between the rows, inside their bounds
  EXPECT_EQ(some.GetItemAt({3, 4.0f})->m_cursor, -1);
}

TEST(OptionSelector, RowsTextsAndAreasInGridUnits) {
  wbtest::Schematic s;
  CTestSelector sel(s.root(), {"a", "b"}, true);
  ExpectRect(sel.RowRect(0), 0.5f, 2.2f, 9.5f, 1.6f, "row 0");
  ExpectRect(sel.RowRect(1), 0.5f, 4.2f, 9.5f, 1.6f, "row 1");
  ExpectRect(sel.TextRect(1, false), 0.75f, 4.3f, 9.25f, 1.6f, "text");
  ExpectRect(sel.TextRect(1, true), 1.0f, 4.3f, 9.0f, 1.6f, "selected text");
  ExpectRect(sel.EmptyTextRect(), 0.5f, 2.3f, 10.0f, 1.6f, "empty text");
  ExpectRect(sel.RowsBounds(), 0.5f, 2.2f, 9.5f, 3.6f, "bounds");
  ExpectRect(sel.GetRect(8), 9 * 8, 20 * 8, 14 * 8, 7 * 8, "rect");
  ExpectRect(sel.GetLabelRect({10, 20}), 10, 18.5f, 14, 2, "label");
  ExpectRect(sel.OptionAreaRect(8), 10 * 8, 160, 10 * 8, 6 * 8, "option area");
  sel.SetTextInset(0.5f);
  ExpectRect(sel.TextRect(0, false), 1.25f, 2.3f, 8.75f, 1.6f, "inset text");
  ExpectRect(sel.EmptyTextRect(), 1.0f, 2.3f, 9.5f, 1.6f, "inset empty text");
  sel.SetNarrowMargin(false);
  ExpectRect(sel.RowRect(0), 2.0f, 2.2f, 9.5f, 1.6f, "wide row");
  ExpectRect(sel.TextRect(0, true), 2.0f, 2.3f, 8.5f, 1.6f, "wide selected text");
  ExpectRect(sel.EmptyTextRect(), 1.5f, 2.3f, 9.5f, 1.6f, "wide empty text");
  ExpectRect(sel.OptionAreaRect(2), 9 * 2 + 3 * 2, 40, 10 * 2, 6 * 2, "wide option area");
}

TEST(OptionSelector, ResizeRoundsKeepsSixAndMovesTheOutputs) {
  wbtest::Schematic s;
  const struct {
    float requested, width;
    bool changed;
  } cases[] = {{5, 6, true}, {10.6f, 9, true}, {14, 12, false}, {8.4f, 6, true}, {NAN, 6, true}, {1e9f, 1000, true}};
  for (const auto& c : cases) {
    CTestSelector sel(s.root(), {"a"}, true);
    sel.AddOutput(Int, 3, 5);
    EXPECT_EQ(sel.Resize({c.requested, 8}), c.changed) << c.requested;
    EXPECT_EQ(sel.GetWidth(), c.width) << c.requested;
    const Gdiplus::PointF at = sel.GetOutput(0)->GetPosition();
    EXPECT_EQ(at.X, 10 + c.width) << c.requested;
    EXPECT_EQ(at.Y, 25) << c.requested;
  }
}

TEST(OptionSelector, FittingTextsKeepsTheLongestPrefixThatFits) {
  auto chars = [](const CString& t) { return static_cast<float>(t.GetLength()); };
  const struct {
    const char* text;
    float width;
    const char* shown;
  } cases[] = {{"abc", 6, "abc"},       {"abcdef", 6, "ab..."},  {"abcde", 6, "abcde"}, {"abcdefgh", 8, "abcd..."}, {"abcdefgh", 9, "abcdefgh"},
               {"abcdef", 3, "..."},     {"", 1, ""},             {"a", 0.5f, "..."}};
  for (const auto& c : cases) EXPECT_EQ(CInstOptionSelector::FitText(c.text, c.width, chars), CString(c.shown)) << c.text;
}

TEST(OptionSelector, ReapplySelectsAgainThroughTheKind) {
  wbtest::Schematic s;
  CTestSelector multi(s.root(), {"a", "b", "c", "d"}, false);
  multi.SetSelected(1);
  multi.SetSelected(3);
  multi.disabled = {3};
  multi.ReapplySelection();
  EXPECT_EQ(multi.calls, (std::vector<std::string>{"select1"}));
  EXPECT_EQ(multi.GetSelectedIndexes(), (std::vector<int>{1}));
  CTestSelector single(s.root(), {"a", "b"}, true);
  single.SetSelected(1);
  single.ReapplySelection();
  single.SetSelected(-1);
  single.ReapplySelection();
  EXPECT_EQ(single.calls, (std::vector<std::string>{"select1", "deselect-1"}));
  // Multiple choice grows the flags; negative and far indexes are ignored.
  multi.SetSelected(40);
  multi.SetSelected(-2);
  multi.SetSelected(CInstOptionSelector::kMaxOptionIndex);
  EXPECT_EQ(multi.GetSelectedIndexes(), (std::vector<int>{1, 40}));
  multi.ClearSelected(1000);  // outside the flags: nothing
  EXPECT_EQ(multi.GetSelectedCount(), 2);
}

std::vector<BYTE> Save(CInst& c) {
  return wb::test::StoreBytes([&](CArchive& ar) { c.SaveData(ar); });
}

void Load(CInst& c, const std::vector<BYTE>& bytes, int version = 200) {
  wb::test::ArchiveOver over(bytes);
  c.LoadData(over.ar, version);
}

TEST(OptionSelector, RecordSavesSizesAndSelection) {
  wbtest::Schematic s;
  CTestSelector multi(s.root(), {"a", "b", "c", "d"}, false);
  multi.SetSelected(3);
  multi.SetSelected(0);
  multi.Resize({16, 8});
  EXPECT_EQ(Save(multi), Bytes().u32f(14).u32f(8).i32(2).i32(0).i32(3).data);
  // Loading: option 3 gone, the width resized from the record.
  CTestSelector back(s.root(), {"a", "b", "c", "d"}, false);
  back.disabled = {3};
  Load(back, Bytes().u32f(10.6f).u32f(7).i32(2).i32(0).i32(3).data);
  EXPECT_EQ(back.GetSelectedIndexes(), (std::vector<int>{0}));
  EXPECT_EQ(back.GetWidth(), 11);
  EXPECT_EQ(back.GetStoredHeight(), 7);
  EXPECT_EQ(back.calls, (std::vector<std::string>{"select0"}));
  // Before version 13 there is nothing to read: no selection, no resize.
  CTestSelector old(s.root(), {"a", "b"}, true);
  Load(old, Bytes().u32f(30).u32f(7).i32(1).data, 12);
  EXPECT_EQ(old.GetFirstSelected(), -1);
  EXPECT_EQ(old.GetWidth(), 12);
  CTestSelector single(s.root(), {"a", "b"}, true);
  Load(single, Bytes().u32f(12).u32f(8).i32(1).data);
  EXPECT_EQ(single.GetFirstSelected(), 1);
  EXPECT_EQ(Save(single), Bytes().u32f(12).u32f(8).i32(1).data);
  // A damaged count is refused before anything is selected.
  for (int count : {-1, CInstOptionSelector::kMaxOptionIndex + 1}) {
    CTestSelector bad(s.root(), {"a"}, false);
    EXPECT_THROW(Load(bad, Bytes().u32f(12).u32f(8).i32(count).data), std::runtime_error) << count;
  }
}

TEST(OptionSelector, RedrawsItsOptionAreaOnlyInTheOpenModule) {
  wbtest::Schematic s;
  wb::test::CRecordingView view;
  EditorSessionOf(s.synth).SetSchematicView(&view);
  auto* sel = s.Add(new CTestSelector(s.root(), {"a", "b", "c"}, true));
  s.synth.Session().SetCurrentModule(nullptr);
  sel->RedrawOptions();
  EXPECT_TRUE(view.rects.empty());
  s.synth.Session().SetCurrentModule(s.root());
  view.offset = {4, 8};
  sel->RedrawOptions();
  // GetRect at the module's zoom (x - 1, y, width + 2, 9), cut by 1 and 3 units, 8 high.
  const float z = s.root()->GetViewZoom();
  ASSERT_EQ(view.rects.size(), 1u);
  EXPECT_EQ(view.rects[0], (CPixelRect{static_cast<int>(std::lround(10 * z - 4)), static_cast<int>(std::lround(20 * z - 8)),
                                       static_cast<int>(std::lround(10 * z - 4)) + static_cast<int>(std::lround(10 * z)),
                                       static_cast<int>(std::lround(20 * z - 8)) + static_cast<int>(std::lround(8 * z))}));
  // A click repaints the whole window.
  Click(*sel, 1, 2.5f);
  EXPECT_EQ(view.repaints, 1);
  EditorSessionOf(s.synth).SetSchematicView(nullptr);
}

TEST(OptionSelector, DrawsRowsInTheColoursOfTheirState) {
  StartupGdiplus();
  wbtest::Schematic s;
  // Blank texts, so that a row's middle shows its fill: plain, selected, disabled.
  CTestSelector sel(s.root(), {" ", " ", " "}, false, {0, 0});
  sel.SetSelected(1);
  sel.disabled = {2};
  const float zoom = 16;
  auto pixel = [](Gdiplus::Bitmap& b, float x, float y) {
    Gdiplus::ARGB p = 0;
    b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &p);
    return p;
  };
  for (bool narrow : {true, false}) {
    sel.SetNarrowMargin(narrow);
    Gdiplus::Bitmap bitmap(300, 200, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    sel.DrawContents(&g, {1, 0}, zoom);
    const int states[] = {0, 6, 3};
    for (int i = 0; i < 3; ++i) {
      const Gdiplus::RectF row = sel.RowRect(i);
      const float x = (1 + row.X + row.Width / 2) * zoom, y = (row.Y + row.Height / 2) * zoom;
      EXPECT_EQ(pixel(bitmap, x, y), GetSchematicStyle(sel.GetStyleBase() + states[i]).GetColour()) << narrow << i;
      // Outside the row, left of it: nothing.
      EXPECT_EQ(pixel(bitmap, (1 + row.X) * zoom - 3, y), 0u) << narrow << i;
    }
  }
  // Zoom 0 draws nothing; without options the empty text is drawn in its colour.
  Gdiplus::Bitmap none(300, 200, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&none);
  sel.DrawContents(&g, {1, 0}, 0);
  CTestSelector empty(s.root(), {}, true, {0, 0});
  empty.DrawContents(&g, {1, 0}, zoom);
  int inked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) inked += pixel(none, static_cast<float>(x), static_cast<float>(y)) != 0;
  EXPECT_GT(inked, 0);
  const Gdiplus::RectF text = empty.EmptyTextRect();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      if (pixel(none, static_cast<float>(x), static_cast<float>(y)) != 0) {
        EXPECT_GE(x, static_cast<int>((1 + text.X) * zoom) - 1);
        EXPECT_LE(x, static_cast<int>((1 + text.X + text.Width) * zoom) + 1);
        EXPECT_GE(y, static_cast<int>(text.Y * zoom) - 1);
        EXPECT_LE(y, static_cast<int>((text.Y + text.Height) * zoom) + 1);
      }
}

// --- the index selector ---

TEST(IndexSelector, SplitsOptionTexts) {
  const struct {
    const char* text;
    std::vector<CString> options;
  } cases[] = {
      {"b,a,c", {"b", "a", "c"}},   {"a,,b", {"a", "", "b"}},        {"a\r\n\nb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},   {"a\r\n\r\nb", {"a", "", "b"}},  {", a", {"a"}},
      {"a,", {"a"}},                {"  ", {""}},                    {"", {}},
      {",", {}},                    {" x , y\r\nz\n", {"x", "y", "z"}}, {"\n,a", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CInstIndexSelector::SplitOptions(c.text), c.options) << c.text;
}

struct IndexRig {
  wbtest::Schematic s;
  CInstIndexSelector* sel;
  wbtest::CProbe* text;
  wbtest::CProbe* sort;
  wbtest::CProbe* out;
  IndexRig() {
    const float at[2] = {0, 0};
    sel = static_cast<CInstIndexSelector*>(s.Add(wb::FindTypeIdRow(TypeIds::IndexSelector)->creator(TypeIds::IndexSelector, s.root(), at)));
    text = s.Probe({}, {String});
    sort = s.Probe({}, {Boolean});
    out = s.Probe({Int, String}, {});
    s.Link(text, 0, sel, 0);
    s.Link(sort, 0, sel, 1);
    s.Link(sel, 0, out, 0);
    s.Link(sel, 1, out, 1);
  }
  // The output indexes fired since the last call.
  std::vector<WORD> Fired() {
    std::vector<WORD> f;
    for (const auto& t : out->triggers) f.push_back(t.index);
    out->triggers.clear();
    return f;
  }
  void Trigger(WORD input) { sel->L2R_TriggerId(sel->NewTriggerId(), input); }
};

TEST(IndexSelector, OptionsSortingAndSelectionRepair) {
  IndexRig r;
  EXPECT_EQ(r.sel->GetHeight(), 9);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 0);
  EXPECT_EQ(r.sel->R2L_GetString(0, 1), "");
  r.text->text = "b,a,c";
  r.Trigger(0);
  EXPECT_EQ(r.sel->GetOptions(), (std::vector<CString>{"b", "a", "c"}));
  EXPECT_EQ(r.sel->R2L_GetString(0, 1), "b");
  EXPECT_EQ(r.Fired(), (std::vector<WORD>{0, 1}));
  // Sorting only when the text changes.
  r.sort->boolean = true;
  r.Trigger(1);
  EXPECT_EQ(r.sel->GetOptions(), (std::vector<CString>{"b", "a", "c"}));
  EXPECT_TRUE(r.Fired().empty());
  r.text->text = "b,a,c,d";
  r.Trigger(0);
  EXPECT_EQ(r.sel->GetOptions(), (std::vector<CString>{"a", "b", "c", "d"}));
  // A click picks; clicking the picked one keeps it.
  CGuiMouseEvent e = Press(2, 2.2f + 6 + 0.5f);
  r.sel->OnMouse(&e);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 3);
  EXPECT_EQ(r.sel->R2L_GetString(0, 1), "d");
  EXPECT_EQ(r.sel->GetHeight(), 11);
  r.Fired();
  r.sel->OnMouse(&e);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 3);
  EXPECT_TRUE(r.Fired().empty());
  // Fewer options than the selection: option 0, and one trigger out of both outputs.
  r.text->text = "x,y";
  r.Trigger(0);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 0);
  EXPECT_EQ(r.Fired(), (std::vector<WORD>{0, 1}));
  // No options: index 0, text empty.
  r.text->text = "";
  r.Trigger(0);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 0);
  EXPECT_EQ(r.sel->GetFirstSelected(), -1);
  EXPECT_EQ(r.sel->R2L_GetString(0, 1), "");
}

TEST(IndexSelector, SelectsByTextAndJoinsOptionsForItsEditor) {
  IndexRig r;
  wbtest::CProbe* find = r.s.Probe({}, {String});
  r.s.Link(find, 0, r.sel, 2);
  r.text->text = "a,b,c";
  find->text = "b";
  r.Trigger(2);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 1);
  find->text = "x";
  r.Trigger(2);
  EXPECT_EQ(r.sel->R2L_GetInt(0, 0), 1);
  EXPECT_TRUE(r.Fired() == (std::vector<WORD>{0, 1}));
  // The joined options only while the editor is shown; empty options left out.
  r.text->text = "b,,a";
  r.sort->boolean = true;
  r.Trigger(0);
  EXPECT_EQ(r.sel->R2L_GetString(0, 2), "");
  r.sel->ToggleEditor();
  EXPECT_TRUE(r.sel->IsEditorShown());
  EXPECT_EQ(r.sel->R2L_GetString(0, 2), "a,b");
  // Saved after the selector's record: editor shown, has editor, and the layout of the editor
  // module's two panels (the drop list, then the label) and the order value of its "Properties"
  // input (stored 20000, read 10000 later).
  const std::vector<BYTE> saved = Save(*r.sel);
  Bytes expected;
  expected.u32f(12).u32f(8).i32(r.sel->GetFirstSelected()).u8(1).u8(1).i32(2);
  expected.u32f(9).u32f(0).i32(13).i32(8).u32f(9).u32f(2).u8(0).u8(0).u8(0).u8(0).u8(1);
  expected.u32f(-12).u32f(-13).u32f(9).u32f(2);
  expected.u32f(0).u32f(0).i32(13).i32(6).u32f(9).u32f(2).u8(0).u8(0).u8(0).u8(0).u8(1);
  expected.u32f(-21).u32f(-13).u32f(9).u32f(2);
  expected.i32(1).u16(30000);
  EXPECT_EQ(wb::test::FirstDifference(saved, expected.data), -1) << saved.size();
}

// The editor's undo of a first Make Property lets the editor go: never while it is shown; hidden
// again, the record is the one from before the editor was made.
TEST(IndexSelector, LetsGoOfItsHiddenEditor) {
  IndexRig r;
  r.text->text = "a,b";
  r.Trigger(0);
  const std::vector<BYTE> plain = Save(*r.sel);
  EXPECT_TRUE(r.sel->DropPropertyEditor());
  r.sel->ToggleEditor();
  ASSERT_NE(r.sel->GetPropertyEditor(), nullptr);
  EXPECT_FALSE(r.sel->DropPropertyEditor());
  EXPECT_NE(r.sel->GetPropertyEditor(), nullptr);
  r.sel->ToggleEditor();
  EXPECT_NE(Save(*r.sel), plain);
  EXPECT_TRUE(r.sel->DropPropertyEditor());
  EXPECT_EQ(r.sel->GetPropertyEditor(), nullptr);
  EXPECT_EQ(Save(*r.sel), plain);
}

// --- the settings selector ---

TEST(XSettings, PicksAnEngineValue) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* sel = static_cast<CInstXSettings*>(s.Add(wb::FindTypeIdRow(TypeIds::XSettings)->creator(TypeIds::XSettings, s.root(), at)));
  wbtest::CProbe* out = s.Probe({Float}, {});
  s.Link(sel, 0, out, 0);
  EXPECT_EQ(sel->GetOptionCount(), 6);
  EXPECT_EQ(sel->GetOptions()[2], "ASIO Frames Prefered Size");
  EXPECT_EQ(sel->GetHeight(), 15);
  EXPECT_TRUE(sel->IsSuperseded());
  EXPECT_EQ(sel->R2L_GetFloat(0, 0), 0.0f);
  CGuiMouseEvent e = Press(2, 2.2f + 0.5f);
  sel->OnMouse(&e);
  EXPECT_EQ(out->triggers.size(), 1u);
  EXPECT_EQ(sel->R2L_GetInt(0, 0), 8);
  const struct {
    int entry;
    float value;
  } cases[] = {{0, 8}, {1, std::trunc(s.synth.GetSampleRate())}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {-1, 0}, {9, 0}};
  for (const auto& c : cases) {
    sel->SetSelected(c.entry);
    EXPECT_EQ(sel->R2L_GetFloat(0, 0), c.value) << c.entry;
    EXPECT_EQ(sel->R2L_GetInt(0, 0), static_cast<int>(c.value)) << c.entry;
    EXPECT_EQ(sel->R2L_GetFloat(0, 1), 0.0f);
  }
  // Deselecting by a click fires nothing; the record is the selector's.
  sel->SetSelected(0);
  sel->OnMouse(&e);
  EXPECT_EQ(out->triggers.size(), 1u);
  EXPECT_EQ(Save(*sel), Bytes().u32f(12).u32f(8).i32(-1).data);
}

// --- the button trigger ---

TEST(ButtonTrigger, PressOnTheButtonFiresAndTheRecordIsKept) {
  wbtest::Schematic s;
  const float at[2] = {10, 20};
  auto* button = static_cast<CInstButtonTrigger*>(s.Add(wb::FindTypeIdRow(TypeIds::ButtonTrigger)->creator(TypeIds::ButtonTrigger, s.root(), at)));
  wbtest::CProbe* out = s.Probe({Trigger}, {});
  s.Link(button, 0, out, 0);
  const Gdiplus::RectF r = button->ButtonRect();
  ASSERT_GT(r.Width, 0);
  const struct {
    float x, y;
    bool inside;
  } cases[] = {{r.X, r.Y, true}, {r.X + r.Width - 0.01f, r.Y + r.Height - 0.01f, true}, {r.X + r.Width, r.Y, false},
               {r.X, r.Y + r.Height, false}, {r.X - 0.01f, r.Y + 1, false}};
  for (const auto& c : cases) EXPECT_EQ(button->GetItemAt({c.x, c.y}) != nullptr, c.inside) << c.x << ", " << c.y;
  CGuiMouseEvent press = Press(10 + r.X + 0.5f, 20 + r.Y + 0.5f);
  button->OnMouse(&press);
  CGuiMouseEvent up = Press(10 + r.X + 0.5f, 20 + r.Y + 0.5f, CGuiMouseEvent::LeftUp);
  button->OnMouse(&up);
  EXPECT_EQ(out->triggers.size(), 1u);
  // Without an editor, editor output does nothing; the property record round-trips.
  button->OnEditorOutput(77, 1);
  EXPECT_EQ(out->triggers.size(), 1u);
  const std::vector<BYTE> record = Bytes().u8(1).u8(1).i32(1).u32f(1).u32f(2).i32(3).i32(4).u32f(5).u32f(6)
                                       .u8(1).u8(0).u8(0).u8(1).u8(0).i32(1).u16(7).data;
  Load(*button, record, 200);
  EXPECT_TRUE(button->IsPropertyEnabled());
  EXPECT_EQ(Save(*button), record);
  button->OnEditorOutput(77, 1);
  ASSERT_EQ(out->triggers.size(), 2u);
  EXPECT_EQ(out->triggers[1].id, 77u);
  button->ToggleMakeProperty();
  EXPECT_FALSE(button->IsPropertyEnabled());
}

}  // namespace
