// DSP programs run with `wirebench dsp run` and checked against numpy, many at once.
//
// Each case is run for its samples on its inputs; then one python run (Debian's python3 with
// numpy) computes every case's expected lanes and compares them with what the program printed.
// The expected code is python that sets `want`, a list with one array per stream output (shape
// (n, 4) or (4,), one row per sample), from `x` (a dict of float32 arrays of shape (n, 4), one
// per input), `xd` (the same values as float64) and `n` (the sample count). The dtype of each
// wanted array decides how the printed lanes are read: float32 lanes are compared as float32,
// float64 lanes as float64. Without a tolerance the lanes must be equal, NaN matching NaN and
// zeros keeping their sign; with one, each lane may differ by that relative (and absolute) error.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunShell.h"

namespace wb::test {

struct DspNumpyCase {
  const char* name;
  const char* dsp;
  const char* inputs;    // "NAME=V[,V...]" separated by blanks; "a|b|c|d" gives one value a lane
  const char* expected;  // python setting `want`
  double tolerance = 0;
  int samples = 4;
};

// The failures, one paragraph each; empty when every case agrees with numpy. The prelude is
// python run first (helpers that the expected codes share).
inline std::string CheckDspWithNumpy(const std::vector<DspNumpyCase>& cases, const std::string& prelude = "") {
  const std::string tool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
  const std::string dir = testing::TempDir() + "/wb_dspnp_" + std::to_string(getpid()) + "_";
  std::string failures;
  std::string script =
      "import sys, numpy as np\n"
      "np.seterr(all='ignore')\n"
      "def inputs(specs, n):\n"
      "    x, xd = {}, {}\n"
      "    for spec in specs:\n"
      "        name, values = spec.split('=', 1)\n"
      "        rows = [[float(v) for v in item.split('|')] for item in values.split(',')]\n"
      "        rows = [r * 4 if len(r) == 1 else r for r in rows]\n"
      "        xd[name] = np.array([rows[k % len(rows)] for k in range(n)], dtype=np.float64)\n"
      "        x[name] = xd[name].astype(np.float32)\n"
      "    return x, xd\n"
      "def printed(path, n):\n"
      "    outs = []\n"
      "    for k, line in enumerate(open(path).read().split('\\n')[:n]):\n"
      "        f = line.split()\n"
      "        assert int(f[0]) == k, line\n"
      "        for o in range(len(f) // 5):\n"
      "            if k == 0: outs.append([])\n"
      "            outs[o].append([float(v) for v in f[2 + 5 * o:6 + 5 * o]])\n"
      "    return [np.array(o, dtype=np.float64) for o in outs]\n"
      "def same(got, want, tol):\n"
      "    both_nan = np.isnan(got) & np.isnan(want)\n"
      "    if tol == 0:\n"
      "        ok = both_nan | ((got == want) & (np.signbit(got) == np.signbit(want)))\n"
      "    else:\n"
      "        ok = both_nan | np.isclose(got, want, rtol=tol, atol=tol)\n"
      "    return bool(np.all(ok))\n"
      "bad = 0\n"
      "def check(name, path, specs, n, tol, compute):\n"
      "    global bad\n"
      "    x, xd = inputs(specs, n)\n"
      "    want = compute(x, xd, n)\n"
      "    got = printed(path, n)\n"
      "    if len(got) != len(want):\n"
      "        print(name, ': got', len(got), 'outputs, want', len(want)); bad += 1; return\n"
      "    for o, w in enumerate(want):\n"
      "        w = np.broadcast_to(np.asarray(w), (n, 4))\n"
      "        g = got[o].astype(w.dtype) if w.dtype in (np.float32, np.float64) else got[o]\n"
      "        if not same(g, w.astype(g.dtype), tol):\n"
      "            print(name, ': output', o, '\\n  got ', g.tolist(), '\\n  want', w.tolist()); bad += 1\n" +
      prelude + "\n";
  int index = 0;
  for (const DspNumpyCase& c : cases) {
    const std::string base = dir + std::to_string(index++);
    std::ofstream(base + ".dsp", std::ios::binary) << c.dsp;
    std::string toolArgs, specs;
    for (std::string rest = c.inputs; !rest.empty();) {
      const size_t end = rest.find(' ');
      const std::string spec = rest.substr(0, end);
      toolArgs += " --in '" + spec + "'";
      specs += "'" + spec + "', ";
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    const ShellResult run = RunShell(tool + " dsp run " + base + ".dsp --samples " + std::to_string(c.samples) +
                                     toolArgs + " > " + base + ".out");
    if (run.status != 0) {
      failures += std::string(c.name) + ": dsp run failed: " + run.out + "\n";
      continue;
    }
    script += "def compute_" + std::to_string(index) + "(x, xd, n):\n";
    for (std::string rest = c.expected; !rest.empty();) {
      const size_t end = rest.find('\n');
      script += "    " + rest.substr(0, end) + "\n";
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    script += "    return want\n";
    char tolerance[32];
    std::snprintf(tolerance, sizeof tolerance, "%.17g", c.tolerance);
    script += "check('" + std::string(c.name) + "', '" + base + ".out', [" + specs + "], " +
              std::to_string(c.samples) + ", " + tolerance + ", compute_" + std::to_string(index) + ")\n";
  }
  script += "print('ok' if bad == 0 else 'failed')\n";
  std::ofstream(dir + "check.py", std::ios::binary) << script;
  const ShellResult py = RunShell("/usr/bin/python3 " + dir + "check.py");
  if (py.out != "ok\n") failures += py.out;
  return failures;
}

}  // namespace wb::test
