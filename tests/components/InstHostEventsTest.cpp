// The engine event and host components inside an engine: the about-to-close hold and its
// release, the opened notification and the editor's after-load pass, host transport values firing
// the output of the value that changed, the sample rate firing only on a change, the schematic's
// folder and the folders the plug-in answers, and the web-address component opening only
// http and https addresses, each as one argument of xdg-open and never through a shell (a fake
// xdg-open on PATH records what it is given), and locked components ignoring engine events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "engine/HostTransport.h"
#include "engine/Listener.h"
#include "platform/RunMode.h"
#include "platform/WebAddress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(InstHostEvents, AboutToCloseHoldsTheCloseUntilReleased) {
  wbtest::Schematic s;
  auto* close = s.Add(wbtest::MakeKind(TypeIds::AboutToClose, s.root()));
  wbtest::CProbe* wait = s.Probe({}, {Boolean});
  wbtest::CProbe* reader = s.Probe({Trigger}, {});
  s.Link(wait, 0, close, 0);
  s.Link(close, 0, reader, 0);
  auto* listener = dynamic_cast<IAboutToCloseListener*>(close);
  ASSERT_NE(listener, nullptr);
  s.synth.NotifyClosingAndWait(0);
  EXPECT_EQ(reader->triggers.size(), 1u);
  EXPECT_FALSE(listener->IsBusy());
  wait->boolean = true;
  listener->OnAboutToClose();
  EXPECT_TRUE(listener->IsBusy());
  close->L2R_TriggerId(close->NewTriggerId(), 1);
  EXPECT_FALSE(listener->IsBusy());
}

TEST(InstHostEvents, OpenedTransportAndSampleRateFireWhatChanged) {
  wbtest::Schematic s;
  auto* opened = s.Add(wbtest::MakeKind(TypeIds::AfterLoad, s.root()));
  auto* signature = s.Add(wbtest::MakeKind(TypeIds::TimeSignature, s.root()));
  auto* tempo = s.Add(wbtest::MakeKind(TypeIds::Tempo, s.root()));
  auto* rate = s.Add(wbtest::MakeKind(TypeIds::SampleRate, s.root()));
  wbtest::CProbe* reader = s.Probe({Trigger, Trigger, Trigger, Trigger, Trigger}, {});
  s.Link(opened, 0, reader, 0);
  s.Link(signature, 0, reader, 1);
  s.Link(signature, 1, reader, 2);
  s.Link(tempo, 0, reader, 3);
  s.Link(rate, 0, reader, 4);
  auto count = [&](WORD index) {
    int n = 0;
    for (const auto& arrival : reader->triggers) n += arrival.index == index;
    return n;
  };
  s.synth.NotifyOpened();
  EXPECT_EQ(count(0), 1);
  SetHostTimeSigNumerator(3);
  NotifyHostTimeListeners();
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(signature->R2L_GetFloat(1, 0), 3.0f);
  SetHostTempo(97.5);
  NotifyHostTimeListeners();
  EXPECT_EQ(count(3), 1);
  EXPECT_EQ(tempo->R2L_GetFloat(1, 0), 97.5f);
  SetHostTimeSigNumerator(4);
  NotifyHostTimeListeners();
  s.synth.SetSampleRate(s.synth.GetSampleRate());  // no change: no trigger
  EXPECT_EQ(count(4), 0);
  s.synth.SetSampleRate(96000.0f);
  EXPECT_EQ(count(4), 1);
  EXPECT_EQ(rate->R2L_GetFloat(1, 0), 96000.0f);
  rate->Register(rate);  // registering again without a change fires nothing
  EXPECT_EQ(count(4), 1);
  SetHostTempo(120.0);  // the transport values are the process's: as they were
  NotifyHostTimeListeners();
}

TEST(InstHostEvents, WebAddressesOpenOnlyAsOneArgumentOfXdgOpen) {
  struct Case {
    const char* text;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c#d", true},
      {"HTTP://example.org", true},
      {"http://x;touch${IFS}PWNED", true},  // one argument, no shell: nothing runs
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"http://", false},
      {"http:///etc", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"ftp://example.org", false},
      {"", false},
  };
  wb::test::TempFolder folder;
  const std::string dir = folder.Path();
  const std::string log = dir + "/args";
  {
    std::ofstream script(dir + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" << log << "'\necho >> '" << log << "'\n";
  }
  chmod((dir + "/xdg-open").c_str(), 0755);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  wbtest::Schematic s;
  auto* web = s.Add(wbtest::MakeKind(TypeIds::WebURL, s.root()));
  wbtest::CProbe* address = s.Probe({}, {String, Trigger});
  s.Link(address, 0, web, 0);
  s.Link(address, 1, web, 1);
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wb::IsWebAddress(c.text), c.opens);
    address->text = c.text;
    address->GetOutput(1)->SendTrigger(address->NewTriggerId());
    if (c.opens) {
      expected += std::string("1|") + c.text + "|\n";
      for (int i = 0; i < 2000 && ReadFile(log) != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(ReadFile(log), expected);
  struct stat st {};
  EXPECT_NE(stat((dir + "/PWNED").c_str(), &st), 0);
}

TEST(InstHostEvents, FoldersAndTheSchematicsPlace) {
  wbtest::Schematic s;
  auto* folder = s.Add(wbtest::MakeKind(TypeIds::SchematicFolder, s.root()));
  s.synth.SetSchematicPath("C:\\Songs\\demo.hom");
  EXPECT_STREQ(folder->R2L_GetString(1, 0).GetString(), "C:\\Songs");
  EXPECT_STREQ(folder->R2L_GetString(1, 1).GetString(), "demo.hom");
  s.synth.SetSchematicPath("demo.hom");  // no folder part: the whole path is the file name
  EXPECT_STREQ(folder->R2L_GetString(1, 0).GetString(), "");
  EXPECT_STREQ(folder->R2L_GetString(1, 1).GetString(), "demo.hom");
  // In the plug-in the folder inputs are not asked: the plug-in's own folder, no install folder.
  wb::ScopedRunMode plugin(3);
  auto* plugins = s.Add(wbtest::MakeKind(TypeIds::PluginFolder, s.root()));
  auto* system = s.Add(wbtest::MakeKind(TypeIds::SystemFolders, s.root()));
  wbtest::CProbe* given = s.Probe({}, {String, Int});
  given->text = "/elsewhere";
  given->integer = -1;
  s.Link(given, 0, plugins, 0);
  s.Link(given, 1, system, 0);
  EXPECT_STRNE(plugins->R2L_GetString(1, 0).GetString(), "/elsewhere");
  EXPECT_STREQ(system->R2L_GetString(1, 2).GetString(), "");
  EXPECT_STRNE(system->R2L_GetString(1, 0).GetString(), "");  // documents
}

TEST(InstHostEvents, AfterDuplicateFiresOnTheEditorsAfterLoadPass) {
  wbtest::Schematic s;
  auto* duplicate = s.Add(wbtest::MakeKind(TypeIds::AfterDuplicate, s.root()));
  wbtest::CProbe* reader = s.Probe({Trigger}, {});
  s.Link(duplicate, 0, reader, 0);
  s.synth.NotifyOpened();  // not an opened-schematic listener
  EXPECT_TRUE(reader->triggers.empty());
  duplicate->AfterLoad();
  EXPECT_EQ(reader->triggers.size(), 1u);
}

// A component taken out of the schematic (kept only for undo), or one inside a module that was,
// is locked: the engine's events no longer make it fire; put back, it fires again.
TEST(InstHostEvents, LockedEventComponentsIgnoreEngineEvents) {
  wbtest::Schematic s;
  auto* module = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(10, 10)));
  auto* folder = wbtest::MakeKind(TypeIds::SchematicFolder, module);
  auto* fonts = wbtest::MakeKind(TypeIds::SystemFonts, module);
  module->GetContents()->AddComponent(folder);
  module->GetContents()->AddComponent(fonts);
  auto* reader = new wbtest::CProbe(module, {Trigger, Trigger, Trigger}, {});
  module->GetContents()->AddComponent(reader);
  module->CreateLink(folder, 0, reader, 0);
  module->CreateLink(folder, 1, reader, 1);
  module->CreateLink(fonts, 0, reader, 2);
  auto fired = [&](int eventId) {
    reader->triggers.clear();
    s.synth.NotifySynthListeners(eventId);
    return reader->triggers.size();
  };
  EXPECT_EQ(fired(0), 2u);  // the folder's two outputs, with one id
  EXPECT_EQ(fired(1), 1u);  // the font list
  EXPECT_FALSE(folder->IsLocked(true));

  module->RemoveFromSchematic();
  EXPECT_TRUE(folder->IsLocked(true));
  EXPECT_FALSE(folder->IsLocked(false));
  EXPECT_EQ(fired(0), 0u);
  EXPECT_EQ(fired(1), 0u);
  module->ReturnToSchematic();
  EXPECT_EQ(fired(0), 2u);

  // Taken out itself: its own links still lead to the reader, yet it does not fire.
  folder->RemoveFromSchematic();
  EXPECT_TRUE(folder->IsLocked(false));
  EXPECT_EQ(fired(0), 0u);
  folder->ReturnToSchematic();
  EXPECT_EQ(fired(0), 2u);

  // Outside the editor (a plug-in product) nothing is ever locked.
  wb::ScopedRunMode plugin(3);
  module->RemoveFromSchematic();
  EXPECT_FALSE(folder->IsLocked(true));
  module->ReturnToSchematic();
}
