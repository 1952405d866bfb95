/*
 * Keeps a table of key strokes and toolbox items and searches it in both directions. Each look-up
 * first calls the loader, which parses the built-in text and then the user's file into one list;
 * the parser turns each line into an item key and a stroke. Matches come back in list order, so
 * built-in bindings stand before the user's.
 */
#include "editor/items/QuickShortcuts.h"

#include <cstdlib>

#include "editor/items/ModuleFileLocation.h"
#include "platform/KeyboardLayout.h"
#include "platform/RunMode.h"
#include "util/Folders.h"

namespace {

// The built-in bindings, read before the user's file.
constexpr const char* kBuiltInShortcuts = "";

struct QuickShortcutsTable {
  std::vector<CQuickShortcut> shortcuts;
  bool loaded = false;
};
QuickShortcutsTable& TheTable() {
  static QuickShortcutsTable table;
  return table;
}

// The text cut at every separator, each piece trimmed, empty pieces kept.
std::vector<CString> Cut(const CString& text, char separator) {
  // Text without the separator gives one piece, and n separators give n + 1; the parsers below
  // rely on these counts to recognise a line's form.
  std::vector<CString> pieces;
  const std::string& s = text.str();
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(separator, start);
    CString piece(s.substr(start, at == std::string::npos ? std::string::npos : at - start).c_str());
    pieces.push_back(piece.Trim());
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// The location a bound path names: kind 2 after "{USER}\", kind 3 after "{SYSTEM}\", else none.
CModuleFileLocation LocationOf(const CString& path) {
  const std::string& p = path.str();
  for (const auto& [prefix, kind] : {std::pair<std::string, int>{"{USER}\\", CModuleFileLocation::kUser},
                                     std::pair<std::string, int>{"{SYSTEM}\\", CModuleFileLocation::kInstalled}}) {
    if (p.rfind(prefix, 0) != 0) continue;
    std::string name = p.substr(prefix.size());
    // The name gets slashes here, whereas stored names have backslashes. Item keys still match,
    // because they are compared by GetPath, which turns both forms into the same path.
    for (char& c : name)
      if (c == '\\') c = '/';
    return CModuleFileLocation(kind, CString(name.c_str()));
  }
  return CModuleFileLocation();
}

void QuickShortcutsLoad() {
  QuickShortcutsTable& t = TheTable();
  // Outside the editor the table stays empty and unloaded, so a later look-up in run mode 0 can
  // still read it.
  if (t.loaded || RunMode() != 0) return;
  t.shortcuts = ParseQuickShortcuts(CString(kBuiltInShortcuts));
  CString text;
  if (ReadTextFile(GetQuickSettingPath(), text)) {
    const std::vector<CQuickShortcut> user = ParseQuickShortcuts(text);
    t.shortcuts.insert(t.shortcuts.end(), user.begin(), user.end());
  }
  // Set even when the file could not be read, so a missing file is not tried again at each
  // look-up.
  t.loaded = true;
}

}  // namespace

CString GetQuickSettingPath() { return wb::ModulesUserDataFolder() + "/Settings/quick.setting"; }

std::vector<CQuickShortcut> ParseQuickShortcuts(const CString& text) {
  std::vector<CQuickShortcut> out;
  std::string all = text.str();
  // "\r\n" and "\n" end lines.
  for (size_t at; (at = all.find("\r\n")) != std::string::npos;) all.replace(at, 2, "\n");
  for (CString line : Cut(CString(all.c_str()), '\n')) {
    CString idText, path, keyText;
    const std::vector<CString> quoted = Cut(line, '"');
    // Two quotes give three pieces: -1 "{USER}\Bass.hom" = CTRL+B is cut into the id, the path and
    // "= CTRL+B", from which the equals sign and the blanks are then stripped.
    if (quoted.size() == 3) {
      idText = quoted[0];
      path = quoted[1];
      keyText = quoted[2];
      keyText.TrimLeft('=');
      keyText.TrimLeft();
    } else {
      const std::vector<CString> equals = Cut(line, '=');
      // A line without quotes needs exactly one equals sign, which also drops blank lines.
      if (equals.size() != 2) continue;
      idText = equals[0];
      keyText = equals[1];
    }
    keyText.MakeUpper();
    const CShortcutKey key = ParseShortcutKey(keyText);
    if (key.key == -1) continue;
    const int typeId = static_cast<int>(std::strtol(idText.str().c_str(), nullptr, 10));
    const CModuleFileLocation location = LocationOf(path);
    // The cast turns -1 into a huge number, so this one test covers negative ids as well as those
    // above 1199: they need a known location. Ids 0 to 1199 pass without one.
    if (static_cast<unsigned>(typeId) > 1199 && location.GetKind() == CModuleFileLocation::kNone) continue;
    out.push_back(CQuickShortcut{CToolboxItemKey(typeId, location), key});
  }
  return out;
}

CShortcutKey ParseShortcutKey(const CString& text) {
  CShortcutKey result;
  std::vector<CString> pieces = Cut(text, '+');
  // Modifiers are taken out first, wherever they stand, so that what remains should be the key.
  // "CTRL" alone leaves no piece, and the key stays -1.
  for (const auto& [name, flag] : {std::pair<const char*, bool*>{"SHIFT", &result.shift},
                                   std::pair<const char*, bool*>{"CTRL", &result.ctrl},
                                   std::pair<const char*, bool*>{"ALT", &result.alt}}) {
    for (auto it = pieces.begin(); it != pieces.end(); ++it)
      if (*it == name) {
        *flag = true;
        pieces.erase(it);
        break;
      }
  }
  bool found = false;
  for (const CString& piece : pieces) {
    // A plus sign as the key is itself cut as a separator: "CTRL++" leaves two empty pieces, and
    // both mean the plus key. A named key found later replaces it, and one found earlier is kept.
    if (piece.IsEmpty()) {
      if (!found) result.key = static_cast<int>(wb::VirtualKeyOfChar('+') & 0xFF);
      continue;
    }
    if (found) {
      result.key = -1;
      return result;
    }
    // Key names go before characters, so "F5" is the function key and not the letter F.
    const UINT named = wb::VirtualKeyByName(piece.str());
    result.key = named ? static_cast<int>(named) : static_cast<int>(wb::VirtualKeyOfChar(piece.str()[0]) & 0xFF);
    found = true;
  }
  return result;
}

CString ShortcutToText(const CShortcutKey& key) {
  if (key.key < 0) return CString();
  CString text;
  if (const char* name = wb::VirtualKeyName(static_cast<UINT>(key.key))) {
    text = name;
  } else if (const char c = wb::CharOfVirtualKey(static_cast<UINT>(key.key))) {
    text = CString(std::string(1, c).c_str());
    text.MakeUpper();
  }
  const int k = key.key;
  // 16, 160 and 161 are the Shift keys themselves; without the test, Shift pressed alone would
  // read "SHIFT+SHIFT". The next two lines do the same for Ctrl and Alt. As each prefix goes in
  // front, Ctrl and Shift with A grow from "A" to "SHIFT+A" to "CTRL+SHIFT+A".
  if (key.shift && k != 16 && k != 160 && k != 161) text = CString("SHIFT+") + text;
  if (key.ctrl && k != 17 && k != 162 && k != 163) text = CString("CTRL+") + text;
  if (key.alt && k != 18 && k != 164 && k != 165) text = CString("ALT+") + text;
  return text;
}

namespace {

// The `wanted` field of each shortcut whose `matched` field equals `value`, in the table's order.
template <typename Matched, typename Wanted>
std::vector<Wanted> QuickShortcutsWhere(Matched CQuickShortcut::*matched, const Matched& value,
                                        Wanted CQuickShortcut::*wanted) {
  QuickShortcutsLoad();
  std::vector<Wanted> found;
  for (const CQuickShortcut& s : TheTable().shortcuts)
    if (s.*matched == value) found.push_back(s.*wanted);
  return found;
}

}  // namespace

// The stroke must match in the key and in all three modifiers: a binding for CTRL+A is not found
// by CTRL+SHIFT+A.
std::vector<CToolboxItemKey> FindQuickShortcuts(const CShortcutKey& stroke) {
  return QuickShortcutsWhere(&CQuickShortcut::key, stroke, &CQuickShortcut::item);
}

std::vector<CShortcutKey> GetItemShortcuts(const CToolboxItemKey& item) {
  return QuickShortcutsWhere(&CQuickShortcut::item, item, &CQuickShortcut::key);
}

void ResetQuickShortcuts() { TheTable() = QuickShortcutsTable(); }
