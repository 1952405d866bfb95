// wirebench: the command line over the Wirebench libraries. It finds the longest registered
// command name that the arguments start with ("module dump" before "module") and runs it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "codeedit/CodeEditors.h"
#include "editor/controls/PanelControls.h"
#include "platform/CString.h"
#include "platform/ReplacingFile.h"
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

int UsageError(const std::string& text) {
  std::fprintf(stderr, "wirebench: %s\n", text.c_str());
  return 2;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

std::string CannotRead(const std::string& path, int error) {
  return "cannot read " + path + (error ? std::string(": ") + std::strerror(error) : std::string());
}

void WriteOutputFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::string why;
  if (!wb::ReplaceFileWith(path, bytes.data(), bytes.size(), &why)) throw std::runtime_error("cannot write " + path + ": " + why);
}

int FailOnThrow(const std::function<int()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

bool TakeFileArgument(const std::string& arg, std::string& file, const char* what, std::string& error) {
  if (!arg.empty() && arg[0] == '-') {
    error = "unknown option " + arg;
    return false;
  }
  if (!file.empty()) {
    error = std::string("more than one ") + what;
    return false;
  }
  file = arg;
  return true;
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

int RefuseMissingModulesFolder(const std::string& command, const std::string& folder) {
  if (folder.empty()) return 0;
  struct stat st;
  const int error = ::stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (!error) return 0;
  return Fail(command + ": --modules " + folder + ": " + std::strerror(error));
}

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return value >= low && value <= high;
}

std::string Takes(const std::string& name, const std::string& what, const std::string& text) {
  return name + " takes " + what + ", not " + (text.empty() ? std::string("an empty value") : text);
}

bool ParseDecimal(const std::string& text, double low, double high, bool aboveLow, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
  return (aboveLow ? value > low : value >= low) && value <= high;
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

// The options a usage names ("[--seconds S]", "--at BEATS", "[--fit]"), each with whether a value
// follows it.
std::map<std::string, bool> UsageOptions(const char* usage) {
  std::map<std::string, bool> options;
  std::vector<std::string> words;
  std::string word;
  for (const char* p = usage;; ++p) {
    if (*p && *p != ' ') {
      word += *p;
      continue;
    }
    if (!word.empty()) words.push_back(word);
    word.clear();
    if (!*p) break;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    const size_t start = w.find("--");
    if (start == std::string::npos) continue;
    w = w.substr(start);
    const size_t end = w.find_first_of("]|");
    const bool closed = end != std::string::npos;
    if (closed) w = w.substr(0, end);
    // A value follows when the next word is not an option or a choice of its own.
    const bool value = !closed && i + 1 < words.size() && words[i + 1][0] != '[' && words[i + 1].rfind("--", 0) != 0;
    options[w] = options[w] || value;
  }
  return options;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

void PrintUsage(FILE* out, const Command& c) {
  std::fprintf(out, "usage: wirebench %s%s%s\n", c.name, *c.usage ? " " : "", c.usage);
}

// `--help` after the command's name: its usage and summary (0); an option its usage does not
// name: the usage (2); -1 when the command runs.
int AnswerHelpOrWrongOption(const Command& c, const std::vector<std::string>& args) {
  if (c.ownHelp && args.size() == 1 && IsHelp(args[0])) return -1;
  const std::map<std::string, bool> options = UsageOptions(c.usage);
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsHelp(args[i])) {
      PrintUsage(stdout, c);
      std::printf("\n%s\n", c.summary);
      return 0;
    }
    if (args[i].rfind("--", 0) != 0) continue;
    const auto known = options.find(args[i]);
    if (known == options.end()) {
      std::fprintf(stderr, "wirebench %s: unknown option %s\n", c.name, args[i].c_str());
      PrintUsage(stderr, c);
      return 2;
    }
    if (known->second) ++i;  // its value, whatever it looks like
  }
  return -1;
}

// The words that start the names of several commands ("module"): those commands' usages, on
// standard output for `--help` (0), else on standard error (2); -1 when no command starts so.
int ListCommandsStartingWith(const std::vector<std::string>& args) {
  if (args.empty() || IsHelp(args[0])) return -1;
  const bool help = args.size() == 2 && IsHelp(args[1]);
  const std::string prefix = args[0] + " ";
  std::vector<const Command*> found;
  for (const Command& c : Commands())
    if (std::strncmp(c.name, prefix.c_str(), prefix.size()) == 0) found.push_back(&c);
  if (found.empty()) return -1;
  std::sort(found.begin(), found.end(),
            [](const Command* a, const Command* b) { return std::strcmp(a->name, b->name) < 0; });
  FILE* out = help ? stdout : stderr;
  if (!help && args.size() > 1)
    std::fprintf(out, "wirebench: unknown command '%s %s'\n", args[0].c_str(), args[1].c_str());
  for (const Command* c : found) PrintUsage(out, *c);
  return help ? 0 : 2;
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

// What a command printed reaches its standard output, or the command fails saying why (a full
// disk, a closed pipe): a listing cut short must not end with status 0. The error mark is cleared,
// so that the next command of a batch starts clean.
int FinishStandardOutput(int status) {
  std::cout.flush();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  int error = errno;
  if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
  // A write that failed before the end left nothing to flush and its reason gone: the output is
  // cut short already, and one more byte asks the system why.
  if (!error && ::write(STDOUT_FILENO, "\n", 1) < 0) error = errno;
  std::clearerr(stdout);
  std::cout.clear();
  std::fprintf(stderr, "wirebench: cannot write standard output%s%s\n", error ? ": " : "",
               error ? std::strerror(error) : "");
  return status ? status : 1;
}

int RunCommand(const Command& command, const std::vector<std::string>& rest) {
  try {
    return command.run(rest);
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
    if (!args.empty() && IsHelp(args[0])) return FinishStandardOutput(Help(stdout));
    if (const int listed = ListCommandsStartingWith(args); listed >= 0) return listed;
    std::fprintf(stderr, "wirebench: unknown command '%s' (see wirebench --help)\nusage: wirebench COMMAND [ARGUMENTS]\n",
                 args.empty() ? "" : args[0].c_str());
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + static_cast<long>(bestWords), args.end());
  if (const int answered = AnswerHelpOrWrongOption(*best, rest); answered >= 0) return FinishStandardOutput(answered);
  return FinishStandardOutput(RunCommand(*best, rest));
}

}  // namespace wb::tool

int main(int argc, char** argv) {
  using namespace wb::tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    return args.empty() ? (Help(stderr), 2) : FinishStandardOutput(Help(stdout));
  // Every command draws code components with their code.
  wb::InstallCodeEditors();
  wb::InstallPanelControls();
  return RunCommandLine(args);
}
