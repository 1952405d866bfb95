// Code snippets and default code: text files kept per kind of code (the editor owner's snippet
// category, "Dsp", "Asm", "Ruby" or "Text") in the user's folder <user data>/Snippets/<category>,
// below it in sub-folders that group them. A snippet is a ".txt" file whose name is its menu
// name; "{default}.txt" in the category folder is the text a newly placed component starts with.
// The installation's Snippets folder is copied into the user's once, without overwriting.
#pragma once

#include <vector>

#include "platform/CString.h"

namespace wb {

// The category folder (the root folder for an empty category); on the user's side it is made
// when missing.
CString GetSnippetFolder(const CString& category, bool installSide);
// The category's default code, or empty when it has none.
CString LoadDefaultCode(const CString& category);
// Writes the category's default code; false when it could not be written.
bool SaveDefaultCode(const CString& category, const CString& text);

struct CodeSnippet {
  CString menuPath;  // sub-folders and name, "/"-separated: "Filters/Low pass"
  CString file;      // the full path
};
// The category's snippets: the category folder's own files first, then each sub-folder's, in
// the folders' order; "{default}.txt" is not one.
std::vector<CodeSnippet> ListSnippets(const CString& category);

// Copies the installation's snippet folder into the user's, files that exist kept; the first
// code editor of the editing program does it, once.
void CopyInstalledSnippetsOnce();

}  // namespace wb
