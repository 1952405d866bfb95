// The style tables: every colour and size the editor draws with, looked up by entry id. Two
// kinds, each a pair of tables: the schematic style (GetSchematicStyle, ids StyleIds::<name>
// from look/data/schematic_style.tsv) and the UI style (GetUiStyle, UiStyleIds::<name> from
// look/data/ui_style.tsv). The default table of each holds the built-in default style (the
// values of its data file); the current table holds the style the user chose and falls back to
// the default id by id.
//
// Styles are ".setting" texts: one "Name = value" a line, with /* */ and // comments. A value is
// a colour (#vv, #rgb, #argb, #rrggbb, #aarrggbb), a number (50% is 0.5), true or false, a
// quoted text, or a reference to another entry with operations (ColorGridMajor.alpha(0.5),
// .add, .sub, .mul, .div, .mix(other, t)). References are resolved after the whole text is read,
// in the table that holds them, so an entry derived from another follows an override of it.
//
// The tables load on their first lookup, once per process: in the editor (run mode 0) the
// setting "Style Name" chooses the user's style: "(default)" none, "(default_dark)" the built-in
// dark style (resources "SETTING" 12003 and 12002), any other name the files
// "<user data>\Styles\<name>\schematic.setting" and "ui.setting". Outside the editor nothing is
// loaded: schematic lookups give opaque black and 0, and the UI table holds only the tooltip
// colours.
#pragma once

#include <functional>
#include <vector>

#include "look/SchematicStyleIds.h"
#include "look/UiStyleIds.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CStyleEntry;

// One operation of a reference: its name (lower case) and its arguments.
struct CStyleOperation {
  CString name;
  std::vector<CStyleEntry> arguments;
};

class CStyleEntry {
 public:
  enum Kind { kNone = 0, kBoolean = 1, kNumber = 2, kText = 3, kColour = 4 };
  CStyleEntry() = default;
  static CStyleEntry Colour(Gdiplus::ARGB colour, const CString& name = CString());
  static CStyleEntry Number(float number, const CString& name = CString());
  static CStyleEntry Boolean(bool value, const CString& name = CString());
  static CStyleEntry Text(const CString& text, const CString& name = CString());

  // A value, or a reference (resolved or not).
  bool HasValue() const { return m_reference || m_kind != kNone; }
  int GetKind() const { return m_kind; }
  // Callers use the one their entry holds: opaque black and 0 otherwise.
  Gdiplus::ARGB GetColour() const { return m_colour; }
  float GetNumber() const { return m_number; }
  bool GetBoolean() const { return m_boolean; }
  const CString& GetText() const { return m_text; }
  const CString& GetName() const { return m_name; }
  bool IsReference() const { return m_reference; }
  const CString& GetReferencedName() const { return m_referencedName; }
  int GetResolutionPass() const { return m_pass; }

 private:
  friend class CStyleTable;
  friend bool ParseStyleValue(CStyleEntry& entry, const CString& name, std::string& text);
  // An entry of the kind with its value in the field.
  template <class T>
  static CStyleEntry Holding(int kind, T CStyleEntry::*field, T value, const CString& name);
  CString m_name;
  bool m_reference = false;
  int m_kind = kNone;
  bool m_boolean = false;
  float m_number = 0;
  CString m_text;
  Gdiplus::ARGB m_colour = 0xFF000000;
  int m_referencedId = -1;
  int m_pass = -1;
  CString m_referencedName;
  std::vector<CStyleOperation> m_operations;
};

// Parses one value from the left of `text`; what was not read stays in it. False (the entry
// without a value) when nothing could be read.
bool ParseStyleValue(CStyleEntry& entry, const CString& name, std::string& text);

class CStyleTable {
 public:
  // A table over a name list (the schematic list when none is given) with a fallback or none.
  explicit CStyleTable(const CStyleTable* fallback = nullptr, const std::vector<CString>* names = nullptr);
  // The first entry with a value along the fallback chain, else the empty entry.
  const CStyleEntry& Find(int id) const;
  // The id of a name (case-sensitive), or -1: the name list, the fallback, this table's own
  // entries (names in no list become new ids after all others).
  int FindId(const CString& name) const;
  CString GetEntryName(int id) const;
  int GetIdLimit() const;
  void SetEntry(int id, const CStyleEntry& entry, bool complete = false);
  bool Complete();
  void Clear() { m_entries.clear(); }
  // Replaces the entries by those of a ".setting" text; false when a line was rejected or a
  // reference could not be resolved (the other lines still count).
  bool Parse(const CString& text);
  bool LoadFile(const CString& path);
  bool LoadResource(int id, const char* type);

  // The schematic list's id of a name (-1 when none), for code that names entries by text.
  static int FindSchematicId(const CString& name);

 private:
  bool ResolveEntries(std::vector<CStyleEntry*> entries, int pass);
  bool ResolveEntry(CStyleEntry& entry, int pass);
  bool ApplyOperations(CStyleEntry& entry, int pass);

  CStyleEntry m_empty;
  const std::vector<CString>* m_names;
  std::vector<CStyleEntry> m_entries;
  const CStyleTable* m_fallback;
};

// The schematic tables (the current one falls back to the default one), loaded on first use.
const CStyleTable& GetDefaultSchematicStyleTable();
CStyleTable& GetSchematicStyleTable();
const CStyleEntry& GetSchematicStyle(int id);
// The UI tables, the same way.
CStyleTable& GetUiStyleTable();
const CStyleEntry& GetUiStyle(int id);
// The colour of a UI style entry.
inline Gdiplus::ARGB UiColour(int id) { return GetUiStyle(id).GetColour(); }
void LoadUiStyles();
const std::vector<CString>& GetSchematicStyleNames();
const std::vector<CString>& GetUiStyleNames();

namespace wb {
// Where the styles come from: the setting "Style Name" and the user data folder (start-up
// installs them; without, the style is "(default)").
void SetStyleSources(std::function<CString()> styleName, std::function<CString()> userDataFolder);
// The path of a style's file ("schematic.setting" or "ui.setting").
CString GetStyleFolder(const CString& styleName, const char* file);
// Forgets what was loaded, so the next lookup loads again (tests).
void ResetStyleTables();
}  // namespace wb
