// The named colours of the GDI+ Color class (AliceBlue .. YellowGreen, 141 of them), as rows of
// a name in capitals without separators and the ARGB constant. The rows are generated from
// platform/gdiplus/data/colour_names.tsv; each user builds the lookup it needs from them.
#pragma once

#include <span>

#include "platform/WinTypes.h"

namespace Gdiplus {

struct ColourName {
  const char* name;  // "ALICEBLUE"
  DWORD argb;
};

std::span<const ColourName> ColourNames();

}  // namespace Gdiplus
