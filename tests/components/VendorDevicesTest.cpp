// The texts and tables of the vendor device components that need no device: the LabJack channel
// and timer texts, the Phidgets address texts and display lines, and the missing-library state.
#include <gtest/gtest.h>

#include <cmath>

#include "components/devices/DeviceLibraries.h"
#include "components/devices/vendors/InstLabJack.h"
#include "components/devices/vendors/InstOWL.h"
#include "components/devices/vendors/InstPhidgets.h"
#include "components/devices/vendors/InstPhidgetsIR.h"
#include "components/devices/vendors/InstPhidgetsIfKit.h"
#include "components/devices/vendors/InstPhidgetsSensors.h"
#include "components/devices/vendors/LabJackLibrary.h"
#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "platform/MessageBox.h"
#include "tests/support/TestKinds.h"
#include "util/StringUtils.h"

namespace {

using namespace wb::labjack;

TEST(VendorDevices, LabJackChannelTexts) {
  const ChannelConfig start;
  struct Case {
    const char* text;
    uint32_t analog, input;
    int channel;
    int negative;
  } cases[] = {
      {"AI0-SE,DI4,DO5", 15, 0xFFFFF & ~(1u << 5), 0, 31},
      {"AI20-SE", 15 | (1u << 15), 0xFFFFF, 15, 31},  // the channel stops at 15
      {"AI20", 15, 0xFFFFF, 0, 31},                    // configures nothing
      {"AI2-3, AI6-SP , DI1", (15 & ~2u) | (1u << 6), 0xFFFFF, 2, 3},
      {"AI6-VR", 15 | (1u << 6), 0xFFFFF, 6, 30},
      {"DO0,DO19", 14, 0xFFFFF & ~1u & ~(1u << 19), 0, 31},
  };
  for (const Case& c : cases) {
    const ChannelConfig r = ParseChannelText(c.text, start, true);
    EXPECT_EQ(r.analogMask, c.analog) << c.text;
    EXPECT_EQ(r.inputMask, c.input) << c.text;
    EXPECT_EQ(r.negative[c.channel], c.negative) << c.text;
  }
  ChannelConfig changed = ParseChannelText("DO1", start, false);
  EXPECT_EQ(ParseChannelText("", changed, false).analogMask, 0u);  // an empty text: all inputs, none analog
  EXPECT_EQ(ParseChannelText("", changed, false).inputMask, 0xFFFFFu);
  EXPECT_EQ(ParseChannelText("", changed, true).analogMask, 15u);
}

TEST(VendorDevices, LabJackTimerTexts) {
  TimerConfig t = ParseTimerText("2,48/10,PWM16,32768,DUTYCYCLE,0", 4, 2);
  EXPECT_EQ(t.timers, 2);
  EXPECT_EQ(t.clockBase, 26);
  EXPECT_EQ(t.divisor, 10);
  EXPECT_EQ(t.modes[0], 0);
  EXPECT_EQ(t.modes[1], 4);
  EXPECT_EQ(t.values[0], 32768);
  EXPECT_EQ(t.counters, 1);
  EXPECT_TRUE(t.counter1Only);
  EXPECT_EQ(TimerCounterLabel(4, t), "TIM0");
  EXPECT_EQ(TimerCounterLabel(5, t), "TIM1");
  EXPECT_EQ(TimerCounterLabel(6, t), "CTR1");
  EXPECT_EQ(TimerCounterLabel(7, t), "");
  EXPECT_EQ(ParseTimerText("2,4,QUAD,0", 4, 0).timers, 1);  // four tokens: one timer
  EXPECT_EQ(ParseTimerText("2,4,QUAD", 4, 0).timers, 0);
  struct Clock {
    const char* text;
    int base, divisor;
  } clocks[] = {{"1,48,PWM8,1", 22, 0}, {"1,4,PWM8,1", 20, 0}, {"1,4/3,PWM8,1", 24, 3}, {"1,12,PWM8,1", 21, 0},
                {"1,12/999,PWM8,1", 25, 255}, {"1,1/2,PWM8,1", 23, 2}, {"1,x,PWM8,1", 20, 0}, {"1,48/,PWM8,1", 22, 0}};
  for (const Clock& c : clocks) {
    t = ParseTimerText(c.text, 9, 5);
    EXPECT_EQ(t.clockBase, c.base) << c.text;
    EXPECT_EQ(t.divisor, c.divisor) << c.text;
    EXPECT_EQ(t.pinOffset, 8) << c.text;
    EXPECT_EQ(t.modes[0], 1) << c.text;
  }
  EXPECT_EQ(ParseTimerText("1,4,FIRMCOUNTERDEBOUNCE,0", 4, 0).modes[0], 6);  // the longest name wins
  EXPECT_EQ(ParseTimerText("1,4,NOSUCH,0", 4, 0).modes[0], 0);
  EXPECT_EQ(ParseTimerText("1,4,PWM8,0", 4, -3).counters, 0);
}

// Counts the pixels of a colour in a label's tab (grid units at a zoom, drawn at a position); a
// smoothed text edge may meet the other tab colour in a pixel or two.
int CountColour(Gdiplus::Bitmap& bitmap, const Gdiplus::RectF& r, Gdiplus::PointF at, float z, Gdiplus::ARGB colour) {
  int count = 0;
  for (int y = static_cast<int>((r.Y + at.Y) * z) + 1; y < static_cast<int>((r.GetBottom() + at.Y) * z) - 1; ++y)
    for (int x = static_cast<int>((r.X + at.X) * z) + 1; x < static_cast<int>((r.GetRight() + at.X) * z) - 1; ++x) {
      Gdiplus::ARGB pixel = 0;
      bitmap.GetPixel(x, y, &pixel);
      count += pixel == colour;
    }
  return count;
}

// The channel pin labels follow the configuration: the side a channel does not use is drawn in
// the alternate colours, and the shared labels of the kind are left as they were.
TEST(VendorDevices, LabJackPinLabelsShowTheConfiguration) {
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* lj = s.Add(dynamic_cast<CInstLabJack*>(CreateComponent(TypeIds::LabJack, s.root(), at)));
  ASSERT_NE(lj, nullptr);
  // Without a device the texts cannot be applied through the pins: configure the component's
  // device state as the applied texts would.
  auto& device = const_cast<CLabJackDevice&>(lj->Device());
  device.SetAnalogConfig(ParseChannelText("DO5,DO9", device.Channels(), true));
  device.ConfigureTimersCounters(ParseTimerText("1,48,PWM8,1", 4, 1));  // timer 0 on channel 4, a counter on 5
  ASSERT_EQ(TimerCounterLabel(4, lj->Device().Timers()), "TIM0");

  const CPrimitiveSymbol* symbol = lj->GetSymbol();
  ASSERT_NE(symbol, nullptr);
  const float z = 8;
  const Gdiplus::PointF pos(2, 1);
  lj->SetPosition(pos.X, pos.Y);
  Gdiplus::Bitmap bitmap(static_cast<int>((symbol->GetBody().GetRight() + 4) * z),
                         static_cast<int>((symbol->GetBody().GetBottom() + 4) * z), Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&bitmap);
    g.Clear(0);
    lj->Draw(&g, z, nullptr, 0);
  }
  // The label tab backgrounds of the style table: enabled labels and the alternate colours.
  const Gdiplus::ARGB normal = 0xFF767676, alternate = 0xFF686868;
  auto labelAt = [](const std::vector<CGOStdPrimitiveLabel*>& labels, float pinY) -> const CGOStdPrimitiveLabel* {
    for (const CGOStdPrimitiveLabel* l : labels)
      if (std::abs(2.0f * static_cast<float>(l->GetRow()) + 3.0f - pinY) < 0.5f) return l;
    return nullptr;
  };
  const auto ins = wb::SymbolPinLabelItems(*symbol, true), outs = wb::SymbolPinLabelItems(*symbol, false);
  struct Case {
    int channel;
    bool inputAlternate, outputAlternate;
  } cases[] = {{4, true, false}, {5, true, false}, {7, true, false}, {9, false, true}, {19, true, false}};
  for (const Case& c : cases) {
    const CGOStdPrimitiveLabel* in = labelAt(ins, symbol->GetInputs()[static_cast<size_t>(11 + c.channel - 4)]->m_y);
    const CGOStdPrimitiveLabel* out = labelAt(outs, symbol->GetOutputs()[static_cast<size_t>(2 + c.channel)]->m_y);
    ASSERT_TRUE(in && out) << c.channel;
    EXPECT_GT(CountColour(bitmap, in->GetRect(), pos, z, c.inputAlternate ? alternate : normal), 10) << c.channel;
    EXPECT_LE(CountColour(bitmap, in->GetRect(), pos, z, c.inputAlternate ? normal : alternate), 2) << c.channel;
    EXPECT_GT(CountColour(bitmap, out->GetRect(), pos, z, c.outputAlternate ? alternate : normal), 10) << c.channel;
    EXPECT_LE(CountColour(bitmap, out->GetRect(), pos, z, c.outputAlternate ? normal : alternate), 2) << c.channel;
  }
  // The timer's output label reads "TIM0": its tab is nearer a label made with that text than one
  // made with "TIM1" or with the label's own text.
  const CGOStdPrimitiveLabel* timer = labelAt(outs, symbol->GetOutputs()[6]->m_y);
  ASSERT_NE(timer, nullptr);
  auto differences = [&](const char* text) {
    CGOStdPrimitiveOutputLabel made(timer->GetRow(), text, timer->GetMiddleGap());
    made.SetRect(timer->GetRect());
    Gdiplus::Bitmap reference(bitmap.GetWidth(), bitmap.GetHeight(), Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&reference);
      g.Clear(0);
      made.Draw(&g, z, pos);
    }
    const Gdiplus::RectF& r = timer->GetRect();
    int count = 0;
    for (int y = static_cast<int>((r.Y + pos.Y) * z) + 1; y < static_cast<int>((r.GetBottom() + pos.Y) * z) - 1; ++y)
      for (int x = static_cast<int>((r.X + pos.X) * z) + 1; x < static_cast<int>((r.GetRight() + pos.X) * z) - 1; ++x) {
        Gdiplus::ARGB drawn = 0, expected = 0;
        bitmap.GetPixel(x, y, &drawn);
        reference.GetPixel(x, y, &expected);
        count += drawn != expected;
      }
    return count;
  };
  // The pin's symbol lies over part of the tab in the component's drawing: compare the texts.
  const int asTimer = differences("TIM0");
  EXPECT_LT(asTimer, differences("TIM1"));
  EXPECT_LT(asTimer, differences(timer->GetText().GetString()));
  // Channels 0-3 keep the kind's colours; the shared labels are back to their own look.
  const CGOStdPrimitiveLabel* first = labelAt(outs, symbol->GetOutputs()[2]->m_y);
  ASSERT_NE(first, nullptr);
  EXPECT_LE(CountColour(bitmap, first->GetRect(), pos, z, alternate), 2);
  Gdiplus::Bitmap again(bitmap.GetWidth(), bitmap.GetHeight(), Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&again);
    g.Clear(0);
    wb::DrawSymbolItems(*symbol, &g, z, pos, false);
  }
  const CGOStdPrimitiveLabel* nine = labelAt(outs, symbol->GetOutputs()[11]->m_y);
  EXPECT_LE(CountColour(again, nine->GetRect(), pos, z, alternate), 2);
}

TEST(VendorDevices, PhidgetsAddressesAndDisplay) {
  using R = CInstPhidgets::OpenRequest;
  EXPECT_EQ(CInstPhidgets::ParseAddress("").kind, R::kAny);
  EXPECT_EQ(CInstPhidgets::ParseAddress("12345,a.b").kind, R::kRemote);
  EXPECT_EQ(CInstPhidgets::ParseAddress("1,a.b.c,80").kind, R::kRemote);  // dots too early: a server id
  EXPECT_EQ(CInstPhidgets::ParseAddress("1,10.0.0.2,80").kind, R::kRemoteIP);
  EXPECT_EQ(wb::phidgets::ScreenSizeCode(" 2X16 "), 5);
  EXPECT_EQ(wb::phidgets::ScreenSizeCode("12x4"), 0);
  EXPECT_EQ(wb::phidgets::ScreenRows(99), 2);
  EXPECT_EQ(wb::phidgets::ScreenColumns(99), 20);
  const std::vector<CString> four = wb::phidgets::ScreenLines(CString('a', 45) + "b", 4, 20);
  EXPECT_EQ(four[2], CString('a', 5) + "b");
  EXPECT_EQ(wb::phidgets::BridgeGainCode(10), 2);
  EXPECT_EQ(wb::phidgets::BridgeGainCode(12), 3);
  EXPECT_EQ(wb::phidgets::BridgeGainCode(96), 6);
  EXPECT_EQ(wb::phidgets::BridgeGainCode(1000), 6);
  EXPECT_EQ(wb::phidgets::TagText("\xe9\x80"), "e980");
  // A learned line with a mask holding a zero byte survives the round trip.
  wb::phidgets::IRCodeInfo info{};
  info.bitCount = 12;
  info.repeat[0] = 5;
  info.toggleMask[1] = 0xFE;
  info.toggleMask[15] = 1;
  const auto parsed = wb::phidgets::ParseCodeLine(wb::phidgets::LearnedLine("abc", info));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->info.toggleMask[1], 0xFE);
  EXPECT_EQ(parsed->info.toggleMask[15], 1);
  EXPECT_EQ(parsed->bytes.size(), 1u);  // an odd last digit is not used
}

TEST(VendorDevices, MissingLibrariesAreAClearStateWithOneMessage) {
  wb::TakeLoggedMessages();
  // The test program's loader path holds neither the driver nor the monitor's bridge.
  EXPECT_EQ(wb::labjack::GetApi(true), nullptr);
  EXPECT_EQ(wb::labjack::GetApi(true), nullptr);
  EXPECT_FALSE(wb::CheckDeviceLibrary(wb::DeviceLibraryFamily::Owl));
  EXPECT_FALSE(wb::CheckDeviceLibrary(wb::DeviceLibraryFamily::Owl, true, false));  // not once: shown again
  EXPECT_FALSE(wb::CheckDeviceLibrary(wb::DeviceLibraryFamily::Ximea, false, true));  // not shown
  const std::vector<CString> logged = wb::TakeLoggedMessages();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0], "To interface to a Labjack board you need liblabjackud.so installed on your system. "
                       "Download and install the Labjack drivers to resolve this");
  EXPECT_EQ(logged[1], logged[2]);
  EXPECT_TRUE(StartsWith(logged[1], "To interface to an OWL energy monitor you need theowl.dll"));
}

}  // namespace

namespace {

TEST(VendorDevices, OwlDataText) {
  struct Case {
    const char* text;
    int selected;
    std::vector<int> ids;
    std::vector<float> values;
    float current;
  } cases[] = {
      {"3,1,2.5,2,0.75,3,1.25", 2, {1, 2, 3}, {2.5f, 0.75f, 1.25f}, 0.75f},
      {"3,1,2.5,2,0.75,3,1.25", 0, {1, 2, 3}, {2.5f, 0.75f, 1.25f}, 2.5f},
      {"3,1,2.5,2,0.75,3,1.25", 9, {1, 2, 3}, {2.5f, 0.75f, 1.25f}, 0.0f},
      {"3,1,2.5,2", 2, {1}, {2.5f}, 0.0f},        // the second pair has no value
      {"0", 0, {}, {}, 0.0f},
      {"2,4,x,4,3", 4, {4, 4}, {0.0f, 3.0f}, 3.0f},  // not numbers read as 0; the last pair of an id wins
  };
  for (const Case& c : cases) {
    const wb::owl::Reading r = wb::owl::ParseOwlData(c.text, c.selected);
    EXPECT_EQ(r.ids, c.ids) << c.text;
    EXPECT_EQ(r.values, c.values) << c.text;
    EXPECT_EQ(r.current, c.current) << c.text << " " << c.selected;
  }
}

}  // namespace
