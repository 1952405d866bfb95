// The threads of the test process by name (/proc/self/task/TID/comm).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace wb::test {

inline int ThreadsNamed(const std::string& name) {
  int count = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    count += comm == name;
  }
  return count;
}

}  // namespace wb::test
