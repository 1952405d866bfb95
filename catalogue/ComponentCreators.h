// Making components from type ids. One process-wide table of 1200 slots maps each type id to the
// creator of its class; every component the system makes from a number (a module's contents being
// read, the root of an embedded schematic, the editor placing a component, the engine adding its
// host components) goes through CreateComponent or LoadComponent, and copies go through
// CloneComponent, which saves the component into memory and reads it back.
//
// The three entry points give null for an id without a creator, as a stored schematic expects.
// Which ids have one, and what each id makes of its class, is the type-id table (TypeIds.h); the
// wb:: functions below tell "no such kind" apart from "kind not built yet" and throw a load error
// that names the id.
#pragma once

#include <array>

#include "catalogue/TypeIds.h"
#include "model/FileVersion.h"
#include "platform/WinTypes.h"

class CArchive;
class CInst;
class CInstCustom;

// 1200 creators indexed by type id; an empty slot holds null.
using ComponentCreatorTable = std::array<ComponentCreateFn, wb::kComponentTypeIdCount>;

// The process-wide table, built on first use (once, safe against concurrent first calls) and
// unchanged afterwards until ClearComponentCreatorTable, which runs at process end or when the
// library holding the table is unloaded.
const ComponentCreatorTable& GetComponentCreatorTable();
// Sets every slot of a table to null, then stores the creator of every id whose class is built.
void BuildComponentCreatorTable(ComponentCreatorTable& table);
// Sets all 1200 slots of the process-wide table to null; a later first use leaves them null.
void ClearComponentCreatorTable();

// Creates a component of the type id (signed; outside 0..1199 gives null) with the parent module
// (or null) at the position (x, y in grid units; null means (0, 0)). Null for an id without a
// creator. The component is not added to the parent's contents. Exceptions of the constructor
// pass to the caller.
CInst* CreateComponent(int typeId, CInstCustom* parent, const float* position);

// Reads a u16 type id from a loading archive; an id above 1199 (0xFFFF included) or without a
// creator gives null with only the two id bytes consumed. Otherwise creates the component at
// (0, 0) and reads its record with Load (archive, file version). Not added to the parent's
// contents. Archive exceptions (short data, a storing archive) pass to the caller.
CInst* LoadComponent(CArchive& ar, WORD fileVersion, CInstCustom* parent);

// Copies a component through its saved record: Save into a memory file, then read it back as
// LoadComponent does, at the current file version. With a parent module the copy is appended to
// its contents. Null for a null source or an id without a creator. The copy has none of the
// source's links and none of its run-time state.
CInst* CloneComponent(CInst* source, CInstCustom* parent);

namespace wb {

// As CreateComponent, but an id that makes no component throws std::runtime_error with
// TypeIdNotFoundText ("Schematic Load: Type (59) not found: CInstAllAdd is not built yet").
CInst* CreateComponentChecked(int typeId, CInstCustom* parent, const float* position);

// As LoadComponent, but an id that makes no component throws std::runtime_error with
// TypeIdNotFoundText after consuming the two id bytes and nothing else.
CInst* LoadComponentChecked(CArchive& ar, WORD fileVersion, CInstCustom* parent);

// For tests only: puts a creator into the slot of an id (0..1199) of the process-wide table while
// the object lives, and restores the former creator after. The table is read-only otherwise.
class ScopedComponentCreator {
 public:
  ScopedComponentCreator(int typeId, ComponentCreateFn creator);
  ~ScopedComponentCreator();
  ScopedComponentCreator(const ScopedComponentCreator&) = delete;
  ScopedComponentCreator& operator=(const ScopedComponentCreator&) = delete;

 private:
  size_t m_slot;
  ComponentCreateFn m_former;
};

}  // namespace wb
