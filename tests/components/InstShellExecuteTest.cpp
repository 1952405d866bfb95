// The shell-execute component running real programs: the parameters reach the program as the
// arguments that python's subprocess.list2cmdline wrote into one text (spaces, quotes, backslashes,
// empty arguments, one longer than any fixed buffer), in the program's folder, never through a
// shell; success only for exit status 0, reported on the 100 ms tick after the run; a trigger
// during a run is ignored; deleting the component ends a child (and what it started) at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/text/InstShellExecute.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A probe whose String outputs answer differently: output 0 the program, output 1 the parameters.
class TwoTexts : public wbtest::CProbe {
 public:
  using CProbe::CProbe;
  CString R2L_GetString(DWORD, WORD outIndex) override { return outIndex == 0 ? text : parameters; }
  CString parameters;
};

struct ShellBench {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  CInstShellExecute* shell = nullptr;
  TwoTexts* source = nullptr;
  wbtest::CProbe* result = nullptr;

  ShellBench() {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(TypeIds::ShellExecute);
    const float at[2] = {0, 0};
    shell = dynamic_cast<CInstShellExecute*>(s.Add(row->creator(TypeIds::ShellExecute, s.root(), at)));
    source = s.Add(new TwoTexts(s.root(), {}, {String, String, Trigger, Boolean}));
    result = s.Probe({Boolean}, {});
    for (int i = 0; i < 4; ++i) s.Link(source, i, shell, i);
    s.Link(shell, 0, result, 0);
  }

  void Execute(const std::string& program, const std::string& parameters, bool useShell = false) {
    source->text = program.c_str();
    source->parameters = parameters.c_str();
    source->boolean = useShell;
    source->GetOutput(2)->SendTrigger(source->NewTriggerId());
  }

  bool WaitForReport() {
    for (int i = 0; i < 200 && result->triggers.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      loop.AdvanceTime(100);
    }
    return !result->triggers.empty();
  }
};

std::string ShellExecuteReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What python's list2cmdline makes of the JSON list of arguments.
std::string CommandLineOf(const std::string& jsonList) {
  const auto r = wb::test::RunShell("/usr/bin/python3 -c 'import json, subprocess, sys; "
                                    "sys.stdout.write(subprocess.list2cmdline(json.loads(sys.argv[1])))' '" +
                                    jsonList + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

const char* const kDumpArguments =
    "import json, os, sys\n"
    "open(sys.argv[1], 'w').write(json.dumps([os.getcwd()] + sys.argv[2:]))\n"
    "sys.exit(int(os.environ.get('WB_EXIT', '0')))\n";

}  // namespace

TEST(InstShellExecute, ArgumentsArriveOneByOneAsListToCmdlineWroteThem) {
  wb::test::TempFolder work;
  const std::string script = work.Path() + "/dump args.py";
  std::ofstream(script) << kDumpArguments;
  const std::string out = work.Path() + "/argv.json";
  // The arguments, as JSON: spaces, quotes, backslashes before quotes and at the end, an empty
  // one, shell characters that no shell ever sees, and one of 3000 characters.
  const std::string longArgument(3000, 'x');
  const std::string arguments = R"(["a b", "say \"hi\"", "back\\slash\\", "", "$(touch pwned) ; | `x` *", "tab\there", ")" +
                                longArgument + R"("])";
  const std::string listForPython = "[\"" + script + "\", \"" + out + "\", " + arguments.substr(1);
  ShellBench b;
  b.Execute("/usr/bin/python3", CommandLineOf(listForPython));
  ASSERT_TRUE(b.shell->IsRunning());
  ASSERT_TRUE(b.WaitForReport());
  EXPECT_TRUE(b.source->triggers.empty());
  EXPECT_TRUE(b.result->triggers.size() == 1);
  EXPECT_TRUE(b.shell->R2L_GetBoolean(0, 0));
  EXPECT_FALSE(b.shell->IsRunning());
  // The program's own folder is the working folder; the arguments are the list.
  const auto check = wb::test::RunShell("/usr/bin/python3 -c 'import json, sys; a = json.load(open(sys.argv[1])); "
                                        "print(a == [\"/usr/bin\"] + json.loads(sys.argv[2]))' '" + out + "' '" +
                                        arguments + "'");
  EXPECT_EQ(check.out, "True\n") << ShellExecuteReadFile(out);
}

TEST(InstShellExecuteThreads, SuccessOnlyForExitStatusZero) {
  struct Case {
    std::string program;
    std::string parameters;
    bool success;
  };
  for (const Case& c : {Case{"/usr/bin/python3", "-c \"import sys; sys.exit(0)\"", true},
                        Case{"/usr/bin/python3", "-c \"import sys; sys.exit(3)\"", false},
                        Case{"/usr/bin/python3", "-c \"raise SystemExit('reports an error')\"", false},
                        Case{"python3", "-c pass", true},  // found on the search path
                        Case{"/no/such/program", "", false}}) {
    SCOPED_TRACE(c.program + " " + c.parameters);
    ShellBench b;
    b.Execute(c.program, c.parameters);
    ASSERT_TRUE(b.WaitForReport());
    EXPECT_EQ(b.result->triggers.size(), 1u);
    EXPECT_EQ(b.shell->R2L_GetBoolean(0, 0), c.success);
  }
}

TEST(InstShellExecuteThreads, TriggerDuringARunIsIgnoredAndDeletingEndsTheChild) {
  ShellBench b;
  // A child that starts a grandchild holding the output pipe, then sleeps.
  b.Execute("/usr/bin/python3", "-c \"import subprocess, time; subprocess.Popen(['sleep', '30']); time.sleep(30)\"");
  ASSERT_TRUE(b.shell->IsRunning());
  b.source->GetOutput(2)->SendTrigger(b.source->NewTriggerId());  // ignored: one run at a time
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  b.loop.AdvanceTime(100);
  EXPECT_TRUE(b.result->triggers.empty());
  const auto start = std::chrono::steady_clock::now();
  b.s.root()->GetContents()->RemoveComponent(b.shell);
  delete b.shell;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(InstShellExecute, UsingTheShellStartsAtOnce) {
  wb::test::TempFolder work;
  const std::string script = work.Path() + "/dump.py";
  std::ofstream(script) << kDumpArguments;
  const std::string out = work.Path() + "/argv.json";
  ShellBench b;
  b.Execute("/usr/bin/python3", CommandLineOf("[\"" + script + "\", \"" + out + "\", \"x y\"]"), true);
  EXPECT_EQ(b.result->triggers.size(), 1u);  // fired at once: the program started
  EXPECT_TRUE(b.shell->R2L_GetBoolean(0, 0));
  EXPECT_FALSE(b.shell->IsRunning());
  for (int i = 0; i < 100 && ShellExecuteReadFile(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ShellExecuteReadFile(out), "[\"/usr/bin\", \"x y\"]");
  b.Execute("/no/such/program", "", true);
  EXPECT_EQ(b.result->triggers.size(), 2u);
  EXPECT_FALSE(b.shell->R2L_GetBoolean(0, 0));
}

// "runas" and "open" go to the system's elevation and the desktop's opener; stand-ins for both on
// the search path record their folder and arguments.
TEST(InstShellExecute, RunAsWorksInTheProgramsFolderAndOpenHandsTheFileOn) {
  wb::test::TempFolder work;
  const std::string bin = work.Path() + "/bin";
  ASSERT_EQ(wb::test::RunShell("mkdir -p '" + bin + "' '" + work.Path() + "/tools dir'").status, 0);
  for (const char* name : {"pkexec", "xdg-open"}) {
    const std::string path = bin + "/" + name;
    std::ofstream(path) << "#!/usr/bin/python3\nimport json, os, sys\n"
                        << "open(os.environ['WB_RECORD'] + '." << name
                        << "', 'w').write(json.dumps([os.getcwd()] + sys.argv[1:]))\n";
    ASSERT_EQ(wb::test::RunShell("chmod +x '" + path + "'").status, 0);
  }
  const std::string record = work.Path() + "/record";
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  setenv("WB_RECORD", record.c_str(), 1);
  ShellBench b;
  const std::string program = work.Path() + "/tools dir/setup";
  b.Execute("runas  " + program, "\"first arg\" second");
  b.Execute("open", work.Path() + "/a document.txt");
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("WB_RECORD");  // read by the stand-ins, which have started by now
  EXPECT_EQ(b.result->triggers.size(), 2u);
  EXPECT_TRUE(b.shell->R2L_GetBoolean(0, 0));
  std::string elevated, opened;
  for (int i = 0; i < 100 && (elevated.empty() || opened.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    elevated = ShellExecuteReadFile(record + ".pkexec");
    opened = ShellExecuteReadFile(record + ".xdg-open");
  }
  EXPECT_EQ(elevated, "[\"" + work.Path() + "/tools dir\", \"" + program + "\", \"first arg\", \"second\"]");
  EXPECT_EQ(opened, "[\"" + std::filesystem::current_path().string() + "\", \"" + work.Path() + "/a document.txt\"]");
}
