// `wirebench module dump` and `wirebench module resave` on a small blob written by
// tests/tools/make_module_fixtures.py: the JSON tree (checked by Python's json module), the
// byte-identical resave, and clear failures for damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/RunShell.h"

namespace {

const std::string kTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kFixture = std::string(WB_TEST_DATA_DIR) + "/fixtures/small_module.bin";

using Result = wb::test::ShellResult;
using wb::test::RunShell;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "/wb_module_" + std::to_string(getpid()) + "_" + name;
}

TEST(ModuleCommand, DumpPrintsTheTreeAsJson) {
  const std::string json = TempPath("dump.json");
  const Result r = RunShell(kTool + " module dump " + kFixture + " > " + json);
  ASSERT_EQ(r.status, 0) << r.out;
  // Python reads the JSON and answers with what the tree holds.
  const std::string check =
      "import json,sys; t=json.load(open(sys.argv[1])); s=t['components']; "
      "print(t['type'], t['class'], t['label'], [c['class'] for c in s], s[1]['label'], "
      "s[1]['links'], t['links'], t['inputs'], s[0]['outputs'][0]['type'], s[2]['x'])";
  const Result py = RunShell("python3 -c \"" + check + "\" " + json);
  ASSERT_EQ(py.status, 0) << py.out;
  EXPECT_EQ(py.out,
            "1 CInstCustom root ['CInstAllIn', 'CInstCustom', 'CInstAllOut'] inner "
            "[{'from': [0, 0], 'to': [1, 0]}] [{'from': [0, 0], 'to': [1, 0]}, {'from': [1, 0], 'to': [2, 0]}] "
            "[{'type': 2, 'name': 'in'}] 2 30\n");
}

TEST(ModuleCommand, ResaveWritesTheSameBytes) {
  const std::string out = TempPath("resaved.bin");
  const Result r = RunShell(kTool + " module resave " + kFixture + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadAll(out), ReadAll(kFixture));
}

// The header's type id is not checked: a blob whose header names 543 (a kind that makes a module)
// reads as the module it holds, and writing it again keeps 543.
TEST(ModuleCommand, HeaderTypeIdIsKeptAsRead) {
  std::string bytes = ReadAll(kFixture);
  bytes[6] = static_cast<char>(543 & 0xFF);
  bytes[7] = static_cast<char>(543 >> 8);
  const std::string in = TempPath("header543.bin");
  std::ofstream(in, std::ios::binary) << bytes;
  Result r = RunShell(kTool + " module dump " + in);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"inner\""), std::string::npos) << r.out;
  const std::string out = TempPath("header543-resaved.bin");
  r = RunShell(kTool + " module resave " + in + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadAll(out), bytes);
}

TEST(ModuleCommand, DamagedInputFailsWithAClearError) {
  const std::string bytes = ReadAll(kFixture);
  ASSERT_GT(bytes.size(), 40u);
  const std::string cut = TempPath("cut.bin");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
  Result r = RunShell(kTool + " module dump " + cut);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("end of archive"), std::string::npos) << r.out;


  std::string unknown = bytes;
  unknown[30] = 14;  // the first slot's type id becomes an id without a class
  unknown[31] = 0;
  const std::string unknownPath = TempPath("unknown.bin");
  std::ofstream(unknownPath, std::ios::binary) << unknown;
  r = RunShell(kTool + " module resave " + unknownPath + " " + TempPath("never.bin"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Schematic Load: Type (14) not found"), std::string::npos) << r.out;

  r = RunShell(kTool + " module dump " + TempPath("missing.bin"));
  EXPECT_EQ(r.status, 1);
  r = RunShell(kTool + " module dump");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
