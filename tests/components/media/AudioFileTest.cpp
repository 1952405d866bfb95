// Audio file readers and the WAV writer against files that python's wave module, struct and sox
// write and values numpy works out (tests/components/media/audio_files.py): every PCM width,
// float, the extensible format by its sub-format, AIFF and AIFF-C, MP3 against its sine; the
// writer's files read back by python, out-of-range values clamped; a path that is no file opens
// the product's sound resource of that name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "components/media/audiofiles/AudioFile.h"
#include "platform/Resources.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kOracle = "/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/media/audio_files.py";

using wb::test::RunShell;

std::vector<float> LoadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> v(bytes.size() / 4);
  std::memcpy(v.data(), bytes.data(), v.size() * 4);
  return v;
}

class AudioFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_work = new wb::test::TempFolder();
    const auto r = RunShell(kOracle + " write " + s_work->Path());
    ASSERT_EQ(r.status, 0) << r.out;
  }
  static void TearDownTestSuite() {
    delete s_work;
    s_work = nullptr;
  }
  static std::string Path(const std::string& name) { return s_work->Path() + "/" + name; }
  static wb::test::TempFolder* s_work;
};
wb::test::TempFolder* AudioFiles::s_work = nullptr;

TEST_F(AudioFiles, EveryFixtureReadsAsNumpySays) {
  std::ifstream rows(Path("expected.tsv"));
  std::string name;
  int channels = 0, rate = 0, count = 0;
  while (rows >> name >> channels >> rate) {
    ++count;
    auto reader = AudioFile::CreateReader(Path(name).c_str());
    ASSERT_TRUE(reader) << name;
    EXPECT_EQ(reader->GetChannelCount(), channels) << name;
    EXPECT_EQ(reader->GetSampleRate(), rate) << name;
    const std::vector<float> expected = LoadFloats(Path(name + ".f32"));
    float* values = nullptr;
    const DWORD n = reader->ReadAll(&values, 0xFFFFFFFF);
    ASSERT_EQ(n, expected.size()) << name;
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values) % 16, 0u);
    EXPECT_EQ(std::memcmp(values, expected.data(), n * 4), 0) << name;
    AudioFile::FreeBuffer(values);
    // Nothing is left: an empty buffer and 0.
    EXPECT_EQ(reader->ReadAll(&values, 0xFFFFFFFF), 0u);
    AudioFile::FreeBuffer(values);
  }
  EXPECT_EQ(count, 19);
}

TEST_F(AudioFiles, ReadInPiecesGivesTheSameValues) {
  AudioFile::CWaveFileReader reader;
  ASSERT_TRUE(reader.Open(("  " + Path("pcm24.wav") + " ").c_str()));  // the path is trimmed
  const std::vector<float> expected = LoadFloats(Path("pcm24.wav.f32"));
  std::vector<float> got(expected.size() + 10);
  DWORD at = 0;
  while (DWORD n = reader.Read(got.data() + at, 7)) at += n;
  EXPECT_EQ(at, expected.size());
  EXPECT_EQ(std::memcmp(got.data(), expected.data(), at * 4), 0);
  // The extremes of the format: 0x800000 is -1.
  EXPECT_EQ(got[0], -1.0f);
  reader.Close();
  EXPECT_EQ(reader.Read(got.data(), 4), 0u);
}

TEST_F(AudioFiles, FilesNoReaderOpensGiveNothing) {
  std::ofstream(Path("text.wav")) << "RIFF but not really a wave file, nor an mp3 one";
  for (const char* name : {"bad-extensible-alaw.wav", "bad-extensible-guid.wav", "bad-short-fmt.wav",
                           "bad-no-data.wav", "missing.wav", "text.wav"}) {
    EXPECT_FALSE(AudioFile::CreateReader(Path(name).c_str())) << name;
    AudioFile::CWaveFileReader wav;
    EXPECT_FALSE(wav.Open(Path(name).c_str())) << name;
    EXPECT_FALSE(wav.IsOpen());
  }
  EXPECT_FALSE(AudioFile::CreateReader(""));
}

// A path that names no file opens the product's "WAVE" resource of that name (the name without
// regard to case), else its "WAV" one; a file of that name comes first.
TEST_F(AudioFiles, APathThatIsNoFileOpensTheProductsWaveResource) {
  auto bytes = [](const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  wb::SetNamedResource("WAVE", "Tone 16", bytes("pcm16.wav"));
  wb::SetNamedResource("WAV", "Tone 24", bytes("pcm24.wav"));
  wb::SetNamedResource("WAVE", "both", bytes("pcm16.wav"));
  wb::SetNamedResource("WAV", "both", bytes("pcm24.wav"));
  wb::SetNamedResource("WAVE", Path("float32.wav").c_str(), bytes("pcm16.wav"));
  wb::SetNamedResource("MODULE", "Other", bytes("pcm16.wav"));
  struct Case {
    std::string path;
    const char* values;  // the fixture whose values it reads; null: it does not open
  } cases[] = {{"Tone 16", "pcm16.wav"},           {" tone 16 ", "pcm16.wav"}, {"Tone 24", "pcm24.wav"},
               {"both", "pcm16.wav"},              {Path("float32.wav"), "float32.wav"},
               {"Other", nullptr},                 {"Tone", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto reader = AudioFile::CreateReader(c.path.c_str());
    ASSERT_EQ(reader != nullptr, c.values != nullptr);
    if (!reader) continue;
    const std::vector<float> expected = LoadFloats(Path(std::string(c.values) + ".f32"));
    float* values = nullptr;
    const DWORD n = reader->ReadAll(&values, 0xFFFFFFFF);
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::memcmp(values, expected.data(), n * 4), 0);
    AudioFile::FreeBuffer(values);
  }
}

TEST_F(AudioFiles, Mp3DecodesToItsSineWhateverItsName) {
  // An MP3 named .wav is still read as MP3; it is larger than one buffer of the file.
  ASSERT_EQ(std::system(("cp " + Path("tone.mp3") + " " + Path("tone-named.wav")).c_str()), 0);
  auto reader = AudioFile::CreateReader(Path("tone-named.wav").c_str());
  ASSERT_TRUE(reader);
  EXPECT_NE(dynamic_cast<AudioFile::CMP3FileReader*>(reader.get()), nullptr);
  EXPECT_EQ(reader->GetChannelCount(), 2);
  EXPECT_EQ(reader->GetSampleRate(), 44100);
  // A first read smaller than a frame, then the rest across frames.
  std::vector<float> values(5);
  ASSERT_EQ(reader->Read(values.data(), 5), 5u);
  float* rest = nullptr;
  const DWORD n = reader->ReadAll(&rest, 0);
  ASSERT_GT(n, 0u);
  values.insert(values.end(), rest, rest + n);
  AudioFile::FreeBuffer(rest);
  EXPECT_EQ(reader->ReadAll(&rest, 0), 0u);
  EXPECT_EQ(rest, nullptr);
  std::ofstream(Path("decoded.f32"), std::ios::binary).write(reinterpret_cast<const char*>(values.data()), values.size() * 4);
  const auto r = RunShell(kOracle + " check-mp3 " + Path("decoded.f32"));
  EXPECT_EQ(r.out, "ok mp3\n");
}

TEST_F(AudioFiles, WrittenFilesReadBackByPythonWithClamping) {
  wb::test::TempFolder work;
  std::vector<float> input = {0.0f, -1.0f, -0.5f, 0.5f, 1.0f, 1.5f, -1.5f, 0.99999f, -0.99999f, 1e-9f, 0.25f, -0.75f};
  for (int i = 0; i < 200; ++i) input.push_back(std::sin(i * 0.37f) * 1.2f);
  std::ofstream(work.Path() + "/input.f32", std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size() * 4);
  const std::pair<const char*, AudioFile::WaveSampleFormat> formats[] = {
      {"out8.wav", AudioFile::Int8}, {"out16.wav", AudioFile::Int16}, {"out24.wav", AudioFile::Int24},
      {"out32.wav", AudioFile::Int32}, {"outfloat.wav", AudioFile::Float32}};
  for (const auto& [name, format] : formats) {
    AudioFile::CWaveFileWriter writer;
    const std::string path = work.Path() + "/" + name;
    ASSERT_TRUE(writer.Open(path.c_str(), format, 48000, 2));
    EXPECT_TRUE(writer.Write(input.data(), 5));
    EXPECT_TRUE(writer.Write(input.data() + 5, static_cast<DWORD>(input.size() - 5)));
    EXPECT_FALSE(writer.Write(input.data(), 0));
    EXPECT_TRUE(writer.Close());
    // What we wrote reads back through our own reader too.
    auto reader = AudioFile::CreateReader(path.c_str());
    ASSERT_TRUE(reader) << name;
    EXPECT_EQ(reader->GetSampleRate(), 48000);
  }
  const auto r = RunShell(kOracle + " check-written " + work.Path());
  EXPECT_EQ(r.out, "ok int8\nok int16\nok int24\nok int32\nok float\n");
}

TEST_F(AudioFiles, TheWriterReplacesFilesOnlyWhenClosed) {
  wb::test::TempFolder work;
  const std::string path = work.Path() + "/take.wav";
  std::ofstream(path) << "earlier";
  {
    AudioFile::CWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), AudioFile::Int16, 44100, 1));
    const float v[3] = {0.1f, 0.2f, 0.3f};
    ASSERT_TRUE(writer.Write(v, 3));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier");  // still the old file while writing
  }  // destruction finishes the file
  auto reader = AudioFile::CreateReader(path.c_str());
  ASSERT_TRUE(reader);
  float got[4] = {};
  EXPECT_EQ(reader->Read(got, 4), 3u);
  EXPECT_FLOAT_EQ(got[2], 9830.0f / 32768);
  AudioFile::CWaveFileWriter writer;
  EXPECT_FALSE(writer.Open((work.Path() + "/no/folder.wav").c_str()));
  EXPECT_FALSE(writer.Write(got, 1));
  EXPECT_FALSE(writer.Open(path.c_str(), static_cast<AudioFile::WaveSampleFormat>(7)));
}

}  // namespace
