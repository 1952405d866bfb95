// A text read as the values of other connector types, as the value box and the multi-line text
// component answer their pulls: an area (four numbers), a point (two), a colour, a paint tool, a
// font ("family, size, style words"), a string format (three fields) and lists of numbers, texts
// or points ("x, y; x, y"). Entries are split at commas and line breaks and trimmed; numbers are
// read from the start of an entry, 0 when there is none. The answers live in the object until the
// next answer of the same kind; the lists are kept until the text is marked changed.
// Also MidiText: a MIDI channel message written out as text.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "model/values/FontInfo.h"
#include "model/values/InstTypes.h"
#include "model/values/PaintTool.h"
#include "model/values/StringFormatInfo.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {

class CTextValues {
 public:
  // Which family a font text with only one entry gives: that entry, or the default "Arial".
  enum class LoneFamily { Taken, Ignored };

  Gdiplus::RectF* Area(const CString& text);
  Gdiplus::PointF Point(const CString& text) const;
  Gdiplus::ARGB* Colour(const CString& text);
  CPaintTool* PaintTool(const CString& text);
  CFontInfo* Font(const CString& text, float scale, LoneFamily lone);
  CStringFormatInfo* StringFormat(const CString& text);
  // Null for an empty text.
  FloatArray* Floats(const CString& text);
  IntArray* Ints(const CString& text);
  StringArray* Strings(const CString& text);
  PointArray* Points(const CString& text);
  // The text changed: the lists are made again at their next answer.
  void MarkChanged() { m_staleFloats = m_staleInts = m_staleStrings = m_stalePoints = true; }

 private:
  Gdiplus::RectF m_area;
  Gdiplus::ARGB m_colour = 0xFF000000u;
  std::unique_ptr<CPaintTool> m_paintTool;
  std::unique_ptr<CFontInfo> m_font;
  std::unique_ptr<CStringFormatInfo> m_format;
  std::optional<FloatArray> m_floats;
  std::optional<IntArray> m_ints;
  std::optional<StringArray> m_strings;
  std::optional<PointArray> m_points;
  bool m_staleFloats = true, m_staleInts = true, m_staleStrings = true, m_stalePoints = true;
};

// "NOTEON note=60 vel=100 ch=1" and its kin for a channel message; `touchWord` names the
// after-touch's second value ("pres" or "vel"). Nothing for a system or empty message.
std::optional<CString> MidiText(const CMidiMessage& message, const char* touchWord);

}  // namespace wb
