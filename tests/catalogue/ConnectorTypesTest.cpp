// Connector types: numbers and names, the type classes as listed member by member, the numbers
// old files may hold, the selectable order and the sort order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "look/ConnectorSymbol.h"

namespace {

// Every number with an entry and its display name.
const std::map<int, const char*> kNames = {
    {0, ""},          {1, "String"},       {2, "Float"},        {3, "Int"},           {4, "Midi"},
    {5, "Poly"},      {6, "Mono"},         {7, "View"},         {8, "Area"},          {9, "Trigger"},
    {12, "Mouse"},    {13, "Colour"},      {14, "Paint Tool"},  {15, "Boolean"},      {16, "Bitmap"},
    {17, "Font"},     {18, "StringFormat"}, {20, "Template"},   {21, "Bus"},          {23, "FloatArray"},
    {24, "IntArray"}, {25, "PolyBoolean"}, {27, "Preset"},      {28, "Mono4"},        {29, "PointArray"},
    {30, "Rule"},     {31, "MonoBoolean"}, {32, "BitmapArray"}, {33, "StringArray"},  {34, "MonoInt"},
    {35, "Mem"},      {36, "MemArray"},    {37, "MemStereo"},   {38, "MemMono"},      {39, "Stream"},
    {41, "Invisible"}, {42, "Voices"},     {43, "ColourMatrix"}, {44, "StreamBoolean"}, {45, "StreamDouble"},
    {46, "PolyDouble"}, {47, "MonoDouble"}, {48, "Mono4Double"}, {49, "Float"},       {50, "Boolean"},
    {51, "Value"},    {52, "Point"},
};

// The members of each class, as the class table lists them.
const std::set<int> kPlain = {1, 2, 3, 9, 15, 23, 24, 29, 33, 52};
// The map copies kPlain while it is being initialised, so kPlain must stay above it in the file.
// Some sets are made of others, and a type that joins one has to join the rest: class 10 is
// classes 1 and 3 together, class 12 is classes 4 and 5 together, and class 0 is classes 10 and 11
// plus 34.
const std::map<int, std::set<int>> kClasses = {
    {0, {5, 6, 25, 28, 31, 34, 39, 44, 45, 46, 47, 48}},
    {1, {5, 6, 28, 39}},
    {2, {45, 46, 47, 48}},
    {3, {25, 31, 44}},
    {4, {6, 28, 31, 34, 47, 48}},
    {5, {5, 25, 46}},
    {6, {39, 44, 45}},
    {7, {5, 6, 28}},
    {8, {46, 47, 48}},
    {9, {25, 31}},
    {10, {5, 6, 25, 28, 31, 39, 44}},
    {11, {45, 46, 47, 48}},
    {12, {5, 6, 25, 28, 31, 34, 46, 47, 48}},
    {13, {35, 36, 37, 38}},
    {14, kPlain},
    {15, {1, 2, 3, 9, 15, 23, 24, 29, 33, 52, 35, 36, 37, 38, 8, 13, 14, 16, 17, 18, 32, 43}},
    {16, kPlain},
};

// The loop runs one number past each end of the table, and also meets the gaps 10, 11, 19, 22, 26
// and 40. Type 0 has an entry with an empty name, so an empty name alone does not show that a type
// is missing; a null symbol does.
TEST(ConnectorTypes, NamesAndEntries) {
  for (int type = -1; type <= 53; ++type) {
    auto it = kNames.find(type);
    SCOPED_TRACE(type);
    if (it == kNames.end()) {
      EXPECT_EQ(GetConnectorTypeSymbol(type), nullptr);
      EXPECT_EQ(GetConnectorTypeName(type), "");
      continue;
    }
    ASSERT_NE(GetConnectorTypeSymbol(type), nullptr);
    EXPECT_EQ(GetConnectorTypeSymbol(type)->GetType(), type);
    EXPECT_EQ(GetConnectorTypeName(type), it->second);
  }
  // Numbers far from the table must be answered by a range check, not by indexing with them.
  EXPECT_EQ(GetConnectorTypeSymbol(-1000), nullptr);
  EXPECT_EQ(GetConnectorTypeName(1 << 30), "");
}

// 49 and 50 show the same names as 2 and 15, so only the entry pointer and the class membership
// tell them apart.
TEST(ConnectorTypes, DisabledFloatAndBooleanAreTypesOfTheirOwn) {
  EXPECT_NE(GetConnectorTypeSymbol(49), GetConnectorTypeSymbol(2));
  EXPECT_NE(GetConnectorTypeSymbol(50), GetConnectorTypeSymbol(15));
  for (int c = 0; c <= 16; ++c) {
    EXPECT_FALSE(IsConnectorTypeInClass(49, c));
    EXPECT_FALSE(IsConnectorTypeInClass(50, c));
  }
}

// Both directions are tested: a listed member must be in its class, and an unlisted number, the
// gaps and -1 and 53 included, must not be.
TEST(ConnectorTypes, ClassMembershipIsExactlyTheListedSets) {
  for (const auto& [typeClass, members] : kClasses)
    for (int type = -1; type <= 53; ++type)
      EXPECT_EQ(IsConnectorTypeInClass(type, typeClass), members.count(type) == 1)
          << "type " << type << " class " << typeClass;
}

// Classes run from 0 to 16, so -1 and 17 are the nearest numbers outside.
TEST(ConnectorTypes, ClassesOutsideTheRangeHoldNothing) {
  for (int type = 0; type <= 52; ++type) {
    EXPECT_FALSE(IsConnectorTypeInClass(type, 17));
    EXPECT_FALSE(IsConnectorTypeInClass(type, -1));
  }
  EXPECT_FALSE(IsConnectorTypeInClass(39, 12));  // the adaptable Stream is neither poly nor mono
  EXPECT_FALSE(IsConnectorTypeInClass(34, 1));   // MonoInt is no float stream
}

// Only 10, 19 and 26 change. 11, 22 and 40 have no entry either but come back as they are, as do
// -3 and 99, so a caller can still get a number without a symbol.
TEST(ConnectorTypes, OldNumbersAreMapped) {
  const std::map<int, int> expected = {{10, 23}, {19, 0}, {26, 5}, {11, 11}, {22, 22}, {40, 40},
                                       {0, 0},   {2, 2},  {52, 52}, {-3, -3}, {99, 99}};
  for (const auto& [from, to] : expected) EXPECT_EQ(MapOldConnectorType(from), to) << from;
}

// The comparison includes the order. Of the 47 numbers with an entry 40 are listed; 0, 34, 37, 38,
// 41, 49 and 50 are left out.
TEST(ConnectorTypes, SelectableTypesInMenuOrder) {
  const std::vector<int> expected = {20, 9, 15, 2, 3, 1, 52, 23, 24, 33, 29, 51, 35, 36, 39, 5, 6, 28, 44, 25,
                                     31, 45, 46, 47, 48, 4, 42, 27, 21, 7, 8, 12, 13, 43, 14, 17, 18, 16, 32, 30};
  EXPECT_EQ(GetSelectableConnectorTypes(), expected);
}

// 0 and 20 share the first rank, so neither is less than the other. A type is also never less than
// itself, which std::sort needs from its comparison.
TEST(ConnectorTypes, OrderPutsTemplateAndNoneFirst) {
  EXPECT_FALSE(ConnectorTypeOrderLess(20, 0));
  EXPECT_FALSE(ConnectorTypeOrderLess(0, 20));
  EXPECT_FALSE(ConnectorTypeOrderLess(5, 5));
  EXPECT_FALSE(ConnectorTypeOrderLess(20, 20));
  EXPECT_TRUE(ConnectorTypeOrderLess(20, 1));
  EXPECT_TRUE(ConnectorTypeOrderLess(0, 1));
  EXPECT_FALSE(ConnectorTypeOrderLess(52, 20));
  EXPECT_TRUE(ConnectorTypeOrderLess(3, 5));
  EXPECT_TRUE(ConnectorTypeOrderLess(19, 21));  // other types in ascending number

  std::vector<int> types = {5, 20, 3, 0};
  std::sort(types.begin(), types.end(), ConnectorTypeOrderLess);
  // std::sort may leave the equal 0 and 20 in either order, so the first two places are compared
  // as a set.
  EXPECT_EQ(std::set<int>(types.begin(), types.begin() + 2), (std::set<int>{0, 20}));
  EXPECT_EQ(types[2], 3);
  EXPECT_EQ(types[3], 5);
}

}  // namespace
