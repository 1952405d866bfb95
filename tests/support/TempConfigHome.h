// Points XDG_CONFIG_HOME at a fresh temporary folder for as long as it lives, so that tests of
// the settings files never touch the user's own; restores the variable and removes the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace wb::test {

class TempConfigHome {
 public:
  TempConfigHome() {
    char pattern[] = "/tmp/wb-config-XXXXXX";
    if (!mkdtemp(pattern)) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    m_folder = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old, m_hadOld = true;
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
  }
  ~TempConfigHome() {
    if (m_hadOld)
      setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder, m_old;
  bool m_hadOld = false;
};

}  // namespace wb::test
