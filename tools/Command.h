// The subcommands of `wirebench`. Each lives in its own file and registers itself with
// WB_COMMAND, so adding one touches nothing else. A command gets the arguments after its name
// and returns the process exit status (0 done, 1 failed, 2 wrong usage).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CInstCustom;
class CSynth;

namespace wb::tool {

struct Command {
  const char* name;     // "types", "module dump", ...: words after "wirebench"
  const char* usage;    // arguments, e.g. "ID"
  const char* summary;  // one line for --help
  int (*run)(const std::vector<std::string>& args);
  // The command prints a longer help of its own for a lone `--help`.
  bool ownHelp = false;
};

std::vector<Command>& Commands();

struct Registration {
  explicit Registration(const Command& c) { Commands().push_back(c); }
};

// Prints "wirebench: <text>" to standard error and returns 1.
int Fail(const std::string& text);
// Prints "wirebench: <text>" to standard error and returns 2: wrong usage, named.
int UsageError(const std::string& text);
// The whole of a file's bytes; false with errno set when it cannot be opened or read (a folder
// gives EISDIR, as reading one does).
bool ReadWholeFile(const std::string& path, std::string& bytes);
// "cannot read PATH: why", the system's reason for the error number (errno after the failed open
// or read; without it the bare "cannot read PATH").
std::string CannotRead(const std::string& path, int error);
// Writes the bytes as the whole of the file at `path`: beside it, renamed into place when whole and
// on the disk (platform/ReplacingFile.h), so that a failed write leaves the earlier file as it was;
// throws std::runtime_error "cannot write PATH: why" when it cannot.
void WriteOutputFile(const std::string& path, const std::vector<unsigned char>& bytes);
// Runs a command's work and returns its status; an exception it throws is reported by Fail.
int FailOnThrow(const std::function<int()>& work);
// An argument of a command that takes one file among its options, when no option took it: an
// option it does not know (it starts with '-') or a second file is an error (`what` names the
// file); else the argument names the file. False with `error` set on an error.
bool TakeFileArgument(const std::string& arg, std::string& file, const char* what, std::string& error);
// A whole number written in decimal digits only, within [low, high]; false otherwise.
bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& value);
// The refusal of a value that an option or argument does not take: "NAME takes WHAT, not TEXT"
// ("--scale takes a number above 0 up to 16, not abc").
std::string Takes(const std::string& name, const std::string& what, const std::string& text);
// A number written in decimal (a point and an exponent allowed), within [low, high] and above
// `low` when `aboveLow`; false otherwise (also for NaN and infinities).
bool ParseDecimal(const std::string& text, double low, double high, bool aboveLow, double& value);
// A component type id with a descriptor slot (1 to the last slot), as `descriptor ID` and `draw
// descriptor ID` take it; false with `error` saying why ("'abc' is not a type id (a number)",
// "4294967450 is not a type id (1 to 1499)").
bool ParseDescriptorId(const std::string& text, int& id, std::string& error);
// `--modules DIR` at args[i]: the folder in which the SDK module registry looks for module
// libraries, as a product's start-up sets it (its temporary folder). False when args[i] is another
// argument; true with the folder (i moved past it), or with `error` set when the value is missing.
bool ParseModulesOption(const std::vector<std::string>& args, size_t& i, std::string& folder, std::string& error);
// A `--modules` folder that is not there (or is no folder) is named with the system's reason
// ("COMMAND: --modules DIR: No such file or directory") and refused with status 1, before the
// command loads anything; 0 when the folder is there or none was given.
int RefuseMissingModulesFolder(const std::string& command, const std::string& folder);
// Prints the usage of a command to standard error and returns 2.
int Usage(const Command& c);
// Runs the command that the arguments name (the words after "wirebench") and returns its status.
// `--help` (or `-h`) after a command's name prints its usage and summary on standard output
// (status 0); an option that its usage does not name prints the usage on standard error (status
// 2); words that start the names of several commands ("module") list those commands.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace wb::tool

#define WB_COMMAND_CAT2(a, b) a##b
#define WB_COMMAND_CAT(a, b) WB_COMMAND_CAT2(a, b)
#define WB_COMMAND(name, usage, summary, fn) \
  static const ::wb::tool::Registration WB_COMMAND_CAT(wbCommand_, __COUNTER__)({name, usage, summary, fn, false})
// A command that answers a lone `--help` with a longer help of its own.
#define WB_COMMAND_OWN_HELP(name, usage, summary, fn) \
  static const ::wb::tool::Registration WB_COMMAND_CAT(wbCommand_, __COUNTER__)({name, usage, summary, fn, true})
