// The drawn parts of a component descriptor as the drawing layer finds and draws them. The
// catalogue holds a descriptor's parts (CPrimitiveSymbol::GetItems) and has them made, laid out
// and freed through the look table that look/SymbolLook.cpp fills in (catalogue/SymbolLookTable.h).
#pragma once

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

class CGraphicsObj;
class CGOPrimitiveBackground;
class CGOStdPrimitiveLabel;
class CPrimitiveSymbol;

namespace wb {

// The shadow pass draws the shadows of visible backgrounds; the normal pass draws every visible
// part, in list order.
void DrawSymbolItems(const CPrimitiveSymbol& symbol, Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin,
                     bool shadowPass);
// The first part with the id (SymbolPartId), or null.
CGraphicsObj* FindSymbolItem(const CPrimitiveSymbol& symbol, int id);
// The first background part (which adds the component's outline to a path), or null.
CGOPrimitiveBackground* FindSymbolOutlineItem(const CPrimitiveSymbol& symbol);
// The pin labels of the inputs (kInputLabelId) or outputs (kOutputLabelId), sorted by row.
std::vector<CGOStdPrimitiveLabel*> SymbolPinLabelItems(const CPrimitiveSymbol& symbol, bool inputs);

}  // namespace wb
