// The component type-id table: for each of the 1200 type ids, the class that serves it, what the
// id makes of the component (a variant, an older id carried forward to a canonical one, a retired
// kind, an inert kind of this build), the id the component is saved under, what the id presets,
// and whether the class is built yet. The rows are generated from catalogue/data/type_ids.tsv.
//
// The creator table of ComponentCreators.h takes its creators from these rows; tools and class
// constructors read the rest (a constructor serving older ids asks for its id's presets here).
#pragma once

#include <cstdint>

#include "platform/CString.h"

class CInst;
class CInstCustom;

using ComponentTypeId = std::uint16_t;
// The creator of one component class: type id, parent module or null, position (x, y in grid
// units). Returns the new component, not added to the parent's contents.
using ComponentCreateFn = CInst* (*)(ComponentTypeId typeId, CInstCustom* parent,
                                     const float* position);

namespace wb {

// Number of type-id slots: ids 0..1199.
constexpr int kComponentTypeIdCount = 1200;

// What a class does with the id it is created with.
enum class TypeIdRule : std::uint8_t {
  Empty,      // no class: creation and loading give null
  Single,     // the only id of its class; saved as itself
  Variant,    // stays the component's id and selects a variant of the class
  Canonical,  // constructed as the saved-as id; an older id presets what the older kind fixed
  KeepsId16,  // as Canonical, and the requested id is kept in a 16-bit field of the component
  KeepsId32,  // as Canonical, with a 32-bit field
  Retired,    // a placeholder module built from a "MODULE" resource; saved as a module (1)
  Inert64,    // in the 64-bit build only its base class with the kind's texts
  Inert,      // as Inert64 in both builds
};

enum class TypeIdElement : std::uint8_t { None, Float, Int, String };

// What an id presets in the component its class constructs. Connector types are -1 when the id
// presets none.
struct TypeIdPresets {
  enum Flags : std::uint8_t {
    kNoTypeRecord = 0x01,    // the id's record carries no connector-type data
    kTypesAfterLoad = 0x02,  // ... and the types are resolved in the after-load pass
    kOldRecord = 0x04,       // the older id's record holds no data of its own
    kNoDescriptor = 0x08,    // created by the engine for itself; no descriptor, no saved type id
    kOwnDescriptor = 0x10,   // the component builds its own descriptor
  };
  std::int8_t inputType[2];   // inputs 0 and 1: set to the type and pinned
  std::int8_t outputType0;    // output 0 set to the type
  std::int8_t connectorType;  // a module input's or output's fixed connector type
  std::int8_t valueType;      // the edit field's value type
  std::int8_t streamType;     // the type the stream end starts with
  TypeIdElement element;      // the element type of an array component
  std::uint8_t panelWidth;    // the size a front-panel component starts with (0: none)
  std::uint8_t panelHeight;
  std::uint8_t flags;
  const char* variant;        // "add", "lt", "packed" ...; empty when the id selects none
  const char* base;           // inert kinds: the base class that serves the id in this build
};

// One row of the table.
struct TypeIdRow {
  ComponentTypeId id;
  TypeIdRule rule;
  ComponentTypeId savedAs;   // 0 for an empty slot
  std::uint16_t resource;    // retired ids: the "MODULE" resource of the placeholder; else 0
  std::uint16_t nameText;         // a kind's row: the string id of its name; else 0 (none)
  std::uint16_t descriptionText;  // a kind's row: the string id of its description; else 0
  const char* className;     // empty for an empty slot
  const char* header;        // the header declaring the class; empty until the class is built
  const char* sets;          // the presets as the data file writes them ("in0=2,in1=2")
  TypeIdPresets presets;
  ComponentCreateFn creator; // null for an empty slot and for a class not built yet
};

// The row of an id; null outside 0..1199.
const TypeIdRow* FindTypeIdRow(int typeId);

// The table's rows, kComponentTypeIdCount of them indexed by id. They name every built class, so
// they live above the component families (catalogue/TypeIdRows.cpp, the library wbcreators),
// which installs them before main; a program without that library finds no row.
void InstallTypeIdRows(const TypeIdRow* rows);

// The name and description of the kind an id makes, from the string ids of the kind's row (an
// older id's kind is the id it is saved as); empty outside 0..1199 and for a kind without them.
CString TypeIdNameText(int typeId);
CString TypeIdDescriptionText(int typeId);

// Whether an id can make a component in this build.
enum class TypeIdState : std::uint8_t {
  OutOfRange,  // not an id (outside 0..1199; a stored 0xFFFF among them)
  Empty,       // an empty slot: no class serves the id
  NotBuiltYet, // a class serves the id, but it is not built yet
  Built,       // the slot holds the creator of the class
};

struct TypeIdDescription {
  TypeIdState state;
  const char* className;  // empty for OutOfRange and Empty
  const TypeIdRow* row;   // null for OutOfRange
};

TypeIdDescription DescribeTypeId(int typeId);
const char* TypeIdStateName(TypeIdState state);  // "out of range", "empty", "not built yet", "built"
const char* TypeIdRuleName(TypeIdRule rule);     // the rule's word in the data file ("canonical")

// The load error for an id that makes no component: "Schematic Load: Type (%d) not found",
// followed for a class not built yet by ": <class> is not built yet".
CString TypeIdNotFoundText(int typeId);

}  // namespace wb
