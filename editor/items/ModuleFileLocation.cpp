/*
 * Maps a folder kind and a stored name to a Linux path, and picks a free file name within that
 * folder. Both paths go through GetModulesFolder, which asks the installed callback for the user
 * data folder on each call, so a result follows the callback's present answer. Stored names keep
 * their backslashes; they become slashes just while a path is built.
 */
#include "editor/items/ModuleFileLocation.h"

#include <string>

#include "util/Folders.h"

namespace {

std::function<CString()> g_moduleFileLocationUserDataFolder;

CString UserData() { return g_moduleFileLocationUserDataFolder ? g_moduleFileLocationUserDataFolder() : CString(); }

// A stored name (backslashes) as a Linux path part.
std::string ModuleFileLocationSlashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// An empty folder adds no slash, so the name of an absolute location passes through as it is.
CString ModuleFileLocationJoin(const CString& folder, const std::string& name) {
  return folder.IsEmpty() ? CString(name) : CString(folder.str() + "/" + name);
}

}  // namespace

CString GetModulesFolder(int kind) {
  switch (kind) {
    case CModuleFileLocation::kNone:
    case CModuleFileLocation::kAbsolute:
      return CString();
    case CModuleFileLocation::kInstalled:
      return CString(GetInstallFolder().str() + "/Modules");
    case CModuleFileLocation::kDeleted:
      return CString(UserData().str() + "/Modules/Deleted Modules");
    default:
      return CString(UserData().str() + "/Modules/User");
  }
}

CString CModuleFileLocation::GetPath() const {
  if (m_kind == kNone) return CString();
  const std::string name = m_name.IsEmpty() ? std::string("noname.hom") : ModuleFileLocationSlashes(m_name.str());
  return ModuleFileLocationJoin(GetModulesFolder(m_kind), name);
}

// Splits off the sub-folder, so that the search runs in the folder where the file would really
// lie. For kind 2 and "Bass\Deep.hom" it looks in "<user data>/Modules/User/Bass" for "Deep.hom";
// if that is taken, the name becomes "Bass\Deep-1.hom".
void CModuleFileLocation::MakeNameUnique() {
  if (m_kind == kNone) return;
  const std::string name = m_name.str();
  const size_t split = name.rfind('\\');
  const std::string sub = split == std::string::npos ? std::string() : name.substr(0, split);
  CString file(split == std::string::npos ? name : name.substr(split + 1));
  CString folder = GetModulesFolder(m_kind);
  if (!sub.empty()) folder = ModuleFileLocationJoin(folder, ModuleFileLocationSlashes(sub));
  MakeUniqueFileName(folder, file);
  m_name = sub.empty() ? file : CString(sub + "\\" + file.str());
}

namespace wb {
void SetModulesUserDataFolder(std::function<CString()> folder) { g_moduleFileLocationUserDataFolder = std::move(folder); }
CString ModulesUserDataFolder() { return UserData(); }
}  // namespace wb
