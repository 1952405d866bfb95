/*
 * Keeps a table of bitmap entries in which equal pictures share one entry, and counts the holders
 * of each. Adding or fetching an entry raises its count and ReleaseBitmap lowers it, while the
 * lookups by position or picture leave it alone. Entries are referred to by position, so erasing
 * one moves all later ones down. A save runs PruneForSave, Save and RestoreAfterSave in that
 * order.
 */
#include "engine/BitmapStore.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/RunMode.h"

using namespace Gdiplus;

using wb::EncodePng;
using wb::FileExistsAt;
using wb::PargbCopy;

// ============================================================================================
// CBitmapStore
// ============================================================================================

CBitmapStore::~CBitmapStore() { FreeAll(); }

CSharedBitmap* CBitmapStore::Add(CSharedBitmap* entry) {
  if (!entry) return nullptr;
  for (CSharedBitmap* held : m_entries) {
    // An entry already in the table must not match itself here, or it would be deleted while still
    // listed.
    if (held != entry && held->Equals(entry)) {
      delete entry;
      ++held->m_useCount;
      return held;
    }
  }
  if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end()) m_entries.push_back(entry);
  ++entry->m_useCount;
  return entry;
}

CSharedBitmap* CBitmapStore::AddBitmap(Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  for (CSharedBitmap* held : m_entries) {
    // Entries with use count 0 match too, so a picture just loaded gets its first holder here
    // instead of a second entry.
    if (held->m_drawingImage && BitmapPixelsEqual(held->m_drawingImage, bitmap)) {
      ++held->m_useCount;
      return held;
    }
  }
  auto* entry = new CSharedBitmap(bitmap);
  entry->SetSavedImage(PargbCopy(bitmap));
  entry->m_useCount = 1;
  m_entries.push_back(entry);
  return entry;
}

CSharedBitmap* CBitmapStore::AddFromFile(const CString& path) {
  if (!FileExistsAt(path)) return nullptr;
  return Add(new CSharedBitmap(path));
}

CSharedBitmap* CBitmapStore::GetAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  CSharedBitmap* entry = m_entries[static_cast<size_t>(index)];
  ++entry->m_useCount;
  return entry;
}

Bitmap* CBitmapStore::GetBitmapAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_entries[static_cast<size_t>(index)]->m_drawingImage;
}

int CBitmapStore::IndexOf(const CSharedBitmap* entry) const {
  const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
  return it == m_entries.end() ? -1 : static_cast<int>(it - m_entries.begin());
}

int CBitmapStore::IndexOfBitmap(Bitmap* bitmap) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->m_drawingImage && BitmapPixelsEqual(m_entries[i]->m_drawingImage, bitmap))
      return static_cast<int>(i);
  return -1;
}

bool CBitmapStore::ReleaseBitmap(CSharedBitmap* entry) {
  const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
  if (it == m_entries.end()) return false;
  // With two holders the first release leaves 1 and returns false; the second reaches 0 and
  // returns true. Outside run mode 0 the entry is then deleted, so the caller must not touch it
  // after true.
  if (--entry->m_useCount > 0) return false;
  if (RunMode() != 0) {
    m_entries.erase(it);
    delete entry;
  }
  return true;
}

void CBitmapStore::PruneForSave() {
  // The full list is kept because the unused entries are only taken out, not deleted. With use
  // counts 2, 0, 1 the third entry moves from position 2 to 1, so positions written to the stream
  // must be looked up before RestoreAfterSave.
  m_backup = m_entries;
  RemoveUnused(false);
}

// Replaces the whole table, so an entry added since PruneForSave would drop out of it.
void CBitmapStore::RestoreAfterSave() { m_entries = m_backup; }

void CBitmapStore::RemoveUnused(bool deleteEntries) {
  std::vector<CSharedBitmap*> unused;
  for (CSharedBitmap* entry : m_entries)
    if (entry->m_useCount == 0) unused.push_back(entry);
  for (CSharedBitmap* entry : unused) {
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
    if (deleteEntries) delete entry;
  }
}

void CBitmapStore::Save(CArchive& ar) const {
  ar << static_cast<int>(m_entries.size());
  for (const CSharedBitmap* entry : m_entries) {
    std::vector<BYTE> png;
    // An entry without holders or image is written as length 0, which keeps the record count and
    // the positions right.
    if (entry->m_drawingImage && entry->m_useCount > 0) png = EncodePng(entry->m_savedImage);
    ar << static_cast<unsigned>(png.size());
    if (!png.empty()) ar.Write(png.data(), static_cast<UINT>(png.size()));
  }
}

void CBitmapStore::Load(CArchive& ar) {
  int count = 0;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    unsigned length = 0;
    ar >> length;
    if (length == 0) {
      // An empty record keeps its place, so that later entries stay at their saved positions.
      m_entries.push_back(new CSharedBitmap());
      continue;
    }
    const std::vector<BYTE> bytes = ar.ReadBytes(length);
    Gdiplus::Startup();
    Bitmap* decoded = Bitmap::FromMemory(bytes.data(), bytes.size());
    auto* entry = new CSharedBitmap(decoded);
    entry->m_drawingImage = PargbCopy(decoded);
    // The decoded image is what Save encodes again; drawing uses a separate copy.
    entry->m_savedImage = decoded;
    m_entries.push_back(entry);
  }
}

void CBitmapStore::FreeAll() {
  for (CSharedBitmap* entry : m_entries) delete entry;
  m_entries.clear();
  // The backup holds the same pointers as the table, so it is cleared without deleting.
  m_backup.clear();
}

CBitmapStore& GetGlobalBitmapStore() {
  static CBitmapStore store;
  return store;
}

namespace {
std::atomic<bool> g_bitmapsByReference{true};
}  // namespace

bool BitmapsByReference() { return g_bitmapsByReference.load(); }
void SetBitmapsByReference(bool on) { g_bitmapsByReference = on; }
