// The colour-name rows, generated at build time.
#include "platform/gdiplus/ColourNames.h"

namespace Gdiplus {

namespace {
constexpr ColourName kColourNames[] = {
#include "platform/gdiplus/ColourNames.inc"
};
}  // namespace

std::span<const ColourName> ColourNames() { return kColourNames; }

}  // namespace Gdiplus
