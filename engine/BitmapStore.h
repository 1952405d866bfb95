// The schematic bitmap table: the images that the components of one schematic show, shared
// between the components that hold the same picture (each entry counts its holders). Every
// engine owns one; a process-wide store serves components without an engine. It is saved in
// the exported schematic stream as a count and one PNG record per entry, and components refer
// to an entry by its position.
#pragma once

#include <vector>

#include "platform/Archive.h"
#include "platform/CString.h"
#include "model/values/SharedBitmap.h"
#include "platform/gdiplus/Gdiplus.h"

class CSynth;

class CBitmapStore {
 public:
  CBitmapStore() = default;
  ~CBitmapStore();
  CBitmapStore(const CBitmapStore&) = delete;
  CBitmapStore& operator=(const CBitmapStore&) = delete;

  // The first entry equal to the given one (which is then deleted), else the given entry
  // appended; the returned entry's use count rises by 1. Null gives null.
  CSharedBitmap* Add(CSharedBitmap* entry);
  // The first entry pixel-equal to the bitmap (the caller keeps its bitmap), else a new entry
  // that takes the bitmap; its use count rises by 1.
  CSharedBitmap* AddBitmap(Gdiplus::Bitmap* bitmap);
  // Null when the file does not exist.
  CSharedBitmap* AddFromFile(const CString& path);
  // The entry at a position with its use count raised; null out of range.
  CSharedBitmap* GetAt(int index);
  Gdiplus::Bitmap* GetBitmapAt(int index) const;
  // The position of that very entry, or -1 when it is not in the table.
  int IndexOf(const CSharedBitmap* entry) const;
  int IndexOfBitmap(Gdiplus::Bitmap* bitmap) const;
  // Gives back one holding: false when the entry is not in the table or still has holders. At
  // use count 0 the entry stays in the editing environment and is deleted elsewhere.
  bool ReleaseBitmap(CSharedBitmap* entry);
  void PruneForSave();
  void RestoreAfterSave();
  void RemoveUnused(bool deleteEntries);
  void Save(CArchive& ar) const;
  // Appends the records of a saved table as entries of use count 0.
  void Load(CArchive& ar);
  void FreeAll();
  int GetCount() const { return static_cast<int>(m_entries.size()); }

 private:
  std::vector<CSharedBitmap*> m_entries;
  std::vector<CSharedBitmap*> m_backup;
};

// The store of components that have no engine.
CBitmapStore& GetGlobalBitmapStore();

// While set (the default), savers may store a bitmap as its position in the engine's bitmap
// table; cleared while a module is written or copied on its own (a module file), which carries
// no table.
bool BitmapsByReference();
void SetBitmapsByReference(bool on);

// The engine's table of the schematic's bitmaps.
CBitmapStore& BitmapStoreOf(CSynth& engine);
