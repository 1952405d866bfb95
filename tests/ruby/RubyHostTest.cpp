// The real Ruby host: start-up that leaves the host's signal handlers alone, the prelude with
// awkward folder names, the library path, evaluation errors with line numbers (against a
// stock interpreter), the console, the global functions (goal data from module files written by
// python), the bitmap table of the running component and the script-object operations.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/BitmapStore.h"
#include "engine/Synth.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageBox.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyEval.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyPrelude.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubyThreadEvent.h"
#include "tests/ruby/FakeScriptOwner.h"
#include "tests/ruby/RubyTestHost.h"
#include "tests/support/RunShell.h"
#include "tests/support/ScopedSetting.h"

namespace {

using wb::test::OnRubyThread;
using wb::test::RubyFolders;
using wb::test::StartedRubyHost;

// Evaluates on the Ruby thread; the console output with LF line ends.
wb::RubyEvalResult Eval(const std::string& text) {
  StartedRubyHost();
  return wb::EvaluateOnRubyThread(CString(text));
}

std::string Lines(const CString& text) {
  std::string s = text.str();
  std::erase(s, '\r');
  return s;
}

void* HandlerOf(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(action.sa_sigaction)
                                        : reinterpret_cast<void*>(action.sa_handler);
}

TEST(RubyHost, StartsWithoutTakingTheHostsSignals) {
  ASSERT_TRUE(StartedRubyHost()->IsStarted());
  for (int signal : {SIGSEGV, SIGINT}) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(HandlerOf(now), HandlerOf(wb::test::HandlerBeforeStart(signal))) << "signal " << signal;
  }
}

// A request to end the process that comes while the interpreter starts ends it, as it does
// before and after. The child sends SIGTERM as soon as a handler other than the default stands
// for it, which is while the interpreter starts.
TEST(RubyHostDeathTest, AnEndRequestWhileTheInterpreterStartsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> started{false};
        std::thread sender([&] {
          while (!started) {
            struct sigaction now {};
            sigaction(SIGTERM, nullptr, &now);
            if (HandlerOf(now) != reinterpret_cast<void*>(SIG_DFL)) {
              kill(getpid(), SIGTERM);
              return;
            }
          }
        });
        StartedRubyHost();
        started = true;
        sender.join();
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(RubyHost, PreludeTakesFolderNamesAsTheyAre) {
  auto r = Eval("puts $EXE_PATH, $INSTALL_PATH, Dir.pwd, $stdout.class, console.equal?($stdout)");
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.error, "");
  // The install folder's backslashes become slashes; nothing in the names is evaluated.
  const std::string expected = RubyFolders().module + "\n" + "C:/Program Files/Wire\"bench #{exit}\n" +
                               RubyFolders().host + "\nConsoleOut\ntrue\n";
  EXPECT_EQ(Lines(r.console), expected);
}

TEST(RubyHost, LibrariesComeFromTheProductFoldersThenTheStandardLibrary) {
  auto r = Eval("require 'wbprobe'\nputs WB_PROBE\nrequire 'json'\nputs JSON.generate({'a' => [1, 2]})\n"
                "puts $LOAD_PATH[0], $LOAD_PATH[1]");
  EXPECT_EQ(r.error, "");
  const std::string module = RubyFolders().module;
  EXPECT_EQ(Lines(r.console), "42\n{\"a\":[1,2]}\n" + module + "/RubyInc\n" + module + "/" +
                                  wb::RubyLibrarySubfolder() + "\n");
}

TEST(RubyHost, ExecRunsACommandAndReturns) {
  auto r = Eval("puts exec('true').inspect\nputs Kernel.exec('false').inspect\nputs 'still here'");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Lines(r.console), "true\nfalse\nstill here\n");
}

// The line an error names, as a stock interpreter reports it for the same text.
int ReferenceLine(const std::string& text) {
  char path[] = "/tmp/wb-eval-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -2;
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -2;
  close(fd);
  const std::string command = "ruby3.1 --disable=gems " WB_TEST_DATA_DIR "/eval_line.rb " + std::string(path);
  FILE* pipe = popen(command.c_str(), "r");
  char line[64] = {};
  const bool read = pipe && std::fgets(line, sizeof line, pipe);
  if (pipe) pclose(pipe);
  unlink(path);
  if (!read) return -2;
  return std::string(line) == "none\n" ? -1 : std::atoi(line);
}

TEST(RubyHost, ErrorLinesMatchAStockInterpreter) {
  const std::string texts[] = {
      "1 +",                                          // syntax error on line 1
      "x = 1\ny = 2\nraise 'boom'",                   // raised on line 3
      "a = 1\n\nundefined_thing",                      // NameError on line 3
      "def f(v)\n  v / 0\nend\n\nf(1)",               // raised inside a method: its line
      "[1, 2].each do |v|\n  puts v\n  nil.upcase\nend",  // inside a block
      "if true\n  puts 1\n",                          // missing end: reported at the end
      "puts 'fine'",                                  // no error
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const int reference = ReferenceLine(text);
    ASSERT_NE(reference, -2) << "ruby3.1 did not run";
    auto r = Eval(text);
    ASSERT_TRUE(r.ran);
    if (reference < 0) {
      EXPECT_EQ(r.error, "");
      continue;
    }
    EXPECT_EQ(r.line + 1, reference);
    EXPECT_EQ(r.error.Left(7 + static_cast<int>(std::to_string(reference).size())),
              CString("Line " + std::to_string(reference) + ": "));
  }
  EXPECT_EQ(Eval("x = 1\ny = 2\nraise 'boom'").error, "Line 3: boom");
  EXPECT_EQ(Eval("1 +").error, "Line 1: syntax error, unexpected end-of-input");
}

TEST(RubyHost, ConsoleCollectsScriptOutput) {
  auto r = Eval("puts 'a', 'b'");
  EXPECT_EQ(r.console, "a\r\nb\r\n");
  r = Eval("print 1, 2\nprintf('%03d', 7)\n$stdout << 'x' << \"y\\r\\n\"\n"
           "$stdout.write_nonblock(\"w\\n\", exception: false)\n$stdout.syswrite(\"s\\n\")\np :sym");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.console, "12007xy\r\nw\r\ns\r\n:sym\r\n");
  r = Eval("console.maxLines = 3\n12.times { |i| puts i }\nputs console.maxLines");
  EXPECT_EQ(r.console, "10\r\n11\r\n3\r\n");
  r = Eval("puts 'gone'\nconsole.maxLines = 0\nputs 'also gone'\nputs console.to_s.empty?");
  EXPECT_EQ(r.console, "");
  r = Eval("puts 'x'\nconsole.clear\nputs console.to_s.inspect");
  EXPECT_EQ(r.console, "\"\"\r\n");
}

TEST(RubyHost, GlobalFunctionsWithoutAComponent) {
  wb::TakeLoggedMessages();
  auto r = Eval("p messageBox('hi'), showCursor(false), playSound, schematicLocation\n"
                "alert 'shown'");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Lines(r.console), "nil\nnil\ntrue\n{:folder=>\"\", :filename=>\"\"}\n");
  const auto messages = wb::TakeLoggedMessages();
  ASSERT_EQ(messages.size(), 1u);  // the alert, shown (logged when no dialog can be shown)
  EXPECT_EQ(messages[0], "shown");
}

TEST(RubyHost, ExtractGoalDataMirrorsTheFolderTreeWithTheGoalsOfEachFile) {
  // Goal records written by python from the record layout: plain and zipped, one older than the
  // goals, an empty and a cut one (no goals, the rest of the tree still read), a file of another
  // kind beside them.
  const std::string root = RubyFolders().host + "/goals";
  wb::test::ScopedEnv folder("WB_GOAL_FOLDER", root.c_str());  // the name holds quotes
  const auto made = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/make_goal_files.py \"$WB_GOAL_FOLDER\"");
  ASSERT_EQ(made.status, 0) << made.out;
  // The working folder is the host folder, whose name must not be pasted into source.
  auto r = Eval("g = extractGoalData(Dir.pwd + '/goals')\n"
                "p g.keys\n"
                "g = g['goals']\n"
                "p g.keys, g['a'].keys, g['a']['cut'], g['a']['empty'], g['a']['old']\n"
                "one = g['a']['one']\n"
                "p one.keys.size, one['Open the panel'], one['Turn'], one[\"Gr\\u00f6\\u00dfe\"], one['Find']\n"
                "p g['b'], g['c']\n"
                "p extractGoalData('/no/such/folder')");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Lines(r.console),
            "[\"goals\"]\n"
            "[\"a\", \"b\", \"c\"]\n[\"cut\", \"empty\", \"old\", \"one\"]\n{}\n{}\n{}\n"
            "4\n-1\n3\n-12\n-1\n"
            "{\"deep\"=>{\"two\"=>{\"Zipped\"=>42}}}\n{}\n"
            "{\"folder\"=>{}}\n");
}

TEST(RubyHost, ScriptsReachTheBitmapTableOfTheirComponentsEngine) {
  CRubyInterpreter* host = StartedRubyHost();
  CSynth engine(false);
  wb::test::FakeScriptOwner withEngine(&engine), withoutEngine(nullptr);
  struct Case {
    const char* name;
    IRubyScriptOwner* owner;
    CBitmapStore* expected;
  };
  const Case cases[] = {
      {"component with an engine", &withEngine, &engine.GetBitmapStore()},
      {"component without an engine", &withoutEngine, &GetGlobalBitmapStore()},
      {"no component", nullptr, &GetGlobalBitmapStore()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBitmapStore* seen = nullptr;
    bool onRubyThread = false;
    ASSERT_TRUE(host->PostEvent(new CRubyThreadEventCustom(c.owner, "bitmap table", [&] {
      seen = host->GetCurrentBitmapStore();
      onRubyThread = host->IsRubyThread();
    }, true)));
    EXPECT_TRUE(onRubyThread);
    EXPECT_EQ(seen, c.expected);
  }
  // Between events nothing runs for a component.
  EXPECT_EQ(host->GetCurrentBitmapStore(), &GetGlobalBitmapStore());
}

TEST(RubyHost, MessageBoxOptions) {
  struct Row {
    const char* options;
    UINT style;
  };
  const Row rows[] = {
      {"", MB_OK},
      {"YesNo Question defbutton2", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
      {"okcancel warning", MB_OKCANCEL | MB_ICONWARNING},
      {"YESNOCANCEL stop defbutton3", MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON3},
      {"abortretryignore information defbutton1 defbutton2", MB_ABORTRETRYIGNORE | MB_ICONINFORMATION},
      {"retrycancel hand defbutton4", MB_RETRYCANCEL | MB_ICONERROR | 0x300u},
  };
  for (const Row& row : rows) EXPECT_EQ(wb::MessageBoxStyleFromOptions(row.options), row.style) << row.options;
}

TEST(RubyHost, SingletonMethodsAndClassNames) {
  OnRubyThread([] {
    int state = 0;
    RubyValue object = CRubyInterpreter::EvalString(
        "o = Object.new\ndef o.init; end\ndef o.event(i, v); end\nmodule M; def draw(v); end; end\no.extend(M)\no",
        &state);
    ASSERT_EQ(state, 0);
    std::vector<CString> names;
    CRubyInterpreter::GetSingletonMethodNames(object, names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<CString>{"draw", "event", "init"}));
    CRubyInterpreter::RemoveSingletonMethods(object, {CString("init")});
    names.clear();
    CRubyInterpreter::GetSingletonMethodNames(object, names);
    EXPECT_EQ(names, (std::vector<CString>{"init"}));
    CRubyInterpreter::GetSingletonMethodNames(wb::RubyFalse(), names);
    EXPECT_EQ(names.size(), 1u);

    RubyValue sub = CRubyInterpreter::EvalString("class Colour2 < Array; end\nColour2.new", &state);
    EXPECT_TRUE(CRubyInterpreter::IsObjectOfClass(sub, "Colour2"));
    EXPECT_FALSE(CRubyInterpreter::IsObjectOfClass(sub, "Array"));
    EXPECT_TRUE(CRubyInterpreter::IsObjectOfClass(wb::RubyNil(), "NilClass"));
    EXPECT_TRUE(CRubyInterpreter::IsObjectOfClass(wb::RubyTrue(), "TrueClass"));
  });
}

TEST(RubyHost, EvalStringInObjectAndLineOffsets) {
  OnRubyThread([] {
    int state = 0;
    RubyValue object = CRubyInterpreter::EvalString("Struct.new(:v).new(5)", &state);
    EXPECT_EQ(RubyValueToInt(CRubyInterpreter::EvalStringInObject(object, "v * 2", &state)), 10);
    EXPECT_EQ(state, 0);
    CRubyInterpreter::EvalStringInObject(object, "\nraise 'in object'", &state);
    EXPECT_NE(state, 0);
  });
}

TEST(RubyHost, GlobalValueSlots) {
  RubyValue slots[4] = {wb::RubyNil(), wb::RubyNil(), wb::RubyNil(), wb::RubyNil()};
  CRubyInterpreter* host = StartedRubyHost();
  for (WORD kind : {0, 1, 3}) EXPECT_TRUE(host->PostCreateGlobalValue(&slots[kind], kind));
  OnRubyThread([&] {
    EXPECT_TRUE(CRubyInterpreter::IsObjectOfClass(slots[0], "Float"));
    EXPECT_TRUE(CRubyInterpreter::IsObjectOfClass(slots[1], "Array"));
    EXPECT_EQ(slots[3], wb::RubyNil());  // kind 3: unchanged, nothing registered
    int state = 0;
    CRubyInterpreter::EvalString("GC.start", &state);
    EXPECT_TRUE(CRubyInterpreter::IsObjectOfClass(slots[1], "Array"));  // kept alive
  });
  for (int kind : {0, 1}) {
    auto* free = new CRubyThreadEventFreeGlobalValue(nullptr);
    free->m_slot = &slots[kind];
    EXPECT_TRUE(host->PostEvent(free));
  }
}

TEST(RubyHost, ScriptOwnedTimedEventsAreFreedOnTheRubyThread) {
  CRubyInterpreter* host = StartedRubyHost();
  // An event that holds Ruby references notes on which thread it is freed.
  struct Held : CTimedEventValue {
    Held(CRubyInterpreter* host, int& freedOnRubyThread)
        : CTimedEventValue(nullptr), m_host(host), m_freed(freedOnRubyThread) {}
    ~Held() override { m_freed = m_host->IsRubyThread() ? 1 : 0; }
    CRubyInterpreter* m_host;
    int& m_freed;
  };
  int freedOnRubyThread = -1;
  CSynth engine(false);
  auto* event = new Held(host, freedOnRubyThread);
  event->m_scriptOwned = true;
  engine.Phases().QueueTimedEvent(event);
  engine.Phases().GetEventQueue()->Clear();
  EXPECT_EQ(freedOnRubyThread, -1);  // kept for the hand-over, not freed on this thread
  engine.Phases().GetEventQueue()->HandOverScriptDisposals();
  EXPECT_EQ(freedOnRubyThread, 1);
}

}  // namespace
