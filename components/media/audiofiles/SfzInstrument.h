// The reading of SFZ instrument files: "<group>" and "<region>" headers with opcode=value pairs,
// turned into one record per region that starts from the values of the groups before it. The
// records become per-opcode arrays (CSfzArrays) with one element per region, in file order.
// Sample paths are taken relative to the folder of the SFZ file; loop points missing from a
// region come from the first loop of its sample's "smpl" chunk. A region's loop end is the frame
// after the loop's last one, whether the chunk or a loop_end opcode (both name the last frame)
// gave it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/values/InstTypes.h"
#include "platform/CString.h"

namespace wb::sfz {

// The float and int values of a region, in the order the arrays are named.
constexpr int kFloatCount = 27;
constexpr int kIntCount = 14;
extern const char* const kFloatNames[kFloatCount];
extern const char* const kIntNames[kIntCount];
// Index of the int values whose opcodes are handled apart.
enum IntIndex { HiChan, HiKey, HiVel, LoChan, LoKey, LoopCount, LoopEnd, LoopMode, LoopStart, LoVel, KeyCenter };

struct SfzRegion {
  SfzRegion();
  bool empty = true;  // no recognised opcode yet
  float floats[kFloatCount];
  int ints[kIntCount];
  CString sample;
};

// The first loop of a WAV file's "smpl" chunk: start frame and end frame + 1.
struct SmplLoop {
  int start = 0;
  int endPlusOne = 0;
};
// False when the file cannot be read, is no RIFF/WAVE file or has no "smpl" chunk with a loop.
bool ReadWaveSmplLoop(const std::string& path, SmplLoop& loop);
using LoopReader = std::function<bool(const std::string& path, SmplLoop& loop)>;

// A note as text: a decimal number, else a name such as c4 (60), c#4 (61), eb3 (51), a0 (21).
int ParseNoteNumber(const CString& text);

struct CSfzArrays {
  int status = 0;  // 0 read (or nothing read yet), 1 the file cannot be read, 2 a sample name never ends in ".wav"
  wb::FloatArray floats[kFloatCount];
  wb::IntArray ints[kIntCount];
  wb::StringArray samples;
  size_t GetRegionCount() const { return samples.size(); }
  void Clear();
  // The array of that name; null for other names.
  wb::FloatArray* FindFloats(const CString& name);
  wb::IntArray* FindInts(const CString& name);
  wb::StringArray* FindStrings(const CString& name);
};

// The regions that play a note: those whose key, velocity and channel ranges hold the note,
// velocity and channel (1 to 16) and whose random range [lorand, hirand) holds `random` (0 to 1),
// in file order.
std::vector<int> SelectRegions(const CSfzArrays& arrays, int note, int velocity, int channel = 1, float random = 0);

// Reads the instrument text (up to its first NUL character); `folder` is the folder of the SFZ
// file, ending with "/". The arrays are emptied first.
void ParseSfzText(const std::string& text, const CString& folder, CSfzArrays& out,
                  const LoopReader& readLoop = ReadWaveSmplLoop);
// Reads the file at `path` (status 1 when it cannot be read).
void ParseSfzFile(const CString& path, CSfzArrays& out, const LoopReader& readLoop = ReadWaveSmplLoop);
// The folder part of a path with its trailing separator, "/"-separated.
CString FolderOf(const CString& path);

}  // namespace wb::sfz
