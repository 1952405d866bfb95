// The vendor device components through `wirebench run` against stand-in libraries that the tests
// build from C (tests/tools/standins), one check script per family with its cases in one batch.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

std::string VendorDevicesRunCheck(const std::string& script) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScriptWith(script, std::string(WB_STANDIN_DIR) + " " + work.Path());
  return wb::test::CheckOutput(r);
}

TEST(VendorDevicesRun, PhidgetsAgainstTheirStandIn) {
  EXPECT_EQ(VendorDevicesRunCheck("check_phidgets.py"), "ok address\nok ifkit\nok lcd\nok spatial\nok ir\nok motion\nok sensors\nok missing\n");
}

}  // namespace

namespace {

TEST(VendorDevicesRun, LabJackAgainstItsStandIn) { EXPECT_EQ(VendorDevicesRunCheck("check_labjack.py"), "ok labjack\n"); }

}  // namespace

namespace {

TEST(VendorDevicesRun, XimeaAgainstItsStandIn) { EXPECT_EQ(VendorDevicesRunCheck("check_ximea.py"), "ok ximea\n"); }

// The energy monitor's start, reads and data texts against its scripted bridge, and its missing
// libraries and a bridge library without the bridge.
TEST(VendorDevicesRun, OwlAgainstItsStandInBridge) {
  EXPECT_EQ(VendorDevicesRunCheck("check_owl.py"), "ok owl\nok missing\n");
}

}  // namespace
