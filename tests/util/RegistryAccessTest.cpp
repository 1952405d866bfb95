// CRegistry on the settings files: value kinds, size limits, key selection and defaults.
// XDG_CONFIG_HOME points at a fresh temporary folder for each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "util/RegistryAccess.h"
#include "tests/support/TempConfigHome.h"

namespace {

class RegistryAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg.SetRoot(HKEY_CURRENT_USER));
    ASSERT_TRUE(reg.SetKey("Software\\Halvercraft\\Wirebench", true, false));
  }
  // Writes a raw value of any type beside CRegistry.
  void WriteRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvercraft\\Wirebench", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  wb::test::TempConfigHome m_home;
  CRegistry reg;
};

}  // namespace

TEST_F(RegistryAccess, ValuesRoundTrip) {
  EXPECT_TRUE(reg.WriteInt("Int", -123456));
  EXPECT_TRUE(reg.WriteInt("Bool", 1));
  EXPECT_TRUE(reg.WriteFloat("Float", 0.1));
  EXPECT_TRUE(reg.WriteString("String", "Hello \"world\"\r\n"));
  EXPECT_EQ(reg.ReadInt("Int", 7), -123456);
  EXPECT_EQ(reg.ReadBool("Bool", 0), 1u);
  EXPECT_EQ(reg.ReadFloat("Float", 7.0), 0.1);
  EXPECT_EQ(reg.ReadString("String", "default"), "Hello \"world\"\r\n");
  // Missing values and missing keys give the defaults.
  EXPECT_EQ(reg.ReadInt("Missing", 7), 7);
  EXPECT_EQ(reg.ReadString("Missing", "default"), "default");
  CRegistry other;
  EXPECT_FALSE(other.SetKey("Software\\Nowhere", false, false));
  EXPECT_EQ(other.GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(other.ReadInt("Int", 9), 9);  // no key selected: the root has no such value
}

TEST_F(RegistryAccess, SizesAndKinds) {
  // 8 bytes do not fit the 4-byte integer buffer.
  reg.WriteFloat("Double", 2.5);
  EXPECT_EQ(reg.ReadInt("Double", -1), -1);
  // Strings: 254 characters is the limit for writing; reading stops at 255 bytes.
  CString max(std::string(254, 'x'));
  EXPECT_TRUE(reg.WriteString("Long", max));
  EXPECT_EQ(reg.ReadString("Long", "d"), max);
  EXPECT_FALSE(reg.WriteString("Long", CString(std::string(255, 'y'))));
  EXPECT_EQ(reg.ReadString("Long", "d"), max);  // left as it was
  std::string tooLong(255, 'z');
  WriteRaw("TooLong", REG_SZ, tooLong.c_str(), 256);
  EXPECT_EQ(reg.ReadString("TooLong", "d"), "d");
  // Binary values are not strings; unexpanded text is.
  EXPECT_EQ(reg.ReadString("Double", "d"), "d");
  WriteRaw("Expand", REG_EXPAND_SZ, "%HOME%\\x", 9);
  EXPECT_EQ(reg.ReadString("Expand", "d"), "%HOME%\\x");
  // A string stored without its zero stops where the value ends.
  WriteRaw("NoZero", REG_SZ, "abc", 3);
  EXPECT_EQ(reg.ReadString("NoZero", "d"), "abc");
}

TEST_F(RegistryAccess, ShortValuesAreZeroFilled) {
  const BYTE one[1] = {0x7F};
  WriteRaw("OneByte", REG_BINARY, one, 1);
  const BYTE two[2] = {0x34, 0x12};
  WriteRaw("TwoBytes", REG_BINARY, two, 2);
  const BYTE four[4] = {0, 0, 0xF0, 0x3F};
  WriteRaw("FourBytes", REG_BINARY, four, 4);
  const DWORD dword = 0xDEADBEEF;
  WriteRaw("Dword", REG_DWORD, &dword, 4);
  EXPECT_EQ(reg.ReadInt("OneByte", -1), 0x7F);
  EXPECT_EQ(reg.ReadInt("TwoBytes", -1), 0x1234);
  EXPECT_EQ(reg.ReadBool("TwoBytes", 0), 0x1234u);
  double expected;
  const BYTE eight[8] = {0, 0, 0xF0, 0x3F, 0, 0, 0, 0};
  std::memcpy(&expected, eight, 8);
  EXPECT_EQ(reg.ReadFloat("FourBytes", -1.0), expected);
  EXPECT_EQ(static_cast<DWORD>(reg.ReadInt("Dword", 0)), 0xDEADBEEFu);  // read whatever the type
}

TEST_F(RegistryAccess, KeysAndRoots) {
  EXPECT_FALSE(reg.SetRoot(HKEY_CURRENT_CONFIG));
  EXPECT_EQ(reg.GetRoot(), HKEY_CURRENT_USER);
  EXPECT_TRUE(reg.SetRoot(HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(reg.SetRoot(HKEY_CURRENT_USER));

  EXPECT_FALSE(reg.SetKey("Software\\Missing\\Path", false, true));
  EXPECT_EQ(reg.GetKeyPath(), "Software\\Halvercraft\\Wirebench");  // the former path stays
  EXPECT_TRUE(reg.SetKey("Software\\Missing\\Path", true, false));
  EXPECT_EQ(reg.GetKeyPath(), "Software\\Missing\\Path");
  EXPECT_TRUE(reg.SetKey("Software\\Missing\\Path", false, true));
  EXPECT_TRUE(reg.SetKey("", false, false));
  EXPECT_EQ(reg.GetKeyPath(), "");

  // Writers do not create keys.
  CRegistry writer;
  writer.SetKey("Software\\Halvercraft\\Wirebench", false, false);
  EXPECT_TRUE(writer.WriteInt("x", 1));
  CRegistry lost;
  lost.SetKey("Software\\Halvercraft\\Wirebench", false, false);
  HKEY root = HKEY_CURRENT_USER;
  ASSERT_EQ(RegDeleteKeyA(root, "Software\\Halvercraft\\Wirebench"), ERROR_SUCCESS);
  EXPECT_FALSE(lost.WriteInt("x", 2));
}
