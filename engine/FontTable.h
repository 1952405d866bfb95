// The fonts a schematic carries with it (CFontTable: the files' bytes, kept to be saved again,
// and the private collection built from them) and the value of Font connectors (CFontInfo: a
// family with fallback names, a size in pixels and a style, whose GDI+ font is made on first
// use from the installed fonts, the schematic's fonts or the fallbacks).
//
// LATER(components): the font-embed component (TypeIds::FontEmbed) and CSynth::RebuildEmbeddedFonts,
// which fill the editing environment's table from the files those components name.
#pragma once

#include <memory>
#include <vector>

#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

class CFontTable {
 public:
  CFontTable() = default;
  ~CFontTable() { Clear(); }
  CFontTable(const CFontTable&) = delete;
  CFontTable& operator=(const CFontTable&) = delete;

  void Clear();
  // Adds a font file; keeps its bytes for saving when asked. False when the file cannot be
  // read, is empty or holds no font.
  bool AddFontFile(const CString& path, bool keep);
  // Clears, then adds every file of a saved font table.
  void Load(CArchive& ar, WORD fileVersion, bool keep);
  // Writes the kept files.
  void Save(CArchive& ar) const;
  // Flag 2: the families of the table's collection; flag 1: then the installed families.
  void ListFontFamilies(std::vector<CString>& names, int flags) const;
  const Gdiplus::PrivateFontCollection* GetCollection() const { return m_collection.get(); }
  size_t GetKeptFileCount() const { return m_keptFiles.size(); }

 private:
  bool AddBytes(const std::vector<BYTE>& bytes);
  std::unique_ptr<Gdiplus::PrivateFontCollection> m_collection;
  std::vector<std::vector<BYTE>> m_keptFiles;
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
  // The value's font, made on first use (see FontTable.cpp); kept by the value.
  Gdiplus::Font* GetFont(const CFontTable* table);
  // Flag 1: among the installed fonts; flag 2: then in the table's collection. The caller
  // deletes the family; null when not found.
  static Gdiplus::FontFamily* FindFamily(const CFontTable* table, const CString& name, int flags);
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
