// Libraries loaded from memory: a small ELF shared object (built beside the tests) is loaded
// from its bytes, its constructor runs, its exports are found regardless of case and reach its
// dependency (the C library); images of another format or processor, a missing library and a
// missing symbol fail with their codes.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/MemoryLibrary.h"
#include "platform/WinError.h"

namespace {

std::vector<BYTE> Bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MemoryLibrary, LoadsRunsTheConstructorAndFindsExportsIgnoringCase) {
  const std::vector<BYTE> image = Bytes(WB_TEST_MEMLIB);
  MemoryDll* module = LoadDllFromMemory(image.data(), image.size());
  ASSERT_NE(module, nullptr) << wb::LastMemoryDllError();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto constructed = reinterpret_cast<int (*)()>(GetProcAddressFromMemoryDll(module, "wb_constructed"));
  ASSERT_NE(constructed, nullptr);
  EXPECT_EQ(constructed(), 42);
  auto twice = reinterpret_cast<int (*)(int)>(GetProcAddressFromMemoryDll(module, "mixedcaseEXPORT"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  // An export that calls into its dependency (the C library) through a bound symbol.
  auto length = reinterpret_cast<size_t (*)(const char*)>(GetProcAddressFromMemoryDll(module, "wb_length"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("memory"), 6u);
  // Only the library's own exports: not what its dependencies define, not unknown names.
  for (const char* name : {"malloc", "no_such_export", ""}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddressFromMemoryDll(module, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
  }
  FreeDllFromMemory(module);
  FreeDllFromMemory(nullptr);  // ignored
}

TEST(MemoryLibrary, RefusedImagesAndTheirErrorCodes) {
  const std::vector<BYTE> good = Bytes(WB_TEST_MEMLIB);
  std::vector<BYTE> pe = {'M', 'Z', 0x90, 0};
  pe.resize(512);
  std::vector<BYTE> otherClass = good;
  otherClass[EI_CLASS] = ELFCLASS32;
  std::vector<BYTE> otherMachine = good;
  otherMachine[18] = EM_AARCH64 & 0xFF;  // e_machine, little-endian
  otherMachine[19] = EM_AARCH64 >> 8;
  std::vector<BYTE> cut(good.begin(), good.begin() + 200);
  // A library it needs that no system has: its DT_NEEDED name changed in the string table.
  std::vector<BYTE> missingLibrary = good;
  const std::string libc = "libc.so.6";
  auto at = std::search(missingLibrary.begin(), missingLibrary.end(), libc.begin(), libc.end());
  ASSERT_NE(at, missingLibrary.end());
  at[3] = 'q';
  const std::vector<BYTE> missingSymbol = Bytes(WB_TEST_MEMLIB_UNDEFINED);

  const std::pair<const std::vector<BYTE>*, LONG> cases[] = {
      {&pe, ERROR_BAD_EXE_FORMAT},           {&otherClass, ERROR_BAD_EXE_FORMAT},
      {&otherMachine, ERROR_BAD_EXE_FORMAT}, {&cut, ERROR_BAD_EXE_FORMAT},
      {&missingLibrary, ERROR_MOD_NOT_FOUND}, {&missingSymbol, ERROR_PROC_NOT_FOUND},
  };
  int index = 0;
  for (const auto& [image, error] : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadDllFromMemory(image->data(), image->size()), nullptr) << index;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(error)) << index << ": " << wb::LastMemoryDllError();
    ++index;
  }
  EXPECT_EQ(LoadDllFromMemory(nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

}  // namespace
