// The preset file loader and saver (TypeIds::PresetLoad, TypeIds::PresetSave): the binary
// preset file (one program or all programs, InstPresetStorage.h) behind a host state
// chunk header, wrapped in the header of a VST 2 program file ("FPCh", 60 bytes) or bank file
// ("FBCh", 160 bytes) with an opaque chunk, all its numbers big-endian.
//
// CInstPresetLoad: inputs 0 String file path, 1 Int engine flags, 2 Boolean one program, 3 String
// plug-in id (4 characters, padded with spaces), 4 and 5 Int lowest and highest accepted version
// (5 unlinked: no upper limit), 6 Trigger load. Outputs 0 Preset, 1 String the program names
// read, 2 Trigger done, 3 Trigger failed, 4 Int version read, 5 Int current program read. A file
// that fails anywhere changes no preset component.
//
// CInstPresetSave: inputs 0 String file path, 1 String program names (split at commas and line
// breaks), 2 Boolean one program, 3 String plug-in id, 4 Int version, 5 Trigger save. Outputs
// 0 Preset, 1 Trigger done, 2 Trigger failed. The file is written beside its place under a
// temporary name and then renamed over it: a failed save leaves the former file as it was.
#pragma once

#include <vector>

#include "components/media/presets/InstPresetStorage.h"
#include "platform/WinTypes.h"

namespace wb {
// The VST 2 program (one program) or bank header of a chunk of `dataLength` bytes.
std::vector<BYTE> MakeVst2PresetHeader(bool oneProgram, const CString& pluginId, int version, int programs,
                                       const CString& programName, int dataLength);
// The plug-in id text as the header holds it: its first 4 characters, padded with spaces.
CString PresetPluginId(const CString& text);
}  // namespace wb

class CInstPresetLoad : public CInstPresetTextResult {
 public:
  using CInstPresetTextResult::CInstPresetTextResult;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

  // Reads the file's bytes into the components; false when they are refused.
  bool LoadFile(const std::vector<BYTE>& bytes, bool oneProgram, const CString& pluginId, int low, bool bounded,
                int high);

 private:
  int m_loadedVersion = 0;
  int m_loadedCurrentProgram = 0;
};

class CInstPresetSave : public CInstPresetStorage {
 public:
  using CInstPresetStorage::CInstPresetStorage;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // The whole file: header and chunk.
  std::vector<BYTE> MakeFile(std::vector<CString> names, bool oneProgram, const CString& pluginId, int version);
};
