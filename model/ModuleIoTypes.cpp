// The type-flag rules and the label's place shared by module inputs and outputs and the wireless
// components.
#include "model/ModuleIoTypes.h"

#include <cstring>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "platform/CString.h"

namespace wb {

using namespace ConnectorTypes;

// Stateless rules over a connector type and its flag byte, plus the splitting and placing of
// labels. A chosen type yields its flags, a loaded record has its adaptive bits reduced to one,
// and negotiation and the own-stream test then read type and flags together. Where several stream
// kinds could apply, the order is float, boolean, double.
BYTE IoFlagsForChosenType(int type) {
  switch (type) {
    case Template: return 0;
    case Stream: return kIoFixed | kIoAdaptiveStream;
    case StreamBoolean: return kIoFixed | kIoAdaptiveStreamBoolean;
    case StreamDouble: return kIoFixed | kIoAdaptiveStreamDouble;
    default: return kIoFixed;
  }
}

BYTE IoAdaptiveBitFor(int type) {
  if (IsConnectorTypeInClass(type, ClassFloatStream)) return kIoAdaptiveStream;
  if (IsConnectorTypeInClass(type, ClassBooleanStream)) return kIoAdaptiveStreamBoolean;
  if (IsConnectorTypeInClass(type, ClassDoubleStream)) return kIoAdaptiveStreamDouble;
  return 0;
}

BYTE IoFlagsAsLoaded(int ownType, BYTE flags) {
  constexpr BYTE kAdaptive = kIoAdaptiveStream | kIoAdaptiveStreamBoolean | kIoAdaptiveStreamDouble;
  const BYTE adaptive = flags & kAdaptive;
  if (!adaptive) return flags;
  // The type outranks the stored bits: flags 3 with a boolean stream type become 5.
  BYTE keep = IoAdaptiveBitFor(ownType);
  // Isolates the lowest set bit. Flags 13 with a type of no stream kind have adaptive bits 12, of
  // which 4 is kept, so the result is 5.
  if (!keep) keep = adaptive & static_cast<BYTE>(-adaptive);  // the lowest, as negotiation ranks them
  return static_cast<BYTE>((flags & ~kAdaptive) | keep);
}

int IoNegotiatedType(int ownType, BYTE flags, int requested) {
  // Passes any requested type on unchanged, even one that is not a stream.
  if (ownType == Stream || (flags & kIoAdaptiveStream)) return requested;
  if (ownType == StreamBoolean || (flags & kIoAdaptiveStreamBoolean)) {
    if (requested == Poly) return PolyBoolean;
    if (requested == Mono) return MonoBoolean;
    if (requested == PolyBoolean || requested == MonoBoolean) return requested;
    // A request that has no boolean counterpart falls back to the generic type, not to 0.
    return StreamBoolean;
  }
  if (ownType == StreamDouble || (flags & kIoAdaptiveStreamDouble)) {
    if (requested == PolyDouble || requested == MonoDouble || requested == Mono4Double) return requested;
    if (requested == Poly) return PolyDouble;
    if (requested == Mono) return MonoDouble;
    return StreamDouble;
  }
  return 0;
}

bool IoHasOwnStream(int ownType, BYTE flags) {
  if (!(flags & kIoFixed)) return false;
  // Only a kind's own adaptive bit rules it out; the bits of the other kinds do not matter here.
  if (!(flags & kIoAdaptiveStream) && IsConnectorTypeInClass(ownType, ClassFixedFloatStream)) return true;
  if (!(flags & kIoAdaptiveStreamBoolean) && IsConnectorTypeInClass(ownType, ClassFixedBooleanStream)) return true;
  if (!(flags & kIoAdaptiveStreamDouble) && IsConnectorTypeInClass(ownType, ClassFixedDoubleStream)) return true;
  return false;
}

void SplitIoLabel(const char* text, CString& label, CString& longLabel) {
  // Looks for a backslash followed by the letter n, not a line break; only the first one splits.
  const char* marker = std::strstr(text, "\\n");
  if (!marker) {
    label = text;
    longLabel = CString();
    return;
  }
  label = CString(text, static_cast<int>(marker - text));
  // A marker with nothing after it gives "<0>", which keeps it distinct from a label without a
  // marker, whose long label is empty.
  longLabel = marker[2] ? CString(marker + 2) : CString("<0>");
}

Gdiplus::RectF IoLabelRect(const CPrimitiveSymbol* symbol, Gdiplus::PointF position, bool input) {
  const float width = symbol ? symbol->GetBody().Width : 8.0f;
  // Without a symbol, an input at (10, 5) gets X 9, Y 3.5, width 7 and height 2.
  return Gdiplus::RectF(input ? position.X - 1.0f : position.X, position.Y - 1.5f, width - 1.0f, 2.0f);
}

}  // namespace wb
