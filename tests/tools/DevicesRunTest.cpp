// The serial, HID, board, telemetry and controller components against stand-ins that the python
// checks of tests/tools make (pseudo-terminals, FIFOs, UDP on 127.0.0.1, stand-in libraries):
// one `wirebench run` per case, with the device settings pointing at the stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kDevicesRunCheck = "check_devices.py";
const std::string kStandIns = "WB_STANDIN_DIR=" + std::string(WB_STANDIN_DIR);

TEST(DevicesRun, ComPortTalksToAPseudoTerminal) { EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "comport", kStandIns)); }

TEST(DevicesRun, HidExchangesReportsWithAStandIn) { EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "hid", kStandIns)); }

TEST(DevicesRun, RacingTelemetryArrivesOverUdp) { EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "racing", kStandIns)); }

TEST(DevicesRun, EmacsysBoardAndModemAgainstAStandIn) {
  EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "emacsys", kStandIns));
}

TEST(DevicesRun, JoysticksAndGamepadsReadEvdevRecords) {
  EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "controllers", kStandIns));
}

TEST(DevicesRun, DmxPacketsThroughAStandInFtdiLibrary) { EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "dmx", kStandIns)); }

TEST(DevicesRun, KestrixBoardAndSprockletsOverUsbAndBluetooth) {
  EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "kestrix kestrixbt", kStandIns));
}

TEST(DevicesRun, WiiRemotesThroughAStandInLibrary) { EXPECT_TRUE(wb::test::CasesPass(kDevicesRunCheck, "wiimote", kStandIns)); }

}  // namespace
