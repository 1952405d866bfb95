// The creator table and the three ways of making a component from a type id: create, load from
// an archive, clone through a saved record.
#include "catalogue/ComponentCreators.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/File.h"

namespace {

const float kOrigin[2] = {0.0f, 0.0f};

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
  std::call_once(built, [] {
    BuildComponentCreatorTable(Table());
    // Runs at exit, or when the plug-in library that holds the table is unloaded (an atexit
    // handler of a shared library runs at its dlclose).
    std::atexit(ClearComponentCreatorTable);
  });
  return Table();
}

void ClearComponentCreatorTable() {
  GetComponentCreatorTable();  // a later first use must not fill it again
  Table().fill(nullptr);
}

CInst* CreateComponent(int typeId, CInstCustom* parent, const float* position) {
  ComponentCreateFn creator = FindCreator(static_cast<unsigned>(typeId));
  if (!creator) return nullptr;
  return creator(static_cast<ComponentTypeId>(typeId), parent, position ? position : kOrigin);
}

namespace {

// Creates the component of a type id just read and reads its record. A component whose record
// fails to read is deleted before the exception passes on: nobody else holds it yet.
CInst* CreateAndLoad(WORD typeId, CArchive& ar, int fileVersion, CInstCustom* parent) {
  CInst* component = CreateComponent(typeId, parent, kOrigin);
  if (!component) return nullptr;
  try {
    component->Load(ar, fileVersion);
  } catch (...) {
    delete component;
    throw;
  }
  return component;
}

}  // namespace

CInst* LoadComponent(CArchive& ar, WORD fileVersion, CInstCustom* parent) {
  WORD typeId = 0;
  ar >> typeId;
  return CreateAndLoad(typeId, ar, fileVersion, parent);
}

CInst* CloneComponent(CInst* source, CInstCustom* parent) {
  if (!source) return nullptr;
  CMemFile file(100000);
  {
    CArchive out(&file, CArchive::store, 4096);
    source->Save(out);
    out.Close();
  }
  file.SeekToBegin();
  CArchive in(&file, CArchive::load, 4096);
  WORD typeId = 0;
  in >> typeId;
  CInst* copy = CreateAndLoad(typeId, in, wb::kCurrentFileVersion, parent);
  if (copy && parent) parent->GetContents()->AddComponent(copy);
  return copy;
}

namespace wb {

CInst* CreateComponentChecked(int typeId, CInstCustom* parent, const float* position) {
  if (CInst* component = CreateComponent(typeId, parent, position)) return component;
  if (FindCreator(static_cast<unsigned>(typeId))) throw std::bad_alloc();
  throw std::runtime_error(TypeIdNotFoundText(typeId).str());
}

CInst* LoadComponentChecked(CArchive& ar, WORD fileVersion, CInstCustom* parent) {
  WORD typeId = 0;
  ar >> typeId;
  if (!FindCreator(typeId)) throw std::runtime_error(TypeIdNotFoundText(typeId).str());
  if (CInst* component = CreateAndLoad(typeId, ar, fileVersion, parent)) return component;
  throw std::bad_alloc();
}

ScopedComponentCreator::ScopedComponentCreator(int typeId, ComponentCreateFn creator)
    : m_slot(static_cast<size_t>(typeId)) {
  GetComponentCreatorTable();
  m_former = Table().at(m_slot);
  Table()[m_slot] = creator;
}

ScopedComponentCreator::~ScopedComponentCreator() { Table()[m_slot] = m_former; }

}  // namespace wb
