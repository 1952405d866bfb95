/*
 * Stores toolbox tags as one file per tag in the user data folder's Tags subfolder, reads them
 * back, and converts between a tag list and its edited text. Saving collects the tags of the
 * module entries and the primitive symbols, writes a file for each and then deletes tag files that
 * no longer match a tag. Reading puts tags back on the primitive symbols only; the module paths in
 * a file are parsed but not applied here. TagFileBytes and ParseToolboxTagFile must agree on the
 * record layout, so change them together.
 */
#include "toolbox/ToolboxTags.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "catalogue/PrimitiveSymbol.h"
#include "model/FileVersion.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/ReplacingFile.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/ToolboxItem.h"
#include "util/Folders.h"

namespace {

// A tag file is small: a list of paths and ids.
constexpr size_t kMaxTagFileBytes = size_t{16} << 20;

bool EndsWithNoCase(const std::string& path, const std::string& tail) {
  if (tail.size() > path.size()) return false;
  return CString(path.substr(path.size() - tail.size())).CompareNoCase(tail.c_str()) == 0;
}

// Layout: a version WORD, then records that each start with a kind byte. Kind 2 carries a string,
// first "tag:" plus the tag and after that the path of each tagged module; kind 1 carries a
// primitive's id as a WORD; kind 0 ends the list.
std::vector<BYTE> TagFileBytes(const CString& tag, const std::vector<CGOToolboxItem*>& items) {
  CMemFile memory(4096);
  {
    CArchive ar(&memory, CArchive::store, 4096);
    ar << static_cast<WORD>(wb::kCurrentFileVersion);
    ar << BYTE{2} << CString("tag:" + tag.str());
    for (const CGOToolboxItem* item : items) {
      const CModuleFileEntry* entry = item->GetEntry();
      if (!entry) continue;
      const auto& tags = entry->GetTags();
      if (std::find(tags.begin(), tags.end(), tag) != tags.end()) ar << BYTE{2} << entry->GetLocation().GetPath();
    }
    for (int id = 0; id < wb::kPrimitiveSymbolSlots; ++id) {
      const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
      if (symbol && symbol->HasTag(tag)) ar << BYTE{1} << static_cast<WORD>(id);
    }
    ar << BYTE{0};
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(memory.GetLength()));
  // Writing left the position at the end, so it goes back to the start before the bytes are copied
  // out.
  memory.SeekToBegin();
  if (!bytes.empty()) memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

}  // namespace

std::vector<CString> SaveToolboxTags(const std::vector<CGOToolboxItem*>& items, const CString& userDataFolder) {
  std::vector<CString> written;
  if (userDataFolder.IsEmpty()) return written;
  std::set<std::string> tags;  // ordered by the case-sensitive comparison
  for (const CGOToolboxItem* item : items)
    if (const CModuleFileEntry* entry = item->GetEntry())
      for (const CString& tag : entry->GetTags())
        if (!tag.IsEmpty()) tags.insert(tag.str());
  for (int id = 0; id < wb::kPrimitiveSymbolSlots; ++id)
    if (const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id))
      for (const CString& tag : symbol->GetTags())
        if (!tag.IsEmpty()) tags.insert(tag.str());

  const std::string folder = userDataFolder.str() + "/Tags";
  std::vector<std::string> existing;
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kind;
    if (file.is_regular_file(kind) && file.path().extension() == ".tag") existing.push_back(file.path().string());
  }
  for (const std::string& tag : tags) {
    const std::string relative = "/Tags/" + MakeValidFileName(CString(tag)).str() + ".tag";
    // The tag's file leaves the deletion list before anything is written, so a tag whose write
    // fails below does not get its earlier file deleted.
    existing.erase(std::remove_if(existing.begin(), existing.end(),
                                  [&](const std::string& path) { return EndsWithNoCase(path, relative); }),
                   existing.end());
    const CString full(userDataFolder.str() + relative);
    CreateFolderPath(GetFolderOfPath(full));
    std::vector<BYTE> bytes;
    try {
      // The content is complete in memory before the output file is opened; if building it throws,
      // this tag is skipped and the others are still saved.
      bytes = TagFileBytes(CString(tag), items);
    } catch (...) {
      continue;
    }
    CReplacingFile out;
    if (out.Open(full.str()) && out.Write(bytes.data(), bytes.size()) && out.Commit()) written.push_back(full);
  }
  // What remains matched no current tag's file name. A failed removal is ignored.
  for (const std::string& path : existing) std::filesystem::remove(path, error);
  return written;
}

bool ReadToolboxTagFile(const CString& path, ToolboxTagFile& result) {
  std::ifstream in(path.str(), std::ios::binary | std::ios::ate);
  if (!in) return false;
  // The stream was opened at its end, so the position is the file size; a failure gives -1, which
  // the next check rejects.
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<size_t>(size) > kMaxTagFileBytes) return false;
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  return ParseToolboxTagFile(bytes.data(), bytes.size(), result);
}

bool ParseToolboxTagFile(const BYTE* bytes, size_t size, ToolboxTagFile& result) {
  if (!bytes || size == 0 || size > kMaxTagFileBytes) return false;
  CMemFile memory(const_cast<BYTE*>(bytes), static_cast<UINT>(size));
  ToolboxTagFile file;
  try {
    CArchive ar(&memory, CArchive::load, 4096);
    WORD version = 0;
    ar >> version;
    bool first = true;
    for (;;) {
      BYTE kind = 0;
      ar >> kind;
      if (kind == 0) break;
      if (kind == 1) {
        WORD id = 0;
        ar >> id;
        // An id outside the symbol table is dropped, and the rest of the file still counts.
        if (id < wb::kPrimitiveSymbolSlots) file.typeIds.push_back(id);
      } else if (kind == 2) {
        CString text;
        ar >> text;
        if (first) {
          // Only the very first record may name the tag; a later string starting with "tag:" is
          // taken as a path.
          if (text.str().rfind("tag:", 0) != 0) return false;
          file.tag = CString(text.str().substr(4));
        } else {
          file.paths.push_back(text);
        }
      } else {
        return false;
      }
      first = false;
    }
  } catch (const CArchiveException&) {
    // Data that runs out before the closing 0 byte ends here, so a truncated file is rejected as a
    // whole.
    return false;
  }
  // Catches a file with no records, one with an empty tag, and one that starts with an id record,
  // since its later strings all went to the paths.
  if (file.tag.IsEmpty()) return false;
  // The result is assigned only now, so a failed parse leaves the caller's object as it was.
  result = std::move(file);
  return true;
}

void ReadToolboxTags(const CString& userDataFolder, std::vector<CString>* skipped) {
  if (userDataFolder.IsEmpty()) return;
  std::error_code error;
  std::vector<std::string> paths;
  for (const auto& file : std::filesystem::directory_iterator(userDataFolder.str() + "/Tags", error)) {
    std::error_code kind;
    if (file.is_regular_file(kind) && file.path().extension() == ".tag") paths.push_back(file.path().string());
  }
  // Directory order is unspecified; sorting makes symbols receive their tags in the same order on
  // each run.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    ToolboxTagFile file;
    if (!ReadToolboxTagFile(CString(path), file)) {
      if (skipped) skipped->push_back(CString(path));
      continue;
    }
    for (int id : file.typeIds) {
      CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
      // The check keeps a second read, or an id listed twice, from adding the tag again.
      if (symbol && !symbol->HasTag(file.tag)) symbol->GetTags().push_back(file.tag);
    }
  }
}

std::vector<CString> ParseTagList(const CString& text) {
  std::vector<CString> tags;
  std::string piece;
  // The added comma closes the last piece, so the loop needs no step after it. "a; b,,a" gives "a"
  // and "b": the empty piece and the repeat are dropped. The comparison is case-sensitive, so "A"
  // and "a" both stay.
  const std::string all = text.str() + ",";
  for (const char c : all) {
    if (c != ',' && c != ';') {
      piece += c;
      continue;
    }
    CString tag(piece);
    tag.Trim();
    piece.clear();
    if (!tag.IsEmpty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  return tags;
}

// ParseTagList restores the same list from this text as long as the tags are trimmed, distinct,
// not empty and free of commas and semicolons.
CString JoinTagList(const std::vector<CString>& tags) {
  CString text;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i) text += ", ";
    text += tags[i];
  }
  return text;
}
