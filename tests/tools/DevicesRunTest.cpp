// The serial, HID, board, telemetry and controller components against stand-ins that the python
// checks of tests/tools make (pseudo-terminals, FIFOs, UDP on 127.0.0.1, stand-in libraries):
// one `wirebench run` per case, with the device settings pointing at the stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Check(const std::string& script, const std::string& cases) {
  wb::test::TempFolder work;
  const auto r =
      wb::test::RunCheckScriptWith(script, work.Path() + " " + cases, "WB_STANDIN_DIR=" + std::string(WB_STANDIN_DIR));
  return wb::test::CheckOutput(r);
}

TEST(DevicesRun, ComPortTalksToAPseudoTerminal) { EXPECT_EQ(Check("check_devices.py", "comport"), "ok comport\n"); }

}  // namespace

namespace {
TEST(DevicesRun, HidExchangesReportsWithAStandIn) { EXPECT_EQ(Check("check_devices.py", "hid"), "ok hid\n"); }
}  // namespace

namespace {
TEST(DevicesRun, RacingTelemetryArrivesOverUdp) { EXPECT_EQ(Check("check_devices.py", "racing"), "ok racing\n"); }
}  // namespace

namespace {
TEST(DevicesRun, EmacsysBoardAndModemAgainstAStandIn) { EXPECT_EQ(Check("check_devices.py", "emacsys"), "ok emacsys\n"); }
}  // namespace

namespace {
TEST(DevicesRun, JoysticksAndGamepadsReadEvdevRecords) {
  EXPECT_EQ(Check("check_devices.py", "controllers"), "ok controllers\n");
}
}  // namespace

namespace {
TEST(DevicesRun, DmxPacketsThroughAStandInFtdiLibrary) { EXPECT_EQ(Check("check_devices.py", "dmx"), "ok dmx\n"); }
}  // namespace

namespace {
TEST(DevicesRun, KestrixBoardAndSprockletsOverUsbAndBluetooth) {
  EXPECT_EQ(Check("check_devices.py", "kestrix kestrixbt"), "ok kestrix\nok kestrixbt\n");
}
}  // namespace

namespace {
TEST(DevicesRun, WiiRemotesThroughAStandInLibrary) { EXPECT_EQ(Check("check_devices.py", "wiimote"), "ok wiimote\n"); }
}  // namespace
