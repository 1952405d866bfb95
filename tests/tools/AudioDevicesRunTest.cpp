// `wirebench run` in the editing environment's run mode (--ruby-timeout) opens the ASIO driver
// that a schematic's ASIO output saved (the default JACK server, a dummy one started here), and
// the settings selector's "ASIO Frames Prefered Size" shows the server's block size; without a
// server the run goes on with no driver (0).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/DummyJackServer.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kModule = std::string(WB_TEST_DATA_DIR) + "/fixtures/asio_buffer.json";

TEST(AudioDevicesRun, SavedAsioDriverOpensAndShowsItsBufferSize) {
  if (access("/usr/bin/jackd", X_OK) != 0) GTEST_SKIP() << "no jackd";
  wb::test::TempFolder work;
  const std::string blob = work.Path() + "/asio.wbm";
  ASSERT_EQ(wb::test::RunShell(kTool + " module build " + kModule + " " + blob).status, 0);
  const std::string server = "wbrun" + std::to_string(getpid());
  const std::string run = "JACK_DEFAULT_SERVER=" + server + " " + kTool + " run " + blob + " --ruby-timeout 1000";

  const auto none = wb::test::RunShell(run + " 2>/dev/null");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "Buffer = 0\n");

  wbtest::DummyJackServer jack(server);
  ASSERT_TRUE(jack.Running());
  ASSERT_EQ(wb::test::RunShell("JACK_DEFAULT_SERVER=" + server + " jack_wait -w -t 10 >/dev/null").status, 0);
  const auto opened = wb::test::RunShell(run);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.out, "Buffer = 256\n");
}

}  // namespace
