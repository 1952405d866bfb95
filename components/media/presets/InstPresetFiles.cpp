// The preset file loader and saver.
#include "components/media/presets/InstPresetFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Mutex.h"
#include "platform/ReplacingFile.h"
#include "util/Folders.h"
#include "util/StringUtils.h"

namespace {
// Reads and writes preset files made of a fixed-size big-endian header and a chunk of program
// values. Loading checks the header and the version before it reads any value, then has the linked
// components recall their current program and fires the result outputs, all while the engine is
// suspended. Saving builds the whole file in memory, because the header needs the chunk's length
// and program count, and only then touches the disk. The enums number the connectors of both
// components, so their order has to match the inputs and outputs.
enum LoadIn { kLoadPath, kLoadFlags, kLoadOne, kLoadId, kLoadLow, kLoadHigh, kLoadTrigger };
enum LoadOut { kLoadPreset, kLoadNames, kLoadDone, kLoadFailed, kLoadVersion, kLoadCurrent };
enum SaveIn { kSavePath, kSaveNames, kSaveOne, kSaveId, kSaveVersion, kSaveTrigger };
enum SaveOut { kSavePreset, kSaveDone, kSaveFailed };
// Both sizes include the chunk length in the last four bytes, at offset 56 or 156; the chunk
// itself starts right after.
constexpr size_t kProgramHeader = 60, kBankHeader = 160;

void PutBe(std::vector<BYTE>& out, size_t at, std::uint32_t v) {
  // The shifts run 24, 16, 8, 0, so 0x01020304 is stored as 01 02 03 04.
  for (int k = 0; k < 4; ++k) out[at + static_cast<size_t>(k)] = static_cast<BYTE>(v >> (24 - 8 * k));
}
// There is no bounds check here: the caller makes sure that four bytes exist at the offset, as
// LoadFile does with its size test.
std::uint32_t GetBe(const std::vector<BYTE>& in, size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | in[at + static_cast<size_t>(k)];
  return v;
}

void PresetFilesFire(CInst& c, int output) {
  if (CConnectorOut* out = c.GetOutput(output)) out->SendTrigger(c.NewTriggerId());
}
}  // namespace

namespace wb {

CString PresetPluginId(const CString& text) {
  // "AB" becomes "AB" and two spaces. The result is exactly four bytes long, which the four-byte
  // copy and comparison of the id rely on.
  std::string id = text.str().substr(0, 4);
  while (id.size() < 4) id.push_back(' ');
  return CString(id);
}

std::vector<BYTE> MakeVst2PresetHeader(bool oneProgram, const CString& pluginId, int version, int programs,
                                       const CString& programName, int dataLength) {
  std::vector<BYTE> header(oneProgram ? kProgramHeader : kBankHeader, 0);
  std::memcpy(header.data(), "CcnK", 4);
  // This size leaves out the first eight bytes of the file: a chunk of 100 bytes gives 152 for one
  // program and 252 for a bank.
  PutBe(header, 4, static_cast<std::uint32_t>(dataLength) + static_cast<std::uint32_t>(header.size() - 8));
  std::memcpy(header.data() + 8, oneProgram ? "FPCh" : "FBCh", 4);
  PutBe(header, 12, 1);
  std::memcpy(header.data() + 16, PresetPluginId(pluginId).str().data(), 4);
  PutBe(header, 20, static_cast<std::uint32_t>(version));
  PutBe(header, 24, static_cast<std::uint32_t>(oneProgram ? 1 : programs));
  if (oneProgram) {
    // The name field has 28 bytes, from offset 28 to 55. Cutting the name at 27 leaves at least
    // one of the zeros the header was filled with as its terminator.
    const std::string name = programName.str().substr(0, 27);
    std::memcpy(header.data() + 28, name.data(), name.size());
  }
  PutBe(header, header.size() - 4, static_cast<std::uint32_t>(dataLength));
  return header;
}

}  // namespace wb

// --- the loader ---

bool CInstPresetLoad::LoadFile(const std::vector<BYTE>& bytes, bool oneProgram, const CString& pluginId, int low,
                           bool bounded, int high) {
  const size_t headerSize = oneProgram ? kProgramHeader : kBankHeader;
  // The size test has to come first, since the comparisons after it read at fixed offsets within
  // the header.
  if (bytes.size() < headerSize || std::memcmp(bytes.data(), "CcnK", 4) != 0 ||
      std::memcmp(bytes.data() + 8, oneProgram ? "FPCh" : "FBCh", 4) != 0 || GetBe(bytes, 12) != 1 ||
      std::memcmp(bytes.data() + 16, wb::PresetPluginId(pluginId).str().data(), 4) != 0)
    return false;
  auto inRange = [&](int v) { return v >= low && (!bounded || v <= high); };
  int version = static_cast<int>(GetBe(bytes, 20));
  if (!inRange(version)) return false;
  try {
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), 0);
    file.Seek(static_cast<LONGLONG>(headerSize), CFile::begin);
    CArchive ar(&file, CArchive::load, 4096);
    int chunkVersion = 0;
    // A version found in the chunk replaces the one from the file header and must lie in the same
    // range; without one, the header's version stands.
    if (ReadStateChunkHeader(ar, chunkVersion)) {
      if (!inRange(chunkVersion)) return false;
      version = chunkVersion;
    }
    Names names;
    const int current = ReadPresetFile(ar, names, oneProgram);
    // The members below are set only after a complete read, so a refused file leaves the former
    // version and current program in place.
    if (current < 0) return false;
    CString text;
    JoinStrings(names, text, "\r\n", false);
    m_resultText = text;
    m_loadedVersion = version;
    if (!oneProgram) m_loadedCurrentProgram = current;
    return true;
  } catch (...) {
    // Short data or a preset error thrown while reading ends here and counts as a refused file.
    return false;
  }
}

void CInstPresetLoad::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != kLoadTrigger) return;
  const CString path = InString(kLoadPath, triggerId);
  const bool oneProgram = InBool(kLoadOne, triggerId);
  const CString pluginId = InString(kLoadId, triggerId);
  const int low = std::max(InInt(kLoadLow, triggerId), 0);
  CConnectorIn* highInput = GetInput(kLoadHigh);
  const bool bounded = highInput && highInput->HasLinks();
  // The upper limit is never below the lower one: 5 and 3 accept version 5 only. Without a link
  // the 0 is ignored, because bounded is false.
  const int high = bounded ? std::max(InInt(kLoadHigh, triggerId), low) : 0;
  const int flags = InInt(kLoadFlags, triggerId);
  if (m_synth) AudioRoadOf(*m_synth).SuspendEngine(true, !(flags & kKeepDevices), !(flags & kKeepVoices));
  bool loaded = false;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // Emptied before the file is opened, so a failed load leaves no names from an earlier one.
    m_resultText.Empty();
    std::ifstream in(path.str(), std::ios::binary);
    if (in) {
      // The extra parentheses around the first argument keep this from being parsed as a function
      // declaration.
      const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      loaded = !in.bad() && LoadFile(bytes, oneProgram, pluginId, low, bounded, high);
    }
  }
  if (m_synth) {
    // Force with program -1 makes each component recall its own current program, although that
    // program is current already. It is sent after a failed load too.
    if (CConnectorOut* preset = GetOutput(kLoadPreset)) preset->L2R_SetCurrentProg(1, -1);
    {
      // The lock covers this call alone and is released before the outputs fire.
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      AudioRoadOf(*m_synth).SetRebuildSuspended(false);
    }
    PresetFilesFire(*this, kLoadNames);
    if (loaded) {
      PresetFilesFire(*this, kLoadVersion);
      PresetFilesFire(*this, kLoadCurrent);
    }
    PresetFilesFire(*this, loaded ? kLoadDone : kLoadFailed);
    AudioRoadOf(*m_synth).ResumeEngine(true, !(flags & kKeepDevices), true, !(flags & kNoRecompile));
  }
}

int CInstPresetLoad::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == kLoadVersion) return m_loadedVersion;
  if (outIndex == kLoadCurrent) return m_loadedCurrentProgram;
  return 0;
}

// --- the saver ---

std::vector<BYTE> CInstPresetSave::MakeFile(std::vector<CString> names, bool oneProgram, const CString& pluginId,
                                            int version) {
  CMemFile data(1024);
  int programs = 0;
  {
    CArchive ar(&data, CArchive::store, 4096);
    WriteStateChunkHeader(ar, version);
    programs = WritePresetFile(ar, names, oneProgram, false);
    // Closing flushes the archive's buffer into the memory file; without it the length taken below
    // could miss the last values.
    ar.Close();
  }
  const int length = static_cast<int>(data.GetLength());
  std::vector<BYTE> file = wb::MakeVst2PresetHeader(oneProgram, pluginId, version, programs,
                                                    names.empty() ? CString() : names.front(), length);
  file.insert(file.end(), data.GetData(), data.GetData() + length);
  return file;
}

void CInstPresetSave::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != kSaveTrigger) return;
  const CString path = InString(kSavePath, triggerId);
  std::vector<CString> names;
  SplitString(InString(kSaveNames, triggerId), names, ",", true, true);
  const bool oneProgram = InBool(kSaveOne, triggerId);
  const CString pluginId = InString(kSaveId, triggerId);
  const int version = std::max(InInt(kSaveVersion, triggerId), 0);
  bool saved = false;
  try {
    // Built before the folder is created, so an exception while collecting the values leaves the
    // disk untouched.
    const std::vector<BYTE> file = MakeFile(names, oneProgram, pluginId, version);
    const CString folder = GetFolderOfPath(path);
    if (!folder.IsEmpty()) CreateFolderPath(folder);
    // Written in full under a temporary name beside the target, then renamed over it.
    saved = !path.IsEmpty() && wb::ReplaceFileWith(path.str(), file.data(), file.size());
  } catch (...) {
    saved = false;
  }
  PresetFilesFire(*this, saved ? kSaveDone : kSaveFailed);
}
