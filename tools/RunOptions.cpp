/*
 * Turns the argument list into a RunOptions in one left-to-right pass, where each option with a
 * value moves the index past that value. Panel, module and transport options are offered to their
 * own parsers first, then the ones handled here, and what remains is taken as the file. Step texts
 * are split into a kind and its operands by trying fixed prefixes and words before the open
 * NAME=VALUE and NAME! forms. The first failure ends the pass with its reason in the error string,
 * leaving the options read so far in place.
 */
#include "tools/RunOptions.h"

#include "tools/Command.h"
#include "tools/EditSteps.h"
#include "tools/HostedModule.h"
#include "tools/ModuleFile.h"
#include "tools/RunSteps.h"

namespace wb::tool {

namespace {

// One --step: false with the reason.
bool ParseRunStep(const std::string& text, RunStep& step, std::string& error) {
  step.text = text;
  // The prefix length decides where the number starts: wait:250 drops five characters and parses
  // 250 into step.count.
  auto counted = [&](const char* prefix, RunStep::Kind kind, long long limit) {
    step.kind = kind;
    const std::string count = text.substr(std::char_traits<char>::length(prefix));
    if (ParseWholeNumber(count, 0, limit, step.count)) return true;
    error = "step " + text + ": " + Takes(prefix, "a whole number from 0 to " + std::to_string(limit), count);
    return false;
  };
  if (text.rfind("wait:", 0) == 0) return counted("wait:", RunStep::Wait, kMaxWaitMs);
  if (text.rfind("samples:", 0) == 0) return counted("samples:", RunStep::Samples, kMaxSamples);
  if (text.rfind("sleep:", 0) == 0) return counted("sleep:", RunStep::Sleep, kMaxSleepMs);
  if (text == "play" || text == "stop") {
    step.kind = text == "play" ? RunStep::Play : RunStep::Stop;
    return true;
  }
  if (text.rfind("locate:", 0) == 0) {
    step.kind = RunStep::Locate;
    if (StandInTransport::ParseBeats(text.substr(7), step.beats)) return true;
    error = "step " + text + ": locate: takes a number of beats from 0";
    return false;
  }
  bool mouse = false;
  if (ParsePanelStep(text, step.panel, mouse, error)) {
    step.kind = RunStep::Panel;
    return true;
  }
  // The prefix matched but its operands did not read, as in move:5 with one number of two.
  // Stopping here keeps the specific error from being replaced by a later one.
  if (mouse) return false;
  if (ParsePanelDrop(text, step.drop, mouse, error)) {
    step.kind = RunStep::Drop;
    return true;
  }
  if (mouse) return false;
  if (text.rfind("key:", 0) == 0) {
    step.kind = RunStep::Keys;
    std::string rest = text.substr(4);
    // The second condition forces one lookup even for an empty list. For a+b the passes see a+b,
    // then b; a trailing plus leaves nothing and ends the loop.
    while (!rest.empty() || step.keys.empty()) {
      const size_t plus = rest.find('+');
      const UINT vk = EditKeyCode(rest.substr(0, plus));
      if (!vk) {
        error = "step " + text + ": unknown key " + rest.substr(0, plus);
        return false;
      }
      step.keys.push_back(vk);
      rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
    }
    return true;
  }
  if (text.rfind("type:", 0) == 0) {
    step.kind = RunStep::Type;
    step.typed = text.substr(5);
    return true;
  }
  // Tested after the prefixes, so type:a=b is typed text, not an input named type:a. The first
  // equals sign splits, so the value may hold more of them, or be empty.
  const size_t eq = text.find('=');
  if (eq != std::string::npos && eq > 0) {
    step.kind = RunStep::Value;
    step.name = text.substr(0, eq);
    step.valueText = text.substr(eq + 1);
    return true;
  }
  // Text with an equals sign never gets here as a trigger: x=go! sets x to go!, while a lone ! is
  // refused.
  if (eq == std::string::npos && text.size() > 1 && text.back() == '!') {
    step.kind = RunStep::Trigger;
    step.name = text.substr(0, text.size() - 1);
    return true;
  }
  error = "step " + text +
          ": not NAME=VALUE, NAME!, wait:MS, sleep:MS, samples:N, play, stop, locate:BEATS, a panel's move:X,Y, "
          "down:X,Y, up:X,Y, click:X,Y, drag:X1,Y1,X2,Y2, wheel:X,Y,N, drop:X,Y,PATH, key:KEYS or type:TEXT";
  return false;
}

}  // namespace

bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (ParsePanelOption(args, i, o.panel, error) || ParseModulesOption(args, i, o.modules, error) ||
        o.transport.ParseOption(args, i, error)) {
      // A true result only means the argument was recognised; a bad value shows in error, which
      // must therefore be empty when the caller passes it in.
      if (!error.empty()) return false;
      continue;
    }
    const std::string& a = args[i];
    if (a == "--bitmap-dir" || a == "--save" || a == "--answer") {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Answers accumulate in order, whereas a repeated --save or --bitmap-dir keeps the last
      // value.
      if (a == "--answer")
        o.answers.push_back(args[++i]);
      else
        (a == "--save" ? o.save : o.bitmapDir) = args[++i];
      continue;
    }
    if (a == "--step" || a == "--samples" || a == "--rate" || a == "--ruby-timeout") {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      const std::string& v = args[++i];
      long long n = 0;
      if (a == "--step") {
        RunStep step;
        if (!ParseRunStep(v, step, error)) return false;
        o.steps.push_back(step);
      } else if (a == "--ruby-timeout") {
        // Zero is refused because rubyTimeout uses it to mean that no timeout was given.
        if (!ParseWholeNumber(v, 1, kMaxRubyTimeout, n)) {
          error = Takes(a, "a whole number from 1 to " + std::to_string(kMaxRubyTimeout), v);
          return false;
        }
        o.rubyTimeout = static_cast<int>(n);
      } else if (a == "--samples") {
        if (!ParseWholeNumber(v, 0, kMaxSamples, n)) {
          error = Takes(a, "a whole number from 0 to " + std::to_string(kMaxSamples), v);
          return false;
        }
        o.samples = n;
      } else {
        if (!ParseWholeNumber(v, 1, kMaxRate, n)) {
          error = Takes(a, "a whole number from 1 to " + std::to_string(kMaxRate), v);
          return false;
        }
        o.rate = static_cast<int>(n);
      }
    } else if (!TakeFileArgument(a, o.file, "file", error)) {
      return false;
    }
  }
  if (o.file.empty()) error = "no file";
  return error.empty();
}

}  // namespace wb::tool
