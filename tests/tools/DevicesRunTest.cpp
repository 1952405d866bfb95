// The serial, HID, board, telemetry and controller components against stand-ins that the python
// checks of tests/tools make (pseudo-terminals, FIFOs, UDP on 127.0.0.1, stand-in libraries):
// one `wirebench run` per case, with the device settings pointing at the stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const std::string kStandIns = "WB_STANDIN_DIR=" + std::string(WB_STANDIN_DIR);
// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kDevicesRunCases("check_devices.py",
                                        "comport hid racing emacsys controllers dmx kestrix kestrixbt wiimote", kStandIns);

TEST(DevicesRun, ComPortTalksToAPseudoTerminal) { EXPECT_TRUE(kDevicesRunCases.CasesPass("comport")); }

TEST(DevicesRun, HidExchangesReportsWithAStandIn) { EXPECT_TRUE(kDevicesRunCases.CasesPass("hid")); }

TEST(DevicesRun, RacingTelemetryArrivesOverUdp) { EXPECT_TRUE(kDevicesRunCases.CasesPass("racing")); }

TEST(DevicesRun, EmacsysBoardAndModemAgainstAStandIn) {
  EXPECT_TRUE(kDevicesRunCases.CasesPass("emacsys"));
}

TEST(DevicesRun, JoysticksAndGamepadsReadEvdevRecords) {
  EXPECT_TRUE(kDevicesRunCases.CasesPass("controllers"));
}

TEST(DevicesRun, DmxPacketsThroughAStandInFtdiLibrary) { EXPECT_TRUE(kDevicesRunCases.CasesPass("dmx")); }

TEST(DevicesRun, KestrixBoardAndSprockletsOverUsbAndBluetooth) {
  EXPECT_TRUE(kDevicesRunCases.CasesPass("kestrix kestrixbt"));
}

TEST(DevicesRun, WiiRemotesThroughAStandInLibrary) { EXPECT_TRUE(kDevicesRunCases.CasesPass("wiimote")); }

}  // namespace
