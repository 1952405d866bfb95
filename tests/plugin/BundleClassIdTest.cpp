// The class id that `wirebench bundle` gives a product without --class-id: python's own reader
// takes the header out of the product, and python's uuid module makes the expected id from the
// vendor and plug-in name found there (version 5, our namespace, vendor and name joined by one
// zero byte). The same names give the same id on every run, other names another one, and
// --class-id wins over the names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

using wb::test::RunShell;
using wb::test::TempFolder;

const std::string kTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kModule = std::string(WB_TEST_DATA_DIR) + "/../tools/fixtures/small_module.bin";
const std::string kPython = "python3 " + std::string(WB_TEST_DATA_DIR) + "/product_tool.py";

// The header's texts are the bytes that the command line gave (cp1252 to the reader); the
// names of these cases are UTF-8.
const char* const kOracle =
    "p['header']['class_id'] + ' ' + __import__('uuid').uuid5(__import__('uuid').UUID("
    "'73ba6aaf-e200-461b-a879-0491e81e8c7b'), p['header']['vendor'].encode('cp1252').decode('utf-8') + chr(0) + "
    "p['header']['plugin_name'].encode('cp1252').decode('utf-8')).hex";

struct Ids {
  std::string stored;   // the product's class id, lower-case hexadecimal
  std::string derived;  // python's uuid5 of the product's vendor and name
};

// Bundles the module with the options into a folder of its own and reads the class id back.
Ids BundleAndRead(const std::string& options) {
  TempFolder out;
  const auto bundle = RunShell(kTool + " bundle " + kModule + " " + out.Path() + " " + options);
  EXPECT_EQ(bundle.status, 0) << options << "\n" << bundle.out;
  if (bundle.status != 0 || bundle.out.empty()) return {};
  const std::string product = bundle.out.substr(0, bundle.out.size() - 1);
  const auto py = RunShell(kPython + " check '" + product + "' \"" + kOracle + "\"");
  EXPECT_EQ(py.status, 0) << py.out;
  // repr of the text: 'STORED DERIVED'
  const size_t blank = py.out.find(' ');
  if (py.out.size() < 4 || blank == std::string::npos) return {};
  return {py.out.substr(1, blank - 1), py.out.substr(blank + 1, py.out.find('\'', blank) - blank - 1)};
}

TEST(BundleClassId, WithoutAClassIdTheVendorAndNameMakeAStableOne) {
  const std::vector<std::string> options = {
      "--name 'Demo Synth' --vendor Halver",
      "--name 'Demo Synth 2' --vendor Halver",
      "--name 'Demo Synth' --vendor Halvers",
      "--name BC --vendor A",
      "--name C --vendor AB",  // the same bytes run together as the case before
      "--name 'Grüße' --vendor 'Über'",
      "",  // the name and vendor of the settings' export options
  };
  std::vector<std::string> ids;
  for (const std::string& o : options) {
    const Ids id = BundleAndRead(o);
    EXPECT_EQ(id.stored.size(), 32u) << o;
    EXPECT_EQ(id.stored, id.derived) << o;
    EXPECT_NE(id.stored, std::string(32, '0')) << o;
    for (const std::string& earlier : ids) EXPECT_NE(id.stored, earlier) << o;
    ids.push_back(id.stored);
  }
  // Another run with the same names gives the same id.
  EXPECT_EQ(BundleAndRead(options[0]).stored, ids[0]);
}

TEST(BundleClassId, AGivenClassIdWins) {
  const Ids id = BundleAndRead("--name 'Demo Synth' --vendor Halver --class-id 00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(id.stored, "00112233445566778899aabbccddeeff");
  EXPECT_NE(id.derived, id.stored);
}

}  // namespace
