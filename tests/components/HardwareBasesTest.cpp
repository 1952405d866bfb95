// The hardware component bases: each counts its component in the engine's hardware counts while
// it is registered; the polled base ticks every 10 ms from output 0 until it is cut, and again
// once pasted back, without opening anything.
#include <gtest/gtest.h>

#include "components/devices/InstIOComponentBase.h"
#include "engine/HardwareCounts.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::HardwareKind;

template <typename Base>
class CTestHardware : public Base {
 public:
  explicit CTestHardware(CInstCustom* parent) : Base(wbtest::kTestTypeId, parent, Gdiplus::PointF(0, 0)) {
    this->AddOutput(Trigger, 4, 1);
  }
};

TEST(HardwareBases, CountWhileRegisteredAndAnswerTheirKind) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  const CSynth* engine = &s.synth;
  wb::ResetHardwareCounts(engine);
  auto* port1 = s.Add(new CTestHardware<CInstComPortBase>(s.root()));
  auto* port2 = s.Add(new CTestHardware<CInstComPortBase>(s.root()));
  auto* io = s.Add(new CTestHardware<CInstIOComponentBase>(s.root()));
  auto* polled = s.Add(new CTestHardware<CInstIOComponentTickerBase>(s.root()));
  EXPECT_EQ(wb::GetHardwareCount(engine, HardwareKind::ComPort), 2);
  EXPECT_EQ(wb::GetHardwareCount(engine, HardwareKind::Io), 2);
  EXPECT_TRUE(port1->IsComPort());
  EXPECT_FALSE(port1->IsIoComponent());
  EXPECT_TRUE(io->IsIoComponent());
  EXPECT_TRUE(polled->IsIoComponent());
  EXPECT_FALSE(polled->IsComPort());

  // A COM port deleted (its removal unregisters it): one left, the I/O count unchanged.
  s.root()->GetContents()->RemoveComponent(port2);
  delete port2;
  EXPECT_EQ(wb::GetHardwareCount(engine, HardwareKind::ComPort), 1);
  EXPECT_EQ(wb::GetHardwareCount(engine, HardwareKind::Io), 2);

  // The polled base ticks from output 0 every 10 ms; cut, it stops; pasted back, it ticks again.
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(polled, 0, probe, 0);
  loop.AdvanceTime(30);
  EXPECT_EQ(probe->triggers.size(), 3u);
  polled->Unregister(polled);
  EXPECT_EQ(wb::GetHardwareCount(engine, HardwareKind::Io), 1);
  loop.AdvanceTime(30);
  EXPECT_EQ(probe->triggers.size(), 3u);
  polled->Register(polled);
  EXPECT_EQ(wb::GetHardwareCount(engine, HardwareKind::Io), 2);
  loop.AdvanceTime(20);
  EXPECT_EQ(probe->triggers.size(), 5u);
  wb::ResetHardwareCounts(engine);
}

}  // namespace
