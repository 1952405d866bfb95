// Connector types: the small numbers that say what travels through a connector (a string, a
// float, a trigger, a poly stream ...). They are stored in saved schematics and never change.
// The table holds one symbol per type (its name, shape and theme colours); the type classes
// answer questions such as "is this a stream type".
#pragma once

#include <vector>

#include "platform/CString.h"

class CGOConnectorSymbol;

using ConnectorType = int;

namespace ConnectorTypes {
// The numbers the code names; every other valid number is in the table only.
enum : int {
  None = 0, String = 1, Float = 2, Int = 3, Midi = 4, Poly = 5, Mono = 6, View = 7, Area = 8,
  Trigger = 9, Mouse = 12, Colour = 13, PaintTool = 14, Boolean = 15, Bitmap = 16, Font = 17,
  StringFormat = 18, Template = 20, Bus = 21, FloatArray = 23, IntArray = 24, PolyBoolean = 25,
  Preset = 27, Mono4 = 28, PointArray = 29, Rule = 30, MonoBoolean = 31, BitmapArray = 32,
  StringArray = 33, MonoInt = 34, Mem = 35, MemArray = 36, MemStereo = 37, MemMono = 38,
  Stream = 39, Invisible = 41, Voices = 42, ColourMatrix = 43, StreamBoolean = 44,
  StreamDouble = 45, PolyDouble = 46, MonoDouble = 47, Mono4Double = 48, FloatDisabled = 49,
  BooleanDisabled = 50, Value = 51, Point = 52,
};
constexpr int Count = 53;

// The classes of IsConnectorTypeInClass.
enum Class : int {
  ClassStream = 0,           // every stream type
  ClassFloatStream = 1,      // what an adaptable Stream accepts
  ClassDoubleStream = 2,     // what an adaptable StreamDouble accepts
  ClassBooleanStream = 3,    // what an adaptable StreamBoolean accepts
  ClassMono = 4,
  ClassPoly = 5,
  ClassAdaptableStream = 6,
  ClassFixedFloatStream = 7,
  ClassFixedDoubleStream = 8,
  ClassFixedBooleanStream = 9,
  ClassFloatOrBooleanStream = 10,
  ClassDoubleStream2 = 11,
  ClassPolyOrMono = 12,
  ClassMemory = 13,
  ClassPlainValue = 14,
  ClassTriggeredData = 15,
  ClassValueReadout = 16,
};
}  // namespace ConnectorTypes

// The table of 53 symbols by type number, built on first use (thread-safe), read-only after.
CGOConnectorSymbol* const* GetConnectorTypeSymbols();
// The symbol of a type; null outside 0..52 and for numbers without an entry.
CGOConnectorSymbol* GetConnectorTypeSymbol(int type);
// The display name; empty outside 0..52, for numbers without an entry, and for 0.
CString GetConnectorTypeName(int type);
// Numbers that old files may hold: 10 -> 23, 19 -> 0, 26 -> 5; others unchanged.
int MapOldConnectorType(int type);
// The 40 types a user may pick for a module input or output, in menu order.
std::vector<int> GetSelectableConnectorTypes();
bool IsConnectorTypeInClass(int type, int typeClass);
// Sort order for lists of types: Template and 0 first (equivalent), then ascending numbers.
bool ConnectorTypeOrderLess(int a, int b);
// Library shut-down: deletes every symbol and empties the table.
void FreeConnectorTypeSymbols();

namespace wb {
// One row of the connector-type data.
struct ConnectorTypeInfo {
  int number;
  const char* name;
  const char* family;     // the word in the theme colour names ("PaintTool")
  int shape;              // 0 circle, 1 lobed circle, 2 half-round, 3 rectangle, 4 double, 5 none
  int menuPosition;       // 1-based position in the selectable list, 0 when not selectable
  unsigned classMask;     // bit c set: member of class c
  int backgroundColourId; // theme entry of the connector background (0: no colours)
  int linkColourId;       // theme entry of the link colour
};
// The row of a type, or null for a number without an entry.
const ConnectorTypeInfo* FindConnectorTypeInfo(int type);
}  // namespace wb
