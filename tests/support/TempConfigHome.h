// Points XDG_CONFIG_HOME at a fresh temporary folder for as long as it lives, so that tests of
// the settings files never touch the user's own; restores the variable and removes the folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedSetting.h"
#include "tests/support/TempFolder.h"

namespace wb::test {

class TempConfigHome {
 public:
  TempConfigHome() : m_env("XDG_CONFIG_HOME", m_folder.Path().c_str()) {}

  const std::string& Folder() const { return m_folder.Path(); }

 private:
  TempFolder m_folder;
  ScopedEnv m_env;
};

}  // namespace wb::test
