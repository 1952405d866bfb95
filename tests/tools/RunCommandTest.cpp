// `wirebench run` on small schematics written as JSON by tests/tools/check_run.py, every printed
// value compared with what python computes on its own (numpy float32, the model's conversions,
// whole ticker periods, a float32 recurrence for DSP code); and its refusals: an unknown input, a
// value the input's type cannot take, a file that does not load and wrong usage each fail with
// one clear line before anything runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kRunCommandTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const char* const kRunCommandCheck = "check_run.py";
const std::string kRunCommandFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures";

using wb::test::RunShell;

TEST(RunCommand, PrintedValuesMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass(kRunCommandCheck, "values conversions tickers dsp samples-option wireless code-edited"));
}

// The after-load trigger, the shell-execute component's report through its ticker, stream value
// samplers without a Mono output and the printed infinities and NaN, in one run
// (tests/tools/check_run_reports.py).
TEST(RunCommand, ReportsOfLoadChildProcessesAndStreamReaders) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_run_reports.py"), "ok reports\n");
}

// The MIDI message components, with the messages built and read by python's mido
// (tests/tools/check_midi_run.py).
TEST(RunCommand, MidiMessageComponentsMatchMido) {
  EXPECT_TRUE(wb::test::CasesPass("check_midi_run.py", "split event note filters sysex"));
}

// The wave file components on files written by python's wave module, struct and sox, their
// samples compared with numpy's, and the files they save read back by wave and struct
// (tests/tools/check_wave_run.py).
TEST(RunCommand, WaveFileComponentsMatchNumpy) {
  EXPECT_TRUE(wb::test::CasesPass("check_wave_run.py", "load array save render"));
}

// A module whose inputs of several types go straight to outputs of the same types.
const char* const kInputs =
    R"({"type": 1, "label": "ins", "components": [
  {"type": 138, "label": "f", "x": 1, "y": 2, "outputs": [{"type": 2}]},
  {"type": 138, "label": "i", "x": 1, "y": 4, "outputs": [{"type": 3}]},
  {"type": 138, "label": "b", "x": 1, "y": 6, "outputs": [{"type": 15}]},
  {"type": 138, "label": "t", "x": 1, "y": 8, "outputs": [{"type": 9}]},
  {"type": 138, "label": "m", "x": 1, "y": 10, "outputs": [{"type": 4}]},
  {"type": 138, "label": "c", "x": 1, "y": 12, "outputs": [{"type": 13}]},
  {"type": 138, "label": "pa", "x": 1, "y": 14, "outputs": [{"type": 29}]},
  {"type": 138, "label": "v", "x": 1, "y": 16, "outputs": [{"type": 7}]},
  {"type": 139, "label": "out", "x": 20, "y": 2, "inputs": [{"type": 2}]}],
 "links": [{"from": [0, 0], "to": [8, 0]}]})";

TEST(RunCommand, RefusalsSayWhyAndRunNothing) {
  wb::test::TempFolder work;
  const std::string ins = work.Path() + "/ins.json";
  std::ofstream(ins) << kInputs;
  const std::string cut = work.Path() + "/cut.bin";
  {
    std::ifstream in(kRunCommandFixtures + "/small_module.bin", std::ios::binary);
    std::string bytes(40, '\0');
    in.read(bytes.data(), 40);
    std::ofstream(cut, std::ios::binary) << bytes;
  }
  const std::string unknownKind = work.Path() + "/unknown.json";
  std::ofstream(unknownKind) << R"({"type": 1, "components": [{"type": 31999}]})";
  // A module input of no type yet, to an output of none: its source takes the type of what the
  // first step feeds it.
  const std::string adaptable = work.Path() + "/adaptable.json";
  std::ofstream(adaptable) << R"({"type": 1, "components": [{"type": 138, "label": "x", "x": 1, "y": 2},
    {"type": 139, "label": "y", "x": 20, "y": 2}], "links": [{"from": [0, 0], "to": [1, 0]}]})";
  const std::string broken = work.Path() + "/broken.json";
  std::ofstream(broken) << "{\"type\": 1,\n \"components\": [}}";
  struct Case {
    std::string args;
    int status;
    std::string output;  // the whole output, or its start when it ends in "..."
  };
  const Case cases[] = {
      {ins + " --step f=1 --step nope=1", 1,
       "wirebench: step 2 (nope=1): the module has no input named nope (its inputs: f, i, b, t, m, c, pa, v)\n"},
      {ins + " --step f=abc", 1, "wirebench: step 1 (f=abc): the value abc is not JSON (a text goes in double quotes)\n"},
      {ins + " --step 'f=\"1\"'", 1, "wirebench: step 1 (f=\"1\"): a Float input takes a number, not \"1\"\n"},
      {ins + " --step i=2.5", 1,
       "wirebench: step 1 (i=2.5): an Int input takes a whole number from -2147483648 to 2147483647, not 2.5\n"},
      {ins + " --step i=2147483648", 1,
       "wirebench: step 1 (i=2147483648): an Int input takes a whole number from -2147483648 to 2147483647, not "
       "2147483648\n"},
      {ins + " --step b=1", 1, "wirebench: step 1 (b=1): a Boolean input takes true or false, not 1\n"},
      {ins + " --step t=1", 1, "wirebench: step 1 (t=1): a Trigger input takes no value (NAME! sends a trigger)\n"},
      {ins + " --step 'm=\"9G\"'", 1,
       "wirebench: step 1 (m=\"9G\"): a Midi input takes its bytes as hexadecimal text (\"90 3C 64\"), not \"9G\"\n"},
      {ins + " --step 'm=\"903\"'", 1,
       "wirebench: step 1 (m=\"903\"): a Midi input takes whole bytes as hexadecimal text (\"90 3C 64\"), not \"903\"\n"},
      {ins + " --step c=-1", 1, "wirebench: step 1 (c=-1): a Colour input takes a whole number from 0 to 4294967295, not -1\n"},
      {ins + " --step 'pa=[[1]]'", 1, "wirebench: step 1 (pa=[[1]]): a PointArray input takes [x, y], not [1]\n"},
      {ins + " --step v=1", 1, "wirebench: step 1 (v=1): a View input takes no value from the command line\n"},
      {ins + " --step v!", 1, "wirebench: step 1 (v!): input v (View) takes no trigger\n"},
      {adaptable + " --step x=2.5 --step x! --step 'x=\"s\"'", 1,
       "wirebench: step 3 (x=\"s\"): input x was fed Float values; it takes no String value now\n"},
      {adaptable + " --step x! --step x=1", 1,
       "wirebench: step 2 (x=1): input x was fed a trigger first; it takes triggers only\n"},
      {adaptable + " --step 'x={}'", 1, "wirebench: step 1 (x={}): no connector type takes {}\n"},
      {work.Path() + "/missing.bin", 1, "wirebench: cannot read " + work.Path() + "/missing.bin: No such file or directory\n"},
      {cut, 1, "wirebench: " + cut + ": unexpected end of archive\n"},
      {unknownKind, 1, "wirebench: " + unknownKind + ": Schematic Load: Type (31999) not found\n"},
      {broken, 1,
       "wirebench: " + broken +
           ": its JSON does not parse at line 2, column 17: syntax error while parsing value - unexpected '}'; expected '[', "
           "'{', or a literal\n"},
      {"", 2, "wirebench run: no file\n..."},
      {ins + " --step f", 2, "wirebench run: step f: not NAME=VALUE, NAME!, wait:MS, sleep:MS, samples:N, play, stop, locate:BEATS, a panel's "
       "move:X,Y, down:X,Y, up:X,Y, click:X,Y, drag:X1,Y1,X2,Y2, wheel:X,Y,N, drop:X,Y,PATH, key:KEYS or type:TEXT\n..."},
      {ins + " --step wait:-1", 2, "wirebench run: step wait:-1: wait: takes a whole number from 0 to 86400000, not -1\n..."},
      {ins + " --step sleep:60001", 2, "wirebench run: step sleep:60001: sleep: takes a whole number from 0 to 60000, not 60001\n..."},
      {ins + " --samples x", 2, "wirebench run: --samples takes a whole number from 0 to 2147483647, not x\n..."},
      {ins + " --rate 0", 2, "wirebench run: --rate takes a whole number from 1 to 1536000, not 0\n..."},
      {ins + " --step", 2, "wirebench run: --step needs a value\n..."},
      {ins + " --loud", 2, "wirebench run: unknown option --loud\n..."},
  };
  for (const Case& c : cases) {
    const auto r = RunShell(kRunCommandTool + " run " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    if (c.output.size() > 3 && c.output.ends_with("...")) {
      const std::string start = c.output.substr(0, c.output.size() - 3);
      EXPECT_EQ(r.out.substr(0, start.size()), start) << c.args;
    } else {
      EXPECT_EQ(r.out, c.output) << c.args;
    }
  }
}

// The form of the printed lines: a module blob runs as its JSON does, unnamed outputs are named
// as the host names unnamed channels, and a trigger into a value input changes nothing.
TEST(RunCommand, BlobsRunAsTheirJsonAndUnnamedOutputsGetTheHostsNames) {
  wb::test::TempFolder work;
  const auto fromBlob = RunShell(kRunCommandTool + " run " + kRunCommandFixtures + "/small_module.bin --step in=0.5 --step in!");
  EXPECT_EQ(fromBlob.status, 0) << fromBlob.out;
  EXPECT_EQ(fromBlob.out, "out = 0\nout = 0.5\nout = 0.5\n");
  ASSERT_EQ(RunShell(kRunCommandTool + " module dump " + kRunCommandFixtures + "/small_module.bin > " + work.Path() + "/small.json").status, 0);
  const auto fromJson = RunShell(kRunCommandTool + " run " + work.Path() + "/small.json --step in=0.5 --step in!");
  EXPECT_EQ(fromJson.out, fromBlob.out);

  // midi_through: unnamed outputs (a Stream output made Mono by the host linking, and a Midi one).
  const auto midi = RunShell(kRunCommandTool + " run " + kRunCommandFixtures + "/midi_through.bin --step 'Notes=\"80 3C 00\"' --step samples:1");
  EXPECT_EQ(midi.status, 0) << midi.out;
  EXPECT_EQ(midi.out, "Out1 = null\nOut2 = []\nOut1 = null\nOut2 = [\"80 3C 00\"]\nOut1 = 0\nOut2 = []\n");
}

}  // namespace
