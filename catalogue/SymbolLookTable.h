// The look table: how the drawn parts of a descriptor are made, laid out and freed. The catalogue
// decides which parts a descriptor has (the looks' set-up helpers, the standard look's labels, the
// parts of the descriptor rows) but never makes one itself: it asks this table, which the drawing
// layer fills in, as the model draws through the drawing tables of model/DrawingTable.h.
//
//   - the drawing layer registers its table as the program starts (look/SymbolLook.cpp, in the
//     library wbsymbollook that programs link whole through wbkinds);
//   - until a table is registered, descriptors are built as outside the editor: names, bodies,
//     pins and flags, without drawn parts and without the standard look's layout.
#pragma once

#include "catalogue/DescriptorRows.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CGraphicsObj;
class CPrimitiveSymbol;

namespace wb {

struct SymbolLookTable {
  // A new drawn part (owned by the caller) as the part describes it.
  CGraphicsObj* (*newPart)(const descriptors::Part& part);
  // A standard look's pin label in row `row` (from 0), with the extra width of its label.
  CGraphicsObj* (*newPinLabel)(bool input, int row, const CString& text, float middleGap);
  // A standard look's bracket label over rowCount rows from firstRow (from 0).
  CGraphicsObj* (*newGroupLabel)(bool input, int firstRow, int rowCount, const CString& text);
  // Lays out a standard descriptor with a measuring graphics: body width and height from the
  // title, the pin labels and the lowest pin; labels placed; outputs moved to the right edge.
  // Throws the integer 42 when the first two drawn parts are not the standard background and title.
  void (*layoutStd)(Gdiplus::Graphics* measuring, CPrimitiveSymbol& symbol);
  // Frees a part that newPart, newPinLabel or newGroupLabel made.
  void (*deletePart)(CGraphicsObj* part);
};

// The table lives as long as the process; null withdraws it (tests).
void RegisterSymbolLook(const SymbolLookTable* table);
// The registered table, or null.
const SymbolLookTable* RegisteredSymbolLook();

}  // namespace wb
