// The logic and data kinds through `wirebench run`: schematics written as JSON by
// tests/tools/check_logic_run.py, every printed value compared with what python computes from the
// kinds' rules (counts, limits, edges, loop steps in int and float32, lookups, timer ticks and float
// slides driven by wait: steps, a bus built at the top and taken apart in a module, selectors and a
// multiplexer on one index, memory blocks made, cut, read back and reloaded, the sample rate asked
// for and a saved system time, streams added by a modulation matrix as its routing text says,
// dynamic wireless ends renamed at run time, assembler code reading memory blocks and lists, the
// wave memory streams reading and writing blocks sample by sample, the wavetable reader and the
// mipmap levels of a block of waves (one-pole and FFT), streams switched by a selector and a
// multiplexer, Mono streams carried over a bus into a module, a
// modulation matrix's routes drawn, random integers from the runtime's generator).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kLogicRunCheck = "check_logic_run.py";
const char* const kRetired = "check_retired.py";

TEST(LogicRun, TriggerCounterLoopAndTimerKindsMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass(kLogicRunCheck, "counter updown divider edges transition loop ifthenelse timer slide "
                                          "index bus routing memory host matrix dynamic memcode wave wavearray "
                                          "table mipmap streamroute busstream busdrawing drawing rand"));
}

// Retired kinds in blobs that python writes from the record layout: modules in their place, their
// data consumed, the module wrapper's pins made, damaged counts refused; the old value controls,
// the old panel and the older panel kinds keep their data and save it back; the kinds that sent
// triggers once loaded send them out of their modules.
TEST(LogicRun, RetiredKindsLoadAsModulesFromPythonWrittenBlobs) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder(kRetired), "ok retired\nok transforms\nok valuecontrols\nok loadtriggers\n");
}

}  // namespace
