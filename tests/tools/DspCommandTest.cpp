// `wirebench dsp translate` and `wirebench dsp run`: small programs translated, assembled and
// run sample by sample, their stream outputs compared lane by lane with numpy (float32 where
// the lanes are floats); syntax errors with their position.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/support/DspNumpy.h"
#include "tests/support/RunShell.h"

namespace {

const std::string kDspCommandTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";

using wb::test::RunShell;
using Result = wb::test::ShellResult;

// The process id in the file name keeps test processes that run at the same time from overwriting
// each other's programs. The unnamed stream is destroyed at the end of its statement, which
// flushes and closes the file before a caller hands the path to the tool.
std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "/wb_dsp_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(DspCommand, RunsProgramsAsNumpyComputesThem) {
  // Commas separate samples and bars separate lanes; `want` lists the expected outputs in the
  // order the program declares them. In "integers", the lane -7.9 gives i = -7 and j = -21, halved
  // to -10 because division truncates towards zero, so out is -17; numpy's // alone would floor to
  // -11, hence the double negation. In "doubles", the hex literal is the bit pattern of 1.5, so
  // the lane 2 gives 5.5.
  const std::vector<wb::test::DspNumpyCase> cases = {
      {"gain", "streamin in; streamout out; out = in * 0.5;", "in=1,2|3|4|5,-1.25,1e-30",
       "want = [x['in'] * np.float32(0.5)]"},
      {"mix",
       "streamin a, b; streamout s, d; float t; t = (a + b) * (a - b) / b; s = t - a; d = t;",
       "a=1|2|3|4,0.5,-7 b=3,0.25|0.5|-2|8",
       "t = ((x['a'] + x['b']) * (x['a'] - x['b'])) / x['b']\nwant = [t - x['a'], t]"},
      {"accumulate", "streamin a; streamout out; float acc; acc += a; out = acc;", "a=1|2|3|4,0.1,-0.7,3e5",
       "want = [np.cumsum(x['a'], axis=0, dtype=np.float32)]"},
      {"integers",
       "streamin a; streamout out; int i, j; i = a; j = i * 3; j = j / 2; out = j + i;",
       "a=7.9|-7.9|100|-3,1e6|0|1|2",
       "i = np.trunc(x['a']).astype(np.int64)\n"
       "j = i * 3\nj = np.where(j < 0, -((-j) // 2), j // 2)\nwant = [(j + i).astype(np.float32)]"},
      {"doubles",
       "streamin a; streamdoubleout out; double d; d = a; d = d * d + 0x3ff8000000000000; out = d;",
       "a=1.5|2|-3|0.1",
       "d = x['a'].astype(np.float64)\nwant = [d * d + 1.5]"},
      {"stages",
       "streamin a; streamout out; float k, m; stage(0) { k = 2; } stage(1) { m = a * k; } out = m + 1;",
       "a=1|2|3|4,5",
       "want = [x['a'] * np.float32(2) + np.float32(1)]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases), "");
}

TEST(DspCommand, TranslatePrintsTheTextOrWhereReadingStopped) {
  const std::string good = WriteTemp("good.dsp", "streamin in; streamout out; out = in * 0.5;");
  const Result ok = RunShell(kDspCommandTool + " dsp translate " + good);
  EXPECT_EQ(ok.status, 0) << ok.out;
  // The 46 characters cover just the two stream declarations and the constant 0.5 lifted into a
  // named variable; the code after them is not compared.
  EXPECT_EQ(ok.out.substr(0, 46), "streamin in;\nstreamout out;\nfloat _F_0P5=0.5;\n");

  const std::string bad = WriteTemp("bad.dsp", "streamout out;\nhop(12) { out = 1; }\n");
  const Result syntax = RunShell(kDspCommandTool + " dsp translate --target x86 " + bad);
  EXPECT_EQ(syntax.status, 1);
  // Lines and columns count from 1: "hop(" fills columns 1 to 4, so the refused count starts at
  // column 5, and the message quotes the line from there.
  EXPECT_EQ(syntax.out, "line 2, column 5: syntax error near: 12) { out = 1; }\n");

  const std::string reserved = WriteTemp("reserved.dsp", "float xmm0;");
  const Result name = RunShell(kDspCommandTool + " dsp translate " + reserved);
  EXPECT_EQ(name.status, 1);
  EXPECT_EQ(name.out, "line 1, column 7: reserved name 'xmm0' (a register name) near: xmm0;\n");

  // The large-array warning is a message, not a refusal: the text translates and assembles.
  const std::string large = WriteTemp("large.dsp", "float a, c[999999994];");
  const Result big = RunShell(kDspCommandTool + " dsp translate " + large);
  EXPECT_EQ(big.status, 0) << big.out;
}

}  // namespace
