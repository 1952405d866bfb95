// `wirebench module dump`, `resave` and `build` on a small blob written by
// tests/tools/make_module_fixtures.py and on a gain schematic given as JSON: the JSON tree
// (checked by Python's json module), the byte-identical resave, the build from a dump, code
// compiled and saved with the module, and clear failures for damaged input. Build and dump as
// each other's inverse over every fixture module and a tree of every kind that keeps a record
// (tests/tools/check_module_json.py reads the records with struct).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/CheckScript.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kModuleCommandTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kFixture = std::string(WB_TEST_DATA_DIR) + "/fixtures/small_module.bin";

using ModuleCommandResult = wb::test::ShellResult;
using wb::test::RunShell;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "/wb_module_" + std::to_string(getpid()) + "_" + name;
}

// `module dump` of the blob into the file `name`, read by Python's json module as `t`; `answer`
// is the statement that prints what the tree holds.
ModuleCommandResult DumpReadByPython(const std::string& blob, const std::string& name, const std::string& answer) {
  const std::string json = TempPath(name);
  const ModuleCommandResult r = RunShell(kModuleCommandTool + " module dump " + blob + " > " + json);
  if (r.status != 0) return r;
  return wb::test::RunPythonProgram("import json,sys; t=json.load(open(sys.argv[1])); " + answer, json);
}

TEST(ModuleCommand, DumpPrintsTheTreeAsJson) {
  const ModuleCommandResult py = DumpReadByPython(kFixture, "dump.json",
                                     "s=t['components']; print(t['type'], t['class'], t['label'], "
                                     "[c['class'] for c in s], s[1]['label'], s[1]['links'], t['links'], "
                                     "t['inputs'], s[0]['outputs'][0]['type'], s[2]['x'])");
  ASSERT_EQ(py.status, 0) << py.out;
  EXPECT_EQ(py.out,
            "1 CInstCustom root ['CInstAllIn', 'CInstCustom', 'CInstAllOut'] inner "
            "[{'from': [0, 0], 'to': [1, 0]}] [{'from': [0, 0], 'to': [1, 0]}, {'from': [1, 0], 'to': [2, 0]}] "
            "[{'type': 2, 'name': 'in'}] 2 30\n");
}

TEST(ModuleCommand, ResaveWritesTheSameBytes) {
  const std::string out = TempPath("resaved.bin");
  const ModuleCommandResult r = RunShell(kModuleCommandTool + " module resave " + kFixture + " " + out);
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
  ModuleCommandResult r = RunShell(kModuleCommandTool + " module dump " + in);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"inner\""), std::string::npos) << r.out;
  const std::string out = TempPath("header543-resaved.bin");
  r = RunShell(kModuleCommandTool + " module resave " + in + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadAll(out), bytes);
}

TEST(ModuleCommand, DamagedInputFailsWithAClearError) {
  const std::string bytes = ReadAll(kFixture);
  ASSERT_GT(bytes.size(), 40u);
  const std::string cut = TempPath("cut.bin");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
  ModuleCommandResult r = RunShell(kModuleCommandTool + " module dump " + cut);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("end of archive"), std::string::npos) << r.out;


  std::string unknown = bytes;
  unknown[30] = 14;  // the first slot's type id becomes an id without a class
  unknown[31] = 0;
  const std::string unknownPath = TempPath("unknown.bin");
  std::ofstream(unknownPath, std::ios::binary) << unknown;
  r = RunShell(kModuleCommandTool + " module resave " + unknownPath + " " + TempPath("never.bin"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Schematic Load: Type (14) not found"), std::string::npos) << r.out;

  r = RunShell(kModuleCommandTool + " module dump " + TempPath("missing.bin"));
  EXPECT_EQ(r.status, 1);
  r = RunShell(kModuleCommandTool + " module dump");
  EXPECT_EQ(r.status, 2);
}

// ===========================================================================================
// module build
// ===========================================================================================

const std::string kGain = std::string(WB_TEST_DATA_DIR) + "/fixtures/gain.json";

// dump, build from that dump, dump again: the same tree.
TEST(ModuleCommand, BuildFromADumpGivesTheSameTree) {
  const std::string first = TempPath("first.json"), built = TempPath("built.bin"), second = TempPath("second.json");
  ASSERT_EQ(RunShell(kModuleCommandTool + " module dump " + kFixture + " > " + first).status, 0);
  const ModuleCommandResult r = RunShell(kModuleCommandTool + " module build " + first + " " + built);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(RunShell(kModuleCommandTool + " module dump " + built + " > " + second).status, 0);
  const ModuleCommandResult py = wb::test::RunPythonProgram(
      "import json,sys; a=json.load(open(sys.argv[1])); b=json.load(open(sys.argv[2])); print(a == b or (a, b))",
      first + " " + second);
  EXPECT_EQ(py.out, "True\n");
}

ModuleCommandResult CheckModuleJson(const std::string& check, const std::string& work) {
  return wb::test::RunCheckScriptWith("check_module_json.py",
                                      std::string(WB_TEST_DATA_DIR) + "/.. " + work + " " + check);
}

// The check's output in a new work folder, as wb::test::CheckOutput gives it.
std::string CheckModuleJsonOutput(const std::string& check) {
  wb::test::TempFolder work;
  return wb::test::CheckOutput(CheckModuleJson(check, work.Path()));
}

TEST(ModuleCommand, BuildAndDumpAreInversesOverEveryKind) {
  EXPECT_EQ(CheckModuleJsonOutput("every-kind"), "ok every-kind\n");
}

TEST(ModuleCommand, BuildAndDumpAreInversesForCodeWrittenByAnotherTool) {
  EXPECT_EQ(CheckModuleJsonOutput("foreign-code"), "ok foreign-code\n");
}

// Kinds built from JSON without pin types adapt their types and grow their connectors as the
// links of the list join them, and a link the schematic window refuses is refused
// (tests/tools/check_link_joins.py: one run of one schematic, one build).
TEST(ModuleCommand, LinksJoinAsTheWindowJoinsDrawnLinks) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_link_joins.py"), "ok joins\n");
}

// The statistics and reading order of `module stats` against a walk of the JSON tree, the help of
// `module dump`, and `module builtin` (tests/tools/check_module_stats.py, one wirebench process).
TEST(ModuleCommand, StatsHelpAndBuiltinModules) {
  wb::test::TempFolder work;
  const ModuleCommandResult r = wb::test::RunCheckScriptWith(
      "check_module_stats.py", std::string(WB_TEST_DATA_DIR) + "/fixtures/module_stats.json " + work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok\n");
}

TEST(ModuleCommand, BuildAndDumpAreInversesOverEveryFixtureModule) {
  wb::test::TempFolder work;
  const ModuleCommandResult r = CheckModuleJson("fixtures", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("ok fixtures\n"), std::string::npos) << r.out;
  // The module blobs among the fixtures: a fixture that stops loading shows here.
  for (const char* name : {"model/fixtures/module_count255_v106.bin", "model/fixtures/module_nested_v120.bin",
                           "model/fixtures/module_link_v77.bin", "model/fixtures/module_mixed_stream_flags_v77.bin",
                           "model/fixtures/module_panel_chains_v61.bin", "model/fixtures/module_panel_chains_v175.bin",
                           "plugin/fixtures/vst3_stereo_midi.bin", "tools/fixtures/midi_through.bin",
                           "tools/fixtures/small_module.bin", "tools/fixtures/two_in_four_out.bin"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
}

// A wireless output read without its partners resolved keeps the stored ones: written again, the
// record still names them (and a module with a stream input of its own still asks for its
// after-load pass).
TEST(ModuleCommand, ResaveKeepsTheStoredPartnersOfWirelessOutputs) {
  wb::test::TempFolder work;
  const std::string built = work.Path() + "/kinds.bin", resaved = work.Path() + "/resaved.bin";
  ASSERT_EQ(RunShell(kModuleCommandTool + " module build " + std::string(WB_TEST_DATA_DIR) + "/fixtures/every_kind.json " + built).status, 0);
  const ModuleCommandResult r = RunShell(kModuleCommandTool + " module resave " + built + " " + resaved);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadAll(resaved), ReadAll(built));
}

// The gain schematic: a mono module input into a DSP code component into a mono module output.
// Its dump, read without an engine (so nothing is compiled), shows the code component's pins
// named by the code: the compiled code was saved with the module and taken back as it is; its
// adaptable pins took the mono type of the module's pins when the module was read.
TEST(ModuleCommand, BuildCompilesCodeAndSavesItWithTheModule) {
  const std::string built = TempPath("gain.bin");
  const ModuleCommandResult r = RunShell(kModuleCommandTool + " module build " + kGain + " " + built);
  ASSERT_EQ(r.status, 0) << r.out;
  const ModuleCommandResult py = DumpReadByPython(built, "gain.json",
                                     "c=t['components']; print(t['label'], [x['class'] for x in c], "
                                     "repr(c[1]['code']), c[1]['inputs'], c[1]['outputs'], c[0]['outputs'], "
                                     "c[2]['inputs'], t['links'], t['inputs'], t['outputs'])");
  ASSERT_EQ(py.status, 0) << py.out;
  EXPECT_EQ(py.out,
            "gain ['CInstAllIn', 'CInstStreamCode', 'CInstAllOut'] 'streamin in; streamout out;\\r\\nout = in * 0.5;\\r\\n' "
            "[{'type': 6, 'name': 'in'}] [{'type': 1, 'name': ''}, {'type': 6, 'name': 'out'}] "
            "[{'type': 6, 'name': ''}] [{'type': 6, 'name': ''}] "
            "[{'from': [0, 0], 'to': [1, 0]}, {'from': [1, 1], 'to': [2, 0]}] "
            "[{'type': 6, 'name': 'In'}] [{'type': 6, 'name': 'Out'}]\n");
}

TEST(ModuleCommand, BuildRefusesBadInputAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    const char* json;
    const char* error;  // part of the message
  };
  const Case cases[] = {
      // The file, the line and column, and the reason, without the JSON library's own prefix.
      {"not json", "{\"type\": 1,\n \"components\": [",
       "bad.json: its JSON does not parse at line 2, column 17: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal\n"},
      {"no module", "{\"type\": 154}", "no module"},
      {"unknown kind", "{\"type\": 1, \"components\": [{\"type\": 14}]}", "Schematic Load: Type (14) not found"},
      {"missing output",
       "{\"type\": 1, \"components\": [{\"type\": 154, \"code\": \"streamout b; b = 1;\"}, {\"type\": 139}],"
       " \"links\": [{\"from\": [0, 2], \"to\": [1, 0]}]}",
       "component 0 has no output 2"},
      {"code elsewhere", "{\"type\": 1, \"components\": [{\"type\": 138, \"code\": \"x\"}]}", "holds no code"},
      // A value of the wrong kind or one that does not fit its field: its place (JSON pointer and
      // line), the value as written and what the field takes.
      {"wrong shape", "{\"type\": 1, \"components\": [{\"type\": \"dsp\"}]}",
       "bad.json: /components/0/type (line 1): \"dsp\" is no number: type takes a whole number from 0 to 65535\n"},
      {"too far", "{\"type\": 1,\n \"components\": [\n  {\"type\": 402, \"x\": 70000}]}",
       "bad.json: /components/0/x (line 3): 70000 does not fit: x takes a whole number from 0 to 65535\n"},
      // A record written by hand must be the kind's record: no shorter, no longer, known kinds of values.
      {"short data", "{\"type\": 1, \"components\": [{\"type\": 138, \"data\": [{\"i32\": 2}]}]}",
       "/components/0/data (line 1): the data ends before the component's record does"},
      {"long data", "{\"type\": 1, \"components\": [{\"type\": 402, \"data\": \"0201030000\"}]}",
       "/components/0/data (line 1): the data holds more than the component's record reads"},
      {"odd hex", "{\"type\": 1, \"components\": [{\"type\": 402, \"data\": \"020\"}]}",
       "/components/0/data (line 1): \"020\" is not pairs of hexadecimal digits"},
      {"value kind", "{\"type\": 1, \"components\": [{\"type\": 402, \"data\": [{\"u24\": 1}]}]}",
       "/components/0/data/0 (line 1): no value kind \"u24\""},
      {"out of range", "{\"type\": 1, \"components\": [{\"type\": 402, \"data\": [{\"u8\": 256}]}]}",
       "/components/0/data/0/u8 (line 1): 256 does not fit: u8 takes a whole number from 0 to 255"},
      {"damaged path", "{\"type\": 1, \"components\": [{\"type\": 401, \"data\": [{\"i32\": 2}, {\"u8\": 1},"
       " {\"i32\": 1}, {\"i32\": -5}]}]}",
       "/components/0 (line 1): Schematic Load: damaged item path"},
      {"module data", "{\"type\": 1, \"components\": [{\"type\": 1, \"data\": \"\"}]}", "/components/0/data (line 1): a module keeps no \"data\""},
  };
  for (const Case& c : cases) {
    const std::string json = TempPath("bad.json"), out = TempPath("kept.bin");
    std::ofstream(json, std::ios::binary) << c.json;
    std::ofstream(out, std::ios::binary) << "old";
    const ModuleCommandResult r = RunShell(kModuleCommandTool + " module build " + json + " " + out);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.name << ": " << r.out;
    EXPECT_EQ(ReadAll(out), "old") << c.name;
  }
  // Code that does not compile is saved all the same, with a warning: the editor keeps such
  // texts too.
  const std::string json = TempPath("broken.json"), out = TempPath("broken.bin");
  std::ofstream(json, std::ios::binary) << "{\"type\": 1, \"components\": [{\"type\": 154, \"code\": \"out = ;\"}]}";
  const ModuleCommandResult r = RunShell(kModuleCommandTool + " module build " + json + " " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("the code does not compile (line 1, column"), std::string::npos) << r.out;
  const ModuleCommandResult dump = RunShell(kModuleCommandTool + " module dump " + out);
  EXPECT_NE(dump.out.find("\"code\": \"out = ;\""), std::string::npos) << dump.out;
}

}  // namespace
