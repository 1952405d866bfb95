// The connector types: one row per type (name, shape and theme colours; a connector keeps its
// type's row as its type descriptor) and the type classes that answer questions such as "is this
// a stream type". The numbers themselves, ConnectorTypes::Stream and the rest, come from
// code/ConnectorTypeIds.h, generated from catalogue/data/connector_types.tsv. The drawn symbols
// of the types are the drawing layer's (look/ConnectorSymbol.h).
#pragma once

#include <vector>

#include "code/ConnectorTypeIds.h"
#include "platform/CString.h"

namespace ConnectorTypes {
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
  ClassDoubleStreamAlias = 11,  // the members of ClassDoubleStream, asked for under a second number
  ClassPolyOrMono = 12,
  ClassMemory = 13,
  ClassPlainValue = 14,
  ClassTriggeredData = 15,
  ClassValueReadout = 16,
};
}  // namespace ConnectorTypes

// The display name; empty outside 0..52, for numbers without an entry, and for 0.
CString GetConnectorTypeName(int type);
// Numbers that old files may hold: 10 -> 23, 19 -> 0, 26 -> 5; others unchanged.
int MapOldConnectorType(int type);
// The 40 types a user may pick for a module input or output, in menu order.
std::vector<int> GetSelectableConnectorTypes();
bool IsConnectorTypeInClass(int type, int typeClass);
// The stream variant of a connector type (wb::StreamVariant): 1 for the double streams, 2 for the
// boolean streams, else 0 (float).
int GetStreamTypeVariant(int type);
// Sort order for lists of types: Template and 0 first (equivalent), then ascending numbers.
bool ConnectorTypeOrderLess(int a, int b);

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
