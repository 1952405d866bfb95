// Tag files: one file per tag in the folder "Tags" of the user data folder, listing every module
// file and component kind that has the tag. A file is an archive: u16 version 175, then records
// that each begin with a kind byte: 2 and a text ("tag:" and the tag first, then one module
// file path per record), 1 and a u16 component type id, 0 at the end.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CGOToolboxItem;

// Writes one file per distinct tag of the items' module files and of the kind descriptors
// (ids 0..1199), named by the tag made a valid file name plus ".tag", each written beside its
// destination and put in place at the end; deletes the other ".tag" files of the folder. A file
// that cannot be written keeps its old contents. Answers the paths written.
std::vector<CString> SaveToolboxTags(const std::vector<CGOToolboxItem*>& items, const CString& userDataFolder);

// The tags a user typed: pieces between commas or semicolons, trimmed, each once, empty ones
// dropped, in the order typed.
std::vector<CString> ParseTagList(const CString& text);
// The tags as the user edits them: joined by ", ".
CString JoinTagList(const std::vector<CString>& tags);

// One tag file read back.
struct ToolboxTagFile {
  CString tag;
  std::vector<CString> paths;
  std::vector<int> typeIds;
};
// False for a file that cannot be read or is damaged (nothing is kept of it then).
bool ReadToolboxTagFile(const CString& path, ToolboxTagFile& file);
bool ParseToolboxTagFile(const BYTE* bytes, size_t size, ToolboxTagFile& file);

// Reads every tag file of the folder "Tags" and adds each tag to the descriptors of the type ids
// it lists (once). Damaged files are skipped; their paths go to *skipped when asked.
void ReadToolboxTags(const CString& userDataFolder, std::vector<CString>* skipped = nullptr);
