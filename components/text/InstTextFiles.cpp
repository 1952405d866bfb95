// The text-file and file-search components.
#include "components/text/InstTextFiles.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <memory>

#include "components/generic/StoredPaths.h"
#include "model/Connector.h"
#include "util/Folders.h"
#include "util/StringUtils.h"

namespace {

using wb::NativePath;

// Loading, saving and listing each start on a trigger at one particular input and ignore the
// others. They pull their inputs under new trigger ids, do the file work, and only then fire
// outputs through this helper, which takes another new id for each output. Loaded text and found
// names stay in members, so later pulls answer from them without touching the disk.
void TextFilesFire(const CInst& component, int output) {
  if (CConnectorOut* out = component.GetOutput(output)) out->SendTrigger(const_cast<CInst&>(component).NewTriggerId());
}

}  // namespace

void CInstTextLoad::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 1) return;
  const CString path = wb::ResolveStoredPath(*this, InString(0, NewTriggerId()));
  m_text.Empty();
  if (!ReadTextFile(path, m_text)) {
    // A failed read may have left part of the text behind; neither that nor the previous file's
    // text is shown.
    m_text.Empty();
    return;
  }
  TextFilesFire(*this, 0);
  TextFilesFire(*this, 1);
}

void CInstTextSave::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 2) return;
  const CString text = InString(0, NewTriggerId());
  const CString path = wb::ResolveStoredPath(*this, InString(1, NewTriggerId()));
  CString folder = GetFolderOfPath(path);
  if (folder.IsEmpty()) folder = ".";
  // Too little room for the text: nothing is written. Where the folder does not exist yet, its
  // nearest existing parent tells.
  CString probe = folder;
  while (!FolderExists(probe)) {
    const CString parent = GetFolderOfPath(probe);
    if (parent.IsEmpty()) {
      // No existing parent was found: an absolute path is measured at the root, a relative one at
      // the current folder.
      probe = probe.Left(1) == "/" ? "/" : ".";
      break;
    }
    probe = parent;
  }
  int kb = 0, mb = 0;
  float gb = 0.0f;
  // A text of 2500 bytes needs more than 3 kb free. If the free space cannot be determined, the
  // save goes ahead.
  if (GetFreeDiskSpace(probe, kb, mb, gb) && kb <= text.GetLength() / 1000 + 1) return;
  // Only after the space check, so a refused save leaves no new folders.
  CreateFolderPath(folder);
  if (!WriteTextFile(path, text, false)) return;
  TextFilesFire(*this, 0);
}

namespace wb {

std::vector<CString> FindMatchingNames(const CString& pattern) {
  std::vector<CString> names;
  const CString native = NativePath(pattern);
  const int slash = native.ReverseFind('/');
  CString folder = slash >= 0 ? native.Left(slash + 1) : CString("./");
  CString wildcard = slash >= 0 ? native.Mid(slash + 1) : native;
  if (wildcard.IsEmpty()) return names;
  // fnmatch would otherwise demand a dot in the name.
  if (wildcard == "*.*") wildcard = "*";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (::fnmatch(wildcard, entry->d_name, FNM_CASEFOLD) == 0) names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
    // Names that differ only in case are ordered by the exact comparison, so the result does not
    // depend on the order readdir gives.
    const int order = a.CompareNoCase(b);
    return order != 0 ? order < 0 : a < b;
  });
  return names;
}

}  // namespace wb

void CInstFindFiles::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 1) return;
  const CString pattern = InString(0, NewTriggerId());
  // The old list is replaced before anything fires, and the outputs fire even when nothing
  // matched.
  m_names = wb::FindMatchingNames(pattern);
  TextFilesFire(*this, 0);
  TextFilesFire(*this, 1);
  TextFilesFire(*this, 2);
}

CString CInstFindFiles::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex != 0) return CString();
  CString out;
  for (const CString& name : m_names) out += name + "\r\n";
  return out;
}
