// The editor's fonts, chosen by a numeric role rather than by name (CreateEditorFont), and the
// caption in which the schematic shows a component's label (DrawComponentLabel).
#pragma once

#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

// A new font (pixel unit, size at least 1) of the role's family, or its fallback's when the
// first is not installed; the caller deletes it. A font whose family is missing too keeps the
// error in its status and draws nothing.
Gdiplus::Font* CreateEditorFont(unsigned role, float emSize);
// The first name's family, or the fallback's when the first is not installed; the caller
// deletes it.
Gdiplus::FontFamily* GetFontFamilyWithFallback(const char16_t* name, const char16_t* fallback);
// The caption of a component label at a point (schematic units) over a component `width` units
// wide; nothing for an empty text.
void DrawComponentLabel(Gdiplus::Graphics* graphics, const CString& label, Gdiplus::PointF point, float width,
                        float zoom);
