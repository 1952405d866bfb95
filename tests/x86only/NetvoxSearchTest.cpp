// The search of a ZigBee device that the coordinator does not know yet: a retry a second, and
// none for a device component that went while one was queued. Against the stand-in library
// (tests/tools/standins/zbdevice.c), loaded here under its name before the components ask for it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "engine/ManualClock.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

int CountLines(const std::string& path, const std::string& line) {
  std::ifstream in(path);
  int count = 0;
  for (std::string text; std::getline(in, text);) count += text == line;
  return count;
}

TEST(NetvoxSearch, ARetryQueuedForADeviceThatWentGoesWithIt) {
  ASSERT_NE(dlopen(WB_STANDIN_DIR "/libzbdevice.so", RTLD_NOW), nullptr) << dlerror();
  wb::test::TempFolder work;
  const std::string script = work.Path() + "/script.txt", log = work.Path() + "/calls.log";
  std::ofstream(script) << "# search\ninit 0\n";
  setenv("ZB_STANDIN_SCRIPT", script.c_str(), 1);
  setenv("ZB_STANDIN_LOG", log.c_str(), 1);

  wb::CManualClock clock;
  wbtest::Schematic s(false);
  const float at[2] = {2, 2};
  CInst* usb = s.Add(CreateComponent(TypeIds::NetvoxUSB, s.root(), at));
  CInst* searching = s.Add(CreateComponent(TypeIds::NetvoxLightSensor, s.root(), at));
  CInst* going = s.Add(CreateComponent(TypeIds::NetvoxLightSensor, s.root(), at));
  ASSERT_TRUE(usb && searching && going);
  // Outputs: 0 opens the coordinator, 1 its second setting (the first, unlinked, is 0), 2 the
  // address, 3 connects the devices.
  wbtest::CProbe* source = s.Probe({}, {Trigger, Int, String, Trigger});
  source->integer = 1;
  source->text = "AA";
  s.Link(source, 0, usb, 0);
  s.Link(source, 1, usb, 2);
  for (CInst* device : {searching, going}) {
    s.Link(source, 2, device, 0);
    s.Link(source, 3, device, 1);
  }
  // The coordinator opens, then both devices look for AA (which it never finds) and search.
  source->GetOutput(0)->SendTrigger(1);
  clock.Advance(s.synth, 20);
  source->GetOutput(3)->SendTrigger(2);
  clock.Advance(s.synth, 20);
  EXPECT_EQ(CountLines(log, "zb_initialize 0 0 1 ok"), 1);
  EXPECT_EQ(CountLines(log, "zb_add_device_by_ieee AA"), 2);
  const int before = CountLines(log, "zb_node_by_ieee AA");
  EXPECT_EQ(before, 4);  // each: the look, and again after asking the coordinator to look

  // One goes while its retry is queued: only the other looks again, once a second.
  s.root()->GetContents()->RemoveComponent(going);
  delete going;
  clock.Advance(s.synth, 2100);
  EXPECT_EQ(CountLines(log, "zb_node_by_ieee AA"), before + 2);
}

}  // namespace
