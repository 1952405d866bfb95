// Points XDG_CONFIG_HOME at a fresh temporary folder for as long as it lives, so that tests of
// the settings files never touch the user's own; restores the variable and removes the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/ScopedSetting.h"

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
    m_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_folder.c_str());
  }
  ~TempConfigHome() {
    m_env.reset();
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::unique_ptr<ScopedEnv> m_env;
};

}  // namespace wb::test
