// `wirebench render` on module blobs written by tests/tools/make_render_fixtures.py: the WAV files
// it writes are checked sample for sample with numpy by tests/tools/check_render.py; files it
// cannot read and wrong usage fail clearly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kRenderCommandTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kRenderCommandFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures";
const char* const kRenderCommandCheck = "check_render.py";

using wb::test::RunCheckScriptWith;
using wb::test::RunShell;

TEST(RenderCommand, RenderedFilesMatchNumpy) {
  wb::test::TempFolder work;
  const auto r =
      RunCheckScriptWith(kRenderCommandCheck, kRenderCommandFixtures + " " + work.Path() +
                                     " passthrough odd-block pcm-input split short silence narrow-input gain midi");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "ok passthrough\nok odd-block\nok pcm-input\nok split\nok short\nok silence\nok narrow-input\nok gain\n"
            "ok midi\n");
}

// MIDI files of mido with tempo changes reach the module at the frames mido computes; AIFF and
// MP3 input written by sox renders at its own rate and length (tests/tools/check_render_media.py).
TEST(RenderCommand, MediaFilesOfOtherProgramsRender) {
  wb::test::TempFolder work;
  const auto r = RunCheckScriptWith("check_render_media.py", kRenderCommandFixtures + " " + work.Path() + " tempo sox-input");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok tempo\nok sox-input\n");
}

TEST(RenderCommand, UnreadableInputFailsWithAClearMessage) {
  wb::test::TempFolder work;
  const std::string garbage = work.Path() + "/garbage.bin";
  std::ofstream(garbage) << "this is not a module and not a wave file";
  const std::string pass = kRenderCommandFixtures + "/passthrough.bin";
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {work.Path() + "/missing.bin", 1, "wirebench: cannot read " + work.Path() + "/missing.bin"},
      {garbage, 1, "wirebench: " + garbage + ": "},
      {pass + " --in " + garbage, 1, "wirebench: cannot read " + garbage},
      {pass + " --in " + work.Path() + "/none.wav", 1, "wirebench: cannot read"},
      {pass + " --midi " + garbage, 1, "wirebench: cannot read " + garbage + ": not a standard MIDI file"},
      {pass + " --out " + work.Path() + "/no/such/folder.wav --frames 10", 1, "wirebench: cannot write"},
      {pass + " --block 0", 2, "wirebench render: --block takes a whole number from 1 to 65536"},
      {pass + " --rate x", 2, "wirebench render: --rate takes a whole number"},
      {pass + " --frames", 2, "wirebench render: --frames needs a value"},
      {pass + " --loud", 2, "wirebench render: unknown option --loud"},
      {"", 2, "wirebench render: no module file"},
  };
  for (const Case& c : cases) {
    const auto r = RunShell(kRenderCommandTool + " render " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.args << "\n" << r.out;
  }
}

}  // namespace
