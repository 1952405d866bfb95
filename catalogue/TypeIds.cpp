// The type-id rows and the creators of the built classes, generated from type_ids.tsv, and the
// lookups over them. This file (through the generated rows) is the one place that includes
// every built component class.
#include "catalogue/TypeIds.h"

#include <new>

#include "platform/CString.h"
#include "platform/Resources.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {
namespace {

// The creators the generated rows name. A class constructor takes (type id, parent module or
// null, position), as the component base's does; a throwing constructor frees the memory and the
// exception passes on, and a failed allocation gives null.
template <class T>
CInst* NewComponent(ComponentTypeId typeId, CInstCustom* parent, const float* position) {
  return new (std::nothrow) T(typeId, parent, Gdiplus::PointF(position[0], position[1]));
}

// Classes whose creator does more than construct (module inputs and outputs, front panels,
// static wireless outputs) do it in a static Create with the same arguments.
template <class T>
CInst* StaticCreate(ComponentTypeId typeId, CInstCustom* parent, const float* position) {
  return T::Create(typeId, parent, Gdiplus::PointF(position[0], position[1]));
}

}  // namespace
}  // namespace wb

#include "catalogue/ComponentCreatorData.inc"

namespace wb {

const TypeIdRow* FindTypeIdRow(int typeId) {
  if (static_cast<unsigned>(typeId) >= static_cast<unsigned>(kComponentTypeIdCount)) return nullptr;
  return &kTypeIdRows[typeId];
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
