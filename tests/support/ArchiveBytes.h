// Records over bytes: fixture files, and the archive helpers of ArchiveInMemory.h (little-endian
// byte building by hand, a storing archive that answers its bytes, loading archives over bytes).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "tests/support/ArchiveInMemory.h"

namespace wb::test {

// A file of the calling suite's fixtures/ folder.
inline std::vector<BYTE> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(WB_TEST_DATA_DIR) + "/fixtures/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "no fixture " << name;
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace wb::test
