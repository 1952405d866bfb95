// ModuleIoTypeFlags: the type flags of module inputs and outputs (and of the wireless
// components): whether the connector type is fixed, and which stream kind an adaptive stream
// connector stands for. Also the small rules that turn types into flags and back, and the
// label's place that the two kinds share.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CPrimitiveSymbol;

namespace wb {

enum ModuleIoTypeFlags : BYTE {
  kIoFixed = 1,                  // the type was chosen and is kept when both sides are unlinked
  kIoAdaptiveStream = 2,         // set to Stream (39): takes the poly or mono kind wired to it
  kIoAdaptiveStreamBoolean = 4,  // set to StreamBoolean (44)
  kIoAdaptiveStreamDouble = 8,   // set to StreamDouble (45)
};

// The flags a type chosen for the component gives: 0 for Template, 3/5/9 for the three stream
// types, 1 for any other.
BYTE IoFlagsForChosenType(int type);
// The adaptive bit a concretely adopted type earns: 2 for float streams, 4 for boolean streams,
// 8 for double streams, 0 otherwise.
BYTE IoAdaptiveBitFor(int type);
// The flags of a record as the component keeps them: at most one adaptive bit, and when the own
// type is of a stream kind, that kind's bit. The editor never writes more, but a damaged record
// can; kept as read, such flags would turn the type into another kind on every load.
BYTE IoFlagsAsLoaded(int ownType, BYTE flags);
// The stream-kind negotiation at a module input: the type the own output takes when the type
// arrives, given the own type and flags; 0 when the message is ignored.
int IoNegotiatedType(int ownType, BYTE flags, int requested);
// The fixed stream-kind predicates of a module input or output with its own connector type.
bool IoHasOwnStream(int ownType, BYTE flags);
// The texts of a label split at the two characters backslash and n.
void SplitIoLabel(const char* text, CString& label, CString& longLabel);
// The label's place over a module or wireless input (input true) or output at the position: as
// wide as the body less 1 (a body 8 wide without a symbol), 2 high, 1.5 above; an input's starts
// 1 further left.
Gdiplus::RectF IoLabelRect(const CPrimitiveSymbol* symbol, Gdiplus::PointF position, bool input);

}  // namespace wb
