// The schematic style: every colour and size the schematic is drawn with, looked up by entry id
// (GetSchematicStyle), named StyleIds::<entry name>. Entry names and the values of the built-in
// default style come from editor/data/schematic_style.tsv; the current table falls back to the
// default one.
//
// LATER(editor): reading ".setting" style files (references, operations, the UI table) and
// switching styles; until then the current table holds what SetEntry puts there.
#pragma once

#include <vector>

#include "editor/SchematicStyleIds.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CStyleEntry {
 public:
  enum Kind { kNone = 0, kBoolean = 1, kNumber = 2, kText = 3, kColour = 4 };
  CStyleEntry() = default;
  static CStyleEntry Colour(Gdiplus::ARGB colour);
  static CStyleEntry Number(float number);
  bool HasValue() const { return m_kind != kNone; }
  int GetKind() const { return m_kind; }
  // Callers use the one their entry holds: opaque black and 0 otherwise.
  Gdiplus::ARGB GetColour() const { return m_colour; }
  float GetNumber() const { return m_number; }

 private:
  int m_kind = kNone;
  float m_number = 0;
  Gdiplus::ARGB m_colour = 0xFF000000;
};

class CStyleTable {
 public:
  explicit CStyleTable(const CStyleTable* fallback = nullptr) : m_fallback(fallback) {}
  // The entry of an id: its own value, else the fallback's, else the empty entry.
  const CStyleEntry& Find(int id) const;
  // The id of a name (case-sensitive), or -1.
  static int FindId(const CString& name);
  static CString GetEntryName(int id);
  static int GetIdLimit();
  void SetEntry(int id, const CStyleEntry& entry);
  void Clear() { m_entries.clear(); }

 private:
  const CStyleTable* m_fallback;
  std::vector<CStyleEntry> m_entries;
};

// The built-in default schematic style and the current one (which falls back to it).
const CStyleTable& GetDefaultSchematicStyleTable();
CStyleTable& GetSchematicStyleTable();
const CStyleEntry& GetSchematicStyle(int id);
