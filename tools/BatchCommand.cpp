// wirebench batch
//
// Runs many wirebench commands in one process, so that a table of cases (the python checks of
// tests/tools, through tests/tools/wbrun.py) starts one program instead of one per case. Each
// command on standard input is the arguments that would follow "wirebench" (run a.json --step
// x=1, module build a.json a.bin): a line with their count, then for each argument a line with
// its length in bytes followed by those bytes. Each command runs as it runs alone, in its own
// engine, with what it prints to standard output and to standard error caught apart; then the
// line "STATUS N M" is written, followed by the N bytes of its output and the M bytes of its
// errors. It ends at the end of input, or with status 2 at input it cannot read.
// What the commands share is what the process keeps: the compiled-code cache and the wave
// tables (a later command finds them made), the Ruby interpreter.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "code/WaveTables.h"
#include "tools/Command.h"

namespace {

// A temporary file that standard output or standard error is pointed at while a command runs.
class CaughtStream {
 public:
  CaughtStream(FILE* stream, int fd) : m_stream(stream), m_fd(fd), m_file(std::tmpfile()) {
    if (!m_file) throw std::runtime_error("cannot make a temporary file");
    std::fflush(m_stream);
    m_saved = dup(m_fd);
    dup2(fileno(m_file), m_fd);
  }
  ~CaughtStream() {
    Restore();
    std::fclose(m_file);
  }
  CaughtStream(const CaughtStream&) = delete;
  CaughtStream& operator=(const CaughtStream&) = delete;

  // Points the stream back where it was and returns what was written meanwhile.
  std::string Restore() {
    if (m_saved < 0) return {};
    std::fflush(m_stream);
    dup2(m_saved, m_fd);
    close(m_saved);
    m_saved = -1;
    std::string text;
    std::rewind(m_file);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  FILE* m_stream;
  int m_fd;
  FILE* m_file;
  int m_saved = -1;
};

void Answer(int status, const std::string& out, const std::string& err) {
  std::fprintf(stdout, "%d %zu %zu\n", status, out.size(), err.size());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stdout);
  std::fflush(stdout);
}

// A whole number on a line of its own (a count or a length), false at the end of input.
bool ReadCount(size_t& value) {
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  long long n = 0;
  if (!wb::tool::ParseWholeNumber(line, 0, 1LL << 30, n)) throw std::runtime_error("not a count: " + line.substr(0, 40));
  value = static_cast<size_t>(n);
  return true;
}

// The arguments of the next command, false at the end of input.
bool ReadCommand(std::vector<std::string>& command) {
  size_t count = 0;
  if (!ReadCount(count)) return false;
  command.assign(count, std::string());
  for (std::string& argument : command) {
    size_t length = 0;
    if (!ReadCount(length)) throw std::runtime_error("the input ends inside a command");
    argument.resize(length);
    if (length && !std::cin.read(argument.data(), static_cast<std::streamsize>(length)))
      throw std::runtime_error("the input ends inside an argument");
  }
  return true;
}

int RunBatch(const std::vector<std::string>& args) {
  if (!args.empty()) return wb::tool::Fail("batch takes no arguments: it reads commands from standard input");
  std::vector<std::string> command;
  for (;;) {
    try {
      if (!ReadCommand(command)) return 0;
    } catch (const std::exception& e) {
      return std::fprintf(stderr, "wirebench batch: %s\n", e.what()), 2;
    }
    if (command.empty() || command[0] == "batch") {
      Answer(2, "", command.empty() ? "wirebench batch: a command without arguments\n" : "wirebench batch: a batch runs no batch\n");
      continue;
    }
    CaughtStream err(stderr, 2);
    CaughtStream out(stdout, 1);
    const int status = wb::tool::RunCommandLine(command);
    std::cout.flush();
    std::cerr.flush();
    // A band-limited wave table that an editing-mode load fills on a worker is whole, and its
    // cache file written, before the next command starts, as after the command's exit. (The
    // tables are process-wide and stay: cached code holds their addresses.)
    wb::WaitForWaveTables();
    const std::string outText = out.Restore();
    const std::string errText = err.Restore();
    Answer(status, outText, errText);
  }
}

}  // namespace

WB_COMMAND("batch", "", "run commands read from standard input (a count of arguments, then each as its length and "
           "bytes) in one process, each answered by STATUS OUT_LENGTH ERR_LENGTH and the bytes",
           RunBatch);
