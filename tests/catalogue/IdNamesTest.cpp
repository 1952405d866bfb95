// The generated names of type ids (TypeIds::) and schematic style entries (StyleIds::) against
// the data files they come from, read here on their own; and the kinds' texts: every creator's
// component reports the name and description of its kind's row in type_ids.tsv.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "look/StyleTable.h"
#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/Resources.h"
#include "tests/support/UnbuiltTypeId.h"

namespace {

const std::string kSourceDir = std::string(WB_TEST_DATA_DIR) + "/../..";

// The data lines of a TSV file, split at tabs.
std::vector<std::vector<std::string>> DataRows(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream cellStream(line);
    for (std::string cell; std::getline(cellStream, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// The "  Name = number," lines of a generated names header.
std::map<std::string, int> HeaderNames(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::map<std::string, int> names;
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find(" = ");
    if (line.rfind("  ", 0) != 0 || equals == std::string::npos || line.back() != ',') continue;
    const std::string name = line.substr(2, equals - 2);
    EXPECT_TRUE(names.emplace(name, std::stoi(line.substr(equals + 3))).second) << name;
  }
  return names;
}

struct TypeIdRowData {
  std::string className, rule, variant;
  int savedAs = 0;
  int nameText = 0, descriptionText = 0;
};

// type_ids.tsv by id: class, rule, saved-as id, variant word and the kind's string ids.
std::map<int, TypeIdRowData> TypeIdData() {
  std::map<int, TypeIdRowData> rows;
  for (const auto& cells : DataRows(kSourceDir + "/catalogue/data/type_ids.tsv")) {
    EXPECT_EQ(cells.size(), 10u) << cells[0];
    if (cells.size() != 10) continue;
    TypeIdRowData row;
    row.className = cells[1] == "-" ? "" : cells[1];
    row.rule = cells[2];
    row.savedAs = cells[3] == "-" ? 0 : std::stoi(cells[3]);
    const std::size_t at = cells[5].find("variant=");
    if (at != std::string::npos) row.variant = cells[5].substr(at + 8, cells[5].find(',', at) - at - 8);
    row.nameText = cells[8] == "-" ? 0 : std::stoi(cells[8]);
    row.descriptionText = cells[9] == "-" ? 0 : std::stoi(cells[9]);
    rows[std::stoi(cells[0])] = row;
  }
  return rows;
}

}  // namespace

TEST(IdNames, KnownTypeIds) {
  const struct {
    int name;
    int id;
    const char* className;
  } cases[] = {
      {TypeIds::Custom, 1, "CInstCustom"},          {TypeIds::AllIn, 138, "CInstAllIn"},
      {TypeIds::AllOut, 139, "CInstAllOut"},        {TypeIds::AllIn_2, 2, "CInstAllIn"},
      {TypeIds::StreamCodeAsm, 22, "CInstStreamCode"}, {TypeIds::StreamCodeDsp, 154, "CInstStreamCode"},
      {TypeIds::MidiVstInput, 6, "CInstMidiVstInput"}, {TypeIds::VSTDelayCompensation, 453, "CInstVSTDelayCompensation"},
      {TypeIds::WirelessInStatic_188, 188, "CInstWirelessInStatic"}, {TypeIds::Retired_87, 87, "CInstDeprecated"},
      {TypeIds::Custom_543, 543, "CInstCustom"},    {TypeIds::AllEdit_11, 11, "CInstAllEdit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.name, c.id);
    ASSERT_NE(wb::FindTypeIdRow(c.name), nullptr) << c.id;
    EXPECT_STREQ(wb::FindTypeIdRow(c.name)->className, c.className) << c.id;
  }
}

// Every id with a class has one name, made from its class as the header says, and no other id
// has one.
TEST(IdNames, EveryTypeIdWithAClassHasItsName) {
  const std::map<int, TypeIdRowData> rows = TypeIdData();
  ASSERT_EQ(rows.size(), 1200u);
  const std::map<std::string, int> names = HeaderNames(std::string(WB_BINARY_DIR) + "/generated/catalogue/TypeIdNames.h");
  std::set<int> named;
  for (const auto& [name, id] : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(rows.count(id));
    const TypeIdRowData& row = rows.at(id);
    ASSERT_FALSE(row.className.empty());
    EXPECT_TRUE(named.insert(id).second) << "a second name of " << id;
    const std::string stem = row.className.substr(5);  // without "CInst"
    const std::string suffix = "_" + std::to_string(id);
    std::string variant = row.variant;
    if (!variant.empty()) variant[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(variant[0])));
    if (row.rule == "retired") {
      EXPECT_EQ(name, "Retired" + suffix);
    } else if (row.savedAs != id) {  // an older id of a kind
      EXPECT_EQ(name, stem + suffix);
    } else {
      EXPECT_TRUE(name == stem || name == stem + variant || name == stem + suffix);
    }
  }
  for (const auto& [id, row] : rows) EXPECT_EQ(named.count(id), row.className.empty() ? 0u : 1u) << id;
}

TEST(IdNames, StyleEntriesAreNamedAsTheDataNamesThem) {
  EXPECT_EQ(StyleIds::ColorGridBackground, 1);
  EXPECT_EQ(StyleIds::FloatPrimitiveShadowX, 130);
  EXPECT_EQ(StyleIds::FloatPrimitiveShadowY, 131);
  EXPECT_EQ(StyleIds::ColorLinkError, 786);
  const auto rows = DataRows(kSourceDir + "/look/data/schematic_style.tsv");
  const std::map<std::string, int> names = HeaderNames(std::string(WB_BINARY_DIR) + "/generated/look/SchematicStyleIds.h");
  ASSERT_EQ(names.size(), rows.size());
  for (const auto& cells : rows) {
    ASSERT_GE(cells.size(), 2u);
    ASSERT_TRUE(names.count(cells[1])) << cells[1];
    EXPECT_EQ(names.at(cells[1]), std::stoi(cells[0])) << cells[1];
    EXPECT_EQ(CStyleTable::FindSchematicId(cells[1].c_str()), std::stoi(cells[0])) << cells[1];
  }
}

// A component's texts are its kind's: the string ids of the row of the id its class is made as
// (an older id's kind is the id it is saved as). Retired ids whose inner reader is not built
// yet cannot be made and are left out.
TEST(KindTexts, EveryCreatorsComponentReportsItsRowsTexts) {
  const std::map<int, TypeIdRowData> rows = TypeIdData();
  const float origin[2] = {0, 0};
  int made = 0, withTexts = 0;
  for (const auto& [id, row] : rows) {
    const wb::TypeIdRow* table = wb::FindTypeIdRow(id);
    if (!table || !table->creator) continue;
    SCOPED_TRACE("id " + std::to_string(id));
    std::unique_ptr<CInst> component;
    try {
      component.reset(table->creator(static_cast<ComponentTypeId>(id), nullptr, origin));
    } catch (...) {
      EXPECT_EQ(row.rule, "retired");
      continue;
    }
    ASSERT_NE(component, nullptr);
    ++made;
    const TypeIdRowData& kind = rows.at(row.savedAs);
    withTexts += kind.nameText != 0;
    // A string id the data names must have a text: an empty name or description is a missing line.
    if (kind.nameText) EXPECT_FALSE(wb::LoadStringResource(kind.nameText).IsEmpty()) << kind.nameText;
    if (kind.descriptionText)
      EXPECT_FALSE(wb::LoadStringResource(kind.descriptionText).IsEmpty()) << kind.descriptionText;
    EXPECT_EQ(component->GetName(), kind.nameText ? wb::LoadStringResource(kind.nameText) : CString());
    // A description with a count in it ("Records %d mono streams ...") names the count of the
    // component's channels, its inputs besides the last two.
    CString description = kind.descriptionText ? wb::LoadStringResource(kind.descriptionText) : CString();
    if (description.view().find("%d") != std::string_view::npos)
      description = FormatString(description.GetString(), component->GetInputCount() - 2);
    EXPECT_EQ(component->GetDescription(), description);
  }
  EXPECT_GT(made, 100);
  EXPECT_GT(withTexts, 20);
  // A few as the user reads them.
  auto name = [&](int id) {
    std::unique_ptr<CInst> component(CreateComponent(id, nullptr, origin));
    return component ? component->GetName() : CString("(none)");
  };
  EXPECT_EQ(name(TypeIds::Custom), "Module");
  EXPECT_EQ(name(TypeIds::AllIn_3), "Module Input");
  EXPECT_EQ(name(TypeIds::StreamCodeDsp), "DSP Code");
  EXPECT_EQ(name(TypeIds::StreamCodeAsm), "Assembler");
  EXPECT_EQ(name(TypeIds::Ticker10), "Tick10");
  EXPECT_EQ(name(TypeIds::VSTDelayCompensation), "Delay Compensation");
  EXPECT_EQ(name(TypeIds::AllEdit_11), "Float");
  EXPECT_EQ(name(TypeIds::AllEdit_117), "String");  // an older id of the String box
  EXPECT_EQ(name(TypeIds::Phidgets0_16_16), "Phidgets01616");
  if (const int unbuilt = wb::test::FirstUnbuiltTypeId(); unbuilt > 0) EXPECT_EQ(name(unbuilt), "(none)");
  // The engine makes its root module without a type id; it is a module all the same.
  CSynth engine(false);
  EXPECT_EQ(engine.GetRootModule()->GetName(), "Module");
}
