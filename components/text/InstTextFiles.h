// The file components: CInstTextLoad (TypeIds::TextLoad) reads a whole file into its text output
// when input 1 triggers, CInstTextSave (TypeIds::TextSave) writes the text of input 0 to the file
// of input 1 when input 2 triggers, creating the missing folders, and CInstFindFiles
// (TypeIds::FindFiles) lists the names that match the wildcard pattern of input 0 when input 1
// triggers. Paths keep the schematic's form (backslashes, relative to the start folder: beside
// the plug-in, or beside the schematic in the editor) until a file is opened. Failures are
// silent: nothing fires.
#pragma once

#include <vector>

#include "model/Inst.h"

namespace wb {
// The names of the entries that match a wildcard pattern ("*" and "?", any case; "*.*" matches
// every name), folders and "." and ".." included, sorted as a Windows file system reports them.
std::vector<CString> FindMatchingNames(const CString& pattern);
}  // namespace wb

class CInstTextLoad : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override { return m_text; }

 private:
  CString m_text;
};

class CInstTextSave : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};

class CInstFindFiles : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return static_cast<int>(m_names.size()); }
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override { return &m_names; }
  // Output 0: every name followed by a line break ("\r\n").
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 private:
  wb::StringArray m_names;
};
