// The wave tables: names, the sine tables and the band-limited tables at sample points whose
// expected bits are printed by make_wave_table_points.py (python3's math.sin, float32 rounding
// through struct, every step of the recipe rounded as the tables are built), and the cache files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>
#include <vector>

#include "tests/support/ScopedSetting.h"
#include "code/WaveTables.h"
#include "platform/RunMode.h"

namespace {

namespace fs = std::filesystem;

struct SinePoint {
  int index;
  uint32_t floatBits;
  uint64_t doubleBits;
};
// One period is 65536 entries, so 16384 is the quarter where the sine is 1. Entry 65536 is not
// zero but the tiny remainder of a rounded 2 pi, so the second period is computed and not copied
// from the first. The doubles at 65535 and 131071 differ for the same reason.
const SinePoint kSine[] = {
    {0, 0x00000000u, 0x0000000000000000ull},
    {1, 0x38C90FDBu, 0x3F1921FB539ECF31ull},
    {100, 0x3C1D13C5u, 0x3F83A278A3430152ull},
    {16384, 0x3F800000u, 0x3FF0000000000000ull},
    {20000, 0x3F70C501u, 0x3FEE18A02FDC66D9ull},
    {65535, 0xB8C90FDBu, 0xBF1921FB539EE8B1ull},
    {65536, 0xA58D3132u, 0xBCB1A62633145C07ull},
    {131071, 0xB8C90FDBu, 0xBF1921FB539F2F4Aull},
};

template <typename Bits>
struct BandPoint {
  // A point is found at row * 2048 + sample. The bits are 32 or 64 wide to match the table's type.
  int row, sample;
  Bits bits;
};
const BandPoint<uint32_t> kSawtooth[] = {
    {1, 100, 0x3E2720BEu},
    {2, 5, 0x3C87CF48u},
    {3, 700, 0x3E70366Cu},
    {500, 1000, 0x3CA64D8Eu},
    {1022, 2047, 0xBF7FFFE5u},
    {1023, 1, 0x3F800000u},
    {1023, 511, 0x3ED9E072u},
};
const BandPoint<uint64_t> kDSawtooth[] = {
    {1, 100, 0x3FC4E41870B742B5ull},
    {2, 5, 0x3F90F9E9978DF743ull},
    {3, 700, 0x3FCE06CE8CEB61B6ull},
    {500, 1000, 0x3F94C9B29EAF57B9ull},
    {1022, 2047, 0xBFEFFFFC99E248C0ull},
    {1023, 1, 0x3FEFFFFFFFFFFFF6ull},
    {1023, 511, 0x3FDB3C0F8B33E456ull},
};
const BandPoint<uint32_t> kTriangle[] = {
    {1, 100, 0x3E7AC56Du},
    {2, 5, 0x3C4BCA80u},
    {3, 700, 0x3F2A575Cu},
    {500, 1000, 0x3D4014C4u},
    {1022, 2047, 0xBB000D01u},
    {1023, 1, 0x3B000CF6u},
    {1023, 511, 0x3F7F9CEBu},
};
const BandPoint<uint64_t> kDTriangle[] = {
    {1, 100, 0x3FCF58AD7B39BEC8ull},
    {2, 5, 0x3F89794FD5757C8Eull},
    {3, 700, 0x3FE54AEB582AAB6Bull},
    {500, 1000, 0x3FA80298EECDFCC1ull},
    {1022, 2047, 0xBF6001A07407271Eull},
    {1023, 1, 0x3F60019F2D4FECC5ull},
    {1023, 511, 0x3FEFF39DB0A071DFull},
};

constexpr int kRow = wb::kWaveTableRowLength;

template <typename T>
const T* Table(const char* name) {
  // Nothing checks that T fits the name: names starting with d hold doubles and the others floats.
  // An unknown name stays null through the cast.
  return static_cast<const T*>(GetWaveTable(name));
}

TEST(WaveTables, NamesAreExactAndCaseSensitive) {
  for (const char* name : {"sine", "cosine", "dsine", "dcosine", "sawtooth", "dsawtooth", "triangle", "dtriangle"})
    EXPECT_TRUE(wb::IsWaveTableName(name)) << name;
  EXPECT_EQ(GetWaveTable("Sine"), nullptr);
  EXPECT_EQ(GetWaveTable("square"), nullptr);
  EXPECT_EQ(GetWaveTable(""), nullptr);
  EXPECT_EQ(GetWaveTable(nullptr), nullptr);
  EXPECT_FALSE(wb::IsWaveTableName("sine "));
}

TEST(WaveTables, SineTablesAndTheirCosines) {
  const float* sine = Table<float>("sine");
  const double* dsine = Table<double>("dsine");
  ASSERT_NE(sine, nullptr);
  ASSERT_NE(dsine, nullptr);
  // The cosine is the same memory entered a quarter period later, 16384 of 65536 entries. It has
  // no table of its own and lives exactly as long as the sine table.
  EXPECT_EQ(Table<float>("cosine"), sine + 16384);
  EXPECT_EQ(Table<double>("dcosine"), dsine + 16384);
  EXPECT_EQ(Table<float>("cosine")[0], 1.0f);
  EXPECT_EQ(Table<double>("dcosine")[0], 1.0);
  EXPECT_EQ(GetWaveTable("sine"), sine);  // made once
  for (const SinePoint& p : kSine) {
    // Comparing bits catches an error in the last place and also tells negative zero from zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(sine[p.index]), p.floatBits) << p.index;
    EXPECT_EQ(std::bit_cast<uint64_t>(dsine[p.index]), p.doubleBits) << p.index;
  }
}

template <typename T, typename Bits, size_t N>
void CheckPoints(const char* name, const BandPoint<Bits> (&points)[N]) {
  const T* table = Table<T>(name);
  ASSERT_NE(table, nullptr);
  // Row 0 is silent. Failing with ASSERT ends the check at the first bad sample and avoids
  // thousands of messages.
  for (int j = 0; j < kRow; ++j) ASSERT_EQ(table[j], T(0)) << name << " row 0";
  for (const BandPoint<Bits>& p : points)
    EXPECT_EQ(std::bit_cast<Bits>(table[p.row * kRow + p.sample]), p.bits) << name << " row " << p.row << " sample " << p.sample;
  // Row 1 is a pure sine: proportional to the sine table at every sample.
  const T* sine = Table<T>(std::is_same_v<T, float> ? "sine" : "dsine");
  // A row spans one period in 2048 samples and the sine table in 65536, hence the step of 32.
  // Sample 512 is the quarter period, where the sine is 1, so dividing there gives the row's
  // amplitude directly.
  T gain = table[kRow + 512] / sine[32 * 512];
  for (int j = 0; j < kRow; ++j) EXPECT_NEAR(table[kRow + j], gain * sine[32 * j], 1e-6) << name << " sample " << j;
  // The largest magnitude is 1.
  T peak = 0;
  // The search starts at row 1, as row 0 is all zeros. The peak is taken over the whole table, so
  // a single row may stay below 1.
  for (int i = kRow; i < wb::kWaveTableRows * kRow; ++i) peak = std::max(peak, std::fabs(table[i]));
  EXPECT_NEAR(peak, 1.0, 1e-6) << name;
}

TEST(WaveTables, BandLimitedTablesMatchTheirRecipe) {
  // In this mode the table is complete when GetWaveTable returns. Otherwise the checks below could
  // read rows that are not filled yet.
  wb::ScopedRunMode mode(1);  // filled on this thread
  CheckPoints<float>("sawtooth", kSawtooth);
  CheckPoints<double>("dsawtooth", kDSawtooth);
  CheckPoints<float>("triangle", kTriangle);
  CheckPoints<double>("dtriangle", kDTriangle);
  for (const char* name : {"triangle", "dtriangle"}) {
    bool isDouble = name[0] == 'd';
    const unsigned char* t = static_cast<const unsigned char*>(GetWaveTable(name));
    // A row is 2048 * 4 = 8192 bytes for floats and 16384 for doubles.
    size_t rowBytes = kRow * (isDouble ? 8 : 4);
    // A triangle wave has odd harmonics only, so an even row adds nothing and must equal the odd
    // row before it, byte for byte. With k from 1 to 511 the pairs run from rows 1 and 2 to rows
    // 1021 and 1022; row 1023 has no partner.
    for (int k = 1; k <= 511; ++k)
      ASSERT_EQ(std::memcmp(t + 2 * k * rowBytes, t + (2 * k - 1) * rowBytes, rowBytes), 0) << name << " row " << 2 * k;
  }
}

TEST(WaveTables, TheEditorFillsOnAWorkerAndTheAddressComesAtOnce) {
  wb::ScopedRunMode mode(0);
  const float* saw = Table<float>("sawtooth");
  ASSERT_NE(saw, nullptr);
  // The address may arrive before the contents, so the samples can be read only after this wait.
  wb::WaitForWaveTables();
  EXPECT_EQ(std::bit_cast<uint32_t>(saw[kRow * 1023 + 1]), 0x3F800000u);
}

// The plug-in frees the tables at its shut-down; a later start makes them again, whole.
TEST(WaveTables, FreedTablesAreMadeAgainOnTheirNextUse) {
  wb::ScopedRunMode mode(1);
  ASSERT_NE(Table<float>("sine"), nullptr);
  // Both kinds of table have to exist before the free, or the second round would only show a first
  // use.
  ASSERT_NE(Table<double>("dtriangle"), nullptr);
  wb::FreeWaveTables();
  wb::FreeWaveTables();  // nothing left: harmless
  // The pointer is fetched again because addresses handed out before the free no longer point to a
  // table.
  const float* sine = Table<float>("sine");
  ASSERT_NE(sine, nullptr);
  EXPECT_EQ(Table<float>("cosine"), sine + 16384);
  for (const SinePoint& p : kSine) EXPECT_EQ(std::bit_cast<uint32_t>(sine[p.index]), p.floatBits) << p.index;
  CheckPoints<double>("dtriangle", kDTriangle);
}

// Each test of the cache files works in a fresh folder of its own.
class WaveTableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = wb::WaveTableFolder();
    // The last part of the path does not exist yet and is not created here, so writing a file also
    // has to create the folders that lead to it.
    m_folder = fs::path(m_previous) / ::testing::UnitTest::GetInstance()->current_test_info()->name() / "deeper";
    fs::remove_all(m_folder);
    wb::SetWaveTableFolder(m_folder.string());
  }
  void TearDown() override {
    // The folder is a setting of the whole process, so it is put back for the tests that follow.
    wb::SetWaveTableFolder(m_previous);
  }
  std::vector<float> Build(const char* name) {
    std::vector<float> table(size_t(wb::kWaveTableRows) * kRow);
    // This fills the caller's own buffer each time, so every call goes through the file or the
    // computation. GetWaveTable would hand back the table it already has.
    wb::BuildWaveTable(name, table.data());
    return table;
  }
  std::string m_previous;
  fs::path m_folder;
};

TEST_F(WaveTableFiles, FirstUseWritesTheFileAndTheNextReadsIt) {
  std::string path = wb::WaveTableFilePath("sawtooth");
  EXPECT_EQ(fs::path(path), m_folder / "wb_1024x2048_f_saw.dat");
  EXPECT_EQ(fs::path(wb::WaveTableFilePath("dtriangle")).filename(), "wb_1024x2048_d_tri.dat");
  // The sine tables are not kept in files, so they have no path.
  EXPECT_EQ(wb::WaveTableFilePath("sine"), "");

  std::vector<float> computed = Build("sawtooth");
  ASSERT_TRUE(fs::exists(path));
  // 1024 rows of 2048 floats are 2097152 * 4 = 8388608 bytes, so the file holds the samples and no
  // header.
  EXPECT_EQ(fs::file_size(path), 8388608u);
  std::vector<float> fromFile(computed.size());
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(fromFile.data()), 8388608);
  EXPECT_EQ(fromFile, computed);

  // A marker written into the file shows that the next build reads it instead of computing.
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    float marker = 42.0f;
    // The marker goes to row 5, sample 3, at byte 4 * (5 * 2048 + 3) = 40972. The file keeps its
    // size and so still counts as whole.
    f.seekp(4 * (5 * kRow + 3));
    f.write(reinterpret_cast<const char*>(&marker), 4);
  }
  std::vector<float> read = Build("sawtooth");
  EXPECT_EQ(read[5 * kRow + 3], 42.0f);

  // A file cut short counts as missing: the table is computed and the file written again.
  fs::resize_file(path, 100);
  // Equality with the first result also shows that the marker is gone, so the table did not come
  // from the damaged file.
  EXPECT_EQ(Build("sawtooth"), computed);
  EXPECT_EQ(fs::file_size(path), 8388608u);
}

TEST_F(WaveTableFiles, DoubleTablesHaveTheirOwnFiles) {
  std::vector<double> table(size_t(wb::kWaveTableRows) * kRow);
  wb::BuildWaveTable("dtriangle", table.data());
  // The file is twice as large as a float one: 2097152 * 8 = 16777216 bytes.
  EXPECT_EQ(fs::file_size(m_folder / "wb_1024x2048_d_tri.dat"), 16777216u);
  EXPECT_EQ(std::bit_cast<uint64_t>(table[1023 * kRow + 511]), 0x3FEFF39DB0A071DFull);
}

TEST_F(WaveTableFiles, WithTheCacheOffNoFileIsReadOrWritten) {
  wb::test::ScopedSetting off(wb::WaveTableFileCache, wb::SetWaveTableFileCache, false);
  std::vector<float> computed = Build("triangle");
  // The folder is missing too, so with the cache off the build leaves no trace on disk.
  EXPECT_FALSE(fs::exists(m_folder));
  fs::create_directories(m_folder);
  // The junk file has exactly the right size, so a check of the length would accept it. Only the
  // switched-off cache keeps its bytes out of the table.
  std::ofstream(wb::WaveTableFilePath("triangle"), std::ios::binary) << std::string(8388608, '\x7f');
  EXPECT_EQ(Build("triangle"), computed);
}

TEST(WaveTableFolder, FromTheEnvironment) {
  wb::test::ScopedSetting folder(wb::WaveTableFolder, wb::SetWaveTableFolder, std::string());
  wb::test::ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(wb::WaveTableFolder(), "/srv/data/Wirebench");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  // The part before this tail depends on the user's home folder, so only the tail is looked for.
  EXPECT_NE(wb::WaveTableFolder().find("/.local/share/Wirebench"), std::string::npos);
}

}  // namespace
