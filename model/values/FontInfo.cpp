// The font value: its family, fallbacks, size and style, copies and its record.
#include "model/values/FontInfo.h"

#include <memory>

using namespace Gdiplus;

// ============================================================================================
// CFontInfo
// ============================================================================================

CFontInfo::CFontInfo(const CString& family, float size, int style)
    : m_family(family.IsEmpty() ? CString("Arial") : family), m_size(size), m_style(style) {}

CFontInfo::CFontInfo(const CString& family, const std::vector<CString>& fallbacks, float size, int style)
    : m_family(family.IsEmpty() ? CString("Arial") : family), m_size(size), m_style(style), m_fallbacks(fallbacks) {}

// The made font is left out on purpose: m_font stays null in the copy, which makes its own on
// first use, so two values do not delete the same font.
CFontInfo::CFontInfo(const CFontInfo& other)
    : m_family(other.m_family), m_size(other.m_size), m_style(other.m_style), m_fallbacks(other.m_fallbacks) {}

CFontInfo& CFontInfo::operator=(const CFontInfo& other) {
  if (this == &other) return *this;
  // The kept font was made from the old family, size and style, so it has to go before they
  // change; the next GetFont makes a new one.
  DropFont();
  m_family = other.m_family;
  m_size = other.m_size;
  m_style = other.m_style;
  m_fallbacks = other.m_fallbacks;
  return *this;
}

CFontInfo::~CFontInfo() { DropFont(); }

void CFontInfo::DropFont() {
  delete m_font;
  m_font = nullptr;
}

// The caller owns the new value, which starts without a made font.
CFontInfo* CFontInfo::CloneWithSize(float size) const { return new CFontInfo(m_family, m_fallbacks, size, m_style); }

// --- the font of the value ---

FontFamily* CFontInfo::FindFamily(const CCarriedFonts* table, const CString& name, int flags) {
  // GDI+ has to be running before a FontFamily can be made.
  Gdiplus::Startup();
  const std::u16string wide = AnsiToWide(name.GetString(), name.GetLength());
  if (flags & 1) {
    auto* family = new FontFamily(wide.c_str());
    if (family->IsAvailable()) return family;
    delete family;
  }
  if ((flags & 2) && table && table->GetCollection()) {
    auto* family = new FontFamily(wide.c_str(), table->GetCollection());
    if (family->IsAvailable()) return family;
    delete family;
  }
  return nullptr;
}

Font* CFontInfo::GetFont(const CCarriedFonts* table) {
  // The table counts only on the call that makes the font. Later calls return the same font,
  // whatever table they pass, until Load or an assignment drops it.
  if (m_font) return m_font;
  std::unique_ptr<FontFamily> family;
  if (table) {
    family.reset(FindFamily(table, m_family, 3));
    // The first family found ends the loop, so the order of the fallbacks is their priority.
    // Without a table they are not tried.
    for (size_t i = 0; !family && i < m_fallbacks.size(); ++i) family.reset(FindFamily(table, m_fallbacks[i], 3));
  }
  if (!family) family.reset(FindFamily(nullptr, m_family, 1));
  if (!family) family.reset(FindFamily(nullptr, "Arial", 1));
  // Without any family the font keeps GDI+'s failure in its status.
  m_font = new Font(family.get(), m_size, m_style, UnitPixel);
  return m_font;
}

void CFontInfo::Load(CArchive& ar, WORD fileVersion) {
  DropFont();
  m_fallbacks.clear();
  ar >> m_family >> m_size >> m_style;
  // Records up to version 170 end after the style, so the fallbacks stay empty for them.
  if (fileVersion > 170) {
    int count = 0;
    ar >> count;
    for (int i = 0; i < count; ++i) {
      CString name;
      ar >> name;
      m_fallbacks.push_back(name);
    }
  }
}

// Writes the fallback count even when it is 0, the layout that Load expects for versions above
// 170.
void CFontInfo::Save(CArchive& ar) const {
  ar << m_family << m_size << m_style << static_cast<int>(m_fallbacks.size());
  for (const CString& name : m_fallbacks) ar << name;
}
