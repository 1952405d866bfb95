// Component descriptors built by hand: the layout of the standard look, the pin text rule, group
// labels, the questions components and the toolbox ask, and the errors of the definitions.
//
// The layout's expectations are computed here from the measured sizes of the parts (the input
// of the layout) with the rules of the standard look, not read back from the layout itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/LayoutGuard.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "look/TextMeasure.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;

// Compares the four numbers one by one, so a failure names the side that is off; the float
// comparison allows only rounding error of a few units in the last place.
void ExpectRect(const Gdiplus::RectF& got, const Gdiplus::RectF& want) {
  EXPECT_FLOAT_EQ(got.X, want.X);
  EXPECT_FLOAT_EQ(got.Y, want.Y);
  EXPECT_FLOAT_EQ(got.Width, want.Width);
  EXPECT_FLOAT_EQ(got.Height, want.Height);
}

// A descriptor of the standard look in run mode 0, with a measuring graphics for its layout.
class StdLook : public ::testing::Test {
 protected:
  // Descriptor id 7 turns up again in the error text that GuardLaysOutWhenTheBlockThrows expects.
  StdLook() : m_mode(0), m_symbol(7) { m_symbol.SetupStdPrimitive("Resize", true); }

  void Layout() { LayoutStdPrimitiveSymbol(g(), &m_symbol); }
  Gdiplus::Graphics* g() { return m_surface.GetGraphics(); }
  // Width of the nth part with this id, counted from 0 in the order of the item list. The id test
  // comes first, so nth only counts down on a match. A missing part fails the test and gives 0
  // rather than stopping it.
  float Measured(int id, int nth = 0) {
    for (CGraphicsObj* item : m_symbol.GetItems())
      if (item->GetId() == id && nth-- == 0) return item->GetSize(g()).Width;
    ADD_FAILURE() << "no part " << id;
    return 0;
  }
  // The title's width is rounded up, while the widths that pin rows ask for are truncated; the
  // expectations below depend on that difference.
  float TitleWidth() { return std::ceil(Measured(2008)); }

  // Declared before the descriptor because members are built in this order: the run mode must be 0
  // by the time SetupStdPrimitive runs, as run mode 3 would create no parts to measure.
  wb::ScopedRunMode m_mode;
  wb::CMeasuringSurface m_surface;
  CPrimitiveSymbol m_symbol;
};

TEST_F(StdLook, StartsWithBackgroundAndTitle) {
  ASSERT_EQ(m_symbol.GetItems().size(), 2u);
  EXPECT_EQ(m_symbol.GetItems()[0]->GetId(), 2001);
  EXPECT_EQ(m_symbol.GetItems()[1]->GetId(), 2008);
  ExpectRect(m_symbol.GetBody(), Gdiplus::RectF(-1, 0, 0, 2));
  EXPECT_EQ(m_symbol.GetName(), "Resize");
  EXPECT_EQ(m_symbol.GetItems()[1]->GetRect().Height, 1.5f);
  EXPECT_EQ(wb::FindSymbolOutlineItem(m_symbol), m_symbol.GetItems()[0]);
}

TEST_F(StdLook, ThreeInputsOneOutput) {
  m_symbol.AddStdInput(1, Float, "Width", "The width", 0);
  m_symbol.AddStdInput(2, Float, "Height", "The height", 0);
  m_symbol.AddStdInput(3, Trigger, "Go", "Resize now", 0);
  m_symbol.AddStdOutput(1, View, "Resized view", "The view", 0);
  const float in[] = {Measured(2006, 0), Measured(2006, 1), Measured(2006, 2)};
  const float out = Measured(2007);
  Layout();

  // The rule for the inner width h: start from the title and let a row replace it only when its
  // labels plus 2 are wider, truncated to a whole number. With a title of 9 and a row of 11.7, h
  // becomes 11. Only the first row has an output label to add.
  float h = TitleWidth();
  for (float candidate : {in[0] + out + 2, in[1] + 2, in[2] + 2})
    if (candidate > h) h = std::trunc(candidate);
  // Truncation loses less than 1 of the 2 units of spare room, so the labels of the first row
  // still keep at least 1 unit between them.
  EXPECT_GE(h, in[0] + out + 1);

  ASSERT_EQ(m_symbol.GetInputs().size(), 3u);
  EXPECT_EQ(m_symbol.GetInputs()[0]->m_y, 3);
  EXPECT_EQ(m_symbol.GetInputs()[1]->m_y, 5);
  EXPECT_EQ(m_symbol.GetInputs()[2]->m_y, 7);
  EXPECT_EQ(m_symbol.GetInputs()[2]->m_x, 0);
  // The body reaches 1 unit past the background on both sides, hence x -1 and width h + 2. The
  // height 9 is the last pin's y of 7 plus 2.
  ExpectRect(m_symbol.GetBody(), Gdiplus::RectF(-1, 0, h + 2, 9));
  ExpectRect(m_symbol.GetItems()[0]->GetRect(), Gdiplus::RectF(0, 0, h, 9));
  EXPECT_EQ(m_symbol.GetItems()[1]->GetRect().Width, h);
  EXPECT_EQ(m_symbol.GetOutputs()[0]->m_x, h);
  EXPECT_EQ(m_symbol.GetOutputs()[0]->m_y, 3);

  // Labels sit over their pins; the output label is right-aligned to the body's edge.
  auto inputs = wb::SymbolPinLabelItems(m_symbol, true);
  ASSERT_EQ(inputs.size(), 3u);
  // The third row has index 2, so its label starts at 2 * 2 + 2.2 = 6.2; with a height of 1.6 its
  // middle is at 7, the y of its pin.
  ExpectRect(inputs[2]->GetRect(), Gdiplus::RectF(0, 2 * 2 + 2.2f, in[2], 1.6f));
  auto outputs = wb::SymbolPinLabelItems(m_symbol, false);
  ASSERT_EQ(outputs.size(), 1u);
  ExpectRect(outputs[0]->GetRect(), Gdiplus::RectF(h - out, 2.2f, out, 1.6f));
}

TEST_F(StdLook, NoPins) {
  Layout();
  // Without pins the title alone sets the width, and the starting height of 2 grows to 4.
  ExpectRect(m_symbol.GetBody(), Gdiplus::RectF(-1, 0, TitleWidth() + 2, 4));
}

TEST_F(StdLook, MiddleGapDoublesTheWiderSide) {
  m_symbol.AddStdInput(1, Float, "A rather long input label", "help", 3);
  const float in = Measured(2006);
  Layout();
  // A gap other than 0 reserves the wider side's width on both sides, even though there is no
  // output here. An input label of 12.4 would give 24.8 + 3 + 2 = 29.8, so h is 29.
  const float h = std::trunc(2 * in + 3 + 2);
  // If the title were wider it would set the width by itself, and the check below would say
  // nothing about the gap.
  ASSERT_GT(h, TitleWidth());
  EXPECT_EQ(m_symbol.GetBody().Width, h + 2);
}

TEST_F(StdLook, StartingBodyIsAMinimum) {
  m_symbol.AddStdInput(1, Colour, "", "colour", 0);
  // The 50 is taken as the inner width, so the finished body is 52 wide. The height 4 exceeds the
  // single pin's y of 3 and so decides the result, 4 + 2 = 6.
  m_symbol.SetBody(Gdiplus::RectF(-1, 0, 50, 4));
  Layout();
  ExpectRect(m_symbol.GetBody(), Gdiplus::RectF(-1, 0, 52, 6));
}

TEST_F(StdLook, PinTextRule) {
  m_symbol.AddStdInput(1, Float, "Width", "", 0);     // only one text: help, no label
  m_symbol.AddStdInput(2, Float, "", "", 0);          // no texts
  m_symbol.AddStdOutput(1, Float, "Out", "Result", 0);
  const auto& pins = m_symbol.GetInputs();
  EXPECT_EQ(pins[0]->m_name, "");
  // The only text given was passed as the label; it moves to the help text, which is why no label
  // part exists for this pin further down.
  EXPECT_EQ(pins[0]->m_help, "Width");
  EXPECT_EQ(pins[1]->m_help, "");
  EXPECT_EQ(m_symbol.GetOutputs()[0]->m_name, "Out");
  EXPECT_EQ(m_symbol.GetOutputs()[0]->m_help, "Result");
  EXPECT_TRUE(wb::SymbolPinLabelItems(m_symbol, true).empty());
  EXPECT_EQ(wb::SymbolPinLabelItems(m_symbol, false).size(), 1u);
}

TEST_F(StdLook, PinLabelsComeSortedByRow) {
  // Rows are added as 3, 1, 2, so a list in the order of adding would read C, A, B.
  m_symbol.AddStdInput(3, Float, "C", "c", 0);
  m_symbol.AddStdInput(1, Float, "A", "a", 0);
  m_symbol.AddStdInput(2, Float, "B", "b", 0);
  auto labels = wb::SymbolPinLabelItems(m_symbol, true);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->GetText(), "A");
  EXPECT_EQ(labels[1]->GetText(), "B");
  EXPECT_EQ(labels[2]->GetText(), "C");
}

TEST_F(StdLook, GroupLabels) {
  m_symbol.AddStdInput(1, Float, "X", "x", 0);
  m_symbol.AddStdInput(2, Float, "Y", "y", 0);
  m_symbol.AddStdOutput(1, Float, "", "out", 0);
  m_symbol.AddStdOutput(2, Float, "", "out", 0);
  m_symbol.AddInputGroupLabel(1, 2, "");
  m_symbol.AddOutputGroupLabel(1, 2, "Position");
  const float x = Measured(2006, 0), y = Measured(2006, 1);
  const float group = Measured(2004);
  Layout();

  float h = TitleWidth();
  // The output group's label counts as the right-hand text of both rows it spans, since the
  // outputs have no labels of their own. The unnamed input group adds no width.
  for (float candidate : {x + group + 2, y + group + 2})
    if (candidate > h) h = std::trunc(candidate);
  EXPECT_EQ(m_symbol.GetBody().Width, h + 2);

  auto* empty = wb::FindSymbolItem(m_symbol, 2003);
  ASSERT_NE(empty, nullptr);
  // Two rows make a height of 2 * 1 + 1.6 = 3.6, from the top of the first row's label to the
  // bottom of the second's.
  ExpectRect(empty->GetRect(), Gdiplus::RectF(0, 2.2f, h, 3.6f));  // spans the whole width
  auto* named = wb::FindSymbolItem(m_symbol, 2004);
  ASSERT_NE(named, nullptr);
  ExpectRect(named->GetRect(), Gdiplus::RectF(h - group, 2.2f, group, 3.6f));  // right-aligned
}

TEST_F(StdLook, LayoutWithoutMeasuringGraphicsDoesNothing) {
  m_symbol.AddStdOutput(1, Float, "Out", "o", 0);
  LayoutStdPrimitiveSymbol(nullptr, &m_symbol);
  ExpectRect(m_symbol.GetBody(), Gdiplus::RectF(-1, 0, 0, 2));
  // The output keeps the place it got when it was added: the starting body width 0 minus 2.
  EXPECT_EQ(m_symbol.GetOutputs()[0]->m_x, -2);
}

// A definition block that throws still lays out its descriptor, and its own error leaves it.
TEST_F(StdLook, GuardLaysOutWhenTheBlockThrows) {
  try {
    // The guard runs the layout from its destructor, so it happens while the exception from the
    // second output is unwinding the block, before the handler is entered.
    wb::CStdLayoutGuard layout(g(), &m_symbol);
    m_symbol.AddStdOutput(1, Float, "Out", "o", 0);
    m_symbol.AddStdOutput(2, 26, "Bad", "b", 0);
    ADD_FAILURE() << "pin of type 26 accepted";
  } catch (const CString& e) {
    EXPECT_EQ(e, "Symbol 7: output symbol 26 not found");
  }
  // The refused output leaves no pin behind, and the one added before it stays.
  EXPECT_EQ(m_symbol.GetOutputs().size(), 1u);
  EXPECT_GT(m_symbol.GetBody().Width, 0);
  // An output lies at the body width minus 2. Before the layout this one was at -2, so the check
  // shows that the guard moved it.
  EXPECT_EQ(m_symbol.GetOutputs()[0]->m_x, m_symbol.GetBody().Width - 2);
}

TEST(PrimitiveSymbol, GuardKeepsTheFirstError) {
  wb::ScopedRunMode mode(0);
  wb::CMeasuringSurface surface;
  CPrimitiveSymbol plain(3);  // no standard parts: its layout throws 42
  // Two errors meet here: the block throws a const char*, then the guard's layout throws 42 during
  // unwinding. An exception that left a destructor at that moment would end the program, so the
  // guard must hold its own back and let the first one through.
  EXPECT_THROW(
      {
        wb::CStdLayoutGuard layout(surface.GetGraphics(), &plain);
        NewPrimitiveSymbol(nullptr, 1200);
      },
      const char*);
  // With no other exception under way, the layout's error does leave the guard.
  EXPECT_THROW({ wb::CStdLayoutGuard layout(surface.GetGraphics(), &plain); }, int);
}

TEST(PrimitiveSymbol, LayoutNeedsBackgroundAndTitle) {
  wb::ScopedRunMode mode(0);
  wb::CMeasuringSurface surface;
  CPrimitiveSymbol empty(3);
  // The inner try checks the value and throws again, so that EXPECT_THROW can check the type as
  // well.
  EXPECT_THROW(
      try { LayoutStdPrimitiveSymbol(surface.GetGraphics(), &empty); } catch (int e) {
        EXPECT_EQ(e, 42);
        throw;
      },
      int);
  CPrimitiveSymbol inline_(4);
  SetupInlinePrimitiveSymbol(&inline_, Float, Float, "Inv", "Inv", 7);
  // Having parts is not enough: the inline look has a body of its own but not the background and
  // title that the layout works on.
  EXPECT_THROW(LayoutStdPrimitiveSymbol(surface.GetGraphics(), &inline_), int);
}

TEST(PrimitiveSymbol, PinsOfTypesWithoutAnEntryAreRefused) {
  CPrimitiveSymbol symbol(7);
  for (int type : {10, 11, 19, 22, 26, 40, 53, -1}) {
    try {
      symbol.AddInput(1, type, "", "");
      ADD_FAILURE() << "input of type " << type << " accepted";
    } catch (const CString& e) {
      EXPECT_EQ(e, FormatString("Symbol 7: input symbol %d not found", type));
    }
    try {
      symbol.AddOutput(1, type, "", "");
      ADD_FAILURE() << "output of type " << type << " accepted";
    } catch (const CString& e) {
      EXPECT_EQ(e, FormatString("Symbol 7: output symbol %d not found", type));
    }
  }
  // None of the refused calls may leave a half-added pin in the lists.
  EXPECT_TRUE(symbol.GetInputs().empty());
  EXPECT_TRUE(symbol.GetOutputs().empty());
}

TEST(PrimitiveSymbol, NewSymbolOutsideTheTableThrows) {
  std::array<CPrimitiveSymbol*, wb::kPrimitiveSymbolSlots> table{};
  // The first id past the end, one far past it and a negative one; 1199, used below, is the last
  // that fits.
  for (int id : {1200, 5000, -1}) {
    try {
      NewPrimitiveSymbol(table.data(), id);
      ADD_FAILURE() << id;
    } catch (const char* e) {
      EXPECT_STREQ(e, "Symbols array is too small");
    }
  }
  CPrimitiveSymbol* symbol = NewPrimitiveSymbol(table.data(), 1199);
  EXPECT_EQ(table[1199], symbol);
  EXPECT_EQ(symbol->GetId(), 1199);
  ExpectRect(symbol->GetBody(), Gdiplus::RectF());
  EXPECT_EQ(symbol->GetFlags(), 0u);
  wb::FreePrimitiveSymbolTable(table.data());
  // Freeing also clears the slot, so the check reads the table and no longer goes through the
  // symbol pointer.
  EXPECT_EQ(table[1199], nullptr);
}

TEST(PrimitiveSymbol, OutputsLieAtTheBodyWidthWhenAdded) {
  CPrimitiveSymbol symbol(9);
  symbol.SetBody(Gdiplus::RectF(-1, 0, 7, 4));
  symbol.AddOutput(3, Float, "", "");
  symbol.SetBody(Gdiplus::RectF(-1, 0, 20, 4));
  symbol.AddOutput(1, Float, "", "");
  // Each output takes the body width of the moment it is added, minus 2: 7 - 2 = 5, then 20 - 2 =
  // 18. A later SetBody does not move earlier outputs, so definitions set the body first or leave
  // the placing to the layout. The list keeps the order of adding, not of rows.
  EXPECT_EQ(symbol.GetOutputs()[0]->m_x, 5);
  EXPECT_EQ(symbol.GetOutputs()[1]->m_x, 18);
}

TEST(PrimitiveSymbol, AdaptableStreamPinsAcceptTheirClass) {
  CPrimitiveSymbol symbol(15);
  symbol.AddInput(1, Stream, "", "");
  for (int type : {Poly, Mono, Mono4, Stream}) EXPECT_TRUE(symbol.HasPinOfConnectorType(type)) << type;
  // The element type must match too: a float stream pin takes neither integer, double nor boolean
  // streams, nor a single Float.
  for (int type : {MonoInt, PolyDouble, StreamBoolean, Float}) EXPECT_FALSE(symbol.HasPinOfConnectorType(type)) << type;

  CPrimitiveSymbol doubles(16);
  doubles.AddOutput(1, StreamDouble, "", "");
  EXPECT_TRUE(doubles.HasPinOfConnectorType(PolyDouble));
  EXPECT_FALSE(doubles.HasPinOfConnectorType(Poly));
  CPrimitiveSymbol booleans(17);
  booleans.AddOutput(1, StreamBoolean, "", "");
  EXPECT_TRUE(booleans.HasPinOfConnectorType(MonoBoolean));
  EXPECT_FALSE(booleans.HasPinOfConnectorType(Mono));
}

TEST(PrimitiveSymbol, TagsAndGroupTexts) {
  CPrimitiveSymbol symbol(3);
  symbol.GetTags().push_back("Maths");
  EXPECT_TRUE(symbol.HasTag("Maths"));
  EXPECT_FALSE(symbol.HasTag("maths"));
  EXPECT_FALSE(symbol.HasTag(""));
  symbol.AddText("GUI");
  // An empty group text is dropped, so only one entry remains.
  symbol.AddText("");
  EXPECT_EQ(symbol.GetGroupTexts(), std::vector<CString>{"GUI"});
}

TEST(PrimitiveSymbol, RunModeThreeHasNoPartsAndNoLayout) {
  wb::ScopedRunMode mode(3);
  wb::CMeasuringSurface surface;
  CPrimitiveSymbol symbol(12);
  symbol.SetupStdPrimitive("Resize", true);
  symbol.AddStdInput(1, Float, "Width", "w", 0);
  symbol.AddStdOutput(1, View, "View", "v", 0);
  symbol.AddInputGroupLabel(1, 1, "Size");
  // In run mode 0 a descriptor without background and title makes this call throw 42; in run mode
  // 3 it must return quietly and leave body and pins as they were.
  LayoutStdPrimitiveSymbol(surface.GetGraphics(), &symbol);
  EXPECT_TRUE(symbol.GetItems().empty());
  EXPECT_EQ(symbol.GetName(), "Resize");
  ExpectRect(symbol.GetBody(), Gdiplus::RectF(-1, 0, 0, 2));
  EXPECT_EQ(symbol.GetOutputs()[0]->m_x, -2);
  // The label text is kept in the pin even though no label part is made for it.
  EXPECT_EQ(symbol.GetInputs()[0]->m_name, "Width");

  CPrimitiveSymbol edit(11);
  SetupEditPrimitiveSymbol(&edit, Float, "Float");
  EXPECT_TRUE(edit.GetItems().empty());
  ExpectRect(edit.GetBody(), Gdiplus::RectF(-1, -1, 14, 4));
}

// The looks' set-up helpers: body, pins and parts.
TEST(PrimitiveSymbol, LookHelpers) {
  wb::ScopedRunMode mode(0);
  CPrimitiveSymbol edit(88);
  SetupEditPrimitiveSymbol(&edit, String, "String");
  ExpectRect(edit.GetBody(), Gdiplus::RectF(-1, -1, 14, 4));
  ASSERT_EQ(edit.GetItems().size(), 2u);
  ExpectRect(edit.GetItems()[1]->GetRect(), Gdiplus::RectF(1, 0, 10, 2));
  EXPECT_EQ(edit.GetOutputs()[0]->m_x, 12);

  CPrimitiveSymbol boolean(406);
  SetupEditPrimitiveSymbol(&boolean, Boolean, "Boolean");
  EXPECT_EQ(boolean.GetBody().Width, 10);

  CPrimitiveSymbol number(11);
  SetupEditPrimitiveSymbol(&number, Float, "Float");
  // A Float field gets a third part: the text area shrinks from 10 to 9 units, and the freed unit
  // at x 10 goes to the new part.
  ASSERT_EQ(number.GetItems().size(), 3u);
  ExpectRect(number.GetItems()[0]->GetRect(), Gdiplus::RectF(0, -0.4f, 12, 2.8f));
  ExpectRect(number.GetItems()[1]->GetRect(), Gdiplus::RectF(1, 0, 9, 2));
  ExpectRect(number.GetItems()[2]->GetRect(), Gdiplus::RectF(10, 0, 1, 2));

  CPrimitiveSymbol pass(5);
  SetupInOutPassPrimitiveSymbol(&pass, Float, Int, 1, "Pass", 9);
  ExpectRect(pass.GetItems()[0]->GetRect(), Gdiplus::RectF(0, 0, 7, 2));
  EXPECT_EQ(pass.GetOutputs()[0]->m_x, 7);

  CPrimitiveSymbol source(6);
  SetupInOutPrimitiveSymbol(&source, Midi, 0, "In", 9);
  // The same last argument of 9 gives a background from -1 to 7 here and from 0 to 7 for the pass
  // look, so both end at x 7.
  ExpectRect(source.GetItems()[0]->GetRect(), Gdiplus::RectF(-1, 0, 8, 2));
  EXPECT_EQ(static_cast<CGOInOutPrimitiveBackground*>(source.GetItems()[0])->GetText(), "In");

  CPrimitiveSymbol round(85);
  SetupRoundPrimitiveSymbol(&round, Stream, Stream, Stream, 1, "Max", "M");
  EXPECT_EQ(round.GetName(), "Max");
  // The name and the text drawn on the round body are separate: "Max" identifies the symbol, "M"
  // is what the body shows.
  EXPECT_EQ(static_cast<CGORoundPrimitiveBackground*>(round.GetItems()[0])->GetText(), "M");
  EXPECT_EQ(round.GetOutputs()[0]->m_y, 2);
  EXPECT_EQ(round.GetInputs()[1]->m_y, 3);
}

TEST(SymbolParts, GeometryRules) {
  CGOStdPrimitiveTitle title(Gdiplus::RectF(0, 0, 9, 0), "T", true);
  ExpectRect(title.GetRect(), Gdiplus::RectF(0, 0, 9, 1.5f));
  // The height asked for is ignored, whether 0 as above or 7 here; a title stays 1.5 high.
  EXPECT_TRUE(title.SetRect(Gdiplus::RectF(1, 1, 12, 7)));
  ExpectRect(title.GetRect(), Gdiplus::RectF(1, 1, 12, 1.5f));
  EXPECT_TRUE(title.SetRect(Gdiplus::RectF(1, 1, 12, 3)));  // titles and labels always report a change

  wb::CMeasuringSurface surface;
  CGOStdPrimitiveTitle badge(Gdiplus::RectF(0, 0, 9, 0), "T", false);
  // The measured width follows the text and the flag, not the rectangle: the rectangles are 9 and
  // 12 wide by now, yet the sizes differ by exactly the 2 units that the false flag adds.
  EXPECT_FLOAT_EQ(badge.GetSize(surface.GetGraphics()).Width - title.GetSize(surface.GetGraphics()).Width, 2);

  CGOStdPrimitiveOutputLabel label(2, "", 0);
  // The parts count rows from 0, while AddStdInput and AddStdOutput count from 1: row 2 here
  // starts at 2 * 2 + 2.2 = 6.2, the place of a pin added with row 3.
  ExpectRect(label.GetRect(), Gdiplus::RectF(0, 6.2f, 0, 1.6f));
  EXPECT_FLOAT_EQ(label.GetSize(surface.GetGraphics()).Width, 1.75f);
  CGOStdPrimitiveInputGroupLabel group(1, 3, "");
  // Rows 1 to 3 start at 2 * 1 + 2.2 = 4.2 and span 2 * 2 + 1.6 = 5.6.
  ExpectRect(group.GetRect(), Gdiplus::RectF(0, 4.2f, 0, 5.6f));
  EXPECT_FLOAT_EQ(group.GetSize(surface.GetGraphics()).Width, 1.5f);

  CGOStdPrimitiveBackground background(Gdiplus::RectF(0, 0, 10, 5));
  EXPECT_TRUE(background.IsBackground());
  EXPECT_FALSE(label.IsBackground());
  // The first argument scales and the second shifts before scaling. The background's right and
  // bottom edges move to 11 and 6; the mark ends at the right edge and is centred on the bottom
  // one, which gives x 8.2 * 8 = 65.6 and y 4.75 * 8 = 38.
  const Gdiplus::RectF mark = background.GetMarkRect(8, Gdiplus::PointF(1, 1));
  EXPECT_FLOAT_EQ(mark.X, (11 - 2.8f) * 8);
  EXPECT_FLOAT_EQ(mark.Y, (6 - 1.25f) * 8);
  EXPECT_FLOAT_EQ(mark.Width, 2.8f * 8);
  EXPECT_FLOAT_EQ(mark.Height, 2.5f * 8);
}

}  // namespace
