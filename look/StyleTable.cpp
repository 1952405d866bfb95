#include "look/StyleTable.h"

#include <iterator>

namespace {

struct StyleRow {
  int id;
  const char* name;
  int kind;
  Gdiplus::ARGB colour;
  float number;
};
constexpr int kNone = CStyleEntry::kNone;
constexpr int kColour = CStyleEntry::kColour;
constexpr int kNumber = CStyleEntry::kNumber;
constexpr StyleRow kSchematicRows[] = {
#include "look/SchematicStyleData.inc"
};

const CStyleEntry& EmptyEntry() {
  static const CStyleEntry empty;
  return empty;
}

}  // namespace

CStyleEntry CStyleEntry::Colour(Gdiplus::ARGB colour) {
  CStyleEntry e;
  e.m_kind = kColour;
  e.m_colour = colour;
  return e;
}

CStyleEntry CStyleEntry::Number(float number) {
  CStyleEntry e;
  e.m_kind = kNumber;
  e.m_number = number;
  return e;
}

const CStyleEntry& CStyleTable::Find(int id) const {
  if (id >= 0 && id < static_cast<int>(m_entries.size()) && m_entries[static_cast<size_t>(id)].HasValue())
    return m_entries[static_cast<size_t>(id)];
  return m_fallback ? m_fallback->Find(id) : EmptyEntry();
}

int CStyleTable::FindId(const CString& name) {
  for (const StyleRow& row : kSchematicRows)
    if (name == row.name) return row.id;
  return -1;
}

CString CStyleTable::GetEntryName(int id) {
  if (id < 0 || id >= GetIdLimit()) return CString();
  return kSchematicRows[id].name;
}

int CStyleTable::GetIdLimit() { return static_cast<int>(std::size(kSchematicRows)); }

void CStyleTable::SetEntry(int id, const CStyleEntry& entry) {
  if (id < 0) return;
  if (id >= static_cast<int>(m_entries.size())) m_entries.resize(static_cast<size_t>(id) + 1);
  m_entries[static_cast<size_t>(id)] = entry;
}

const CStyleTable& GetDefaultSchematicStyleTable() {
  static const CStyleTable table = [] {
    CStyleTable t;
    for (const StyleRow& row : kSchematicRows) {
      if (row.kind == kColour) t.SetEntry(row.id, CStyleEntry::Colour(row.colour));
      if (row.kind == kNumber) t.SetEntry(row.id, CStyleEntry::Number(row.number));
    }
    return t;
  }();
  return table;
}

CStyleTable& GetSchematicStyleTable() {
  static CStyleTable current(&GetDefaultSchematicStyleTable());
  return current;
}

const CStyleEntry& GetSchematicStyle(int id) { return GetSchematicStyleTable().Find(id); }
