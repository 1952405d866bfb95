// wirebench batch
//
// Runs many wirebench commands in one process, so that a table of cases (the python checks of
// tests/tools, through tests/tools/wbrun.py) starts one program instead of one per case. It reads
// standard input line by line: each line is a JSON list of texts, the arguments of one command
// as they follow "wirebench" (["run", "a.json", "--step", "x=1"], ["module", "build", "a.json",
// "a.bin"]). Each command runs as it runs alone, in its own engine, with what it prints to
// standard output and to standard error caught apart; then one line
//
//   {"status": S, "out": N, "err": M}
//
// is written, followed by the N bytes of its output and the M bytes of its errors. A line that
// is not such a list answers status 2 with the reason as its errors. It ends at the end of input.
// What the commands share is what the process keeps: the compiled-code cache and the wave
// tables (a later command finds them made), the Ruby interpreter.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
  const nlohmann::json head = {{"status", status}, {"out", out.size()}, {"err", err.size()}};
  const std::string line = head.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stdout);
  std::fflush(stdout);
}

int RunBatch(const std::vector<std::string>& args) {
  if (!args.empty()) return wb::tool::Fail("batch takes no arguments: it reads commands from standard input");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::vector<std::string> command;
    try {
      const nlohmann::json list = nlohmann::json::parse(line);
      if (!list.is_array() || list.empty()) throw std::runtime_error("not a list of arguments");
      for (const auto& item : list) command.push_back(item.get<std::string>());
    } catch (const std::exception& e) {
      Answer(2, "", std::string("wirebench batch: ") + e.what() + "\n");
      continue;
    }
    if (command[0] == "batch") {
      Answer(2, "", "wirebench batch: a batch runs no batch\n");
      continue;
    }
    CaughtStream err(stderr, 2);
    CaughtStream out(stdout, 1);
    const int status = wb::tool::RunCommandLine(command);
    // A band-limited wave table that an editing-mode load fills on a worker is whole, and its
    // cache file written, before the next command starts, as after the command's exit. (The
    // tables are process-wide and stay: cached code holds their addresses.)
    wb::WaitForWaveTables();
    std::cout.flush();
    std::cerr.flush();
    const std::string outText = out.Restore();
    const std::string errText = err.Restore();
    Answer(status, outText, errText);
  }
  return 0;
}

}  // namespace

WB_COMMAND("batch", "", "run commands read from standard input, one JSON argument list a line, in one process "
           "(see tools/BatchCommand.cpp)",
           RunBatch);
