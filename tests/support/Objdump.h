// GNU objdump as the oracle for machine code: the instructions of a byte buffer as objdump
// prints them in Intel syntax ("mov    eax,DWORD PTR [rbp+0x11f0]" becomes "mov eax,DWORD PTR
// [rbp+0x11f0]"), one string per instruction, and a comparison with an expected listing in
// which "@name:" marks the next instruction as a label and "jcc @name" stands for a jump to it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wbtest {

using Listing = std::vector<std::string>;

struct Instruction {
  unsigned offset;
  std::string text;
};

inline bool HaveObjdump() { return std::system("objdump --version > /dev/null 2>&1") == 0; }

inline std::vector<Instruction> Objdump(const unsigned char* bytes, size_t size, bool x64) {
  namespace fs = std::filesystem;
  static int serial = 0;
  const fs::path file = fs::temp_directory_path() / ("wb-objdump-" + std::to_string(getpid()) + "-" +
                                                     std::to_string(++serial) + ".bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  const std::string cmd = std::string("objdump -D -b binary -M intel -m ") + (x64 ? "i386:x86-64" : "i386") + " '" +
                          file.string() + "'";
  std::vector<Instruction> result;
  if (FILE* pipe = popen(cmd.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      // "   1a:\t0f 28 d0             \tmovaps xmm2,xmm0"
      std::string s(line);
      const size_t colon = s.find(":\t");
      const size_t tab = s.find('\t', colon + 2);
      if (colon == std::string::npos || tab == std::string::npos) continue;
      std::string text;
      bool space = false;
      for (char c : s.substr(tab + 1)) {
        if (c == '\n') break;
        if (c == ' ') {
          space = !text.empty();
          continue;
        }
        if (space) text += ' ';
        space = false;
        text += c;
      }
      if (text.empty()) continue;
      result.push_back({static_cast<unsigned>(std::stoul(s.substr(0, colon), nullptr, 16)), text});
    }
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return result;
}

// The listing with labels resolved: "@name:" lines name the offset of the next instruction (or
// the end), and "@name" operands of jumps become that offset as objdump prints it ("0x70").
inline std::vector<std::string> Resolve(const std::vector<std::string>& expected, const std::vector<Instruction>& actual,
                                        unsigned end) {
  std::map<std::string, unsigned> labels;
  size_t index = 0;
  for (const std::string& line : expected) {
    if (line.front() == '@' && line.back() == ':')
      labels[line.substr(0, line.size() - 1)] = index < actual.size() ? actual[index].offset : end;
    else
      ++index;
  }
  std::vector<std::string> result;
  for (const std::string& line : expected) {
    if (line.front() == '@') continue;
    const size_t at = line.find('@');
    if (at == std::string::npos) {
      result.push_back(line);
      continue;
    }
    std::ostringstream target;
    target << "0x" << std::hex << labels[line.substr(at)];
    result.push_back(line.substr(0, at) + target.str());
  }
  return result;
}

inline std::vector<std::string> Texts(const std::vector<Instruction>& instructions) {
  std::vector<std::string> texts;
  for (const Instruction& i : instructions) texts.push_back(i.text);
  return texts;
}

}  // namespace wbtest
