/*
 * Turns the text of an SFZ instrument into parallel arrays with one element per region, and picks
 * the regions that match a played note. ParseSfzFile reads the file and passes its text and folder
 * to ParseSfzText, which splits the text into tokens, applies the opcodes to the current group or
 * region and copies the finished regions into the arrays. The name, opcode and default tables
 * share their indexes with those arrays, so a change of order in one has to be made in the others.
 * SelectRegions works on the filled arrays alone and needs no file.
 */
#include "components/media/audiofiles/SfzInstrument.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>

#include "model/ValueConversion.h"

namespace wb::sfz {

// The position of a name is also the index of its value in a region and in the published arrays.
// SelectRegions relies on hirand and lorand standing at 22 and 23.
const char* const kFloatNames[kFloatCount] = {
    "ampeg_attack", "ampeg_decay", "ampeg_delay",  "ampeg_hold",    "ampeg_release", "ampeg_sustain", "amplfo_delay",
    "amplfo_depth", "amplfo_freq", "cutoff",       "effect1",       "effect2",       "fileg_attack",  "fileg_decay",
    "fileg_delay",  "fileg_depth", "fileg_hold",   "fileg_release", "fileg_sustain", "fillfo_delay",  "fillfo_depth",
    "fillfo_freq",  "hirand",      "lorand",       "pan",           "resonance",     "volume"};
// These are the names under which the arrays are looked up. They can differ from the opcode in the
// file: `loop_start` is published as "loopstart".
const char* const kIntNames[kIntCount] = {"hichan",    "hikey", "hivel",           "lochan",         "lokey",
                                          "loopcount", "loopend", "loopmode",      "loopstart",      "lovel",
                                          "pitch_keycenter", "pitch_keytrack", "transpose", "tune"};

namespace {

// The opcode of each int value (null: only through its own rule), and whether it is a note.
const char* const kIntOpcodes[kIntCount] = {"hichan",    "hikey",  "hivel",           "lochan",         "lokey",
                                            nullptr,     nullptr,  nullptr,         "loop_start",     "lovel",
                                            "pitch_keycenter", "pitch_keytrack", "transpose", "tune"};
// True at 1, 4 and 10, the places of hikey, lokey and pitch_keycenter; those opcodes accept "c4"
// as well as 60.
constexpr bool kIntIsNote[kIntCount] = {false, true, false, false, true, false, false,
                                        false, false, false, true, false, false, false};
// The limits start wide open, with keys and velocities from 0 to 127 and channels from 1 to 16, so
// a region without limits of its own matches all of these.
constexpr int kIntDefaults[kIntCount] = {16, 127, 127, 1, 0, 0, 0, 0, 0, 0, 60, 100, 0, 0};

// The two sustain levels start at 100 and hirand at 1, which together with a lorand of 0 leaves a
// region open to the whole random range.
float FloatDefault(int i) {
  const std::string name = kFloatNames[i];
  if (name == "ampeg_sustain" || name == "fileg_sustain") return 100.0f;
  if (name == "hirand") return 1.0f;
  return 0.0f;
}

bool IsLineEnd(const std::string& t) { return t == "\r\n" || t == "\n"; }
// Only a token that starts with two slashes is a comment, so a double slash inside a sample path
// does no harm.
bool IsComment(const std::string& t) { return t.size() >= 2 && t[0] == '/' && t[1] == '/'; }
bool IsHeader(const std::string& t) { return t == "<region>" || t == "<group>"; }

std::string SfzInstrumentTrimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Splits at spaces, tabs and line ends, keeping each delimiter as a token of its own (so that
// spaces inside sample names can be put back). A tab is no delimiter: opcodes separated by tabs
// alone form one token, of which the first opcode takes effect.
std::deque<std::string> Tokenize(const std::string& text) {
  constexpr int kCount = 3;
  // For a Windows line end "\r\n" is found one character before its "\n", so the nearest match
  // takes the pair as one token.
  static const char* const kDelimiters[kCount] = {" ", "\r\n", "\n"};
  std::deque<std::string> tokens;
  size_t pos = 0;
  std::string previous;
  // The next occurrence of each delimiter, searched again only once passed, so that a long text
  // without one of them is not scanned to its end for every token.
  size_t next[kCount] = {0, 0, 0};
  bool searched[kCount] = {false, false, false};
  while (pos < text.size()) {
    size_t best = std::string::npos;
    const char* found = nullptr;
    for (int k = 0; k < kCount; ++k) {
      if (!searched[k] || (next[k] != std::string::npos && next[k] < pos)) {
        next[k] = text.find(kDelimiters[k], pos);
        searched[k] = true;
      }
      if (next[k] < best) {
        best = next[k];
        found = kDelimiters[k];
      }
    }
    if (!found) break;
    const std::string before = SfzInstrumentTrimmed(text.substr(pos, best - pos));
    // A repeated delimiter gets an empty token in between: "a  b" becomes "a", " ", "", " ", "b".
    // Joining the tokens restores both spaces, and the parser passes over the empty one.
    if (!before.empty() || previous == found) tokens.push_back(before);
    tokens.emplace_back(found);
    previous = found;
    pos = best + std::strlen(found);
  }
  // The rest after the last delimiter is kept, so a final line without a line end still counts.
  if (pos < text.size()) tokens.push_back(text.substr(pos));
  return tokens;
}

// "a/./b/../c" as "a/c"; a leading "/" stays.
CString Canonical(const std::string& path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t pos = 0;
  // The comparison includes the end of the text so that the last part is handled too; `pos` then
  // moves one past the end and stops the loop.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      // In a rooted path a ".." with nothing left to remove is dropped: "/a/../../c" becomes "/c".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return CString(out.c_str());
}

// The folder must be empty or end in a slash, as FolderOf returns it, because it is joined without
// a separator. In "/kits/a/", "kick.wav" becomes "/kits/a/kick.wav" and "..\snd\kick.wav" becomes
// "/kits/snd/kick.wav".
CString SamplePath(const CString& folder, std::string value) {
  for (char& c : value)
    if (c == '\\') c = '/';
  const size_t slash = value.rfind('/');
  const bool relative = slash != std::string::npos && value[0] != '/';
  if (relative) return Canonical(std::string(folder.GetString()) + value);
  return folder + value.c_str();
}

void SetOpcode(SfzRegion& r, const std::string& name, const std::string& value, const CString& folder,
               const LoopReader& readLoop) {
  const CString text(value.c_str());
  if (name == "sample") {
    r.sample = SamplePath(folder, value);
    SmplLoop loop;
    if (readLoop && readLoop(r.sample.GetString(), loop)) {
      // The loop found in the sample fills only values that are still 0, so a loop start or end
      // given earlier in the region or inherited from its group wins. One given later simply
      // overwrites it.
      if (r.ints[LoopStart] == 0) r.ints[LoopStart] = loop.start;
      if (r.ints[LoopEnd] == 0) r.ints[LoopEnd] = loop.endPlusOne;
      r.ints[LoopMode] = 2;
    }
  } else if (name == "key") {
    const int note = ParseNoteNumber(text);
    // One `key` sets the lowest, highest and centre key together; a later `lokey` or `hikey` can
    // widen the range again.
    r.ints[KeyCenter] = r.ints[LoKey] = r.ints[HiKey] = note;
  } else if (name == "loop_mode") {
    // An unknown mode leaves the value as it was, though the region still counts as filled.
    if (value == "one_shot") r.ints[LoopMode] = 1;
    if (value == "loop_continuous") r.ints[LoopMode] = 2;
    if (value == "loop_sustain") r.ints[LoopMode] = 3;
  } else if (name == "loop_end") {
    // The loop's last frame, as the "smpl" chunk's end is: the region keeps the frame after it.
    const int last = DecimalToInt(value.c_str());
    // A `loop_end` of 999 is stored as 1000. The largest int stays as it is, because adding one
    // would overflow.
    r.ints[LoopEnd] = last < INT_MAX ? last + 1 : last;
  } else if (name == "count") {
    r.ints[LoopCount] = DecimalToInt(value.c_str());
    r.ints[LoopMode] = 1;
  } else {
    // The remaining opcodes are looked up in the tables, first the ints and then the floats. An
    // unknown one returns early, so a region holding nothing but unknown opcodes stays empty and
    // is not published.
    bool known = false;
    for (int i = 0; i < kIntCount && !known; ++i)
      if (kIntOpcodes[i] && name == kIntOpcodes[i]) {
        r.ints[i] = kIntIsNote[i] ? ParseNoteNumber(text) : DecimalToInt(value.c_str());
        known = true;
      }
    for (int i = 0; i < kFloatCount && !known; ++i)
      if (name == kFloatNames[i]) {
        r.floats[i] = static_cast<float>(DecimalToDouble(value.c_str()));
        known = true;
      }
    if (!known) return;
  }
  // Groups are marked here too, and regions copy the mark: a bare region after a group with known
  // opcodes is therefore published.
  r.empty = false;
}

// The test ignores case and accepts the extension anywhere in the text, not just at its end.
bool ContainsWav(const std::string& s) {
  std::string upper = s;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(".WAV") != std::string::npos;
}

// Applies the opcode token; a sample name takes the following tokens until one holds ".wav".
// False when the tokens run out first.
bool ApplyOpcodeToken(SfzRegion& r, const std::string& token, std::deque<std::string>& tokens, const CString& folder,
                      const LoopReader& readLoop) {
  // The caller has made sure that the token holds "=". The split is at the first one, so
  // "sample=a=b.wav" gives the value "a=b.wav".
  const size_t eq = token.find('=');
  const std::string name = token.substr(0, eq);
  std::string value = token.substr(eq + 1);
  if (name == "sample" && !ContainsWav(value)) {
    // "sample=Grand Piano C4.wav" arrives as "Grand", " ", "Piano", " ", "C4.wav" and is glued
    // together again, spaces included, until the token with the extension has been added.
    for (;;) {
      if (tokens.empty()) return false;
      const std::string next = tokens.front();
      tokens.pop_front();
      value += next;
      if (ContainsWav(next)) break;
    }
  }
  SetOpcode(r, name, value, folder, readLoop);
  return true;
}

// Skips a comment: every token up to and including the next line end.
void SkipComment(std::deque<std::string>& tokens) {
  // The caller has already removed the token that opened the comment. A comment on the last line
  // may have no line end, in which case the tokens simply run out.
  while (!tokens.empty()) {
    const bool end = IsLineEnd(tokens.front());
    tokens.pop_front();
    if (end) return;
  }
}

}  // namespace

SfzRegion::SfzRegion() {
  for (int i = 0; i < kFloatCount; ++i) floats[i] = FloatDefault(i);
  for (int i = 0; i < kIntCount; ++i) ints[i] = kIntDefaults[i];
}

// A number is taken as it is. Otherwise the text is read as letter, optional sign and octave: "c4"
// is 0 + 12 * 5 = 60, "f#3" is 5 + 1 + 48 = 54 and "bb2" is 11 - 1 + 36 = 46. Text shorter than
// two characters gives 0, which also covers a plain "0".
int ParseNoteNumber(const CString& value) {
  const int number = DecimalToInt(value.GetString());
  if (number != 0) return number;
  const std::string t = SfzInstrumentTrimmed(value.GetString());
  if (t.size() < 2) return 0;
  // Semitones above C, listed from A because the letter minus 'a' is the index.
  static const int kClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
  int note = first >= 'a' && first <= 'g' ? kClasses[first - 'a'] : 0;
  if (t[1] == '#') note += 1;
  if (t[1] == 'b') note -= 1;
  if (t[1] >= '0' && t[1] <= '8') note += 12 * (t[1] - '0' + 1);
  if (t.size() >= 3 && t[2] >= '0' && t[2] <= '8') note += 12 * (t[2] - '0' + 1);
  return note;
}

// Walks the chunks of a RIFF/WAVE file up to the first "smpl" chunk and takes the first loop
// listed there. `loop` is written only after all four loop fields have been read, so it is
// unchanged whenever the result is false.
bool ReadWaveSmplLoop(const std::string& path, SmplLoop& loop) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  auto u32 = [&in](DWORD& v) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    // RIFF numbers are little-endian; putting them together byte by byte gives the same value on
    // any machine.
    v = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
    return true;
  };
  char id[4];
  DWORD riffSize = 0;
  if (!in.read(id, 4) || std::memcmp(id, "RIFF", 4) != 0 || !u32(riffSize) || !in.read(id, 4) ||
      std::memcmp(id, "WAVE", 4) != 0)
    return false;
  // Calculated in 64 bits, because a size near the top of the DWORD range would wrap once 8 is
  // added.
  const unsigned long long end = 8ULL + riffSize;
  unsigned long long pos = 12;
  while (pos + 8 <= end) {
    DWORD size = 0;
    if (!in.read(id, 4) || !u32(size)) return false;
    if (std::memcmp(id, "smpl", 4) == 0) {
      DWORD fields[9];
      for (DWORD& f : fields)
        if (!u32(f)) return false;
      // The eighth field of a "smpl" chunk is its number of loops.
      if (fields[7] < 1) return false;  // no loop
      DWORD cue, type, start, stop;
      if (!u32(cue) || !u32(type) || !u32(start) || !u32(stop)) return false;
      loop.start = static_cast<int>(start);
      loop.endPlusOne = static_cast<int>(stop + 1);
      return true;
    }
    // Chunks start at even offsets, so an odd size is followed by a padding byte: a size of 5
    // moves on by 8 + 5 + 1 = 14.
    pos += 8ULL + size + (size & 1);
    if (!in.seekg(static_cast<std::streamoff>(pos))) return false;
  }
  return false;
}

// Status 0 also means that the file was read. ParseSfzText sets a status only on failure and
// relies on this reset for success.
void CSfzArrays::Clear() {
  status = 0;
  for (auto& a : floats) a.clear();
  for (auto& a : ints) a.clear();
  samples.clear();
}

// Returns a pointer into this object, null for an unknown name. The next parse changes the array
// behind it.
wb::FloatArray* CSfzArrays::FindFloats(const CString& name) {
  for (int i = 0; i < kFloatCount; ++i)
    if (name == kFloatNames[i]) return &floats[i];
  return nullptr;
}

wb::IntArray* CSfzArrays::FindInts(const CString& name) {
  for (int i = 0; i < kIntCount; ++i)
    if (name == kIntNames[i]) return &ints[i];
  return nullptr;
}

wb::StringArray* CSfzArrays::FindStrings(const CString& name) { return name == "sample" ? &samples : nullptr; }

void ParseSfzText(const std::string& whole, const CString& folder, CSfzArrays& out, const LoopReader& readLoop) {
  out.Clear();
  // The text is cut at its first null character; without one, `find` yields npos and the whole
  // text is taken.
  std::deque<std::string> tokens = Tokenize(whole.substr(0, whole.find('\0')));
  SfzRegion group;
  std::vector<SfzRegion> regions;
  while (!tokens.empty()) {
    std::string token = tokens.front();
    tokens.pop_front();
    if (IsComment(token)) {
      SkipComment(tokens);
      continue;
    }
    // Tokens ahead of the first header have nothing to apply to and are skipped.
    if (!IsHeader(token)) continue;
    const bool isRegion = token == "<region>";
    // A region starts as a copy of the group as it stands: after a group with volume=-6, a region
    // with key=60 has both. Opcodes read later change the copy and not the group.
    SfzRegion region = group;
    SfzRegion& target = isRegion ? region : group;
    // Stops in front of the next header without removing it, so that the outer loop can start the
    // next section with it.
    while (!tokens.empty() && !IsHeader(tokens.front())) {
      token = tokens.front();
      tokens.pop_front();
      if (IsComment(token)) {
        SkipComment(tokens);
      } else if (token.find('=') != std::string::npos) {
        if (!ApplyOpcodeToken(target, token, tokens, folder, readLoop)) {
          out.status = 2;
          // Nothing has been published at this point, so the arrays stay empty from Clear and the
          // regions already read are dropped.
          return;
        }
      }
    }
    if (isRegion && !region.empty) regions.push_back(region);
  }
  // Each region adds one element to every array, which keeps them equally long; SelectRegions
  // indexes them all with one region number.
  for (const SfzRegion& r : regions) {
    for (int i = 0; i < kFloatCount; ++i) out.floats[i].push_back(r.floats[i]);
    for (int i = 0; i < kIntCount; ++i) out.ints[i].push_back(r.ints[i]);
    out.samples.push_back(r.sample);
  }
}

std::vector<int> SelectRegions(const CSfzArrays& a, int note, int velocity, int channel, float random) {
  std::vector<int> out;
  constexpr int kHiRand = 22, kLoRand = 23;  // their places in kFloatNames
  static_assert(kHiRand < kFloatCount && kLoRand < kFloatCount);
  const FloatArray& lorand = a.floats[kLoRand];
  const FloatArray& hirand = a.floats[kHiRand];
  for (size_t i = 0; i < a.GetRegionCount(); ++i) {
    // Both limits belong to the range, so a region with equal lokey and hikey matches exactly one
    // note.
    auto within = [&](IntIndex lo, IntIndex hi, int v) { return a.ints[lo][i] <= v && v <= a.ints[hi][i]; };
    // The upper random limit is excluded, so with ranges 0 to 0.5 and 0.5 to 1 a value of 0.5
    // picks the second region alone. A hirand of 1 or more lifts the limit, so that 1.0 itself
    // still finds a region.
    if (within(LoKey, HiKey, note) && within(LoVel, HiVel, velocity) && within(LoChan, HiChan, channel) &&
        lorand[i] <= random && (random < hirand[i] || hirand[i] >= 1.0f))
      out.push_back(static_cast<int>(i));
  }
  return out;
}

// The final slash is kept for SamplePath: "a\b\c.sfz" gives "a/b/". A bare file name gives an
// empty folder, and sample names then stay relative.
CString FolderOf(const CString& path) {
  std::string p = path.GetString();
  for (char& c : p)
    if (c == '\\') c = '/';
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? CString() : CString(p.substr(0, slash + 1).c_str());
}

void ParseSfzFile(const CString& path, CSfzArrays& out, const LoopReader& readLoop) {
  out.Clear();
  // Binary mode leaves the line ends as they are in the file; Tokenize handles both kinds.
  std::ifstream in(path.GetString(), std::ios::binary);
  if (!in) {
    out.status = 1;
    return;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read error after a successful open is reported like a missing file, and the partial text is
  // not parsed.
  if (in.bad()) {
    out.status = 1;
    return;
  }
  ParseSfzText(text, FolderOf(path), out, readLoop);
}

}  // namespace wb::sfz
