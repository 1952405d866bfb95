// The game controllers' conversions that no stand-in reaches: hat angles of every direction,
// rumble speeds, and the instance GUID text of an evdev id.
#include <gtest/gtest.h>

#include "components/devices/controllers/InstGameControllers.h"
#include "util/StringUtils.h"

namespace {

TEST(GameControllers, HatAnglesRunClockwiseFromUp) {
  struct Case {
    int x, y;
    unsigned angle;
  };
  // Angles are hundredths of a degree and negative y is up, so {1, 0} gives 9000; a centred hat
  // gives all ones. Only the signs count: {5, -7} equals {1, -1}.
  const Case cases[] = {{0, 0, 0xFFFFFFFFu}, {0, -1, 0},      {1, -1, 4500},   {1, 0, 9000},   {1, 1, 13500},
                        {0, 1, 18000},       {-1, 1, 22500},  {-1, 0, 27000},  {-1, -1, 31500}, {5, -7, 4500}};
  for (const Case& c : cases) EXPECT_EQ(wb::controllers::HatAngle(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(GameControllers, MotorSpeedsAreClampedAndTruncated) {
  EXPECT_EQ(wb::controllers::MotorSpeed(1.5f), 65535u);
  EXPECT_EQ(wb::controllers::MotorSpeed(-0.2f), 0u);
  // Half of 65535 is 32767.5, and the fraction is dropped, not rounded up.
  EXPECT_EQ(wb::controllers::MotorSpeed(0.5f), 32767u);
}

TEST(GameControllers, GuidTextHoldsTheEvdevId) {
  input_id id{};
  id.bustype = 0x0003;
  id.vendor = 0x045E;
  id.product = 0x028E;
  id.version = 0x0114;
  const CString text = wb::controllers::ControllerGuid(id, "/dev/input/event7");
  GUID guid{};
  ASSERT_TRUE(ParseGuid(text, guid)) << text.GetString();
  // Vendor fills the high 16 bits and product the low 16.
  EXPECT_EQ(guid.Data1, 0x045E028Eu);
  EXPECT_EQ(guid.Data2, 0x0003);
  EXPECT_EQ(guid.Data3, 0x0114);
  // The device path also enters the text, so two identical controllers on different event nodes
  // stay distinct.
  EXPECT_NE(text, wb::controllers::ControllerGuid(id, "/dev/input/event8"));
}

}  // namespace
