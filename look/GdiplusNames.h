// Texts that name GDI+ values: colours ('red', '#80ff0000', '128,0,0'), pens and brushes
// ('blue, 2.5, dash'), dash styles, caps, joins, hatch styles, wrap modes, string alignments
// and flags, font styles and mouse cursors. The parsers never fail: a text that matches
// nothing gives the documented default. Two formatters turn values back into text.
#pragma once

#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CPaintTool;

// The colour-name table (lower-case names of the GDI+ colours) lookup; false when unknown.
bool FindNamedColour(const CString& lowerName, Gdiplus::ARGB* colour);

Gdiplus::ARGB ParseColor(const CString& text);
// A new paint tool owned by the caller: a solid brush, or a pen when a width follows.
CPaintTool* ParsePaintTool(const CString& text);
int ParseDashStyle(const CString& text);
int ParseDashCap(const CString& text);
int ParseLineCap(const CString& text);
int ParseLineJoin(const CString& text);
int ParsePenAlignment(const CString& text);
int ParseHatchStyle(const CString& text);
int ParseWrapMode(const CString& text);
int ParseStringAlignment(const CString& text, bool vertical);
int ParseStringFormatFlags(const CString& text);
int ParseFontStyle(const CString& text);
// Cursor kind 0..23.
int ParseCursorName(const CString& text);
// The cursor of a kind: ids of 32000 and more are standard cursors, smaller ones our own
// (with their hot spot); kind 0 and unknown kinds give the default cursor.
int GetCursorResourceId(int kind, int* hotX = nullptr, int* hotY = nullptr);
CString DashStyleToName(int style);
CString FontStyleToNames(int style);

// What lies under the mouse: a cursor kind or item id (-1 for nothing) and a hint text.
struct CMousePositionInfo {
  int m_cursor = -1;
  CString m_hint;
};
