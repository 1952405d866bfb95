// The code editors installed before the tests of a program run, as every program that makes a
// schematic window installs them (codeedit/CodeEditors.h).
#pragma once

#include <gtest/gtest.h>

#include "codeedit/CodeEditors.h"

namespace wbtest {

class CodeEditorsInstalled : public testing::Environment {
 public:
  void SetUp() override { wb::InstallCodeEditors(); }
};

inline testing::Environment* const kCodeEditorsInstalled = testing::AddGlobalTestEnvironment(new CodeEditorsInstalled);

}  // namespace wbtest
