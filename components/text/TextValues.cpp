// Texts read as other values.
#include "components/text/TextValues.h"

#include <cctype>
#include <cstdlib>

#include "components/text/InstStringFormat.h"
#include "look/GdiplusNames.h"
#include "model/values/MidiMessage.h"
#include "util/StringUtils.h"

namespace wb {
namespace {

std::vector<CString> Pieces(const CString& text, const char* separator) {
  std::vector<CString> pieces;
  SplitString(text, pieces, separator, false, true);
  return pieces;
}

// A missing entry counts as 0, so the area text "10,20" gives the rectangle 10, 20, 0, 0.
float PieceFloat(const std::vector<CString>& pieces, size_t i) {
  return i < pieces.size() ? std::strtof(pieces[i].GetString(), nullptr) : 0.0f;
}

// Works on its own copy of the text. The cast to unsigned char matters because toupper is
// undefined for negative values, which a plain char above 127 can have.
CString Upper(CString s) {
  for (char& c : s.str()) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool TextValuesContains(const CString& s, const char* part) { return s.str().find(part) != std::string::npos; }

// The list of the text, made again when stale; none for an empty text.
template <typename T, typename Element>
std::vector<T>* ListOf(const CString& text, std::optional<std::vector<T>>& cache, bool& stale, const char* separator,
                       Element element) {
  // While the cache is fresh the text is not looked at, so the owner has to call MarkChanged when
  // it changes. An empty text also clears the stale mark but leaves the cache unset, which gives
  // the null answer.
  if (stale) {
    cache.reset();
    if (!text.IsEmpty()) {
      cache.emplace();
      for (const CString& piece : Pieces(text, separator)) cache->push_back(element(piece));
    }
    stale = false;
  }
  // Points into the cache: valid until the next rebuild of this list.
  return cache ? &*cache : nullptr;
}

}  // namespace

Gdiplus::RectF* CTextValues::Area(const CString& text) {
  const std::vector<CString> p = Pieces(text, ",");
  m_area = Gdiplus::RectF(PieceFloat(p, 0), PieceFloat(p, 1), PieceFloat(p, 2), PieceFloat(p, 3));
  return &m_area;
}

Gdiplus::PointF CTextValues::Point(const CString& text) const {
  const std::vector<CString> p = Pieces(text, ",");
  return Gdiplus::PointF(PieceFloat(p, 0), PieceFloat(p, 1));
}

Gdiplus::ARGB* CTextValues::Colour(const CString& text) {
  m_colour = ParseColor(text);
  return &m_colour;
}

CPaintTool* CTextValues::PaintTool(const CString& text) {
  // The object takes ownership of the parsed tool and deletes the one before it, so a pointer from
  // an earlier call ends here.
  m_paintTool.reset(ParsePaintTool(text));
  return m_paintTool.get();
}

CFontInfo* CTextValues::Font(const CString& text, float scale, LoneFamily lone) {
  CString face = "Arial";
  float size = 1.0f;
  int style = 0;
  if (!text.IsEmpty()) {
    const std::vector<CString> p = Pieces(text, ",");
    // With two or more entries the first is the family. A lone "Verdana" is used under Taken;
    // under Ignored the face stays "Arial".
    if (p.size() > 1 || (p.size() == 1 && lone == LoneFamily::Taken)) face = p[0];
    if (p.size() > 1) size = static_cast<float>(std::atof(p[1].GetString()));
    if (p.size() > 2) {
      style = std::atoi(p[2].GetString());
      // A number is taken as the style bits themselves. atoi gives 0 for words, which are then
      // searched for in any case and order: "bold italic" becomes 1 | 2 = 3. A written "0" passes
      // through here too and stays 0.
      if (style == 0) {
        const CString u = Upper(p[2]);
        style = (TextValuesContains(u, "BOLD") ? 1 : 0) | (TextValuesContains(u, "ITALIC") ? 2 : 0) | (TextValuesContains(u, "UNDERLINE") ? 4 : 0) |
                (TextValuesContains(u, "STRIKE") ? 8 : 0);
      }
    }
  }
  // The scale applies to the default size as well: "Arial, 12" at scale 2 gives 24, an empty text
  // gives 2.
  m_font = std::make_unique<CFontInfo>(face, size * scale, style);
  return m_font.get();
}

CStringFormatInfo* CTextValues::StringFormat(const CString& text) {
  // Fields that the text leaves out stay 0.
  int flags = 0, alignment = 0, lineAlignment = 0;
  if (!text.IsEmpty()) {
    const std::vector<CString> p = Pieces(text, ",");
    if (p.size() > 0) flags = StringFormatFlagsOf(p[0]);
    if (p.size() > 1) alignment = StringAlignmentOf(p[1]);
    if (p.size() > 2) lineAlignment = LineAlignmentOf(p[2]);
  }
  m_format = MakeStringFormat(flags, alignment, lineAlignment);
  return m_format.get();
}

FloatArray* CTextValues::Floats(const CString& text) {
  return ListOf(text, m_floats, m_staleFloats, ",", [](const CString& p) { return static_cast<float>(std::atof(p.GetString())); });
}

IntArray* CTextValues::Ints(const CString& text) {
  return ListOf(text, m_ints, m_staleInts, ",", [](const CString& p) { return std::atoi(p.GetString()); });
}

StringArray* CTextValues::Strings(const CString& text) {
  return ListOf(text, m_strings, m_staleStrings, ",", [](const CString& p) { return p; });
}

PointArray* CTextValues::Points(const CString& text) {
  // Points are split at semicolons first, which leaves the comma inside each piece to part x from
  // y: "1,2;3,4" gives (1, 2) and (3, 4).
  return ListOf(text, m_points, m_stalePoints, ";", [](const CString& p) {
    CString x, y;
    SplitAtFirst(p, ",", x, y);
    return Gdiplus::PointF(std::strtof(x.GetString(), nullptr), std::strtof(y.GetString(), nullptr));
  });
}

std::optional<CString> MidiText(const CMidiMessage& message, const char* touchWord) {
  if (!message.IsChannelMessage()) return std::nullopt;
  // The low four bits of the status hold the channel, counted from 0 and written from 1: status
  // 0x93 is a note-on with ch=4.
  const int status = message.GetStatus() & 0xF0, ch = (message.GetStatus() & 0x0F) + 1;
  const int d1 = message.GetData1(), d2 = message.GetData2();
  CString text;
  switch (status) {
    case 0x80: text.Format("NOTEOFF note=%d vel=%d ch=%d", d1, d2, ch); break;
    case 0x90: text.Format("NOTEON note=%d vel=%d ch=%d", d1, d2, ch); break;
    case 0xA0: text.Format("ATOUCH note=%d %s=%d ch=%d", d1, touchWord, d2, ch); break;
    case 0xB0: text.Format("CC data1=%d data2=%d ch=%d", d1, d2, ch); break;
    case 0xC0: text.Format("PROGCHG prog=%d ch=%d", d1, ch); break;
    case 0xD0: text.Format("CPRESS press=%d ch=%d", d1, ch); break;
    // What remains is the pitch bend, whose second data byte carries the upper seven bits: the
    // bytes 0 and 64 give 64 * 128 + 0 = 8192, the centre.
    default: text.Format("PBEND bend=%d ch=%d", d2 * 128 + d1, ch); break;
  }
  return text;
}

}  // namespace wb
