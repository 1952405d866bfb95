// CInstPresetStorage: the base of the preset manager and of the preset storage components. Its
// output 0 is a Preset output; the preset parameter components linked to it (those stored in
// presets) are collected through it, in preset order (by order value) or in host order
// (automatable ones first, then by order value), and their values are written and read in the
// preset formats:
//   - the binary preset file: one program ("WbCc") or all programs ("WbCa");
//   - the host state chunk: "/C/", an i32 state version, then the all-programs file;
//   - the plain-text preset table ("Preset Table Format").
// A component's place in preset order is its identity in the binary file. The readers never
// throw to their callers and apply nothing of an input they refuse: every value block is read
// into a parsed copy first, and the copies are applied only once the whole input has been read.
#pragma once

#include <vector>

#include "model/Inst.h"

class CArchive;
class CInstPresetBase;

class CInstPresetStorage : public CInst {
 public:
  using CInst::CInst;
  using Names = std::vector<CString>;

  // The preset components linked to output 0, in link order / preset order / host order.
  std::vector<CInstPresetBase*> CollectPresetComponents();
  std::vector<CInstPresetBase*> CollectInOrder();
  std::vector<CInstPresetBase*> CollectInHostOrder();

  // Writes the binary preset file; answers the number of programs written. The names are
  // replaced by the names written.
  int WritePresetFile(CArchive& ar, Names& names, bool oneProgram, bool liveCurrent);
  // Reads the binary preset file into the components (one program: the current program's
  // stored values); answers the current program read, or -1 when the file is refused (then no
  // component changed). The names read are appended.
  int ReadPresetFile(CArchive& ar, Names& names, bool oneProgram);
  // Writes the table; answers the number of programs written. The names are replaced by the
  // names written.
  int WritePresetTable(CString& text, Names& names, bool oneProgram);
  // Reads a table (consumed) into the components; false when it is refused (then no component
  // changed). The names read are appended.
  bool ReadPresetTable(CString& text, Names& names, bool oneProgram);

  static void WriteStateChunkHeader(CArchive& ar, int version);
  // False, with the archive where it was, when the next bytes are not a chunk header.
  static bool ReadStateChunkHeader(CArchive& ar, int& version);

  // The preset files' magic values.
  static constexpr char kOneProgramMagic[5] = "WbCc";
  static constexpr char kAllProgramsMagic[5] = "WbCa";

 protected:
  // The bits of an engine flags input for a program change or a load: keep the devices running,
  // keep the voices, relink instead of recompiling.
  enum EngineFlags : int { kKeepDevices = 1, kKeepVoices = 2, kNoRecompile = 4 };
};

// A storage component whose output 1 gives the text of its last operation (the names read, the
// table written, the order listed).
class CInstPresetTextResult : public CInstPresetStorage {
 public:
  using CInstPresetStorage::CInstPresetStorage;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override { return outIndex == 1 ? m_resultText : CString(); }

 protected:
  CString m_resultText;
};
