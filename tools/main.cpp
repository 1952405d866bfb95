// wirebench: the command line over the Wirebench libraries. It finds the longest registered
// command name that the arguments start with ("module dump" before "module") and runs it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "codeedit/CodeEditors.h"
#include "editor/controls/PanelControls.h"
#include "platform/CString.h"
#include "platform/RunMode.h"
#include "tools/Command.h"
#include "util/Folders.h"

namespace wb::tool {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "wirebench: %s\n", text.c_str());
  return 1;
}

bool ParseModulesOption(const std::vector<std::string>& args, size_t& i, std::string& folder, std::string& error) {
  if (args[i] != "--modules") return false;
  if (i + 1 >= args.size() || args[i + 1].empty()) {
    error = "--modules needs a folder";
    return true;
  }
  folder = args[++i];
  return true;
}

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return value >= low && value <= high;
}

int Usage(const Command& c) {
  std::fprintf(stderr, "usage: wirebench %s %s\n", c.name, c.usage);
  return 2;
}

namespace {

int Help(FILE* out) {
  std::fprintf(out,
               "wirebench: the Wirebench command line\n\n"
               "usage: wirebench COMMAND [ARGUMENTS]\n\ncommands:\n");
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const Command& c : commands) {
    std::string head = std::string(c.name) + (*c.usage ? " " : "") + c.usage;
    std::fprintf(out, "  %-34s %s\n", head.c_str(), c.summary);
  }
  return 0;
}

// How many of the arguments form the command's name, or 0 when they do not.
size_t Matches(const Command& c, const std::vector<std::string>& args) {
  size_t words = 0;
  const char* p = c.name;
  while (*p) {
    const char* end = std::strchr(p, ' ');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (words >= args.size() || args[words] != std::string(p, len)) return 0;
    ++words;
    p += len + (end ? 1 : 0);
  }
  return words;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  // The command line works as the editing environment does unless a command says otherwise.
  SetRunMode(0);
  // The executable export is offered when its program template was there at start-up.
  RecordExecutableTemplate();

  const Command* best = nullptr;
  size_t bestWords = 0;
  for (const Command& c : Commands()) {
    size_t words = Matches(c, args);
    if (words > bestWords) best = &c, bestWords = words;
  }
  if (!best) {
    std::fprintf(stderr, "wirebench: unknown command '%s' (see wirebench --help)\n", args.empty() ? "" : args[0].c_str());
    return 2;
  }
  try {
    return best->run(std::vector<std::string>(args.begin() + static_cast<long>(bestWords), args.end()));
  } catch (const std::exception& e) {
    return Fail(e.what());
  } catch (const char* text) {
    return Fail(text);
  } catch (const CString& text) {
    return Fail(text.str());
  } catch (int code) {
    return Fail("internal error " + std::to_string(code));
  } catch (...) {
    return Fail("unexpected error");
  }
}

}  // namespace wb::tool

int main(int argc, char** argv) {
  using namespace wb::tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    return Help(args.empty() ? stderr : stdout), args.empty() ? 2 : 0;
  // Every command draws code components with their code.
  wb::InstallCodeEditors();
  wb::InstallPanelControls();
  return RunCommandLine(args);
}
