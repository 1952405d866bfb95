/*
 * Turns texts into GDI+ numbers, colours and paint tools and back, largely through static tables
 * that are built on first use and only read afterwards. The plain enumerations share one row
 * matcher, while format flags and font styles look for words anywhere in the text and add up their
 * bits. A paint tool text is cut into colour, width and dash, and the colour and dash pieces go
 * through their own parsers. Cursor names and resource ids share one table whose row index is the
 * cursor kind. Unmatched text ends as 0 or opaque black.
 */
#include "look/GdiplusNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "model/values/PaintTool.h"
#include "platform/gdiplus/ColourNames.h"
#include "util/StringUtils.h"

namespace {

CString Lowered(const CString& text) {
  CString lower = text;
  lower.MakeLower();
  return lower;
}

// The common rule of the enumeration parsers: empty is 0; otherwise the lower-cased text,
// whole, against each row's words and the decimal text of its value; the first match wins.
struct NameRow {
  int value;
  // Must be written in lower case, because the text is lowered before it is compared.
  std::vector<const char*> words;
};

// The text is not trimmed, so a blank around a word prevents the match. A number counts only if a
// row has it: for dash styles "2" gives 2, but "02" and "7" both give 0.
int MatchRows(const CString& text, const std::vector<NameRow>& rows) {
  if (text.IsEmpty()) return 0;
  const std::string lower = Lowered(text).str();
  for (const NameRow& row : rows) {
    if (lower == std::to_string(row.value)) return row.value;
    for (const char* w : row.words)
      if (lower == w) return row.value;
  }
  return 0;
}

// The leading decimal number of a text (after optional blanks and sign), as far as it is one.
long LeadingNumber(const CString& text) { return std::strtol(text.GetString(), nullptr, 10); }

}  // namespace

// The caller lowers the name first, since the keys are lower case and the lookup is exact. A null
// colour only asks whether the name exists, and an unknown name leaves the colour untouched.
bool FindNamedColour(const CString& lowerName, Gdiplus::ARGB* colour) {
  static const std::map<std::string, Gdiplus::ARGB> table = [] {
    std::map<std::string, Gdiplus::ARGB> t;
    for (const Gdiplus::ColourName& c : Gdiplus::ColourNames()) {
      std::string lower = c.name;
      // The cast to unsigned char matters because tolower is undefined for negative char values.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      t.emplace(std::move(lower), c.argb);
    }
    return t;
  }();
  const auto it = table.find(lowerName.str());
  if (it == table.end()) return false;
  if (colour) *colour = it->second;
  return true;
}

// Tries a name, then a name marked with a leading t, then hexadecimal, then decimal components.
// The order matters, as each step works on what the earlier ones left of the text. An unknown word
// ends in the decimal step, where it reads as 0 and so gives opaque black.
Gdiplus::ARGB ParseColor(const CString& input) {
  CString text = input;
  text.Trim();
  text.TrimLeft('(');
  text.TrimRight(')');
  text.Trim();
  text.MakeLower();
  if (text.IsEmpty()) return 0xFF000000;
  Gdiplus::ARGB colour = 0;
  if (FindNamedColour(text, &colour)) return colour;
  // Only reached once the full text has failed as a name, so colours that themselves begin with t,
  // such as "tan", are not cut.
  text.TrimLeft('t');
  if (FindNamedColour(text, &colour)) {
    // Caps alpha at about half and leaves a lower alpha alone: "tred" turns 0xFFFF0000 into
    // 0x80FF0000.
    if ((colour >> 24) > 0x80) colour = (colour & 0x00FFFFFF) | 0x80000000;
    return colour;
  }
  int prefix = 0;
  if (StartsWith(text, "#")) prefix = 1;
  else if (StartsWith(text, "0x")) prefix = 2;
  if (prefix) {
    const CString digits = text.Mid(prefix);
    const unsigned long v = std::strtoul(digits.GetString(), nullptr, 16);
    // The number of characters after the prefix picks the layout: eight carry their own alpha, six
    // and three are opaque, and other lengths give black.
    switch (digits.GetLength()) {
      case 8: return static_cast<Gdiplus::ARGB>(v);
      case 6: return 0xFF000000 | static_cast<Gdiplus::ARGB>(v & 0xFFFFFF);
      case 3: {
        // Multiplying a digit by 0x11 doubles it, so "#f80" gives F, 8, 0 and then 0xFFFF8800.
        const Gdiplus::ARGB r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
        return 0xFF000000 | (r * 0x11) << 16 | (g * 0x11) << 8 | b * 0x11;
      }
      default: return 0xFF000000;
    }
  }
  // Commas become colons so that one split handles both separators.
  text.Replace(',', ':');
  std::vector<CString> parts;
  SplitString(text, parts, ":", false, true);
  std::vector<Gdiplus::ARGB> v;
  // Clamping keeps each component within its byte, otherwise the shifts below would spill into the
  // neighbouring channel: "300" becomes 255 and "-5" becomes 0.
  for (const CString& p : parts) v.push_back(static_cast<Gdiplus::ARGB>(std::clamp(LeadingNumber(p), 0L, 255L)));
  auto argb = [](Gdiplus::ARGB a, Gdiplus::ARGB r, Gdiplus::ARGB g, Gdiplus::ARGB b) { return a << 24 | r << 16 | g << 8 | b; };
  // One value is an opaque grey, two are alpha and grey, three are red, green and blue, and four
  // put alpha first. "128,0,0" gives 0xFF800000.
  switch (v.size()) {
    case 1: return argb(255, v[0], v[0], v[0]);
    case 2: return argb(v[0], v[1], v[1], v[1]);
    case 3: return argb(255, v[0], v[1], v[2]);
    case 4: return argb(v[0], v[1], v[2], v[3]);
    default: return 0xFF000000;
  }
}

// A text that starts with a digit is taken whole as a colour, since its commas separate
// components. A decimal colour therefore needs parentheses to be followed by a width, as in
// "(128,0,0), 2.5".
CPaintTool* ParsePaintTool(const CString& input) {
  CString text = input;
  text.Trim();
  text.MakeLower();
  CString colourText;
  std::vector<CString> parts;
  if (StartsWith(text, "(")) {
    CString rest;
    SplitAtFirst(text, ")", colourText, rest);
    // The rest begins with the comma after the parenthesis, so the piece before it is empty and
    // stands in the colour's place. That keeps the width at index 1 and the dash at index 2, as in
    // the branch below.
    SplitString(rest, parts, ",", false, false);
  } else if (StartsWith(text, "#") || StartsWith(text, "0x") ||
             (!text.IsEmpty() && std::isalpha(static_cast<unsigned char>(text[0])))) {
    SplitString(text, parts, ",", false, false);
    if (!parts.empty()) colourText = parts[0];
  } else {
    colourText = text;
  }
  const Gdiplus::ARGB colour = ParseColor(colourText);
  auto* tool = new CPaintTool();
  // Without a second piece there is no width, so the colour fills a brush.
  if (parts.size() < 2) {
    tool->SetBrush(new Gdiplus::SolidBrush(colour), PaintToolKind::Brush);
    return tool;
  }
  auto* pen = new Gdiplus::Pen(colour, static_cast<float>(std::atof(parts[1].GetString())));
  if (parts.size() > 2 && !parts[2].IsEmpty()) pen->SetDashStyle(ParseDashStyle(parts[2]));
  tool->SetPen(pen);
  return tool;
}

// "solid" has no row and gives 0 as unmatched text, which is the GDI+ value for solid.
int ParseDashStyle(const CString& text) {
  static const std::vector<NameRow> rows = {{1, {"dash"}}, {2, {"dot"}}, {3, {"dashdot"}}, {4, {"dashdotdot"}}};
  return MatchRows(text, rows);
}

int ParseDashCap(const CString& text) {
  static const std::vector<NameRow> rows = {{2, {"round"}}, {3, {"triangle"}}};
  return MatchRows(text, rows);
}

int ParseLineCap(const CString& text) {
  static const std::vector<NameRow> rows = {
      {1, {"square"}},         {2, {"round"}},          {3, {"triangle"}},       {16, {"noanchor"}},
      {17, {"squareanchor"}},  {18, {"roundanchor"}},   {19, {"diamondanchor"}}, {20, {"arrowanchor"}},
      {240, {"anchormask"}},   {255, {"custom"}}};
  return MatchRows(text, rows);
}

int ParseLineJoin(const CString& text) {
  static const std::vector<NameRow> rows = {{1, {"bevel"}}, {2, {"round"}}, {3, {"miterclipped"}}};
  return MatchRows(text, rows);
}

int ParsePenAlignment(const CString& text) {
  static const std::vector<NameRow> rows = {{1, {"inset"}}};
  return MatchRows(text, rows);
}

// Some values have two names because GDI+ gives them an alias. "horizontal" has no row and gets
// its value 0 from the fallback.
int ParseHatchStyle(const CString& text) {
  static const std::vector<NameRow> rows = {
      {1, {"vertical"}},
      {2, {"forwarddiagonal", "downwarddiagonal"}},
      {3, {"backwarddiagonal", "upwarddiagonal"}},
      {4, {"cross", "largegrid"}},
      {5, {"diagonalcross"}},
      {6, {"05percent"}},
      {7, {"10percent"}},
      {8, {"20percent"}},
      {9, {"25percent"}},
      {10, {"30percent"}},
      {11, {"40percent"}},
      {12, {"50percent"}},
      {13, {"60percent"}},
      {14, {"70percent"}},
      {15, {"75percent"}},
      {16, {"80percent"}},
      {17, {"90percent"}},
      {18, {"lightdownwarddiagonal"}},
      {19, {"lightupwarddiagonal"}},
      {20, {"darkdownwarddiagonal"}},
      {21, {"darkupwarddiagonal"}},
      {22, {"widedownwarddiagonal"}},
      {23, {"wideupwarddiagonal"}},
      {24, {"lightvertical"}},
      {25, {"lighthorizontal"}},
      {26, {"narrowvertical"}},
      {27, {"narrowhorizontal"}},
      {28, {"darkvertical"}},
      {29, {"darkhorizontal"}},
      {30, {"dasheddownwarddiagonal"}},
      {31, {"dashedupwarddiagonal"}},
      {32, {"dashedhorizontal"}},
      {33, {"dashedvertical"}},
      {34, {"smallconfetti"}},
      {35, {"largeconfetti"}},
      {36, {"zigzag"}},
      {37, {"wave"}},
      {38, {"diagonalbrick"}},
      {39, {"horizontalbrick"}},
      {40, {"weave"}},
      {41, {"plaid"}},
      {42, {"divot"}},
      {43, {"dottedgrid"}},
      {44, {"dotteddiamond"}},
      {45, {"shingle"}},
      {46, {"trellis"}},
      {47, {"sphere"}},
      {48, {"smallgrid"}},
      {49, {"smallcheckerboard"}},
      {50, {"largecheckerboard"}},
      {51, {"outlineddiamond"}},
      {52, {"soliddiamond"}},
  };
  return MatchRows(text, rows);
}

int ParseWrapMode(const CString& text) {
  static const std::vector<NameRow> rows = {{1, {"flipx"}}, {2, {"flipy"}}, {3, {"flipxy"}}, {4, {"clamp"}}};
  return MatchRows(text, rows);
}

// The far edge is named by axis: "bottom" counts only when vertical and "right" only when
// horizontal. The other axis's word gives 0, the near edge.
int ParseStringAlignment(const CString& text, bool vertical) {
  if (text.IsEmpty()) return 0;
  const std::string lower = Lowered(text).str();
  if (lower == "center" || lower == "centre" || lower == "middle" || lower == "1") return 1;
  if (lower == "far" || lower == "2" || lower == (vertical ? "bottom" : "right")) return 2;
  return 0;
}

// Searches for fragments, so separators and full GDI+ names do not matter: "nowrap, noclip" gives
// 4096 + 16384 = 20480. Numbers are not read here.
int ParseStringFormatFlags(const CString& text) {
  if (text.IsEmpty()) return 0;
  const std::string lower = Lowered(text).str();
  static const struct {
    std::vector<const char*> parts;
    int flag;
  } groups[] = {{{"righttoleft", "right2left", "rtol", "r2l"}, 1},
                {{"vert"}, 2},
                {{"blackbox", "nofit"}, 4},
                {{"control", "format", "unicode"}, 32},
                {{"nofont", "fallback", "fontfall"}, 1024},
                {{"meas", "trail"}, 2048},
                {{"wrap"}, 4096},
                {{"line", "lim"}, 8192},
                {{"clip"}, 16384}};
  int flags = 0;
  for (const auto& g : groups)
    for (const char* p : g.parts)
      if (lower.find(p) != std::string::npos) {
        flags += g.flag;
        // One hit per group is enough; adding the flag twice for "linelimit", which holds both
        // "line" and "lim", would set a different bit.
        break;
      }
  return flags;
}

// A leading nonzero number is returned as it is, without masking, and any words after it are
// ignored. Otherwise the words add up, so "bold, italic" gives 1 + 2 = 3.
int ParseFontStyle(const CString& text) {
  if (text.IsEmpty()) return 0;
  const long number = LeadingNumber(text);
  if (number != 0) return static_cast<int>(number);
  const std::string lower = Lowered(text).str();
  int style = 0;
  if (lower.find("bold") != std::string::npos) style += 1;
  if (lower.find("italic") != std::string::npos) style += 2;
  if (lower.find("underline") != std::string::npos) style += 4;
  if (lower.find("strike") != std::string::npos) style += 8;
  return style;
}

namespace {

struct CursorRow {
  int id;
  int hotX, hotY;
  std::vector<const char*> names;
};

// Cursor kinds 0..23 by index.
const std::vector<CursorRow>& CursorTable() {
  // A row's position is its kind, so inserting or reordering rows changes what stored numbers
  // mean. Row 0 has no names and serves as the default.
  static const std::vector<CursorRow> rows = {
      {5011, 7, 7, {}},
      {32513, 0, 0, {"ibeam", "beam"}},
      {32512, 0, 0, {"pointer", "arrow"}},
      {5007, 10, 4, {"handpointer"}},
      {5012, 8, 8, {"move"}},
      {5018, 0, 0, {"pointeradd"}},
      {5021, 0, 0, {"pointerdel"}},
      {5008, 1, 1, {"smallpointer"}},
      {32644, 0, 0, {"resizeew", "sizeew", "resizewe", "sizewe"}},
      {32645, 0, 0, {"resizens", "sizens", "resizesn", "sizesn"}},
      {5006, 16, 16, {"handopen"}},
      {5005, 16, 16, {"handclosed"}},
      {5003, 15, 14, {"crosshair"}},
      {5004, 8, 8, {"deny"}},
      {5019, 0, 0, {"hidden", "none", "null"}},
      {32643, 0, 0, {"resizenesw", "sizenesw", "resizeensw", "sizeensw", "resizenews", "sizenews", "resizeenws",
                     "sizeenws", "resizeswen", "sizeswen", "resizewsne", "sizewsne", "resizewsen", "sizewsen"}},
      {32642, 0, 0, {"resizenwse", "sizenwse", "resizewnse", "sizewnse", "resizenwes", "sizenwes", "resizewnes",
                     "sizewnes", "resizesenw", "sizesenw", "resizesewn", "sizesewn", "resizeesnw", "sizeesnw",
                     "resizeeswn", "sizeeswn"}},
      {32646, 0, 0, {"resize", "size", "resizeall", "sizeall"}},
      {5022, 15, 15, {"splitew", "splitwe"}},
      {5023, 16, 15, {"splitns", "splitsn"}},
      {32651, 0, 0, {"help"}},
      {32514, 0, 0, {"wait"}},
      {32515, 0, 0, {"cross"}},
      {32649, 0, 0, {"hand"}},
  };
  return rows;
}

}  // namespace

int ParseCursorName(const CString& input) {
  CString text = input;
  text.Trim();
  text.MakeLower();
  if (text.IsEmpty()) return 0;
  if (std::isdigit(static_cast<unsigned char>(text[0]))) {
    const long n = LeadingNumber(text);
    // The upper bound must follow the table's last index; "24" gives 0.
    return n >= 0 && n <= 23 ? static_cast<int>(n) : 0;
  }
  static const std::map<std::string, int> names = [] {
    std::map<std::string, int> m;
    const auto& rows = CursorTable();
    // If a name occurred in two rows, emplace would keep the lower kind.
    for (size_t kind = 0; kind < rows.size(); ++kind)
      for (const char* n : rows[kind].names) m.emplace(n, static_cast<int>(kind));
    return m;
  }();
  const auto it = names.find(text.str());
  return it == names.end() ? 0 : it->second;
}

int GetCursorResourceId(int kind, int* hotX, int* hotY) {
  const auto& rows = CursorTable();
  const CursorRow& row = kind >= 0 && kind < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(kind)] : rows[0];
  if (hotX) *hotX = row.hotX;
  if (hotY) *hotY = row.hotY;
  return row.id;
}

CString DashStyleToName(int style) {
  switch (style) {
    case 1: return "dash";
    case 2: return "dot";
    case 3: return "dashdot";
    case 4: return "dashdotdot";
    default: return "solid";
  }
}

// Bits beyond the four known ones cannot be named, so the whole value is written as a number,
// which ParseFontStyle reads back unchanged: 16 gives "16".
CString FontStyleToNames(int style) {
  if (style & ~0xF) return FormatString("%d", style);
  std::vector<CString> names;
  if (style & 1) names.push_back("bold");
  if (style & 2) names.push_back("italic");
  if (style & 4) names.push_back("underline");
  if (style & 8) names.push_back("strike");
  CString out;
  JoinStrings(names, out, ", ", false);
  return out;
}
