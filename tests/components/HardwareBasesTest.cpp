// The hardware component bases: each counts its component in the engine's hardware counts while
// it is registered; the polled base ticks every 10 ms from output 0 until it is cut, and again
// once pasted back, without opening anything. The kinds whose devices this build does not drive
// keep their pins and records, count as devices and send nothing but the polled base's tick.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/devices/InstIOComponentBase.h"
#include "engine/HardwareCounts.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/ArchiveInMemory.h"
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

TEST(HardwareBases, KindsWithoutTheirDevicesKeepTheirRecordsAndSendNothing) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  wb::ResetHardwareCounts(&s.synth);
  const struct {
    int id;
    bool device;
  } kinds[] = {{TypeIds::VlcAudioStreamIn, false}, {TypeIds::VlcVideoStreamIn, false}, {TypeIds::MCDAQ1208FS, true},
               {TypeIds::MCDAQ1608FS, true},       {TypeIds::MCDAQUSBTEMP, true},     {TypeIds::NetvoxUSB, true},
               {TypeIds::NetvoxPowerOutlet, true}, {TypeIds::NetvoxTempSensor, true}, {TypeIds::NetvoxAlarmSecurity, true},
               {TypeIds::NetvoxLightSensor, true}};
  int devices = 0;
  std::vector<wbtest::CProbe*> ticking, quiet;  // output 0 of the polled kinds, every other output
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.id);
    const float at[2] = {3, 4};
    CInst* kind = s.Add(CreateComponent(k.id, s.root(), at));
    ASSERT_NE(kind, nullptr);
    EXPECT_GT(kind->GetInputCount() + kind->GetOutputCount(), 0);  // the descriptor's pins
    devices += k.device;
    EXPECT_EQ(wb::GetHardwareCount(&s.synth, HardwareKind::Io), devices);
    // Saved, read back and saved again: the same bytes under its own id.
    kind->SetLabel("kept");
    const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { kind->Save(ar); });
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0] | saved[1] << 8, k.id);
    wb::test::ArchiveOver over(saved);
    std::unique_ptr<CInst> again(LoadComponent(over.ar, 175, nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { again->Save(ar); }), saved);
    for (int i = 0; i < kind->GetOutputCount(); ++i) {
      wbtest::CProbe* probe = s.Probe({kind->GetOutput(i)->GetType()}, {});
      s.Link(kind, i, probe, 0);
      (i == 0 && dynamic_cast<CInstIOComponentTickerBase*>(kind) ? ticking : quiet).push_back(probe);
    }
  }
  loop.AdvanceTime(50);
  EXPECT_EQ(ticking.size(), 3u);  // the three boards
  for (wbtest::CProbe* probe : ticking) EXPECT_EQ(probe->triggers.size(), 5u);
  for (wbtest::CProbe* probe : quiet) EXPECT_TRUE(probe->triggers.empty());
  wb::ResetHardwareCounts(&s.synth);
}

}  // namespace
