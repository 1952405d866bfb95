// Methods a Ruby component's script calls on itself, run in an engine: the keyboard state by key
// code, name or character; the script's own time-out against the "Ruby timeout" setting; dropping
// its pending work while its redraws and the code editor's refresh stay; and the connector objects
// compared with numbers, labels and each other. Each table runs in one script call whose answer
// is the inspected array of the cases' results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "engine/Synth.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageLoop_headless.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "ruby/RubySettings.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

struct Case {
  const char* expression;
  const char* result;  // as Ruby's inspect writes it
};

CInstRubyEdit* AddScript(wbtest::Schematic& s, std::vector<CInstRubyEdit::Pin> inputs,
                         std::vector<CInstRubyEdit::Pin> outputs) {
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  if (ruby) ruby->SetConnectors(std::move(inputs), std::move(outputs));
  return ruby;
}

// Runs the cases' expressions in order in one method of the script and compares the array of
// their results.
void ExpectTable(CInstRubyEdit* ruby, const std::vector<Case>& cases) {
  std::string code = "def check\n  [", want = "[";
  for (size_t k = 0; k < cases.size(); ++k) {
    code += std::string(k ? ",\n   " : "") + "(" + cases[k].expression + ")";
    want += std::string(k ? ", " : "") + cases[k].result;
  }
  ruby->SetScript((code + "].inspect\nend\n").c_str());
  ASSERT_EQ(ruby->GetErrorText(), "");
  const std::string got = ruby->CallEventMethod("check", {}).text.GetString();
  EXPECT_EQ(ruby->GetErrorText(), "");
  ASSERT_EQ(got, want + "]");
}

}  // namespace

// Keys held: A, 0, 1 and Shift. A text is a number, a key's name, or the character whose key
// needs Shift: a digit's text is never held.
TEST(RubyEditMethods, IsKeyPressedByCodeNameAndCharacter) {
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  {
    wb::CHeadlessMessageLoop loop;
    CWnd window;
    ASSERT_TRUE(window.Create(RECT{0, 0, 8, 6}, nullptr, 0, true));
    const UINT held[] = {'A', '0', '1', VK_SHIFT};
    auto press = [&](UINT message) {
      for (UINT vk : held) {
        MSG msg{};
        msg.hwnd = window.GetSafeHwnd();
        msg.message = message;
        msg.wParam = vk;
        DispatchMessage(&msg);
      }
    };
    press(WM_KEYDOWN);
    wbtest::Schematic s;
    CInstRubyEdit* ruby = AddScript(s, {{Trigger, "t"}}, {});
    ASSERT_TRUE(ruby);
    ExpectTable(ruby, {{"isKeyPressed(65)", "true"},
                       {"isKeyPressed(16)", "true"},
                       {"isKeyPressed(17)", "false"},
                       {"isKeyPressed(48)", "true"},
                       {"isKeyPressed('48')", "true"},
                       {"isKeyPressed('a')", "true"},
                       {"isKeyPressed('A')", "true"},
                       {"isKeyPressed('b')", "false"},
                       {"isKeyPressed('0')", "false"},
                       {"isKeyPressed('1')", "false"},
                       {"isKeyPressed('!')", "true"},  // the key of '1' with Shift
                       {"isKeyPressed('left shift')", "true"},
                       {"isKeyPressed('Ctrl')", "false"},
                       {"isKeyPressed('')", "false"},
                       {"isKeyPressed(nil)", "false"}});
    press(WM_KEYUP);
    window.DestroyWindow();
  }
  wb::SetWindowBackend(nullptr);
}

// The component starts on the setting; a negative value or a text goes back to it.
TEST(RubyEditMethods, SetTimeoutAndTimeout) {
  wb::test::ScopedSetting setting(wb::RubyTimeout, wb::SetRubyTimeout, 1234);
  wbtest::Schematic s;
  CInstRubyEdit* ruby = AddScript(s, {{Trigger, "t"}}, {});
  ASSERT_TRUE(ruby);
  ExpectTable(ruby, {{"timeout", "1234"},
                     {"setTimeout(50)", "50"},
                     {"timeout", "50"},
                     {"setTimeout(0)", "0"},
                     {"timeout", "0"},
                     {"setTimeout(-5)", "1234"},
                     {"timeout", "1234"},
                     {"setTimeout(70)", "70"},
                     {"setTimeout('100')", "1234"},
                     {"timeout", "1234"},
                     {"setTimeout(2.75)", "2"},
                     {"timeout", "2"}});
}

// clearEvents drops what the component queued earlier and what the running call queued, except
// the redraw it asked for and the refresh of its code editor.
TEST(RubyEditMethods, ClearEventsKeepsRedrawsAndTheEditorRefresh) {
  wbtest::Schematic s(false);
  CInstRubyEdit* ruby = AddScript(s, {{View, "panel"}}, {{Float, "y"}});
  ASSERT_TRUE(ruby);
  wbtest::CProbe* view = s.Probe({}, {View});
  s.Link(view, 0, ruby, 0);
  ruby->SetScript(
      "def later(x)\n  output 'y', x\nend\n"
      "def queue\n  scheduleMethod('later', 5, time + 1)\n  output 'y', 3, time + 1\n  output 'y', 2\nend\n"
      "def clear\n  scheduleMethod('later', 6, time + 1)\n  redraw\n  output 'y', 4\n  clearEvents\nend\n");
  ASSERT_EQ(ruby->GetErrorText(), "");
  CTimedEventQueue& queue = *s.synth.Phases().GetEventQueue();
  const size_t engineBefore = queue.GetEngineEventCount(), guiBefore = queue.GetGuiEventCount();
  ruby->CallEventMethod("queue", {});
  ASSERT_EQ(queue.GetEngineEventCount(), engineBefore + 2);
  ASSERT_EQ(queue.GetGuiEventCount(), guiBefore + 1);
  s.synth.Phases().QueueUiEvent(new CTimedEventRefreshRubyEditor(ruby));
  ruby->CallEventMethod("clear", {});
  EXPECT_EQ(ruby->GetErrorText(), "");
  EXPECT_EQ(queue.GetEngineEventCount(), engineBefore);
  // The refresh and the redraw: the earlier trigger of y and the one of this call are gone.
  EXPECT_EQ(queue.GetGuiEventCount(), guiBefore + 2);
  queue.FlushDue(true);
  queue.AdvanceTo(2.0);
  queue.FlushDue(true);
  // y holds what the call set at once; neither the method nor the timed value comes later.
  EXPECT_EQ(ruby->R2L_GetFloat(0, 0), 4.0f);
}

// RubyEditConnector: equal to its index and its label (from either side), ordered by its index
// against numbers and connectors, and a plain number in arithmetic.
TEST(RubyEditMethods, ConnectorComparisons) {
  wbtest::Schematic s;
  CInstRubyEdit* ruby = AddScript(s, {{Trigger, "t"}}, {});
  ASSERT_TRUE(ruby);
  const char* c = "RubyEditConnector.new(2, 'gain')";
  auto with = [c](const char* body) { return std::string("c = ") + c + "; " + body; };
  const std::vector<std::string> expressions = {
      with("c == 2"), with("c == 'gain'"), with("c == 3"), with("c == 'gai'"), with("'gain' == c"),
      with("'gain' === c"), with("'other' == c"),
      with("case c\n when 'x' then 1\n when 'gain' then 2\n else 3\n end"),
      with("case c\n when 1 then 1\n when 2 then 2\n else 3\n end"), with("c < 3"), with("c > 2"), with("c >= 2"),
      with("1 < c"), with("c.between?(1, 2)"), with("c.clamp(3, 5)"), with("c <=> RubyEditConnector.new(5, '')"),
      with("c <=> 2.5"), with("c <=> 'x'"), with("c + 1"), with("10 - c"), with("c * c"), with("c / 2"),
      with("c + RubyEditConnector.new(3, 'b')"), with("[c].include?('gain')"), with("c.index"), with("c.name")};
  const char* results[] = {"true", "true", "false", "false", "true", "true", "false", "2", "2", "true", "false",
                           "true", "true", "true", "3", "-1", "-1", "nil", "3", "8", "4", "1", "5", "true", "2",
                           "\"gain\""};
  ASSERT_EQ(expressions.size(), std::size(results));
  std::vector<Case> cases;
  for (size_t k = 0; k < expressions.size(); ++k) cases.push_back({expressions[k].c_str(), results[k]});
  ExpectTable(ruby, cases);
}
