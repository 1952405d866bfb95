/*
 * Builds a private font collection from font files or from a saved archive and keeps the bytes so
 * that they can be written out again. Both ways in go through AddBytes, which makes the collection
 * on first use. Save writes the kept bytes alone, so a font added without keep can be used but is
 * not carried on.
 */
#include "engine/FontTable.h"

#include <fstream>
#include <iterator>

#include "platform/CodePage.h"

using namespace Gdiplus;

namespace {

CString WideToAnsi(const std::u16string& wide) {
  std::string out;
  wb::EncodeCodePage(1252, wide, out);
  return CString(out);
}

}  // namespace

// ============================================================================================
// CFontTable
// ============================================================================================

void CFontTable::Clear() {
  m_collection.reset();
  m_keptFiles.clear();
}

bool CFontTable::AddBytes(const std::vector<BYTE>& bytes) {
  Gdiplus::Startup();
  if (!m_collection) m_collection = std::make_unique<PrivateFontCollection>();
  return m_collection->AddMemoryFont(bytes.data(), static_cast<INT>(bytes.size())) == Ok;
}

bool CFontTable::AddFontFile(const CString& path, bool keep) {
  std::ifstream in(path.GetString(), std::ios::binary);
  if (!in) return false;
  std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return false;
  // Bytes are kept only once the collection has taken them, so a refused file is not saved later.
  if (!AddBytes(bytes)) return false;
  if (keep) m_keptFiles.push_back(std::move(bytes));
  return true;
}

void CFontTable::Load(CArchive& ar, WORD, bool keep) {
  Clear();
  int count = 0;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    int length = 0;
    ar >> length;
    // A negative length is read as zero bytes.
    std::vector<BYTE> bytes = ar.ReadBytes(length > 0 ? static_cast<ULONGLONG>(length) : 0);
    if (!bytes.empty()) AddBytes(bytes);
    // Empty or refused entries are kept too, so a table of 3 files is saved as 3 again.
    if (keep) m_keptFiles.push_back(std::move(bytes));
  }
}

void CFontTable::Save(CArchive& ar) const {
  ar << static_cast<int>(m_keptFiles.size());
  for (const std::vector<BYTE>& file : m_keptFiles) {
    ar << static_cast<int>(file.size());
    if (!file.empty()) ar.Write(file.data(), static_cast<UINT>(file.size()));
  }
}

void CFontTable::ListFontFamilies(std::vector<CString>& names, int flags) const {
  // With both flags (3) the table's families come first, and a family that is also installed is
  // listed twice.
  if ((flags & 2) && m_collection)
    for (const std::u16string& name : m_collection->GetFamilyNames()) names.push_back(WideToAnsi(name));
  if (flags & 1) {
    Gdiplus::Startup();
    InstalledFontCollection installed;
    for (const std::u16string& name : installed.GetFamilyNames()) names.push_back(WideToAnsi(name));
  }
}
