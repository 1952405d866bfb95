// The font value: its family, fallbacks, size and style, copies and its record.
#include "model/values/FontInfo.h"

using namespace Gdiplus;

// ============================================================================================
// CFontInfo
// ============================================================================================

CFontInfo::CFontInfo(const CString& family, float size, int style)
    : m_family(family.IsEmpty() ? CString("Arial") : family), m_size(size), m_style(style) {}

CFontInfo::CFontInfo(const CString& family, const std::vector<CString>& fallbacks, float size, int style)
    : m_family(family.IsEmpty() ? CString("Arial") : family), m_size(size), m_style(style), m_fallbacks(fallbacks) {}

CFontInfo::CFontInfo(const CFontInfo& other)
    : m_family(other.m_family), m_size(other.m_size), m_style(other.m_style), m_fallbacks(other.m_fallbacks) {}

CFontInfo& CFontInfo::operator=(const CFontInfo& other) {
  if (this == &other) return *this;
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

CFontInfo* CFontInfo::CloneWithSize(float size) const { return new CFontInfo(m_family, m_fallbacks, size, m_style); }

void CFontInfo::Load(CArchive& ar, WORD fileVersion) {
  DropFont();
  m_fallbacks.clear();
  ar >> m_family >> m_size >> m_style;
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

void CFontInfo::Save(CArchive& ar) const {
  ar << m_family << m_size << m_style << static_cast<int>(m_fallbacks.size());
  for (const CString& name : m_fallbacks) ar << name;
}
