// `wirebench code listing` on the pass-through fixture: the pieces of the linked per-sample buffer
// in link order as instructions, their bytes read back by GNU objdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "code/CompiledCode.h"
#include "tests/support/Objdump.h"
#include "tests/support/RunShell.h"

namespace {

const std::string kCodeListingTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures";

struct Piece {
  std::string name;
  std::vector<unsigned char> bytes;
};

// "NAME (N bytes):" per piece, then its instructions, each "  TEXT<tab>// aa bb ...".
std::vector<Piece> ParseListing(const std::string& out, std::vector<std::vector<std::string>>* texts = nullptr) {
  std::vector<Piece> pieces;
  std::istringstream lines(out);
  std::string line;
  std::vector<std::string> sizes;
  while (std::getline(lines, line)) {
    const size_t open = line.find(" (");
    const size_t colon = line.find("):");
    if (line.rfind("  ", 0) != 0 && open != std::string::npos && colon != std::string::npos) {
      pieces.push_back({line.substr(0, open), {}});
      sizes.push_back(line.substr(open + 2, line.find(' ', open + 2) - open - 2));
      if (texts) texts->emplace_back();
      continue;
    }
    const size_t slashes = line.find("\t//");
    if (pieces.empty() || slashes == std::string::npos) continue;
    if (texts) {
      std::string t = line.substr(2, slashes - 2);
      t.erase(t.find_last_not_of(' ') + 1);
      texts->back().push_back(t);
    }
    std::istringstream hex(line.substr(slashes + 3));
    unsigned value;
    while (hex >> std::hex >> value) pieces.back().bytes.push_back(static_cast<unsigned char>(value));
  }
  for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(std::to_string(pieces[i].bytes.size()), sizes[i]) << pieces[i].name;
  return pieces;
}

TEST(CodeListing, PrintsTheLinkedPiecesInOrder) {
  const auto r = wb::test::RunShell(kCodeListingTool + " code listing " + kFixtures + "/passthrough.bin");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::vector<std::string>> listed;
  const std::vector<Piece> pieces = ParseListing(r.out, &listed);
  ASSERT_EQ(pieces.size(), 5u) << r.out;
  // The instructions as the disassembler lists them, for the build's code target: the 64-bit
  // prologue also keeps xmm6 and xmm7 in the data block and the epilogue brings them back; the
  // 32-bit ones only set up the base register and restore it.
  const bool x64 = wb::kBuildCodeTarget == CODE_TARGET_X64;
  using wbtest::Listing;
  const Listing listedPrologue =
      x64 ? Listing{"push rbp;", "mov rbp,rdx;", "movaps [ebp+4192],xmm6;", "movaps [ebp+4208],xmm7;"}
          : Listing{"push ebp;", "mov ebp,edx;"};
  EXPECT_EQ(listed[0], listedPrologue);
  EXPECT_EQ(listed[4].back(), "ret;");
  const char* const names[] = {"prologue", "stage slot 2", "stage slot 1", "stage slot 3", "epilogue"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(pieces[i].name, names[i]);
  EXPECT_TRUE(pieces[1].bytes.empty());
  EXPECT_TRUE(pieces[3].bytes.empty());
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  auto texts = [](const Piece& p) { return wbtest::Texts(wbtest::Objdump(p.bytes.data(), p.bytes.size(), x64)); };
  const Listing prologue = x64 ? Listing{"push rbp", "mov rbp,rdx", "movaps XMMWORD PTR [rbp+0x1060],xmm6",
                                          "movaps XMMWORD PTR [rbp+0x1070],xmm7"}
                                : Listing{"push ebp", "mov ebp,edx"};
  const Listing epilogue = x64 ? Listing{"movaps xmm6,XMMWORD PTR [rbp+0x1060]", "movaps xmm7,XMMWORD PTR [rbp+0x1070]",
                                         "pop rbp", "ret"}
                                : Listing{"pop ebp", "ret"};
  EXPECT_EQ(texts(pieces[0]), prologue);
  EXPECT_EQ(texts(pieces[4]), epilogue);
  // The host input's reader: it stops at the block's end with jge and stores four lanes per channel.
  const wbtest::Listing reader = texts(pieces[2]);
  auto count = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& t : reader) n += t.rfind(prefix, 0) == 0;
    return n;
  };
  EXPECT_EQ(count("jge"), 1);
  EXPECT_EQ(count("jg "), 0);
  EXPECT_EQ(count("fld"), 1);
  EXPECT_EQ(count("fst "), 3);
  EXPECT_EQ(count("fstp"), 1);
}

// The names of the passes that `code listing --passes` printed, in order.
std::vector<std::string> Passes(const std::string& out) {
  std::vector<std::string> passes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != ' ' && line[0] != '+' && line[0] != '-') passes.push_back(line.substr(0, line.find(" (")));
  return passes;
}

// The run buffer that `code listing --passes` printed last: its instructions where GNU objdump puts
// them, reading each stretch between the lines of data on its own.
void ExpectTheRunWhereObjdumpReadsIt(const std::string& out, bool x64) {
  const std::vector<Piece> run = ParseListing(out.substr(out.find("\nrun (") + 1));
  ASSERT_EQ(run.size(), 1u);
  std::vector<unsigned> ours, theirs;
  unsigned at = 0, stretch = 0;
  auto readStretch = [&](unsigned end) {
    for (const wbtest::Instruction& i : wbtest::Objdump(run[0].bytes.data() + stretch, end - stretch, x64))
      theirs.push_back(stretch + i.offset);
  };
  std::istringstream in(out.substr(out.find("\nrun (") + 1));
  for (std::string line; std::getline(in, line);) {
    const size_t slashes = line.find("\t//");
    if (slashes == std::string::npos) continue;
    const bool data = line.rfind("  data ", 0) == 0;
    if (data) readStretch(at);
    else ours.push_back(at);
    std::istringstream hex(line.substr(slashes + 3));
    for (unsigned v; hex >> std::hex >> v;) ++at;
    if (data) stretch = at;
  }
  readStretch(at);
  EXPECT_EQ(ours, theirs);
}

// `code listing --passes` on a small ramp times a glide towards a constant (a slot kept in a
// register, a stored value forwarded, the glide's copy of its input made before the loop):
// the passes in order, for the 64-bit build the whole print as kept, and the run buffer's
// instructions where GNU objdump puts them.
TEST(CodeListing, PrintsTheRunAfterEachPass) {
  const auto r = wb::test::RunShell(kCodeListingTool + " code listing --passes " + kFixtures + "/ramp_passes.json");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> passes = Passes(r.out);
  const std::vector<std::string> expected = {"the stages as linked", "the leading slot copies taken out of the loop",
                                             "the inner slot copies taken out of the loop", "stored values forwarded", "slots kept in registers",
                                             "the run loop laid out", "table reads by SSE", "the late slots' detour",
                                             "run"};
  const bool x64 = wb::kBuildCodeTarget == CODE_TARGET_X64;
  if (x64) {
    EXPECT_EQ(passes, expected);
    std::ifstream kept(kFixtures + "/ramp_passes_x64.txt");
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.out, text);
  } else {
    EXPECT_EQ(passes.back(), "run");
  }
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  ExpectTheRunWhereObjdumpReadsIt(r.out, x64);
}

// The same on a poly section summed into the output: the run buffer, whose call of the voices
// goes through the voice loop (the sum's, with the mixer's collect, on x64), lists whole,
// instruction by instruction where GNU objdump puts them.
TEST(CodeListing, PrintsTheRunOfAPolySectionWhole) {
  const auto r = wb::test::RunShell(kCodeListingTool + " code listing --passes " + kFixtures + "/poly_passes.json");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> passes = Passes(r.out);
  EXPECT_NE(std::find(passes.begin(), passes.end(), "voice loops"), passes.end()) << r.out;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  ExpectTheRunWhereObjdumpReadsIt(r.out, wb::kBuildCodeTarget == CODE_TARGET_X64);
}

// The same on a voice (a band-limited saw through a biquad, times a glide): its table reads' SSE
// forms read quiet bits kept after them, which list as one line of data, and the late slots'
// detour after those lists as instructions again.
TEST(CodeListing, PrintsTheQuietBitsOfTheTableReadsAsData) {
  const auto r = wb::test::RunShell(kCodeListingTool + " code listing --passes " + kFixtures + "/code/voice_passes.json");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  const std::string run = r.out.substr(r.out.find("\nrun (") + 1);
  const bool x64 = wb::kBuildCodeTarget == CODE_TARGET_X64;
  if (x64) {
    const size_t data = run.find("\n  data ");
    ASSERT_NE(data, std::string::npos) << run;
    EXPECT_NE(run.find(" 00 00 40 00 00 00 40 00 00 00 40 00 00 00 40 00\n", data), std::string::npos) << run;
    EXPECT_NE(run.find("ud2;", data), std::string::npos) << "the detour after the data lists as instructions";
  }
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  ExpectTheRunWhereObjdumpReadsIt(r.out, x64);
}

TEST(CodeListing, FailsClearly) {
  const auto missing = wb::test::RunShell(kCodeListingTool + " code listing /nonexistent/module.bin");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "wirebench: cannot read /nonexistent/module.bin: No such file or directory\n");
  EXPECT_EQ(wb::test::RunShell(kCodeListingTool + " code listing").status, 2);
}

}  // namespace
