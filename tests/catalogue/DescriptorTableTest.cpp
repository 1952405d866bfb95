// The descriptor table of type ids 1 to 495 (and of every id in an exported product's run mode):
// what the definitions build (a few kinds checked in
// detail), the counts of descriptors, looks, standard pins and flag words as a check of the
// definition data, and the same definitions built in an exported product's run mode.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "catalogue/TypeIdNames.h"
#include "look/SymbolLook.h"
#include "tests/support/DescriptorKinds.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/DescriptorRows.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolParts.h"
#include "look/TextMeasure.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;
using wb::descriptors::Look;

using wb::test::Kind;
using wb::test::Part;

// Null is the answer for numbers outside the table, such as -1, and also for ids between 1 and 495
// that have no descriptor, such as 2 or 296. Callers have to test the result.
TEST(DescriptorTable, LookupsOutsideTheKinds) {
  for (int id : {0, 1200, -1, 2, 14, 296, 317, 496, 500, 1007, 1103}) EXPECT_EQ(GetPrimitiveSymbol(id), nullptr) << id;
}

// The three totals belong together: the looks and the flag words each add up to the 257
// descriptors, so a new kind in this id range changes the descriptor count, one look and one flag
// word, and the pin counts too if it is a Std row with help texts.
TEST(DescriptorTable, CountsOfTheDefinitions) {
  int descriptors = 0, stdInputs = 0, stdOutputs = 0;
  std::map<Look, int> looks;
  std::map<DWORD, int> flags;
  for (int id = 1; id <= 495; ++id) {
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    const wb::descriptors::Row* row = wb::descriptors::FindRow(id);
    // A symbol without a row, or a row without a symbol, stops the test here, so row can be read
    // below once symbol is known to be set.
    ASSERT_EQ(symbol != nullptr, row != nullptr) << id;
    if (!symbol) continue;
    ++descriptors;
    ++looks[row->look];
    ++flags[symbol->GetFlags()];
    // Standard pins with texts (the pins written without texts have an empty help).
    if (row->look == Look::Std) {
      for (const CSymbolPin* pin : symbol->GetInputs()) stdInputs += !pin->m_help.IsEmpty();
      for (const CSymbolPin* pin : symbol->GetOutputs()) stdOutputs += !pin->m_help.IsEmpty();
    }
  }
  EXPECT_EQ(descriptors, 257);
  EXPECT_EQ(looks, (std::map<Look, int>{{Look::Std, 176}, {Look::Inline, 27}, {Look::Source, 17},
                                        {Look::Direct, 16}, {Look::Round, 12}, {Look::Edit, 4},
                                        {Look::Sink, 4}, {Look::Inline2, 1}}));
  EXPECT_EQ(stdInputs, 562);
  EXPECT_EQ(stdOutputs, 271);
  // The keys are whole flag words, not single bits: a descriptor with 0x3 is counted under 0x3 and
  // not under 0x1. The lines below name the kinds behind the rarer words, for example the three
  // ids with 0x5.
  EXPECT_EQ(flags, (std::map<DWORD, int>{{0x1, 168}, {0x3, 58}, {0x8, 21}, {0x5, 3}, {0x10, 4}, {0xa, 1},
                                         {0x12, 1}, {0x0, 1}}));
  for (int id : {1, 138, 139}) EXPECT_EQ(Kind(id).GetFlags(), 0x5u);
  EXPECT_EQ(Kind(TypeIds::LowLevel).GetFlags(), 0xau);
  EXPECT_EQ(Kind(TypeIds::RedrawsSuspended).GetFlags(), 0x12u);
  EXPECT_EQ(Kind(TypeIds::VoiceFilterLayer).GetFlags(), 0u);
}

// This walks the rows themselves and not the ids 1 to 495, so a row with a higher id is checked as
// well.
TEST(DescriptorTable, EveryKindHasANameAndGroupTexts) {
  for (const wb::descriptors::Row& row : wb::descriptors::AllRows()) {
    const CPrimitiveSymbol& symbol = Kind(row.id);
    EXPECT_FALSE(symbol.GetName().IsEmpty()) << row.id;
    EXPECT_EQ(static_cast<int>(symbol.GetGroupTexts().size()), row.groupCount) << row.id;
  }
}

TEST(DescriptorTable, StandardPinsHaveTheirTexts) {
  // The first input of 134 is written with a help text only.
  const CPrimitiveSymbol& bus = Kind(TypeIds::BusCreate);
  // Name and help are separate texts: this pin has a help but no name, while the first input of
  // ViewResize below has neither.
  EXPECT_EQ(bus.GetInputs()[0]->m_name, "");
  EXPECT_FALSE(bus.GetInputs()[0]->m_help.IsEmpty());
  // 12: View(-), Float(L), Float(L), Trigger(L) -> View(-).
  const CPrimitiveSymbol& resize = Kind(TypeIds::ViewResize);
  ASSERT_EQ(resize.GetInputs().size(), 4u);
  EXPECT_EQ(resize.GetInputs()[0]->m_name, "");
  EXPECT_EQ(resize.GetInputs()[0]->m_help, "");
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(resize.GetInputs()[i]->m_name.IsEmpty()) << i;
    EXPECT_FALSE(resize.GetInputs()[i]->m_help.IsEmpty()) << i;
  }
  // Four inputs give three label items, because the first input has no name to show.
  EXPECT_EQ(wb::SymbolPinLabelItems(resize, true).size(), 3u);
  EXPECT_EQ(resize.GetInputs()[3]->GetConnectorType(), Trigger);
  EXPECT_EQ(resize.GetOutputs()[0]->GetConnectorType(), View);
}

// The body starts at x -1 and is 6 wide, so its right edge is at 5 and the second output, at x 4,
// lies one unit inside it. The two outputs sit at heights 1 and 3 within the body's height of 4.
TEST(DescriptorTable, SplitInlineOfPolyToMono) {
  const CPrimitiveSymbol& s = Kind(TypeIds::StreamPolyToMonoSum);
  ASSERT_EQ(s.GetInputs().size(), 1u);
  ASSERT_EQ(s.GetOutputs().size(), 2u);
  EXPECT_EQ(s.GetInputs()[0]->GetConnectorType(), Poly);
  EXPECT_EQ(s.GetInputs()[0]->m_y, 1);
  EXPECT_EQ(s.GetOutputs()[0]->GetConnectorType(), Mono);
  EXPECT_EQ(s.GetOutputs()[0]->m_y, 1);
  EXPECT_EQ(s.GetOutputs()[1]->GetConnectorType(), String);
  EXPECT_EQ(s.GetOutputs()[1]->m_y, 3);
  EXPECT_EQ(s.GetOutputs()[1]->m_x, 4);
  EXPECT_EQ(s.GetBody(), Gdiplus::RectF(-1, 0, 6, 4));
}

TEST(DescriptorTable, SpecialCharactersInputHelp) {
  const CPrimitiveSymbol& s = Kind(TypeIds::StringSpecialCharacters);
  ASSERT_EQ(s.GetInputs().size(), 1u);
  EXPECT_EQ(s.GetInputs()[0]->m_help, wb::LoadStringResource(23806));
  // Without this check a missing string resource would go unnoticed, since two empty texts compare
  // equal in the line above.
  EXPECT_FALSE(s.GetInputs()[0]->m_help.IsEmpty());
  EXPECT_EQ(s.GetName(), "SpecialCharacters");
  // The symbol draws a shortened text, while GetName keeps the full name.
  EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(s, 2200)->GetText(), "SpChar");
}

// The frame (part 2100) and the edit area inside it (part 2101) each hold the kind number, and
// both must agree: 3 for id 154, 2 for 22 and 1 for 236.
TEST(DescriptorTable, CodeEditorsDrawTheirKinds) {
  for (auto [id, kind] : {std::pair{154, 3}, std::pair{22, 2}, std::pair{236, 1}}) {
    const CPrimitiveSymbol& s = Kind(id);
    ASSERT_NE(Part<CGOEditPrimitiveBackground>(s, 2100), nullptr) << id;
    EXPECT_EQ(Part<CGOEditPrimitiveBackground>(s, 2100)->GetKind(), kind) << id;
    EXPECT_EQ(Part<CGOEditPrimitiveEditArea>(s, 2101)->GetKind(), kind) << id;
    EXPECT_EQ(s.GetOutputs()[0]->GetConnectorType(), String);
    EXPECT_EQ(s.GetOutputs()[0]->m_x, 22);
  }
  // The edit area covers x 1 to 21, which leaves the output at x 22 one unit to the right of it.
  EXPECT_EQ(wb::FindSymbolItem(Kind(TypeIds::StreamCodeDsp), 2101)->GetRect(), Gdiplus::RectF(1, 0, 20, 16));
}

TEST(DescriptorTable, StandardKindsWithoutPinsOrWithABodyOfTheirOwn) {
  const CPrimitiveSymbol& lowLevel = Kind(TypeIds::LowLevel);
  EXPECT_TRUE(lowLevel.GetInputs().empty());
  EXPECT_TRUE(lowLevel.GetOutputs().empty());
  wb::CMeasuringSurface surface;
  // The title's width depends on the font, so the expected body is measured here and not written
  // as a number. A title 7.3 wide is rounded up to 8 and gives a body 10 wide.
  const float title = std::ceil(wb::FindSymbolItem(lowLevel, 2008)->GetSize(surface.GetGraphics()).Width);
  EXPECT_EQ(lowLevel.GetBody(), Gdiplus::RectF(-1, 0, title + 2, 4));

  const CPrimitiveSymbol& button = Kind(TypeIds::ButtonTrigger);
  EXPECT_EQ(button.GetBody().Height, 5);
  ASSERT_EQ(button.GetOutputs().size(), 1u);
  EXPECT_EQ(button.GetOutputs()[0]->m_y, 3);
  // The output follows the body's width, so it moves along when the title makes the button wider.
  EXPECT_EQ(button.GetOutputs()[0]->m_x, button.GetBody().Width - 2);
  ASSERT_NE(wb::FindSymbolItem(button, 2500), nullptr);
  EXPECT_EQ(wb::FindSymbolItem(button, 2500)->GetRect(), Gdiplus::RectF(1, 2, 2, 2));
  // The trigger button must be the last item, after the parts of the standard look.
  EXPECT_EQ(button.GetItems().back()->GetId(), 2500);

  const CPrimitiveSymbol& colour = Kind(TypeIds::Color);
  // Only the smallest size is fixed; the body may be larger without failing the test.
  EXPECT_GE(colour.GetBody().Width, 7);
  EXPECT_GE(colour.GetBody().Height, 6);
}

// GetName gives the word and the background part holds the short sign. The body stays 6 by 4
// whatever the length of the sign, for "M" as for ">=".
TEST(DescriptorTable, RoundNamesDifferFromTheirTexts) {
  const std::map<int, std::pair<const char*, const char*>> expected = {
      {85, {"Max", "M"}}, {86, {"Min", "m"}}, {318, {"Less", "<"}}, {321, {"GreaterEq", ">="}}, {133, {"Union", "U"}}};
  for (const auto& [id, texts] : expected) {
    const CPrimitiveSymbol& s = Kind(id);
    EXPECT_EQ(s.GetName(), texts.first);
    ASSERT_NE(Part<CGORoundPrimitiveBackground>(s, 2300), nullptr);
    EXPECT_EQ(Part<CGORoundPrimitiveBackground>(s, 2300)->GetText(), texts.second);
    EXPECT_EQ(s.GetBody(), Gdiplus::RectF(-1, 0, 6, 4));
  }
  // The comparison kinds 318 to 321 give a StreamBoolean, including 319 and 320, which the map
  // above leaves out.
  for (int id = 318; id <= 321; ++id) EXPECT_EQ(Kind(id).GetOutputs()[0]->GetConnectorType(), StreamBoolean);
}

// For these kinds one string resource serves as both the name and the drawn text, so changing the
// resource changes both.
TEST(DescriptorTable, InlineTextsFromStringIds) {
  for (auto [id, textId] : {std::pair{399, 25955}, std::pair{420, 25952}, std::pair{30, 21242}}) {
    const CPrimitiveSymbol& s = Kind(id);
    const CString text = wb::LoadStringResource(static_cast<UINT>(textId));
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(s.GetName(), text);
    EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(s, 2200)->GetText(), text);
  }
}

TEST(DescriptorTable, ModuleAndWirelessPins) {
  const CPrimitiveSymbol& module = Kind(TypeIds::Custom);
  EXPECT_TRUE(module.GetInputs().empty());
  EXPECT_TRUE(module.GetItems().empty());
  // The empty module's body reaches from y -2 to 2, unlike the symbols above whose bodies start at
  // y 0.
  EXPECT_EQ(module.GetBody(), Gdiplus::RectF(-1, -2, 9, 4));
  EXPECT_EQ(Kind(TypeIds::WirelessOutStaticInt).GetInputs()[0]->GetConnectorType(), Template);
  EXPECT_EQ(Kind(TypeIds::WirelessOutStaticExt).GetInputs()[0]->GetConnectorType(), Template);
  EXPECT_EQ(Kind(TypeIds::WirelessInStatic).GetOutputs()[0]->GetConnectorType(), Template);
  EXPECT_EQ(Kind(TypeIds::WirelessInStatic).GetOutputs()[0]->m_x, 6);
}

// All five builders in an exported product: every pin with its connector type, but no drawn parts
// besides those the Direct rows create themselves, no layout, standard outputs at the starting
// width - 2.
TEST(DescriptorTable, RunModeThreeBuildsNoLooks) {
  // The table starts with null in each slot, so a row that none of the five builders handles is
  // caught by the null check below.
  std::array<CPrimitiveSymbol*, wb::kPrimitiveSymbolSlots> table{};
  {
    // The inner block limits run mode 3 to the builder calls; the Kind lookup near the end must
    // not run in that mode.
    wb::ScopedRunMode mode(3);
    BuildPrimitiveSymbols1(table.data(), nullptr);
    BuildPrimitiveSymbols2(table.data(), nullptr);
    BuildPrimitiveSymbols3(table.data(), nullptr);
    BuildPrimitiveSymbols4(table.data(), nullptr);
    BuildPrimitiveSymbols5(table.data(), nullptr);
  }
  for (const wb::descriptors::Row& row : wb::descriptors::AllRows()) {
    const CPrimitiveSymbol* s = table[static_cast<size_t>(row.id)];
    ASSERT_NE(s, nullptr) << row.id;
    // Std rows are expected to hold their partCount items as well as Direct rows; with another
    // look the item list must be empty.
    EXPECT_EQ(s->GetItems().size(), row.look == Look::Direct || row.look == Look::Std ? static_cast<size_t>(row.partCount) : 0u)
        << row.id;
    // The pin counts are asserted first because the loops below index the symbol's pins by the
    // row's counts.
    ASSERT_EQ(s->GetInputs().size(), static_cast<size_t>(row.inputCount)) << row.id;
    ASSERT_EQ(s->GetOutputs().size(), static_cast<size_t>(row.outputCount)) << row.id;
    for (int i = 0; i < row.inputCount; ++i) EXPECT_EQ(s->GetInputs()[i]->GetConnectorType(), row.inputs[i].type);
    for (int i = 0; i < row.outputCount; ++i) EXPECT_EQ(s->GetOutputs()[i]->GetConnectorType(), row.outputs[i].type);
    if (row.look != Look::Std) continue;
    // Nothing is measured in this mode, so the width stays at the row's minWidth: with a minWidth
    // of 8 the body is 8 by 2 and the outputs are at x 6. Row 403 is the exception, with a body of
    // 5 by 4 and outputs at x -2, not at 3.
    const float width = row.id == 403 ? 5 : row.minWidth;
    EXPECT_EQ(s->GetBody(), Gdiplus::RectF(-1, 0, width, row.id == 403 ? 4 : 2)) << row.id;
    for (const CSymbolPin* pin : s->GetOutputs()) EXPECT_EQ(pin->m_x, row.id == 403 ? -2 : width - 2) << row.id;
  }
  EXPECT_EQ(table[TypeIds::ButtonTrigger]->GetItems().size(), 1u);  // the trigger button is made in every mode
  // Pin names are set in run mode 3 too, although no labels are built from them.
  EXPECT_EQ(table[TypeIds::ViewResize]->GetInputs()[1]->m_name, Kind(TypeIds::ViewResize).GetInputs()[1]->m_name);
  // The array holds plain pointers and frees nothing itself, so this call has to come after the
  // last use of the table.
  wb::FreePrimitiveSymbolTable(table.data());
}

}  // namespace
