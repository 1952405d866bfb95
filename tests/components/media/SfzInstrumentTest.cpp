// The SFZ instrument: hand-made instruments (groups, two regions, key ranges, velocity layers,
// comments, sample names with spaces, loops from a sample's "smpl" chunk) read into the arrays
// that the component gives on its Bus output by name, and the failures it reports as status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/media/audiofiles/InstSFZ.h"
#include "model/Connector.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace wb::sfz;
using Ints = std::vector<int>;
using Floats = std::vector<float>;

void SfzInstrumentWrite(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A WAV file whose "smpl" chunk holds one loop from `start` to `end` (frames), after an odd-sized
// chunk.
void WriteLoopedWave(const std::string& path, unsigned start, unsigned end) {
  std::string body = "WAVE";
  auto chunk = [&body](const char* id, const std::string& data) {
    body += id;
    const unsigned n = static_cast<unsigned>(data.size());
    body.append(reinterpret_cast<const char*>(&n), 4);
    body += data;
    if (n & 1) body += '\0';
  };
  auto u32s = [](std::vector<unsigned> v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4); };
  chunk("junk", "odd");
  chunk("fmt ", u32s({0x00010001, 44100, 88200, 0x00100002}));
  chunk("smpl", u32s({0, 0, 22675, 60, 0, 0, 0, 1, 0, 0, 0, start, end, 0, 0}));
  chunk("data", std::string(8, '\0'));
  const unsigned size = static_cast<unsigned>(body.size());
  SfzInstrumentWrite(path, "RIFF" + std::string(reinterpret_cast<const char*>(&size), 4) + body);
}

TEST(SfzInstrument, GroupsAndRegionsBecomeArrays) {
  wb::test::TempFolder work;
  const std::string folder = work.Path() + "/";
  std::system(("mkdir -p " + folder + "samples").c_str());
  WriteLoopedWave(folder + "samples/loop.wav", 1000, 1999);
  // A region of unknown opcodes before any group (dropped); two velocity layers over one key
  // range, then a second group that changes only the volume; a comment line hiding a region; a
  // name with spaces; tabs between opcodes.
  SfzInstrumentWrite(folder + "piano.sfz",
        "// a hand-made piano\r\n"
        "<region> xyz=1\r\n"
        "<group> lokey=36 hikey=48 ampeg_release=0.5\r\n"
        "<region> sample=samples/loop.wav lovel=0 hivel=63\r\n"
        "<region> sample=soft\\..\\samples\\loop.wav lovel=64 hivel=127 loop_start=10\r\n"
        "<group> volume=-6\n"
        "// <region> sample=hidden.wav\n"
        "<region> sample=my piano C4.wav key=c#4 count=3 loop_mode=loop_sustain\n"
        "<region> pitch_keycenter=eb3\ttune=-12 sample=\\abs.wav loop_end=1499\n");
  CSfzArrays a;
  std::vector<std::string> looked;
  ParseSfzFile((folder + "piano.sfz").c_str(), a);
  EXPECT_EQ(a.status, 0);
  ASSERT_EQ(a.GetRegionCount(), 4u);
  EXPECT_EQ(*a.FindInts("lokey"), (Ints{36, 36, 61, 36}));
  EXPECT_EQ(*a.FindInts("hikey"), (Ints{48, 48, 61, 48}));
  EXPECT_EQ(*a.FindInts("lovel"), (Ints{0, 64, 0, 0}));
  EXPECT_EQ(*a.FindInts("hivel"), (Ints{63, 127, 127, 127}));
  EXPECT_EQ(*a.FindInts("pitch_keycenter"), (Ints{60, 60, 61, 51}));
  EXPECT_EQ(*a.FindInts("tune"), (Ints{0, 0, 0, 0}));  // a tab delimits nothing: the first opcode only
  EXPECT_EQ(*a.FindInts("hichan"), (Ints{16, 16, 16, 16}));
  EXPECT_EQ(*a.FindFloats("volume"), (Floats{0, 0, -6, -6}));
  EXPECT_EQ(*a.FindFloats("ampeg_release"), (Floats{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(*a.FindFloats("ampeg_sustain"), (Floats{100, 100, 100, 100}));
  EXPECT_EQ(*a.FindFloats("hirand"), (Floats{1, 1, 1, 1}));
  // Loops from the sample's chunk unless the region set them; count makes one_shot, a later
  // loop_mode wins.
  EXPECT_EQ(*a.FindInts("loopstart"), (Ints{1000, 10, 0, 0}));
  EXPECT_EQ(*a.FindInts("loopend"), (Ints{2000, 2000, 0, 1500}));  // loop_end names the last frame
  EXPECT_EQ(*a.FindInts("loopmode"), (Ints{2, 2, 3, 0}));
  EXPECT_EQ(*a.FindInts("loopcount"), (Ints{0, 0, 3, 0}));
  const CString f(folder.c_str());
  EXPECT_EQ(*a.FindStrings("sample"), (std::vector<CString>{f + "samples/loop.wav", f + "samples/loop.wav",
                                                             f + "my piano C4.wav", f + "/abs.wav"}));
  // Region selection: the velocity layers split at 64; key 61 also plays the third region.
  EXPECT_EQ(SelectRegions(a, 40, 20), (Ints{0, 3}));
  EXPECT_EQ(SelectRegions(a, 40, 64), (Ints{1, 3}));
  EXPECT_EQ(SelectRegions(a, 61, 100), (Ints{2}));
  EXPECT_EQ(SelectRegions(a, 30, 100), (Ints{}));
  EXPECT_EQ(a.FindInts("loop_start"), nullptr);
  EXPECT_EQ(a.FindFloats("lokey"), nullptr);
  EXPECT_EQ(a.FindStrings("samples"), nullptr);
}

TEST(SfzInstrument, NotesAndFailures) {
  struct Note {
    const char* text;
    int note;
  };
  for (const Note& n : {Note{"c4", 60}, Note{"C#4", 61}, Note{"eb3", 51}, Note{"a0", 21}, Note{"60", 60},
                        Note{" g9", 7 + 0}, Note{"x", 0}, Note{"b-1", 35}})
    EXPECT_EQ(ParseNoteNumber(n.text), n.note) << n.text;
  CSfzArrays a;
  ParseSfzText("<region> sample=never ending\n<region> lokey=3", "/x/", a, nullptr);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.GetRegionCount(), 0u);
  ParseSfzFile("/no/such/file.sfz", a);
  EXPECT_EQ(a.status, 1);
  // Text after a NUL character is not read; opcodes before the first header are ignored.
  ParseSfzText(std::string("lokey=5 <region> lokey=7\0<region> lokey=9", 42), "/x/", a, nullptr);
  EXPECT_EQ(*a.FindInts("lokey"), (Ints{7}));
}

TEST(SfzInstrument, TheComponentAnswersOnItsBus) {
  wb::test::TempFolder work;
  SfzInstrumentWrite(work.Path() + "/two.sfz", "<region> key=40 sample=a.wav\n<region> key=41 sample=b.wav effect2=3\n");
  wbtest::Schematic s(false);
  const wb::TypeIdRow* row = wb::FindTypeIdRow(TypeIds::SFZ);
  const float position[2] = {0, 0};
  auto* sfz = static_cast<CInstSFZ*>(s.Add(row->creator(TypeIds::SFZ, s.root(), position)));
  wbtest::CProbe* path = s.Probe({}, {ConnectorTypes::String});
  wbtest::CProbe* sink = s.Probe({ConnectorTypes::Int, ConnectorTypes::Bus}, {});
  s.Link(path, 0, sfz, 0);
  s.Link(sfz, 0, sink, 0);
  s.Link(sfz, 1, sink, 1);
  path->text = (work.Path() + "/two.sfz").c_str();
  sfz->L2R_TriggerId(sfz->NewTriggerId(), 1);
  EXPECT_EQ(sink->triggers.size(), 2u);
  EXPECT_EQ(sfz->R2L_GetInt(0, 0), 0);
  ASSERT_TRUE(sfz->R2L_BusGetIntArray("hikey", 0, 1));
  EXPECT_EQ(*sfz->R2L_BusGetIntArray("hikey", 0, 1), (Ints{40, 41}));
  EXPECT_EQ(*sfz->R2L_BusGetFloatArray("effect2", 0, 1), (Floats{0, 3}));
  EXPECT_EQ(sfz->R2L_BusGetStringArray("sample", 0, 1)->size(), 2u);
  EXPECT_EQ(sfz->R2L_BusGetIntArray("loop_start", 0, 1), nullptr);
  path->text = (work.Path() + "/missing.sfz").c_str();
  sfz->L2R_TriggerId(sfz->NewTriggerId(), 1);
  EXPECT_EQ(sfz->R2L_GetInt(0, 0), 1);
  EXPECT_TRUE(sfz->R2L_BusGetIntArray("hikey", 0, 1)->empty());
  // A path stored with backslashes opens the same file.
  std::string stored = work.Path() + "/two.sfz";
  std::replace(stored.begin(), stored.end(), '/', '\\');
  path->text = stored.c_str();
  sfz->L2R_TriggerId(sfz->NewTriggerId(), 1);
  EXPECT_EQ(sfz->R2L_GetInt(0, 0), 0);
  EXPECT_EQ(*sfz->R2L_BusGetIntArray("hikey", 0, 1), (Ints{40, 41}));
}

}  // namespace
