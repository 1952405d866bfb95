// The descriptors of type ids 501 to 1199 (BuildPrimitiveSymbols3 to 5): how many each builder
// makes, the ids that stay empty, and a few kinds of every look checked pin by pin against their
// definitions, with empty slots, label widths, group labels and the 32-bit title badge, and the
// pin texts of the device and stream kinds.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "look/SymbolLook.h"
#include "tests/support/DescriptorKinds.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/DescriptorRows.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolParts.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;

using wb::test::Kind;
using wb::test::Part;

std::vector<int> Types(const std::vector<CSymbolPin*>& pins) {
  std::vector<int> types;
  for (const CSymbolPin* pin : pins) types.push_back(pin->GetConnectorType());
  return types;
}

std::vector<float> Ys(const std::vector<CSymbolPin*>& pins) {
  std::vector<float> ys;
  for (const CSymbolPin* pin : pins) ys.push_back(pin->m_y);
  return ys;
}

// Each builder on a table of its own fills exactly its share of the ids: 144, 79 and 95.
TEST(UpperDescriptorTable, EachBuilderMakesItsShare) {
  const struct {
    void (*build)(CPrimitiveSymbol**, Gdiplus::Graphics*);
    int first, last, count;
  } builders[] = {{BuildPrimitiveSymbols3, 501, 805, 144},
                  {BuildPrimitiveSymbols4, 900, 1094, 79},
                  {BuildPrimitiveSymbols5, 1104, 1199, 95}};
  for (const auto& b : builders) {
    std::array<CPrimitiveSymbol*, wb::kPrimitiveSymbolSlots> table{};
    {
      wb::ScopedRunMode mode(3);
      b.build(table.data(), nullptr);
    }
    int made = 0;
    for (int id = 0; id < wb::kPrimitiveSymbolSlots; ++id) {
      if (!table[static_cast<size_t>(id)]) continue;
      ++made;
      EXPECT_TRUE(id >= b.first && id <= b.last) << id;
    }
    EXPECT_EQ(made, b.count) << b.first;
    wb::FreePrimitiveSymbolTable(table.data());
  }
  int all = 0;
  for (int id = 1; id <= 1199; ++id) all += GetPrimitiveSymbol(id) != nullptr;
  EXPECT_EQ(all, 575);
}

// Live kinds without a definition keep an empty slot (their components supply their own pins).
TEST(UpperDescriptorTable, KindsWithoutADefinitionHaveNone) {
  for (int id : {500, 502, 507, 508, 509, 534, 542, 543, 547, 548, 549, 559, 561, 562, 563, 587, 588, 589, 590,
                 611, 612, 614, 615, 616, 646, 647, 700, 800, 801, 802, 803, 1007, 1008, 1009, 1010, 1011, 1012,
                 1016, 1017, 1019, 1020, 1021, 1022})
    EXPECT_EQ(GetPrimitiveSymbol(id), nullptr) << id;
}

TEST(UpperDescriptorTable, FlagWords) {
  const std::pair<int, DWORD> expected[] = {
      {501, 0x1},    {505, 0x3},   {541, 0x10},   {564, 0x1001}, {583, 0x2001}, {604, 0x41},  {693, 0x0},
      {804, 0x5},    {900, 0x0},   {1013, 0x101}, {1025, 0x201}, {1032, 0x801}, {1037, 0x403},
      {1064, 0x21},  {1090, 0x81}, {1093, 0x4001}, {1024, 0x8001}, {1199, 0x1}};
  for (auto [id, flags] : expected) EXPECT_EQ(Kind(id).GetFlags(), flags) << id;
}

// Empty slots keep their room: the only input of 544 sits in slot 3, level with the third output;
// 1013 leaves slot 10 of its inputs and slots 3 to 8 of its outputs empty and widens the labels of
// its inputs in slots 9 and 11 to 28, 17 of which have the disabled Boolean type 50.
TEST(UpperDescriptorTable, EmptySlotsAndLabelWidths) {
  const CPrimitiveSymbol& folders = Kind(TypeIds::SystemFolders);
  EXPECT_EQ(Ys(folders.GetInputs()), (std::vector<float>{7}));
  EXPECT_EQ(Ys(folders.GetOutputs()), (std::vector<float>{3, 5, 7}));
  EXPECT_EQ(folders.GetInputs()[0]->m_x, 0);
  EXPECT_EQ(folders.GetOutputs()[2]->m_x, folders.GetBody().Width - 2);

  const CPrimitiveSymbol& labJack = Kind(TypeIds::LabJack);
  ASSERT_EQ(labJack.GetInputs().size(), 27u);
  EXPECT_EQ(labJack.GetInputs()[8]->m_y, 19);   // slot 9
  EXPECT_EQ(labJack.GetInputs()[9]->m_y, 23);   // slot 11, after the empty slot 10
  EXPECT_EQ(labJack.GetInputs()[26]->m_y, 57);  // slot 28
  for (int i = 11; i < 27; ++i) EXPECT_EQ(labJack.GetInputs()[i]->GetConnectorType(), 50) << i;
  EXPECT_EQ(labJack.GetInputs()[10]->GetConnectorType(), Float);
  EXPECT_EQ(Ys(labJack.GetOutputs()).at(2), 19);  // slot 9, after the six empty ones
  ASSERT_EQ(labJack.GetOutputs().size(), 22u);
  int widened = 0;
  for (const CGOStdPrimitiveLabel* label : wb::SymbolPinLabelItems(labJack, true)) {
    const bool wide = label->GetRow() == 8 || label->GetRow() >= 10;
    EXPECT_EQ(label->GetMiddleGap(), wide ? 2.0f : 0.0f) << label->GetRow();
    widened += wide;
  }
  EXPECT_EQ(widened, 19);
}

// A group label comes just before the label of the first pin it covers; its text may be a
// literal, a string or empty.
TEST(UpperDescriptorTable, GroupLabels) {
  const struct {
    int id;
    int groupId;          // 2003 input, 2004 output
    std::vector<int> firstRows;
    const char* firstText;  // null: any non-empty text
  } cases[] = {{584, 2004, {1, 4, 7, 10}, "Dot1"},
               {1030, 2003, {3, 5, 7, 9}, ""},
               {1078, 2003, {1}, "Relay"},
               {1091, 2004, {2, 5, 8, 10}, nullptr},
               {1093, 2004, {1, 5, 9, 11, 13, 15, 17, 19}, nullptr}};
  for (const auto& c : cases) {
    const CPrimitiveSymbol& s = Kind(c.id);
    const std::vector<CGraphicsObj*>& items = s.GetItems();
    std::vector<int> rows;
    for (size_t i = 0; i < items.size(); ++i) {
      auto* group = dynamic_cast<const CGOStdPrimitiveGroupLabel*>(items[i]);
      if (!group || group->GetId() != c.groupId) continue;
      if (rows.empty()) {
        if (c.firstText)
          EXPECT_EQ(group->GetText(), c.firstText) << c.id;
        else
          EXPECT_FALSE(group->GetText().IsEmpty()) << c.id;
      }
      rows.push_back(group->GetFirstRow());
      // The next pin label is the one of the group's first pin.
      ASSERT_LT(i + 1, items.size());
      auto* label = dynamic_cast<const CGOStdPrimitiveLabel*>(items[i + 1]);
      ASSERT_NE(label, nullptr) << c.id;
      EXPECT_EQ(label->GetRow(), group->GetFirstRow()) << c.id;
    }
    EXPECT_EQ(rows, c.firstRows) << c.id;
  }
}

TEST(UpperDescriptorTable, PinTextsOfTheStandardLook) {
  // 505: Midi in; [String], [Trigger] out: help texts without labels.
  const CPrimitiveSymbol& sysex = Kind(TypeIds::MidiSysexToString);
  EXPECT_FALSE(sysex.GetInputs()[0]->m_name.IsEmpty());
  EXPECT_FALSE(sysex.GetInputs()[0]->m_help.IsEmpty());
  for (const CSymbolPin* pin : sysex.GetOutputs()) {
    EXPECT_TRUE(pin->m_name.IsEmpty());
    EXPECT_FALSE(pin->m_help.IsEmpty());
  }
  EXPECT_EQ(wb::SymbolPinLabelItems(sysex, false).size(), 0u);
  EXPECT_EQ(Types(sysex.GetOutputs()), (std::vector<int>{String, Trigger}));
  // The kinds that work in the 32-bit build only show the badge in their title.
  for (int id : {603, 661, 1025, 1031, 1037, 1041, 1073})
    EXPECT_FALSE(Part<CGOStdPrimitiveTitle>(Kind(id), 2008)->GetTitleFlag()) << id;
  EXPECT_TRUE(Part<CGOStdPrimitiveTitle>(Kind(TypeIds::Emacsys), 2008)->GetTitleFlag());
  // A starting width: at least 6 wide plus the border.
  EXPECT_GE(Kind(TypeIds::AllArrayBuilder).GetBody().Width, 8);
}

// A pin's label and help text say what the pin does for its kind, not just its connector type
// and a number ("Float 3"). Only the motor drive's inputs that its commands never read keep such
// texts.
TEST(UpperDescriptorTable, PinTextsSayWhatEachPinDoes) {
  const std::regex typeAndNumber("(Boolean|Float|Int|Trigger|Stream|Array|String) [0-9]+( \\(\\w+\\))?");
  const std::set<size_t> unreadInputs = {1, 2, 3, 4, 5, 6, 7, 9};  // of the motor drive
  std::vector<std::string> typeOnly;
  for (int id = 501; id <= 1199; ++id) {
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    if (!symbol) continue;
    for (const bool inputs : {true, false}) {
      const std::vector<CSymbolPin*>& pins = inputs ? symbol->GetInputs() : symbol->GetOutputs();
      for (size_t i = 0; i < pins.size(); ++i) {
        if (inputs && id == TypeIds::KestrSegway && unreadInputs.count(i)) continue;
        for (const CString* text : {&pins[i]->m_name, &pins[i]->m_help})
          if (std::regex_match(text->str(), typeAndNumber))
            typeOnly.push_back(std::to_string(id) + (inputs ? " in " : " out ") + std::to_string(i) + ": " +
                               text->str());
      }
    }
  }
  EXPECT_EQ(typeOnly, std::vector<std::string>());

  // A few pins by what they do, with the connector type after the help text.
  const struct {
    int id;
    bool input;
    size_t index;
    const char *name, *help;
  } cases[] = {
      {TypeIds::Phidgets0_16_16, true, 2, "Output 0", "Digital output 0 of the board (Boolean)"},
      {TypeIds::Phidgets0_16_16, false, 16, "Input 15", "Digital input 15 of the board (Boolean)"},
      {TypeIds::StreamToFloatArray_553, false, 1, "", "Channel 2: the last samples, oldest first"},
      {TypeIds::LabJack, true, 2, "Channels", "Channel configuration text, for example AI0-SE,DI4,DO5 (String)"},
      {TypeIds::MCDAQ1208FS, true, 2, "Apply", "Apply the configuration text (Trigger)"},
      {TypeIds::NetvoxPowerOutlet, false, 1, "Power level", "Power level (Int)"},
      {TypeIds::KestrSegway, true, 8, "Drive value", "Value sent to the motor drive, times 1000 (Float)"},
      {TypeIds::XBox360, false, 20, "Right trigger", "Right trigger (Float)"},
  };
  for (const auto& c : cases) {
    const std::vector<CSymbolPin*>& pins = c.input ? Kind(c.id).GetInputs() : Kind(c.id).GetOutputs();
    ASSERT_LT(c.index, pins.size()) << c.id;
    EXPECT_EQ(pins[c.index]->m_name.str(), c.name) << c.id << " " << c.index;
    EXPECT_EQ(pins[c.index]->m_help.str(), c.help) << c.id << " " << c.index;
  }
}

TEST(UpperDescriptorTable, SmallLooks) {
  // Round: the name differs from the drawn text.
  const std::tuple<int, const char*, const char*, int, int> rounds[] = {
      {1123, "Equal", "=", 1, StreamBoolean}, {1126, "LessEq", "<=", 1, StreamBoolean},
      {676, "And", "&&", 0, Template},         {622, "Equal", "=", 0, Trigger}};
  for (auto [id, name, text, kind, out] : rounds) {
    const CPrimitiveSymbol& s = Kind(id);
    EXPECT_EQ(s.GetName(), name);
    ASSERT_NE(Part<CGORoundPrimitiveBackground>(s, 2300), nullptr) << id;
    EXPECT_EQ(Part<CGORoundPrimitiveBackground>(s, 2300)->GetText(), text);
    EXPECT_EQ(Part<CGORoundPrimitiveBackground>(s, 2300)->GetKind(), kind);
    EXPECT_EQ(s.GetOutputs()[0]->GetConnectorType(), out);
    EXPECT_EQ(s.GetOutputs()[0]->m_x, 4);
    EXPECT_EQ(s.GetOutputs()[0]->m_y, 2);
  }
  // Inline: body text and name.
  const CPrimitiveSymbol& hex = Kind(TypeIds::IntToHex);
  EXPECT_EQ(hex.GetName(), "ToHex");
  EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(hex, 2200)->GetText(), "Hex");
  EXPECT_EQ(hex.GetBody(), Gdiplus::RectF(-1, 0, 7, 2));
  EXPECT_EQ(hex.GetOutputs()[0]->m_x, 5);
  EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(Kind(TypeIds::StreamToDouble), 2200)->GetText(), "");
  const CPrimitiveSymbol& delay = Kind(TypeIds::StreamDelaySampleDouble);  // body text = name, from one string
  EXPECT_FALSE(delay.GetName().IsEmpty());
  EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(delay, 2200)->GetText(), delay.GetName());
  // Inline with two outputs.
  const CPrimitiveSymbol& monoMin = Kind(TypeIds::StreamPolyToMonoMinMin);
  EXPECT_EQ(Types(monoMin.GetOutputs()), (std::vector<int>{Mono, String}));
  EXPECT_EQ(Ys(monoMin.GetOutputs()), (std::vector<float>{1, 3}));
  EXPECT_EQ(monoMin.GetBody(), Gdiplus::RectF(-1, 0, 6, 4));
  // Source, sink and in/out with their body kinds.
  const std::tuple<int, int, Gdiplus::RectF> inOut[] = {{551, 1, Gdiplus::RectF(-1, 0, 8, 2)},
                                                        {1071, 2, Gdiplus::RectF(0, 0, 7, 2)},
                                                        {804, 3, Gdiplus::RectF(0, 0, 8, 2)}};
  for (auto [id, kind, rect] : inOut) {
    const auto* body = Part<CGOInOutPrimitiveBackground>(Kind(id), 2400);
    ASSERT_NE(body, nullptr) << id;
    EXPECT_EQ(body->GetKind(), kind) << id;
    EXPECT_EQ(body->GetRect(), rect) << id;
    EXPECT_EQ(body->GetText(), Kind(id).GetName()) << id;
  }
  const CPrimitiveSymbol& seq = Kind(TypeIds::SeqMidi);
  EXPECT_EQ(Types(seq.GetInputs()), (std::vector<int>{Midi}));
  EXPECT_EQ(seq.GetOutputs()[0]->m_x, 8);
}

// The kinds set field by field.
TEST(UpperDescriptorTable, CustomKinds) {
  const CPrimitiveSymbol& select = Kind(TypeIds::AllSelect);
  EXPECT_EQ(select.GetBody(), Gdiplus::RectF(-1, 0, 6, 6));
  EXPECT_EQ(Types(select.GetInputs()), (std::vector<int>{Template, Template, Boolean}));
  EXPECT_EQ(Ys(select.GetInputs()), (std::vector<float>{1, 3, 5}));
  EXPECT_FALSE(select.GetInputs()[0]->m_help.IsEmpty());
  EXPECT_TRUE(select.GetInputs()[2]->m_help.IsEmpty());
  EXPECT_EQ(select.GetOutputs()[0]->m_x, 4);
  EXPECT_EQ(select.GetOutputs()[0]->m_y, 2);
  EXPECT_EQ(Part<CGORoundPrimitiveBackground>(select, 2300)->GetText(), "S");
  EXPECT_EQ(Types(Kind(TypeIds::StreamSelectDouble).GetInputs()),
            (std::vector<int>{StreamDouble, StreamDouble, StreamBoolean}));

  const CPrimitiveSymbol& ruby = Kind(TypeIds::RubyEdit);
  EXPECT_EQ(ruby.GetBody(), Gdiplus::RectF(-1, 0, 24, 12));
  EXPECT_EQ(wb::FindSymbolItem(ruby, 2100)->GetRect(), Gdiplus::RectF(0, -0.4f, 22, 18.8f));
  EXPECT_EQ(Part<CGOEditPrimitiveBackground>(ruby, 2100)->GetKind(), 4);
  EXPECT_EQ(ruby.GetOutputs()[0]->m_x, 22);
  EXPECT_FALSE(ruby.GetOutputs()[0]->m_help.IsEmpty());

  const CPrimitiveSymbol& trigger = Kind(TypeIds::AllTriggerSwitch);
  EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(trigger, 2200)->GetKind(), 1);
  EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(trigger, 2200)->GetText(), ">>");
  EXPECT_EQ(trigger.GetOutputs()[0]->m_y, 1);

  const std::tuple<int, const char*, const char*, int, int> hops[] = {
      {1165, "Hop", "H", Int, Mono}, {1176, "Hop", "H", Int, Mono4}, {1177, "Selective", "S", Mono, Mono4}};
  for (auto [id, name, text, second, first] : hops) {
    const CPrimitiveSymbol& s = Kind(id);
    EXPECT_EQ(s.GetName(), name);
    EXPECT_EQ(Part<CGOInlinePrimitiveBackground>(s, 2200)->GetText(), text);
    EXPECT_EQ(wb::FindSymbolItem(s, 2200)->GetRect(), Gdiplus::RectF(0.5f, 1, 3, 2));
    EXPECT_EQ(Types(s.GetInputs()), (std::vector<int>{Poly, second}));
    EXPECT_EQ(Types(s.GetOutputs()), (std::vector<int>{first, String}));
    EXPECT_EQ(s.GetOutputs()[1]->m_x, 4);
    EXPECT_EQ(s.GetFlags(), 0x3u);
  }
}

// A few pin lists in full, as the definitions give them.
TEST(UpperDescriptorTable, PinListsInFull) {
  EXPECT_EQ(Types(Kind(TypeIds::NetworkServer).GetInputs()),
            (std::vector<int>{String, Int, String, Trigger, Trigger, String, Boolean, Trigger, Boolean, Trigger}));
  EXPECT_EQ(Types(Kind(TypeIds::NetworkServer).GetOutputs()),
            (std::vector<int>{Boolean, String, String, Trigger, String}));
  EXPECT_EQ(Types(Kind(TypeIds::VoicesToPoly).GetOutputs()),
            (std::vector<int>{Poly, Poly, Poly, PolyBoolean, Poly, Poly, Poly, Poly}));
  EXPECT_EQ(Types(Kind(TypeIds::Kestrix).GetOutputs()).at(14), Invisible);
  EXPECT_EQ(Types(Kind(TypeIds::StreamPackDouble).GetInputs()), (std::vector<int>(4, MonoDouble)));
  EXPECT_EQ(Types(Kind(TypeIds::StreamUnpackDouble).GetInputs()), (std::vector<int>{Mono4Double}));
  EXPECT_EQ(Types(Kind(TypeIds::StreamToRuby_1036).GetInputs()), (std::vector<int>{Mono, Value}));
  EXPECT_EQ(Types(Kind(TypeIds::WirelessOutDynamicInt).GetInputs()), (std::vector<int>{Template, String}));
  EXPECT_TRUE(Kind(TypeIds::WirelessOutDynamicInt).GetOutputs().empty());
  EXPECT_EQ(Types(Kind(TypeIds::WirelessInDynamic).GetOutputs()), (std::vector<int>{Template}));
  EXPECT_EQ(Kind(TypeIds::PhidgetsStepper).GetOutputs().size(), 17u);
  EXPECT_EQ(Kind(TypeIds::Emacsys).GetOutputs().size(), 26u);
}

}  // namespace
