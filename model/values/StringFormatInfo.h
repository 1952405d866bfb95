// CStringFormatInfo: the value that travels on StringFormat connectors: a GDI+ string format
// (direction and wrapping flags, alignment, line alignment) in the wrapper that keeps the last
// GDI+ status. The component that made it owns it; others get a pointer and copy what they keep.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

class CStringFormatInfo : public Gdiplus::StringFormat {
 public:
  using Gdiplus::StringFormat::StringFormat;
};
