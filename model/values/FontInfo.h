// CFontInfo: the value of Font connectors: a family with fallback names, a size in pixels and a
// style, whose GDI+ font is made on first use from the installed fonts, the fonts a schematic
// carries with it (its font table, engine/FontTable.h) or the fallbacks.
#pragma once

#include <vector>

#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

// The fonts a schematic carries with it, as a font value looks its families up in them: the
// engine's font table (CFontTable, engine/FontTable.h) is one.
class CCarriedFonts {
 public:
  // The collection of the carried fonts; null while there are none.
  virtual const Gdiplus::FontCollection* GetCollection() const = 0;

 protected:
  ~CCarriedFonts() = default;
};

class CFontInfo {
 public:
  // An empty family becomes "Arial".
  CFontInfo(const CString& family = CString(), float size = 12, int style = 0);
  CFontInfo(const CString& family, const std::vector<CString>& fallbacks, float size, int style);
  CFontInfo(const CFontInfo& other);
  // Copies the family as it stands (an empty one too), size, style and fallbacks.
  CFontInfo& operator=(const CFontInfo& other);
  ~CFontInfo();

  CFontInfo* CloneWithSize(float size) const;
  // The value's font, made on first use; kept by the value. With the fonts of a schematic, the
  // family and then each fallback are looked up among the installed fonts and the carried ones;
  // then (and without them) the family among the installed fonts alone, then "Arial".
  Gdiplus::Font* GetFont(const CCarriedFonts* table);
  // Flag 1: among the installed fonts; flag 2: then among the table's carried fonts. The caller
  // deletes the family; null when not found.
  static Gdiplus::FontFamily* FindFamily(const CCarriedFonts* table, const CString& name, int flags);
  void Load(CArchive& ar, WORD fileVersion);
  void Save(CArchive& ar) const;

  const CString& GetFamily() const { return m_family; }
  float GetSize() const { return m_size; }
  int GetStyle() const { return m_style; }
  const std::vector<CString>& GetFallbacks() const { return m_fallbacks; }

 private:
  void DropFont();
  Gdiplus::Font* m_font = nullptr;
  CString m_family;
  float m_size = 12;
  int m_style = 0;
  std::vector<CString> m_fallbacks;
};
