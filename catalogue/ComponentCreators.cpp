// The creator table and the three ways of making a component from a type id: create, load from
// an archive, clone through a saved record.
#include "catalogue/ComponentCreators.h"

#include <mutex>
#include <stdexcept>

#include "platform/Archive.h"
#include "platform/Debug.h"

namespace {

ComponentCreatorTable& Table() {
  static ComponentCreatorTable table{};
  return table;
}

// The creator of an id, or null; notes once per id when a known class is not built yet, so a
// schematic that fails to load says why in the debug output.
ComponentCreateFn FindCreator(unsigned typeId) {
  if (typeId >= static_cast<unsigned>(wb::kComponentTypeIdCount)) return nullptr;
  ComponentCreateFn creator = GetComponentCreatorTable()[typeId];
  if (!creator) {
    wb::TypeIdDescription d = wb::DescribeTypeId(static_cast<int>(typeId));
    if (d.state == wb::TypeIdState::NotBuiltYet)
      wb::LogOnce(FormatString("type-id-not-built-%u", typeId),
                  FormatString("Type (%u): %s is not built yet\n", typeId, d.className));
  }
  return creator;
}

}  // namespace

void BuildComponentCreatorTable(ComponentCreatorTable& table) {
  table.fill(nullptr);
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id)
    table[static_cast<size_t>(id)] = wb::FindTypeIdRow(id)->creator;
}

const ComponentCreatorTable& GetComponentCreatorTable() {
  static std::once_flag built;
  std::call_once(built, [] { BuildComponentCreatorTable(Table()); });
  return Table();
}

void ClearComponentCreatorTable() {
  GetComponentCreatorTable();  // a later first use must not fill it again
  Table().fill(nullptr);
}

CInst* CreateComponent(int typeId, CInstCustom* parent, const float* position) {
  static const float kOrigin[2] = {0.0f, 0.0f};
  ComponentCreateFn creator = FindCreator(static_cast<unsigned>(typeId));
  if (!creator) return nullptr;
  return creator(static_cast<ComponentTypeId>(typeId), parent, position ? position : kOrigin);
}

namespace wb {

CInst* CreateComponentChecked(int typeId, CInstCustom* parent, const float* position) {
  if (CInst* component = CreateComponent(typeId, parent, position)) return component;
  if (DescribeTypeId(typeId).state == TypeIdState::Built) throw std::bad_alloc();
  throw std::runtime_error(TypeIdNotFoundText(typeId).str());
}

}  // namespace wb
