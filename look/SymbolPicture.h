// Pictures of what the editor draws, for the command line and the picture tests: a component
// kind's symbol (its drawn parts with their shadows, and a connector symbol on every pin) and
// the components and links of a module, each on a bitmap of its own.
#pragma once

#include <string>

#include "platform/gdiplus/Gdiplus.h"

class CPrimitiveSymbol;
class CInstCustom;

namespace wb {

// The background the pictures are drawn on (the schematic style's grid background).
Gdiplus::ARGB PictureBackground();
// A new 32-bit bitmap of the symbol at `zoom` pixels per grid unit, with a grid unit of room
// around it; null when the symbol has no body.
Gdiplus::Bitmap* DrawSymbolPicture(const CPrimitiveSymbol& symbol, float zoom);
// A new bitmap of a module's components and links (shadows, bodies, connectors, links) with a
// grid unit of room around them; null for a module without components.
Gdiplus::Bitmap* DrawModulePicture(CInstCustom& module, float zoom);
// Encodes a bitmap as a PNG file, written beside its place and renamed into it when whole
// (platform/ReplacingFile.h); false when that fails, with the reason in `why` when given.
bool SavePng(const Gdiplus::Image& image, const char* path, std::string* why = nullptr);

}  // namespace wb
