// The panel's text field, drop list and dialog components with stand-ins for the window layer:
// the field's fire counts with and without "fire at end only", Escape, a held mouse, repeated
// text triggers, the password's saved text and the drawing while open; the drop list's ids,
// headers, separators, columns, check mark and dismissal; the file dialog's filter rules, default
// extension, name, mode and title; the colour's alpha; the message box's buttons and answers;
// the multi-line text's MIDI texts, values, size and line flags of each file version.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/PanelDialogs.h"
#include "components/gui/PanelEdit.h"
#include "components/text/InstMultiLineEdit.h"
#include "engine/Synth.h"
#include "model/GuiMouseEvent.h"
#include "model/PanelControlsFace.h"
#include "model/PopupList.h"
#include "model/SchematicControlArea.h"
#include "model/values/MidiMessage.h"
#include "platform/Archive.h"
#include "platform/ColourDialog.h"
#include "platform/Dialogs.h"
#include "platform/File.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/FakePanelControls.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

using wbtest::CFakeControls;

// The top of a chain: the panel's window area, and an area at output 1.
class CHost : public wbtest::CPinned {
 public:
  // The constructor's body runs after the members below it are built, so the address of window is
  // already valid here. The pointer refers into this object, which must therefore stay where it
  // is.
  explicit CHost(CInstCustom* parent) : CPinned(parent, {}, {View, Area}) { answer.window = &window; }
  // Panel units, not pixels: x runs from 2 to 10 and y from 2 to 4. The click and pixel
  // expectations of the tests follow from these numbers.
  Gdiplus::RectF area{2, 2, 8, 2};
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD) override { return &area; }
  CSchematicControlArea* R2L_GetWndArea(DWORD, Gdiplus::RectF* a, float zoom, WORD) override {
    // The scale is fixed at 8 pixels a unit whatever zoom is passed, so the area (2, 2, 8, 2)
    // becomes (16, 16, 64, 16).
    answer.area = Gdiplus::RectF(a->X * 8, a->Y * 8, a->Width * 8, a->Height * 8);
    answer.zoom = zoom;
    // The same object is handed out on each call, so a later call overwrites the area and zoom an
    // earlier caller still points to.
    return &answer;
  }
  CWnd window;
  CSchematicControlArea answer;
};

// The end of a chain: counts the draws that reach it.
class CDrawn : public wbtest::CPinned {
 public:
  explicit CDrawn(CInstCustom* parent) : CPinned(parent, {View}, {}) {}
  void L2R_TriggerIdDraw(DWORD, Gdiplus::Graphics*, Gdiplus::PointF*, float, const Gdiplus::RectF*, int, WORD) override {
    ++draws;
  }
  int draws = 0;
};

// What the component saves.
std::vector<BYTE> Saved(CInst* c) {
  // The inner block destroys the archive before the length is read, so that anything it still
  // buffers has reached the file.
  CMemFile file;
  {
    CArchive out(&file, CArchive::store);
    c->SaveData(out);
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Writing left the position at the end of the file; without going back, Read would find no
  // bytes.
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// A test, or a round of a loop, that builds a new fixture starts with a fresh schematic, so no
// trigger, link or open control carries over from the one before.
struct PanelControlsFixture {
  CFakeControls controls;
  wbtest::Schematic s;
  // Initialised from s, so it has to stay declared after it.
  CHost* host = s.Add(new CHost(s.root()));
  // Returns the base class. Callers cast with static_cast, which checks nothing, so the type id
  // and the class in the cast must belong together.
  CInst* Make(int typeId) { return s.Add(wbtest::MakeKind(typeId, s.root())); }
  // Builds a probe with one trigger input per output of c and links them number to number, so the
  // index of a recorded trigger is the number of the output that fired. What fired before the call
  // is not recorded.
  CProbe* Listen(CInst* c) {
    CProbe* p = s.Probe(std::vector<int>(c->GetOutputCount(), Trigger), {});
    for (int i = 0; i < c->GetOutputCount(); ++i) s.Link(c, i, p, i);
    return p;
  }
  static int Count(const CProbe* p, int output) {
    int n = 0;
    // The comparison adds 1 for a trigger from the wanted output and 0 for the others.
    for (const auto& t : p->triggers) n += t.index == output;
    return n;
  }
};

// --- text field ---

TEST(GuiEdit, FiresAtEveryChangeOrAtTheEnd) {
  // Both rounds type the same three characters and close without Escape; the flag on input 6 is
  // the difference between them.
  for (const bool atEnd : {false, true}) {
    PanelControlsFixture f;
    auto* edit = static_cast<CInstGuiEdit*>(f.Make(TypeIds::GuiEdit));
    f.s.Link(f.host, 0, edit, 0);
    f.s.Link(f.host, 1, edit, 1);
    CProbe* flag = f.s.Probe({}, {Boolean});
    // The component asks the probe for this value through the link, so it has to be set before the
    // typing starts.
    flag->boolean = atEnd;
    f.s.Link(flag, 0, edit, 6);
    CProbe* heard = f.Listen(edit);
    ASSERT_TRUE(edit->OpenEdit());
    EXPECT_TRUE(edit->R2L_GetBoolean(0, 2));
    f.controls.Type(*edit, "abc");
    f.controls.Close(*edit, false);
    // Output 1 fires for "a", "ab" and "abc" when changes are reported at once, which makes 3, or
    // a single time at the close when the flag is set.
    EXPECT_EQ(PanelControlsFixture::Count(heard, 1), atEnd ? 1 : 3) << atEnd;
    EXPECT_EQ(PanelControlsFixture::Count(heard, 2), 2) << atEnd;  // open and close
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_FALSE(edit->R2L_GetBoolean(0, 2));
    // The control lies inside the area's pixels: (16, 16, 64, 16) gives (17, 17) .. (79, 31).
    EXPECT_EQ(f.controls.rect.left, 17);
    EXPECT_EQ(f.controls.rect.top, 17);
    EXPECT_EQ(f.controls.rect.right, 79);
    EXPECT_EQ(f.controls.rect.bottom, 31);
  }
}

TEST(GuiEdit, EscapePutsTheTextBackAndFiresOnceMore) {
  PanelControlsFixture f;
  auto* edit = static_cast<CInstGuiEdit*>(f.Make(TypeIds::GuiEdit));
  f.s.Link(f.host, 0, edit, 0);
  f.s.Link(f.host, 1, edit, 1);
  CProbe* heard = f.Listen(edit);
  ASSERT_TRUE(edit->OpenEdit());
  f.controls.Type(*edit, "xy");
  f.controls.Close(*edit, true);
  EXPECT_EQ(edit->GetText(), "");
  // Two fires for the typed "x" and "y", and a third because putting back the empty text is a
  // change as well.
  EXPECT_EQ(PanelControlsFixture::Count(heard, 1), 3);
}

TEST(GuiEdit, ClicksOpenItUnlessTheMouseIsHeldOrOutside) {
  PanelControlsFixture f;
  auto* edit = static_cast<CInstGuiEdit*>(f.Make(TypeIds::GuiEdit));
  f.s.Link(f.host, 0, edit, 0);
  f.s.Link(f.host, 1, edit, 1);
  CProbe* below = f.s.Probe({Mouse}, {});
  f.s.Link(edit, 0, below, 0);
  // The area spans x 2 to 10 and y 2 to 4. Its left and top edges belong to it, as (2, 2) opens
  // the field, while x = 10 on the right edge does not; (9.9, 3.9) is still inside. The held row
  // has to stay last, because the capturer it adds is not removed again.
  const struct {
    float x, y;
    bool held, opens;
  } cases[] = {{2, 2, false, true}, {10, 3, false, false}, {9.9f, 3.9f, false, true}, {3, 3, true, false}};
  for (const auto& c : cases) {
    // Forgets the field opened by an earlier row, which would otherwise pass for one opened by
    // this click.
    f.controls.open.clear();
    if (c.held) SessionOf(f.s.synth).AddMouseCapturer(below);
    CGuiMouseEvent e;
    e.m_kind = CGuiMouseEvent::LeftDown;
    e.m_x = c.x;
    e.m_y = c.y;
    // The probe keeps its arrivals over all rows, so a passed-on click shows as growth against
    // this count, not as a fixed number.
    const size_t before = below->mouseArrivals.size();
    edit->L2R_TriggerIdMouse(edit->NewTriggerId(), &e, 0);
    EXPECT_EQ(f.controls.IsEditOpen(*edit), c.opens) << c.x << "," << c.y;
    EXPECT_EQ(e.m_handled, c.opens);
    // A click goes either to the field or on to the component linked at output 0: a click that
    // opens the field is marked as handled and does not arrive below.
    EXPECT_EQ(below->mouseArrivals.size() > before, !c.opens);
  }
}

TEST(GuiEdit, TextTriggerOncePerIdAndPasswordSavedEmpty) {
  PanelControlsFixture f;
  auto* edit = static_cast<CInstGuiEdit*>(f.Make(TypeIds::GuiEdit));
  CProbe* in = f.s.Probe({}, {String, Boolean});
  f.s.Link(in, 0, edit, 5);
  f.s.Link(in, 1, edit, 9);
  in->text = "first";
  edit->L2R_TriggerId(7, 5);
  in->text = "second";
  // The id 7 was already used for "first", so this trigger is ignored and the new text is not
  // fetched. The id 8 below is new and brings in "second".
  edit->L2R_TriggerId(7, 5);
  EXPECT_EQ(edit->GetText(), "first");
  edit->L2R_TriggerId(8, 5);
  EXPECT_EQ(edit->GetText(), "second");
  for (const bool password : {false, true}) {
    // Input 9 marks the text as a password. The text was set before the loop, so the same "second"
    // is saved in both rounds and the flag alone decides what reaches the file.
    in->boolean = password;
    CMemFile file;
    {
      CArchive out(&file, CArchive::store);
      edit->SaveData(out);
    }
    file.SeekToBegin();
    CString text;
    {
      CArchive back(&file, CArchive::load);
      // The text is the first item of the saved record, so reading one string is enough and the
      // rest can stay unread.
      back >> text;
    }
    EXPECT_EQ(text, password ? "" : "second");
  }
}

TEST(GuiEdit, OpenFieldHidesWhatIsDrawnOnTop) {
  PanelControlsFixture f;
  auto* edit = static_cast<CInstGuiEdit*>(f.Make(TypeIds::GuiEdit));
  f.s.Link(f.host, 0, edit, 0);
  f.s.Link(f.host, 1, edit, 1);
  CDrawn* on = f.s.Add(new CDrawn(f.s.root()));
  f.s.Link(edit, 0, on, 0);
  // Large enough for the field's pixels, which end at x = 80 and y = 32 with a scale of 8.
  Gdiplus::Bitmap bitmap(100, 40, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  Gdiplus::PointF offset(0, 0);
  edit->L2R_TriggerIdDraw(edit->NewTriggerId(), &g, &offset, 8, nullptr, 0, 0);
  EXPECT_EQ(on->draws, 1);
  ASSERT_TRUE(edit->OpenEdit());
  // A new id matters here: with the first one again, an unchanged count could also come from a
  // repeated draw being skipped, and would say nothing about the open field.
  edit->L2R_TriggerIdDraw(edit->NewTriggerId(), &g, &offset, 8, nullptr, 0, 0);
  EXPECT_EQ(on->draws, 1);
}

// --- drop list ---

std::vector<CString> Texts(const std::vector<PanelMenuEntry>& menu) {
  // Takes the texts of one level. A sub-menu shows up as its header's text, and its own entries
  // need a second call on sub.
  std::vector<CString> v;
  for (const auto& e : menu) v.push_back(e.text);
  return v;
}

TEST(GuiDropList, IdsHeadersAndThePick) {
  PanelControlsFixture f;
  auto* list = static_cast<CInstGuiDropList*>(f.Make(TypeIds::GuiDropList));
  f.s.Link(f.host, 0, list, 0);
  CProbe* in = f.s.Probe({}, {String});
  // The item before "<<" becomes the header of a sub-menu that runs up to ">>". Here b heads c and
  // d, and e is back on the top level.
  in->text = "a,b,<<,c,d,>>,e";
  f.s.Link(in, 0, list, 3);
  CProbe* heard = f.Listen(list);
  // Counts a, b, c, d and e but not the two markers. The header b is included here although it
  // gets no id of its own.
  EXPECT_EQ(list->R2L_GetInt(0, 2), 5);
  // Ids go to the items that can be chosen, in order and across sub-menus: a is 0, c is 1, d is 2
  // and e is 3. The command is the id added to 63000, so this pick means d.
  f.controls.pick = wb::kFirstDropListCommand + 2;
  list->L2R_TriggerId(list->NewTriggerId(), 4);
  ASSERT_EQ(f.controls.menu.size(), 3u);
  EXPECT_EQ(Texts(f.controls.menu), (std::vector<CString>{"a", "b", "e"}));
  EXPECT_EQ(f.controls.menu[0].id, 63000u);
  EXPECT_TRUE(f.controls.menu[1].IsSubMenu());
  EXPECT_EQ(Texts(f.controls.menu[1].sub), (std::vector<CString>{"c", "d"}));
  EXPECT_EQ(f.controls.menu[1].sub[1].id, 63002u);
  EXPECT_EQ(f.controls.menu[2].id, 63003u);
  EXPECT_EQ(list->GetSelectedId(), 2);
  EXPECT_EQ(list->R2L_GetString(0, 0), "d");
  EXPECT_EQ(PanelControlsFixture::Count(heard, 0), 1);
  EXPECT_EQ(PanelControlsFixture::Count(heard, 1), 1);
  EXPECT_EQ(PanelControlsFixture::Count(heard, 3), 0);
  // Dismissed: output 3 only.
  f.controls.pick = 0;
  // Drops the triggers of the pick above, so that the total of 1 below covers the dismissal alone.
  heard->triggers.clear();
  list->L2R_TriggerId(list->NewTriggerId(), 4);
  EXPECT_EQ(PanelControlsFixture::Count(heard, 3), 1);
  EXPECT_EQ(heard->triggers.size(), 1u);
}

TEST(GuiDropList, SeparatorsAndTheCheckMark) {
  PanelControlsFixture f;
  auto* list = static_cast<CInstGuiDropList*>(f.Make(TypeIds::GuiDropList));
  f.s.Link(f.host, 0, list, 0);
  CProbe* in = f.s.Probe({}, {String, Int});
  // Unlike a header, a separator uses up an id: a is 0, the line is 1 and b is 2.
  in->text = "a,-----,b";
  f.s.Link(in, 0, list, 3);
  f.s.Link(in, 1, list, 5);
  in->integer = 2;
  // New items also bring the selected id in from input 5, so b is selected without a trigger on
  // that input.
  list->L2R_TriggerId(list->NewTriggerId(), 3);
  EXPECT_EQ(list->GetSelectedId(), 2);
  in->integer = 1;  // the separator's id
  list->L2R_TriggerId(list->NewTriggerId(), 5);
  // An id that belongs to a separator is refused and the earlier selection stays, rather than
  // being cleared.
  EXPECT_EQ(list->GetSelectedId(), 2);
  in->integer = 2;
  f.controls.pick = 63001;  // the separator cannot be chosen
  list->L2R_TriggerId(list->NewTriggerId(), 4);
  EXPECT_TRUE(f.controls.menu[1].separator);
  // The check mark follows the selected id 2, which is b, at position 2 of the menu because the
  // separator holds position 1.
  EXPECT_TRUE(f.controls.menu[2].checked);
  EXPECT_FALSE(f.controls.menu[0].checked);
  EXPECT_EQ(list->GetSelectedId(), 2);
  // Items a,<<,b: a heads a sub-menu holding b, whose id is 0.
  const auto menu = wb::BuildDropListMenu(CDropListItems("a,<<,b"), 0, -1);
  // The list ends without a closing ">>"; the sub-menu is still complete and stays attached to its
  // header.
  ASSERT_EQ(menu.size(), 1u);
  ASSERT_EQ(menu[0].sub.size(), 1u);
  EXPECT_EQ(menu[0].sub[0].id, 63000u);
}

TEST(GuiDropList, Columns) {
  // 200 items on a screen of 40 rows of 20 pixels.
  EXPECT_EQ(wb::DropListRowsPerColumn(200, 20, 800, ""), 39);
  // The screen holds 800 / 20 = 40 rows and a column takes one less, 39. "AutoCol" gives the same
  // result as an empty setting.
  EXPECT_EQ(wb::DropListRowsPerColumn(200, 20, 800, "AutoCol"), 39);
  // A result of 0 means that the menu is not split into columns.
  EXPECT_EQ(wb::DropListRowsPerColumn(200, 20, 800, "Scroll"), 0);
  // The word is compared with its case, so "scroll" is not recognised and falls back to the
  // automatic 39.
  EXPECT_EQ(wb::DropListRowsPerColumn(200, 20, 800, "scroll"), 39);
  EXPECT_EQ(wb::DropListRowsPerColumn(200, 20, 800, "10"), 10);
  // Five items fit on the screen, so the automatic rule makes no columns. A number, as in the next
  // line, is obeyed even then.
  EXPECT_EQ(wb::DropListRowsPerColumn(5, 20, 800, ""), 0);
  EXPECT_EQ(wb::DropListRowsPerColumn(5, 20, 800, "2"), 2);
  // Two rows a column put breaks before the positions 2 and 4, and none before the first item. The
  // ids 1 and 3 are greyed; with no headers in the list they equal the positions.
  const auto menu = wb::BuildDropListMenu(CDropListItems("a,b,c,d,e"), 2, -1, {1, 3});
  std::vector<bool> breaks, greyed;
  for (const auto& e : menu) breaks.push_back(e.columnBreak), greyed.push_back(e.greyed);
  EXPECT_EQ(breaks, (std::vector<bool>{false, false, true, false, true}));
  EXPECT_EQ(greyed, (std::vector<bool>{false, true, false, true, false}));
}

// --- dialogs ---

TEST(FileDialog, FilterRules) {
  // A filter is a run of name and pattern pairs. A bare or dotted extension gains "*.", spaces
  // around the parts go, and a name with no pattern after it is dropped, so "Lonely" leaves
  // nothing. A single part that starts with a dot serves as both name and pattern.
  const struct {
    const char* filter;
    const char* normalised;
    // The first real extension counts: "*.wav;*.mp3" gives wav, and "*.*" is passed over, so the
    // filter with All and Midi gives mid. With "*.*" alone the extension stays empty.
    const char* extension;
  } cases[] = {
      {"Wave files|wav", "Wave files|*.wav|", "wav"},
      {".txt", "*.txt|*.txt|", "txt"},
      {"Text|*.txt|Other", "Text|*.txt|", "txt"},
      {"Lonely", "", ""},
      {"Audio|*.wav;*.mp3", "Audio|*.wav;*.mp3|", "wav"},
      {"All|*.*|Midi|.mid", "All|*.*|Midi|*.mid|", "mid"},
      {" A | *.x ", "A|*.x|", "x"}, {"B|*.*", "B|*.*|", ""},
  };
  for (const auto& c : cases) {
    const CString n = CInstFileDialog::NormaliseFilter(c.filter);
    EXPECT_EQ(n, c.normalised) << c.filter;
    // Works on the normalised text, where the patterns already have their "*." form, not on the
    // filter as it was typed.
    EXPECT_EQ(CInstFileDialog::ExtensionOfFilter(n), c.extension) << c.filter;
  }
  // The dot goes but the case is kept. The next line shows that bars, stars and question marks are
  // removed as well.
  EXPECT_EQ(CInstFileDialog::CleanExtension(".WAV"), "WAV");
  EXPECT_EQ(CInstFileDialog::CleanExtension("|*.?x"), "x");
}

TEST(FileDialog, RequestAndPick) {
  PanelControlsFixture f;
  CInst* dialog = f.Make(TypeIds::FileDialog);
  CProbe* heard = f.Listen(dialog);
  CProbe* in = f.s.Probe({}, {String, Int});
  in->text = "Wave files|wav";
  f.s.Link(in, 0, dialog, 1);
  std::vector<wb::FileDialogRequest> asked;
  // The handler reads this variable when it is called, so changing it between two triggers changes
  // the next answer. An empty optional means that the dialog was cancelled.
  std::optional<CString> answer = CString("/tmp/a.wav");
  wb::SetFileDialogHandler([&](const wb::FileDialogRequest& r) {
    asked.push_back(r);
    return answer;
  });
  dialog->L2R_TriggerId(dialog->NewTriggerId(), 0);
  f.s.Link(in, 1, dialog, 2);  // linked and 0: save
  answer.reset();
  dialog->L2R_TriggerId(dialog->NewTriggerId(), 0);
  // The handler refers to local variables, so it is taken out before the first ASSERT, which would
  // leave the test at once on a failure.
  wb::SetFileDialogHandler(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(asked[0].save);
  EXPECT_TRUE(asked[1].save);
  // The default name is completed with the extension that the filter "wav" yields.
  EXPECT_EQ(asked[0].fileName, "filename.wav");
  EXPECT_EQ(asked[0].extension, "wav");
  EXPECT_EQ(asked[0].title, "Choose File");
  EXPECT_EQ(asked[0].filter, "Wave files|*.wav|");
  // Without a window the pick is applied at once: the path output fires, then picked.
  EXPECT_EQ(dialog->R2L_GetString(0, 0), "/tmp/a.wav");
  ASSERT_EQ(heard->triggers.size(), 3u);
  EXPECT_EQ(heard->triggers[0].index, 0);
  EXPECT_EQ(heard->triggers[1].index, 1);
  EXPECT_EQ(heard->triggers[2].index, 2);  // the cancelled second dialog
}

TEST(ColorDialog, AlphaAndPick) {
  PanelControlsFixture f;
  CInst* dialog = f.Make(TypeIds::ColorDialog);
  wb::QueueColourDialogAnswer(0xFFFF0000u);
  dialog->L2R_TriggerId(dialog->NewTriggerId(), 0);
  EXPECT_EQ(*dialog->R2L_GetColor(0, 0), 0xFFFF0000u);
  CProbe* alpha = f.s.Probe({}, {Int});
  alpha->integer = 300;
  f.s.Link(alpha, 0, dialog, 1);
  // The alpha input replaces the top byte and keeps its low eight bits: 300 is 0x12C, which leaves
  // 0x2C rather than a clamped 0xFF. Red, green and blue stay as picked.
  EXPECT_EQ(*dialog->R2L_GetColor(dialog->NewTriggerId(), 0), 0x2CFF0000u);
  // Saved as red, green, blue bytes.
  EXPECT_EQ(Saved(dialog), (std::vector<BYTE>{0xFF, 0, 0}));
  // A text answer "#RRGGBB" when no colour is queued.
  wb::QueueDialogAnswer("#102030");
  // The one queued colour was used up by the first dialog, so this one takes the text answer. Its
  // three bytes replace the colour, while the alpha still comes from the link.
  dialog->L2R_TriggerId(dialog->NewTriggerId(), 0);
  EXPECT_EQ(*dialog->R2L_GetColor(dialog->NewTriggerId(), 0), 0x2C102030u);
}

TEST(MsgBox, ButtonsAndAnswers) {
  PanelControlsFixture f;
  CInst* box = f.Make(TypeIds::MsgBox);
  CProbe* heard = f.Listen(box);
  CProbe* in = f.s.Probe({}, {Int, String});
  f.s.Link(in, 0, box, 4);
  std::vector<std::pair<CString, UINT>> shown;
  int answer = IDNO;
  // Records the caption and the button type and returns whatever answer holds at that moment, so
  // the test sets answer before each trigger.
  wb::SetDialogBoxHandler([&](const CString&, const CString& caption, UINT type) {
    shown.emplace_back(caption, type);
    return answer;
  });
  // The number on input 4 picks the buttons: 2 asks for Yes and No, 3 for OK alone.
  in->integer = 2;
  box->L2R_TriggerId(box->NewTriggerId(), 0);
  EXPECT_FALSE(box->R2L_GetBoolean(0, 0));
  in->integer = 3;
  answer = IDOK;
  box->L2R_TriggerId(box->NewTriggerId(), 0);
  EXPECT_TRUE(box->R2L_GetBoolean(0, 0));
  f.s.Link(in, 1, box, 2);  // an empty caption from a link stays empty
  answer = 0;               // no box shown: the last answer stays
  // Follows the box answered with OK on purpose: the output was true before, so a box that is not
  // shown would be noticed if it reset the answer.
  box->L2R_TriggerId(box->NewTriggerId(), 0);
  EXPECT_TRUE(box->R2L_GetBoolean(0, 0));
  wb::SetDialogBoxHandler(nullptr);
  ASSERT_EQ(shown.size(), 3u);
  // Nothing was linked to the caption input for the first box, so the default caption appears.
  EXPECT_EQ(shown[0], std::make_pair(CString("Wirebench"), MB_YESNO));
  EXPECT_EQ(shown[1].second, MB_OK);
  EXPECT_EQ(shown[2].first, "");
  EXPECT_EQ(heard->triggers.size(), 3u);
}

TEST(Dialogs, TextAnswers) {
  // The queue is shared by the whole program, so answers left over from another test would shift
  // the ones queued here.
  wb::ClearDialogAnswers();
  // The order matters: each call below takes the next answer in line, and message boxes and the
  // file dialog draw on the same queue.
  for (const char* a : {"Yes", "No", "", "OK", "Cancel"}) wb::QueueDialogAnswer(a);
  EXPECT_EQ(wb::ShowDialogBox("t", "c", MB_YESNO), IDYES);
  EXPECT_EQ(wb::ShowDialogBox("t", "c", MB_YESNO), IDNO);
  // The empty answer counts as Cancel. It is not the same as having no answer left, which returns
  // 0 further down.
  EXPECT_EQ(wb::ShowDialogBox("t", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(wb::ShowDialogBox("t", "c", MB_OKCANCEL), IDOK);
  // Takes "Cancel", the last answer in the queue, which gives an empty result and leaves nothing
  // for the next call.
  EXPECT_FALSE(wb::ChooseFile(wb::FileDialogRequest()).has_value());
  EXPECT_EQ(wb::ShowDialogBox("t", "c", MB_OK), 0);  // no answer left: not shown
  // Values are put in quotes, and quotes inside them are escaped with a backslash.
  EXPECT_EQ(wb::DialogLine("open", {{"title", "a \"b\""}}), "? dialog open title=\"a \\\"b\\\"\"");
}

// --- multi-line text ---

namespace multiline {

CInstMultiLineEdit* Make(PanelControlsFixture& f) { return static_cast<CInstMultiLineEdit*>(f.Make(TypeIds::MultiLineEdit)); }

TEST(MultiLineEdit, MidiMessagesAsText) {
  PanelControlsFixture f;
  CInstMultiLineEdit* box = Make(f);
  // The low four bits of the status hold the channel from 0 and the text counts from 1: 0x91 is
  // channel 2 and 0xDF is channel 16. A note-on with velocity 0 stays NOTEON. The bend joins both
  // data bytes, seven bits each: 0 + 64 * 128 = 8192.
  const struct {
    BYTE status, d1, d2;
    const char* text;
  } cases[] = {{0x91, 60, 0, "NOTEON note=60 vel=0 ch=2"},   {0x80, 61, 5, "NOTEOFF note=61 vel=5 ch=1"},
               {0xA3, 62, 7, "ATOUCH note=62 vel=7 ch=4"},   {0xB0, 7, 100, "CC data1=7 data2=100 ch=1"},
               {0xC5, 9, 0, "PROGCHG prog=9 ch=6"},           {0xDF, 33, 0, "CPRESS press=33 ch=16"},
               {0xE0, 0, 64, "PBEND bend=8192 ch=1"}};
  for (const auto& c : cases) {
    box->L2R_TriggerIdMidi(box->NewTriggerId(), CMidiMessage(c.status, c.d1, c.d2), 0);
    EXPECT_EQ(box->R2L_GetString(0, 0), c.text);
  }
  box->L2R_TriggerIdMidi(box->NewTriggerId(), CMidiMessage(0xF8, 0, 0), 0);  // a clock: nothing
  // A message without a text form leaves the last text in place instead of clearing it.
  EXPECT_EQ(box->R2L_GetString(0, 0), "PBEND bend=8192 ch=1");
}

TEST(MultiLineEdit, TextAsValues) {
  PanelControlsFixture f;
  CInstMultiLineEdit* box = Make(f);
  // One text is read in several ways: four numbers make an area and a list, and the first two make
  // a point.
  box->SetText("10, 20, 30, 40", box->NewTriggerId());
  const Gdiplus::RectF* area = box->R2L_GetArea(0, 0);
  EXPECT_EQ(std::vector<float>({area->X, area->Y, area->Width, area->Height}), std::vector<float>({10, 20, 30, 40}));
  EXPECT_EQ(*box->R2L_GetFloatArray(0, 0), (wb::FloatArray{10, 20, 30, 40}));
  EXPECT_EQ(box->R2L_GetPoint(0, 0).X, 10);
  EXPECT_EQ(box->R2L_GetPoint(0, 0).Y, 20);
  box->SetText("1,2;3,4", box->NewTriggerId());
  const wb::PointArray* points = box->R2L_GetPointArray(0, 0);
  ASSERT_EQ(points->size(), 2u);
  EXPECT_EQ((*points)[1].X, 3);
  EXPECT_EQ((*points)[1].Y, 4);
  // The list is split at commas alone, so the pieces are "1", "2;3" and "4", and the middle one is
  // read up to the semicolon. The 3 is lost here but present among the points.
  EXPECT_EQ(*box->R2L_GetFloatArray(0, 0), (wb::FloatArray{1, 2, 4}));
  box->SetText("Tahoma,12,bold italic", box->NewTriggerId());
  const CFontInfo* font = box->R2L_GetFont(0, 2.0f, 0);
  EXPECT_EQ(font->GetFamily(), "Tahoma");
  // The size is multiplied by the scale passed in: 12 * 2.0 = 24. Style 3 is bold (1) and italic
  // (2) together.
  EXPECT_EQ(font->GetSize(), 24);
  EXPECT_EQ(font->GetStyle(), 3);
  box->SetText("Tahoma", box->NewTriggerId());
  font = box->R2L_GetFont(0, 2.0f, 0);
  // A family name alone is not accepted as a font, so the default family is used, with a size of 2
  // at this scale.
  EXPECT_EQ(font->GetFamily(), "Arial");
  EXPECT_EQ(font->GetSize(), 2);
  // The words are matched without regard to case, but "1" does not count as true. The empty text
  // has to stay last, since the check after the loop relies on it.
  for (const auto& [text, value] : std::vector<std::pair<const char*, bool>>{{"on", true}, {"Yes", true}, {"1", false}, {"", false}}) {
    box->SetText(text, box->NewTriggerId());
    EXPECT_EQ(box->R2L_GetBoolean(0, 0), value) << text;
  }
  EXPECT_EQ(box->R2L_GetFloatArray(0, 0), nullptr);  // an empty text has no list
}

TEST(MultiLineEdit, SameTextFiresOnceAndSizes) {
  PanelControlsFixture f;
  CInstMultiLineEdit* box = Make(f);
  CProbe* heard = f.Listen(box);
  box->SetText("x", box->NewTriggerId());
  box->SetText("x", box->NewTriggerId());
  // The second call has a new id, so it is the unchanged text that keeps it from firing, not a
  // repeated id.
  EXPECT_EQ(heard->triggers.size(), 1u);
  EXPECT_EQ(box->GetContentSize().Width, 24);
  EXPECT_EQ(box->GetContentSize().Height, 18);
  // The content does not simply take the size passed in: a width of 3 leaves it 1 wide, and a
  // height of 1 gives it 2. The output moves to x = 3, the width asked for.
  box->Resize(Gdiplus::SizeF(3, 1));
  EXPECT_EQ(box->GetContentSize().Width, 1);
  EXPECT_EQ(box->GetContentSize().Height, 2);
  EXPECT_EQ(box->GetOutput(0)->GetOffsetX(), 3);
}

TEST(MultiLineEdit, LineFlagsOfEachFileVersion) {
  const struct {
    int version;
    std::vector<int> record;  // after width, height and text
    std::map<int, int> flags;
  } cases[] = {{150, {3, 0, 8, 0}, {{1, 8}}}, {160, {2, 4, 1, 9, 2}, {{4, 1}, {9, 2}}}, {140, {}, {}}};
  for (const auto& c : cases) {
    PanelControlsFixture f;
    CInstMultiLineEdit* box = Make(f);
    CMemFile file;
    {
      CArchive out(&file, CArchive::store);
      // The types decide how many bytes are written, so the f suffix is needed: a plain 10.0 would
      // be stored as a double and shift all that follows.
      out << 10.0f << 6.0f << CString("a\r\nb");
      for (int v : c.record) out << v;
    }
    file.SeekToBegin();
    {
      CArchive in(&file, CArchive::load);
      box->LoadData(in, c.version);
    }
    EXPECT_EQ(box->GetState().m_lineFlags, c.flags) << c.version;
    EXPECT_EQ(box->GetContentSize().Width, 10);
    // Saved again as pairs.
    PanelControlsFixture g;
    CInstMultiLineEdit* again = Make(g);
    CMemFile copy;
    {
      CArchive out(&copy, CArchive::store);
      box->SaveData(out);
    }
    copy.SeekToBegin();
    {
      CArchive in(&copy, CArchive::load);
      // Saving uses the layout of pairs whatever version was loaded, so the copy is read as 160 in
      // all three rounds.
      again->LoadData(in, 160);
    }
    EXPECT_EQ(again->GetState().m_lineFlags, c.flags);
    EXPECT_EQ(again->GetState().m_text, "a\r\nb");
  }
}

}  // namespace multiline


// --- pop-up list ---

namespace popup {

// The text of an item is its own position, so SelectText("19") should select position 19.
CPopupList ListOf(int count) {
  CPopupList list;
  std::vector<CString> items;
  for (int i = 0; i < count; ++i) items.push_back(CString(std::to_string(i).c_str()));
  list.SetItems(items);
  return list;
}

TEST(PopupList, TheSelectedRowOpensOverTheField) {
  const RECT field{10, 100, 60, 120};
  const struct {
    int count, rows, selected;
    LONG top;         // the window's top: the field's top less the rows above the selected one
    // The selected row goes four rows down, half of the 8 visible ones, limited to 0 and count
    // less rows. For 10 that is 6, and the top is 100 - 4 * 20 = 20. For 18 it would be 14, is
    // held at 20 - 8 = 12, and six rows above give -20. With no selection, three items open as if
    // row 1 were selected.
    int first;        // the first visible row
  } cases[] = {{3, 8, 1, 80, 0},   {3, 8, 2, 60, 0},    {3, 8, -1, 80, 0}, {20, 8, 0, 100, 0},
               {20, 8, 10, 20, 6}, {20, 8, 18, -20, 12}, {20, 8, 19, -40, 12}, {1, 8, 0, 100, 0}};
  for (const auto& c : cases) {
    CPopupList list = ListOf(c.count);
    list.SetRowsWanted(c.rows);
    list.SetSelection(c.selected);
    // Row height 20 and text width 30. The wanted rows and the selection are set beforehand
    // because the placement is worked out from them.
    const RECT r = list.Place(field, 20, 30);
    EXPECT_EQ(r.top, c.top) << c.count << " " << c.selected;
    EXPECT_EQ(list.GetFirstVisible(), c.first) << c.count << " " << c.selected;
    // The window is two pixels higher than its rows, and a short list shrinks it to the number of
    // items.
    EXPECT_EQ(r.bottom - r.top, 20 * std::min(c.count, c.rows) + 2);
    EXPECT_EQ(r.right - r.left, 50);  // the field is wider than the text
  }
  // A wide item widens the window, with room for the scroll marks when rows are hidden.
  CPopupList wide = ListOf(20);
  // 70 for the text and 12 more, because 12 of the 20 rows are hidden. The three items below all
  // fit and get 4 more, so the scroll marks take 8.
  EXPECT_EQ(wide.Place(field, 20, 70).right - field.left, 82);
  CPopupList few = ListOf(3);
  EXPECT_EQ(few.Place(field, 20, 70).right - field.left, 74);
}

TEST(PopupList, SelectTextScrollsTheItemToTheMiddle) {
  CPopupList list = ListOf(20);
  list.Place(RECT{0, 0, 10, 10}, 10, 10);  // 8 visible rows
  list.SelectText("19");
  EXPECT_EQ(list.GetSelection(), 19);
  // The middle would start at 19 - 4 = 15, but the last full page starts at 20 - 8 = 12. For "2"
  // the same sum is negative and is held at 0.
  EXPECT_EQ(list.GetFirstVisible(), 12);
  list.SelectText("2");
  EXPECT_EQ(list.GetFirstVisible(), 0);
  list.SelectText("nothing");
  EXPECT_EQ(list.GetSelection(), -1);
  EXPECT_EQ(list.GetFirstVisible(), 0);
}

TEST(PopupList, HoldingThePointerAboveOrBelowScrolls) {
  CPopupList list = ListOf(20);
  list.SetSelection(10);
  // Four rows lie above the selected one, so the window runs from 200 - 80 = 120 to 120 + 8 * 20 +
  // 2 = 282.
  const RECT r = list.Place(RECT{0, 200, 100, 220}, 20, 30);  // first visible 6
  const struct {
    LONG y;
    bool starts;
    // The rows build on one another: the first visible row goes 6, 4, 3, 6 and would reach 13, but
    // is held at 12. The step grows with the distance from the window, and the timer is started by
    // the first row alone because it keeps running.
    int step, firstAfterTick;
  } cases[] = {{r.top - 120, true, -2, 4}, {r.top - 1, false, -1, 3}, {r.bottom + 10, false, 3, 6}, {r.bottom + 200, false, 7, 12}};
  for (const auto& c : cases) {
    const CPopupList::MoveResult moved = list.PointerMoved(POINT{50, c.y}, r);
    EXPECT_EQ(moved.startTimer, c.starts) << c.y;
    EXPECT_EQ(list.GetScrollStep(), c.step) << c.y;
    // While the pointer is outside no row is highlighted, so the earlier selection of 10 is gone.
    EXPECT_EQ(list.GetSelection(), -1);
    list.TimerTick();
    EXPECT_EQ(list.GetFirstVisible(), c.firstAfterTick) << c.y;
  }
  // Back inside: the timer stops and the row under the pointer is highlighted.
  const CPopupList::MoveResult back = list.PointerMoved(POINT{50, r.top + 45}, r);
  EXPECT_TRUE(back.stopTimer);
  EXPECT_TRUE(back.repaint);
  // 45 pixels down is the third visible row, at offset 2, and the list is scrolled to 12: 12 + 2 =
  // 14.
  EXPECT_EQ(list.GetSelection(), 14);
  EXPECT_TRUE(list.IsInside());
}

TEST(GuiPopupList, PicksTheReleasedItem) {
  PanelControlsFixture f;
  auto* list = static_cast<CInstGuiPopupList*>(f.Make(TypeIds::GuiPopupList));
  f.s.Link(f.host, 0, list, 0);
  f.s.Link(f.host, 1, list, 1);
  CProbe* in = f.s.Probe({}, {String, Int});
  in->text = "a,b,c";
  f.s.Link(in, 0, list, 5);
  f.s.Link(in, 1, list, 7);
  list->L2R_TriggerId(list->NewTriggerId(), 5);
  EXPECT_EQ(list->GetText(), "a");  // not among the items: the first
  in->integer = 1;
  list->L2R_TriggerId(list->NewTriggerId(), 7);
  EXPECT_EQ(list->GetText(), "b");
  // One below and one above the valid positions 0 to 2: both are ignored and the text stays.
  for (const int outside : {-1, 3}) {
    in->integer = outside;
    list->L2R_TriggerId(list->NewTriggerId(), 7);
    EXPECT_EQ(list->GetText(), "b");
  }
  // Attached after the set-up, so that the triggers counted further down come from the picks
  // alone.
  CProbe* heard = f.Listen(list);
  CGuiMouseEvent e;
  e.m_kind = CGuiMouseEvent::LeftDown;
  e.m_x = 3;
  e.m_y = 3;
  list->L2R_TriggerIdMouse(list->NewTriggerId(), &e, 0);
  ASSERT_TRUE(f.controls.IsListOpen(*list));
  EXPECT_TRUE(e.m_handled);
  // Opening the list selects the item that matches the current text, here "b".
  EXPECT_EQ(list->GetList().GetSelection(), 1);
  // The field's pixels (16, 16, 64, 16) give the rectangle (16, 17) .. (81, 31).
  EXPECT_EQ(f.controls.rect.top, 17);
  EXPECT_EQ(f.controls.rect.right, 81);
  f.controls.Release(*list, false);  // outside: nothing
  EXPECT_EQ(list->GetText(), "b");
  EXPECT_TRUE(heard->triggers.empty());
  list->OpenList();
  // Stands for the pointer's highlight. It has to follow OpenList, which sets the selection to the
  // current text's item itself.
  list->GetList().SetSelection(2);
  f.controls.Release(*list, true);
  EXPECT_EQ(list->GetText(), "c");
  EXPECT_EQ(list->R2L_GetInt(0, 2), 2);
  // Opening the list and the release outside fired nothing, so both triggers belong to this pick:
  // output 1 first, then output 2.
  ASSERT_EQ(heard->triggers.size(), 2u);
  EXPECT_EQ(heard->triggers[0].index, 1);
  EXPECT_EQ(heard->triggers[1].index, 2);
  // Empty entries are items; no items leave no text.
  in->text = "a,,b";
  list->L2R_TriggerId(list->NewTriggerId(), 5);
  EXPECT_EQ(list->GetList().GetCount(), 3);
  list->GetList().SetSelection(1);
  list->OpenList();
  // Set again because OpenList moved the selection back to the current text's item; without this
  // line the release would not pick the empty entry.
  list->GetList().SetSelection(1);
  f.controls.Release(*list, true);
  EXPECT_EQ(list->GetText(), "");
  in->text = "";
  list->L2R_TriggerId(list->NewTriggerId(), 5);
  // An empty text means no items at all, not a single empty one, although empty entries between
  // commas do count.
  EXPECT_EQ(list->GetList().GetCount(), 0);
  EXPECT_EQ(list->GetText(), "");
}

}  // namespace popup

}  // namespace
