// The type-id table: what each id makes of its class and saves as, the counts of the whole table
// as a check of its data, the consistency of older ids with their canonical ids, and the entry
// points' answers for ids that make no component (empty slots and classes not built yet).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "tests/support/UnbuiltTypeId.h"

namespace {

using wb::TypeIdRule;

struct RowCase {
  int id;
  const char* className;
  TypeIdRule rule;
  int savedAs;
  int resource;
  const char* sets;
};

// Rows that the file format depends on: ids carried forward to canonical ids, retired ids and
// their "MODULE" resources, variants that keep their id, and empty slots.
const RowCase kRows[] = {
    {0, "", TypeIdRule::Empty, 0, 0, ""},
    {14, "", TypeIdRule::Empty, 0, 0, ""},
    {1103, "", TypeIdRule::Empty, 0, 0, ""},
    {1, "CInstCustom", TypeIdRule::Canonical, 1, 0, ""},
    {543, "CInstCustom", TypeIdRule::Canonical, 1, 0, ""},
    {59, "CInstAllAdd", TypeIdRule::Canonical, 1042, 0, "in0=2,in1=2"},
    {128, "CInstAllAdd", TypeIdRule::Canonical, 1042, 0, "in0=1,in1=1,notyperecord"},
    {1042, "CInstAllAdd", TypeIdRule::Canonical, 1042, 0, ""},
    {322, "CInstStreamCompare", TypeIdRule::Canonical, 318, 0, "variant=lt"},
    {318, "CInstStreamCompare", TypeIdRule::Variant, 318, 0, "variant=lt"},
    {117, "CInstAllEdit", TypeIdRule::Canonical, 88, 0, "value=1"},
    {11, "CInstAllEdit", TypeIdRule::Canonical, 11, 0, "value=2"},
    {313, "CInstAllCompare", TypeIdRule::Canonical, 1048, 0, "variant=eq,in0=2"},
    {174, "CInstAllDivide", TypeIdRule::Canonical, 1045, 0, "notyperecord,typesafterload"},
    {173, "CInstAllModulo", TypeIdRule::Canonical, 1170, 0, "notyperecord"},
    {301, "CInstAllModulo", TypeIdRule::Canonical, 1170, 0, "in0=3,in1=3,notyperecord"},
    {612, "CInstAllArrayHistory", TypeIdRule::Canonical, 619, 0, "elem=String"},
    {9, "CInstAllOut", TypeIdRule::KeepsId16, 139, 0, "conn=6"},
    {76, "CInstAllOut", TypeIdRule::KeepsId16, 139, 0, "conn=6"},
    {122, "CInstAllIn", TypeIdRule::KeepsId16, 138, 0, "conn=0"},
    {187, "CInstWirelessOutStaticInt", TypeIdRule::KeepsId16, 401, 0, "in0=7,oldrecord"},
    {487, "CInstStreamDirectSoundOut", TypeIdRule::KeepsId32, 169, 0, "oldrecord"},
    {25, "CInstMultiLineEdit", TypeIdRule::KeepsId32, 236, 0, "oldrecord"},
    {8, "CInstStreamPolyToMono", TypeIdRule::Variant, 8, 0, "variant=sum"},
    {1173, "CInstStreamPolyToMono", TypeIdRule::Variant, 1173, 0, "variant=packed"},
    {78, "CInstStreamMath", TypeIdRule::Canonical, 20, 0, "variant=mul"},
    {7, "CInstDeprecated", TypeIdRule::Retired, 1, 4549, ""},
    {31, "CInstDeprecated", TypeIdRule::Retired, 1, 4500, ""},
    {201, "CInstDeprecated", TypeIdRule::Retired, 1, 4500, ""},
    {1190, "CInstDeprecated", TypeIdRule::Retired, 1, 4555, ""},
    {603, "CInstVlcAudioStreamIn", TypeIdRule::Inert64, 603, 0, "base=CInst"},
    {1073, "CInstMCDAQUSBTEMP", TypeIdRule::Inert64, 1073, 0, "base=CInstIOComponentTickerBase"},
    {900, "CInstOpenGLRenderer", TypeIdRule::Inert, 900, 0, "base=CInstViewBase"},
    {207, "CInstStreamVstInput", TypeIdRule::Single, 207, 0, "nodescriptor"},
    {1199, "CInstAllHypot", TypeIdRule::Single, 1199, 0, ""},
};

TEST(TypeIds, RowsOfTheFileFormat) {
  for (const RowCase& c : kRows) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    const wb::TypeIdRow* row = wb::FindTypeIdRow(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, c.id);
    EXPECT_STREQ(row->className, c.className);
    EXPECT_EQ(row->rule, c.rule);
    EXPECT_EQ(row->savedAs, c.savedAs);
    EXPECT_EQ(row->resource, c.resource);
    EXPECT_STREQ(row->sets, c.sets);
  }
}

TEST(TypeIds, PresetsAreDecodedFromTheirText) {
  const wb::TypeIdPresets& add = wb::FindTypeIdRow(TypeIds::AllAdd_59)->presets;
  EXPECT_EQ(add.inputType[0], 2);
  EXPECT_EQ(add.inputType[1], 2);
  EXPECT_EQ(add.outputType0, -1);
  EXPECT_EQ(add.flags, 0);

  const wb::TypeIdPresets& divide = wb::FindTypeIdRow(TypeIds::AllDivide_174)->presets;
  EXPECT_EQ(divide.inputType[0], -1);
  EXPECT_EQ(divide.flags, wb::TypeIdPresets::kNoTypeRecord | wb::TypeIdPresets::kTypesAfterLoad);

  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::AllIn_122)->presets.connectorType, 0);
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::AllIn)->presets.connectorType, -1);
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::WirelessInStatic_203)->presets.outputType0, 27);
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::AllStreamToGreen_227)->presets.streamType, 6);
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::AllEdit_406)->presets.valueType, 15);
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::AllArrayFixedSize_616)->presets.element, wb::TypeIdElement::String);
  EXPECT_STREQ(wb::FindTypeIdRow(TypeIds::StreamRoundTrunc)->presets.variant, "trunc");
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::ModuleGui_1192)->presets.panelWidth, 20);
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::ModuleGui_1192)->presets.panelHeight, 8);
  EXPECT_STREQ(wb::FindTypeIdRow(TypeIds::NetvoxAlarmSecurity)->presets.base, "CInstIOComponentBase");
  EXPECT_EQ(wb::FindTypeIdRow(TypeIds::StreamVstOutput)->presets.flags, wb::TypeIdPresets::kNoDescriptor);
}

// The counts of the whole table check the conversion of its data: 891 ids with a class served by
// 519 classes (430 with one id, 88 with two to sixteen, the placeholder with the 128 retired ids),
// 309 empty ids.
TEST(TypeIds, CountsOfTheTable) {
  std::map<std::string, int> idsPerClass;
  int empty = 0, retired = 0;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (row->rule == TypeIdRule::Empty) {
      ++empty;
      continue;
    }
    ++idsPerClass[row->className];
    if (row->rule == TypeIdRule::Retired) ++retired;
  }
  int withClass = 0, single = 0, several = 0, most = 0;
  for (const auto& [name, count] : idsPerClass) {
    withClass += count;
    if (name == "CInstDeprecated") continue;
    (count == 1 ? single : several)++;
    most = std::max(most, count);
  }
  EXPECT_EQ(withClass, 891);
  EXPECT_EQ(empty, 309);
  EXPECT_EQ(idsPerClass.size(), 519u);
  EXPECT_EQ(retired, 128);
  EXPECT_EQ(idsPerClass["CInstDeprecated"], 128);
  EXPECT_EQ(single, 430);
  EXPECT_EQ(several, 88);
  EXPECT_EQ(most, 16);
}

// Every id is saved as an id of its own class that is saved as itself; ids that keep their id
// are saved under it; retired ids are saved as modules and use resources 4500 to 4617, several
// sharing one.
TEST(TypeIds, SavedAsIdsAreConsistent) {
  std::map<int, std::set<int>> idsPerResource;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    SCOPED_TRACE("id " + std::to_string(id));
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    switch (row->rule) {
      case TypeIdRule::Empty:
        EXPECT_EQ(row->savedAs, 0);
        EXPECT_STREQ(row->className, "");
        break;
      case TypeIdRule::Retired:
        EXPECT_EQ(row->savedAs, 1);
        EXPECT_GE(row->resource, 4500);
        EXPECT_LE(row->resource, 4617);
        idsPerResource[row->resource].insert(id);
        break;
      case TypeIdRule::Single:
      case TypeIdRule::Variant:
      case TypeIdRule::Inert64:
      case TypeIdRule::Inert:
        EXPECT_EQ(row->savedAs, id);
        break;
      default: {
        const wb::TypeIdRow* saved = wb::FindTypeIdRow(row->savedAs);
        EXPECT_STREQ(saved->className, row->className);
        EXPECT_EQ(saved->savedAs, row->savedAs);
      }
    }
    if (row->rule != TypeIdRule::Retired) {
      EXPECT_EQ(row->resource, 0);
    }
  }
  std::set<std::set<int>> shared;
  for (const auto& [resource, ids] : idsPerResource)
    if (ids.size() > 1) shared.insert(ids);
  const std::set<std::set<int>> expected = {{31, 201},  {26, 48},   {28, 217},  {47, 79},
                                            {120, 121, 124}, {225, 499}, {365, 486},
                                            {527, 621}, {528, 608}};
  EXPECT_EQ(shared, expected);
}

// Every saved-as id within the descriptors built so far (1 to 495) has a descriptor of its own
// id, except the engine's host audio input and output: a component saves its descriptor's id.
TEST(TypeIds, SavedAsIdsHaveDescriptors) {
  for (int id = 1; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (row->rule == TypeIdRule::Empty || row->savedAs > 495) continue;
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(row->savedAs);
    if (row->presets.flags & wb::TypeIdPresets::kNoDescriptor) {
      EXPECT_EQ(symbol, nullptr) << id;
    } else {
      ASSERT_NE(symbol, nullptr) << "id " << id << " saved as " << row->savedAs;
      EXPECT_EQ(symbol->GetId(), row->savedAs);
    }
  }
}

TEST(TypeIds, DescribeTellsEmptyFromNotBuilt) {
  EXPECT_EQ(wb::DescribeTypeId(-1).state, wb::TypeIdState::OutOfRange);
  EXPECT_EQ(wb::DescribeTypeId(1200).state, wb::TypeIdState::OutOfRange);
  EXPECT_EQ(wb::DescribeTypeId(0xFFFF).state, wb::TypeIdState::OutOfRange);
  EXPECT_EQ(wb::DescribeTypeId(14).state, wb::TypeIdState::Empty);
  EXPECT_STREQ(wb::DescribeTypeId(14).className, "");

  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    wb::TypeIdDescription d = wb::DescribeTypeId(id);
    const wb::TypeIdRow* row = d.row;
    ASSERT_EQ(row, wb::FindTypeIdRow(id));
    if (row->rule == TypeIdRule::Empty) {
      EXPECT_EQ(d.state, wb::TypeIdState::Empty) << id;
    } else {
      // A creator exactly where the data names the class's header.
      EXPECT_EQ(d.state, *row->header ? wb::TypeIdState::Built : wb::TypeIdState::NotBuiltYet) << id;
      EXPECT_EQ(row->creator != nullptr, *row->header != '\0') << id;
    }
  }
}

TEST(TypeIds, NotFoundTextNamesTheId) {
  EXPECT_EQ(wb::TypeIdNotFoundText(14).str(), "Schematic Load: Type (14) not found");
  EXPECT_EQ(wb::TypeIdNotFoundText(-1).str(), "Schematic Load: Type (-1) not found");
  EXPECT_EQ(wb::TypeIdNotFoundText(1200).str(), "Schematic Load: Type (1200) not found");
  // Every class of the table is built: no id names a class that makes no component.
  EXPECT_EQ(wb::test::FirstUnbuiltTypeId(), -1);
}

CInst* NotACreator(ComponentTypeId, CInstCustom*, const float*) { return nullptr; }

// The creator table holds the creators of the rows and nothing else.
TEST(ComponentCreators, TableHoldsTheCreatorsOfBuiltClasses) {
  const ComponentCreatorTable& table = GetComponentCreatorTable();
  EXPECT_EQ(&table, &GetComponentCreatorTable());
  ComponentCreatorTable built;
  built.fill(&NotACreator);  // every slot is overwritten
  BuildComponentCreatorTable(built);
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    EXPECT_EQ(table[static_cast<size_t>(id)], wb::FindTypeIdRow(id)->creator) << id;
    EXPECT_EQ(built[static_cast<size_t>(id)], wb::FindTypeIdRow(id)->creator) << id;
  }
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(table[14], nullptr);
}

// The table is emptied when the process ends (or the library holding it is unloaded): a check
// registered to run at exit before the table's first use runs after the clearing.
TEST(ComponentCreatorsDeathTest, TableIsEmptyAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose table is not built yet
  EXPECT_EXIT(
      {
        std::atexit(+[] {
          const ComponentCreatorTable& table = GetComponentCreatorTable();
          bool empty = std::all_of(table.begin(), table.end(), [](ComponentCreateFn f) { return !f; });
          std::_Exit(empty ? 0 : 3);
        });
        if (!GetComponentCreatorTable()[1]) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ComponentCreators, IdsWithoutAComponentGiveNull) {
  const float position[2] = {3.0f, 4.0f};
  for (int id : {0, 14, 1200, -1, 65535})
    EXPECT_EQ(CreateComponent(id, nullptr, position), nullptr) << id;
}

// Every class is built, so only ids without a class make no component: the entry point answers
// null and the checked form throws the load error naming the id.
TEST(ComponentCreators, UnbuiltClassFailsWithTheLoadError) {
  EXPECT_EQ(wb::test::FirstUnbuiltTypeId(), -1);
  EXPECT_EQ(CreateComponent(14, nullptr, nullptr), nullptr);
  try {
    wb::CreateComponentChecked(14, nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Schematic Load: Type (14) not found");
  }
}

}  // namespace
