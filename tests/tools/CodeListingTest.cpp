// `wirebench code listing` on the pass-through fixture: the pieces of the linked per-sample buffer
// in link order, their bytes read back by GNU objdump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Objdump.h"
#include "tests/support/RunShell.h"

namespace {

const std::string kTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures";

struct Piece {
  std::string name;
  std::vector<unsigned char> bytes;
};

// "NAME (N bytes): aa bb ..." per line.
std::vector<Piece> ParseListing(const std::string& out) {
  std::vector<Piece> pieces;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t open = line.find(" (");
    const size_t colon = line.find("):");
    if (open == std::string::npos || colon == std::string::npos) continue;
    Piece p{line.substr(0, open), {}};
    std::istringstream hex(line.substr(colon + 2));
    unsigned value;
    while (hex >> std::hex >> value) p.bytes.push_back(static_cast<unsigned char>(value));
    EXPECT_EQ(std::to_string(p.bytes.size()), line.substr(open + 2, line.find(' ', open + 2) - open - 2)) << line;
    pieces.push_back(p);
  }
  return pieces;
}

TEST(CodeListing, PrintsTheLinkedPiecesInOrder) {
  const auto r = wb::test::RunShell(kTool + " code listing " + kFixtures + "/passthrough.bin");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Piece> pieces = ParseListing(r.out);
  ASSERT_EQ(pieces.size(), 5u) << r.out;
  const char* const names[] = {"prologue", "stage slot 2", "stage slot 1", "stage slot 3", "epilogue"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(pieces[i].name, names[i]);
  EXPECT_TRUE(pieces[1].bytes.empty());
  EXPECT_TRUE(pieces[3].bytes.empty());
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  auto texts = [](const Piece& p) { return wbtest::Texts(wbtest::Objdump(p.bytes.data(), p.bytes.size(), true)); };
  EXPECT_EQ(texts(pieces[0]), (wbtest::Listing{"push rbp", "mov rbp,rdx", "movaps XMMWORD PTR [rbp+0x1060],xmm6",
                                                "movaps XMMWORD PTR [rbp+0x1070],xmm7"}));
  EXPECT_EQ(texts(pieces[4]), (wbtest::Listing{"movaps xmm6,XMMWORD PTR [rbp+0x1060]",
                                                "movaps xmm7,XMMWORD PTR [rbp+0x1070]", "pop rbp", "ret"}));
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

TEST(CodeListing, FailsClearly) {
  const auto missing = wb::test::RunShell(kTool + " code listing /nonexistent/module.bin");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "wirebench: cannot read /nonexistent/module.bin\n");
  EXPECT_EQ(wb::test::RunShell(kTool + " code listing").status, 2);
}

}  // namespace
