// The code tests keep wave-table cache files in a temporary folder of their own, never in the
// user's data folder, and remove it at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "code/WaveTables.h"

namespace {

class WaveTableFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "wb-code-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_folder = pattern;
    wb::SetWaveTableFolder(m_folder + "/cache");
  }
  void TearDown() override {
    wb::WaitForWaveTables();
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }

 private:
  std::string m_folder;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new WaveTableFolderEnvironment);

}  // namespace
