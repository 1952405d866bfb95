// The device components that only the 32-bit build drives, through its `wirebench run` against
// stand-in libraries that the tests build from C (tests/tools/standins): one check script per
// family, each with its table of cases in one batch process.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Check(const std::string& script) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/" + script + " " +
                                    std::string(WB_BINARY_DIR) + "/bin/wirebench " + WB_STANDIN_DIR + " " + work.Path());
  return r.out + (r.status == 0 ? "" : "(exit status " + std::to_string(r.status) + ")\n");
}

TEST(X86OnlyDevicesRun, BoardsAgainstTheirStandIn) {
  EXPECT_EQ(Check("check_mcdaq.py"), "ok 1208fs\nok 1608fs\nok usbtemp\nok status\nok missing\n");
}

TEST(X86OnlyDevicesRun, ZigbeeAgainstItsStandIn) {
  EXPECT_EQ(Check("check_netvox.py"), "ok coordinator\nok devices\nok missing\n");
}

}  // namespace
