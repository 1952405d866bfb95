// The fonts a schematic carries with it (CFontTable: the files' bytes, kept to be saved again,
// and the private collection built from them), against which the values of Font connectors
// (CFontInfo, model/values/FontInfo.h) find their families.
//
// In the editing environment the table is filled from the files that the schematic's font-embed
// components name (RebuildEmbeddedFonts, engine/EmbeddedFonts.h); an export carries their bytes.
#pragma once

#include <memory>
#include <vector>

#include "model/values/FontInfo.h"
#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

class CSynth;

class CFontTable final : public CCarriedFonts {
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
  const Gdiplus::PrivateFontCollection* GetCollection() const override { return m_collection.get(); }
  size_t GetKeptFileCount() const { return m_keptFiles.size(); }

 private:
  bool AddBytes(const std::vector<BYTE>& bytes);
  std::unique_ptr<Gdiplus::PrivateFontCollection> m_collection;
  std::vector<std::vector<BYTE>> m_keptFiles;
};

// The engine's table of the schematic's fonts.
CFontTable& FontTableOf(CSynth& engine);
