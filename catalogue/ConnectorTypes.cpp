// The connector-type table, its lookups and the type classes, from the generated rows.
#include "catalogue/ConnectorTypes.h"

#include <algorithm>
#include <array>

namespace wb {
namespace {

constexpr ConnectorTypeInfo kRows[] = {
#include "catalogue/ConnectorTypeData.inc"
};

// Built at compile time, so a row number outside the table fails the build. Numbers without a row
// stay null, and of two rows with one number the later wins.
constexpr auto kByNumber = [] {
  std::array<const ConnectorTypeInfo*, ConnectorTypes::Count> table{};
  for (const ConnectorTypeInfo& row : kRows) table[static_cast<size_t>(row.number)] = &row;
  return table;
}();

}  // namespace

const ConnectorTypeInfo* FindConnectorTypeInfo(int type) {
  // The cast turns a negative type into a huge number, so one comparison rejects both ends.
  if (static_cast<unsigned>(type) >= ConnectorTypes::Count) return nullptr;
  return kByNumber[static_cast<size_t>(type)];
}

}  // namespace wb

CString GetConnectorTypeName(int type) {
  if (type == 0) return CString();
  const wb::ConnectorTypeInfo* info = wb::FindConnectorTypeInfo(type);
  return info ? CString(info->name) : CString();
}

// No result is itself a remapped number, so mapping twice changes nothing.
int MapOldConnectorType(int type) {
  switch (type) {
    case 10: return ConnectorTypes::FloatArray;
    case 19: return ConnectorTypes::None;
    case 26: return ConnectorTypes::Poly;
    default: return type;
  }
}

std::vector<int> GetSelectableConnectorTypes() {
  std::vector<const wb::ConnectorTypeInfo*> rows;
  for (const wb::ConnectorTypeInfo& row : wb::kRows)
    if (row.menuPosition > 0) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->menuPosition < b->menuPosition; });
  std::vector<int> types;
  types.reserve(rows.size());
  for (auto* row : rows) types.push_back(row->number);
  return types;
}

bool IsConnectorTypeInClass(int type, int typeClass) {
  if (static_cast<unsigned>(typeClass) > 16) return false;
  const wb::ConnectorTypeInfo* info = wb::FindConnectorTypeInfo(type);
  // A class mask of 0xB (binary 1011) gives true for classes 0, 1 and 3 and false for 2. A type
  // without a row is in no class.
  return info && (info->classMask >> typeClass) & 1u;
}

bool ConnectorTypeOrderLess(int a, int b) {
  // Template and 0 share rank -1, so neither is less than the other, which keeps the ordering
  // valid for std::sort.
  auto rank = [](int t) { return (t == ConnectorTypes::Template || t == 0) ? -1 : t; };
  return rank(a) < rank(b);
}

int GetStreamTypeVariant(int type) {
  // The double class is asked first and wins if a type is in both.
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream)) return 1;
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassBooleanStream)) return 2;
  return 0;
}
