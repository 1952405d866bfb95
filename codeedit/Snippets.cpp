/*
 * Maps a category to a folder and reads, writes and lists the text files in it. The other
 * functions here get their paths from GetSnippetFolder, which creates the user-side folder as it
 * answers, so even listing or loading leaves the folder behind. The one piece of shared state is
 * the run-once flag of the installation copy.
 */
#include "codeedit/Snippets.h"

#include <algorithm>
#include <utility>

#include "platform/RunMode.h"
#include "util/Folders.h"

namespace wb {

namespace {
constexpr const char* kDefaultName = "{default}";
}

CString GetSnippetFolder(const CString& category, bool installSide) {
  const CString base = installSide ? GetInstallFolder() : GetUserDataFolder();
  CString folder = AddTrailingSeparator(base) + "Snippets";
  if (!category.IsEmpty()) folder += "/" + category;
  if (!installSide) CreateFolderPath(folder);
  return folder;
}

CString LoadDefaultCode(const CString& category) {
  CString text;
  if (!ReadTextFile(GetSnippetFolder(category, false) + "/" + kDefaultName + ".txt", text)) return CString();
  return text;
}

bool SaveDefaultCode(const CString& category, const CString& text) {
  return WriteTextFile(GetSnippetFolder(category, false) + "/" + kDefaultName + ".txt", text, true);
}

std::vector<CodeSnippet> ListSnippets(const CString& category) {
  const CString root = GetSnippetFolder(category, false);
  std::vector<std::pair<CString, int>> folders = {{root, 0}};
  ListSubfoldersRecursive(root, folders, 1);
  std::vector<CodeSnippet> snippets;
  for (const auto& [folder, depth] : folders) {
    std::vector<CString> files;
    FindFilesRecursive(folder, files, "*.txt", true, CString(), 1);
    std::sort(files.begin(), files.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
    // The length of root plus one skips the separator: with a root ending in "Dsp", the file
    // "Dsp/Filters/Low pass.txt" gets the menu path "Filters/Low pass".
    CString sub = folder.GetLength() > root.GetLength() ? folder.Mid(root.GetLength() + 1) : CString();
    sub.Replace('\\', '/');
    for (const CString& file : files) {
      CString name = GetFileNameOfPath(file);
      SplitOffExtension(name);
      if (name == kDefaultName) continue;
      snippets.push_back({sub.IsEmpty() ? name : sub + "/" + name, file});
    }
  }
  return snippets;
}

void CopyInstalledSnippetsOnce() {
  static bool copied = false;
  if (copied || RunMode() != 0) return;
  // Set before the copying, so a failed copy is not tried again in this run; a call in another run
  // mode returns above and leaves it unset.
  copied = true;
  const CString installed = GetSnippetFolder(CString(), true);
  if (FolderExists(installed)) CopyFolderContents(installed, GetSnippetFolder(CString(), false), false);
}

}  // namespace wb
