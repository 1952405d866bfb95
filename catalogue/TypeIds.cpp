// The lookups over the type-id rows. The rows, with the creator of every built class, are
// generated from type_ids.tsv into catalogue/TypeIdRows.cpp, which stands above the component
// families and installs them here as the program starts (InstallTypeIdRows), so that nothing of
// the catalogue's own library names a component class.
#include "catalogue/TypeIds.h"

#include "platform/CString.h"
#include "platform/Resources.h"

namespace wb {

namespace {
// The installed rows; constant-initialised, so no start-up order sees anything but null or them.
constinit const TypeIdRow* InstalledTypeIdRows = nullptr;
}  // namespace

void InstallTypeIdRows(const TypeIdRow* rows) { InstalledTypeIdRows = rows; }

const TypeIdRow* FindTypeIdRow(int typeId) {
  if (!InstalledTypeIdRows) return nullptr;
  if (static_cast<unsigned>(typeId) >= static_cast<unsigned>(kComponentTypeIdCount)) return nullptr;
  return &InstalledTypeIdRows[typeId];
}

namespace {
// The row of the kind an id makes: its own, or for an older id that of the id it is saved as.
const TypeIdRow* KindRow(int typeId) {
  const TypeIdRow* row = FindTypeIdRow(typeId);
  return row && row->savedAs != row->id ? FindTypeIdRow(row->savedAs) : row;
}
}  // namespace

CString TypeIdNameText(int typeId) {
  const TypeIdRow* row = KindRow(typeId);
  return row && row->nameText ? LoadStringResource(row->nameText) : CString();
}

CString TypeIdDescriptionText(int typeId) {
  const TypeIdRow* row = KindRow(typeId);
  return row && row->descriptionText ? LoadStringResource(row->descriptionText) : CString();
}

TypeIdDescription DescribeTypeId(int typeId) {
  const TypeIdRow* row = FindTypeIdRow(typeId);
  if (!row) return {TypeIdState::OutOfRange, "", nullptr};
  if (row->rule == TypeIdRule::Empty) return {TypeIdState::Empty, "", row};
  return {row->creator ? TypeIdState::Built : TypeIdState::NotBuiltYet, row->className, row};
}

const char* TypeIdStateName(TypeIdState state) {
  switch (state) {
    case TypeIdState::OutOfRange: return "out of range";
    case TypeIdState::Empty: return "empty";
    case TypeIdState::NotBuiltYet: return "not built yet";
    case TypeIdState::Built: return "built";
  }
  return "?";
}

const char* TypeIdRuleName(TypeIdRule rule) {
  switch (rule) {
    case TypeIdRule::Empty: return "empty";
    case TypeIdRule::Single: return "single";
    case TypeIdRule::Variant: return "variant";
    case TypeIdRule::Canonical: return "canonical";
    case TypeIdRule::KeepsId16: return "keeps16";
    case TypeIdRule::KeepsId32: return "keeps32";
    case TypeIdRule::Retired: return "retired";
    case TypeIdRule::Inert64: return "inert64";
    case TypeIdRule::Inert: return "inert";
  }
  return "?";
}

CString TypeIdNotFoundText(int typeId) {
  TypeIdDescription d = DescribeTypeId(typeId);
  CString text = FormatString("Schematic Load: Type (%d) not found", typeId);
  if (d.state == TypeIdState::NotBuiltYet) text += FormatString(": %s is not built yet", d.className);
  return text;
}

}  // namespace wb
