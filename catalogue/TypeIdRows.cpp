// The type-id rows and the creators of the built classes, generated from type_ids.tsv. This file
// (through the generated rows) is the one place that includes every built component class, so it
// is compiled into a library of its own above the component families (wbcreators, linked whole
// into every program that links the families) and hands its rows to the catalogue's lookups
// (catalogue/TypeIds.h) as the program starts.
#include <new>

#include "catalogue/TypeIds.h"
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
namespace {
[[maybe_unused]] const bool TypeIdRowsInstalled = (InstallTypeIdRows(kTypeIdRows), true);
}  // namespace
}  // namespace wb
