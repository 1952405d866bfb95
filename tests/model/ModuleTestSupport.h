// Helpers of the module tests: fixture files, little-endian byte building (independent of the
// archive code), and reading records through an archive over bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

namespace wbtest {

inline std::vector<BYTE> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(WB_TEST_DATA_DIR) + "/fixtures/" + name, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian bytes, written by hand from the record layout.
struct Bytes {
  std::vector<BYTE> data;
  Bytes& u8(unsigned v) { data.push_back(static_cast<BYTE>(v)); return *this; }
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& i32(int v) {
    const unsigned u = static_cast<unsigned>(v);
    return u16(u & 0xFFFF).u16(u >> 16);
  }
  Bytes& u32f(float f) {
    unsigned u;
    std::memcpy(&u, &f, 4);
    return u16(u & 0xFFFF).u16(u >> 16);
  }
  Bytes& str(const std::string& s) {
    u8(static_cast<unsigned>(s.size()));
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
};

// The offset of the first difference, or -1 when the two are equal.
inline long FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Runs f with a loading archive over the bytes; answers the number of bytes left unread.
template <class F>
size_t ReadThrough(const std::vector<BYTE>& bytes, F f) {
  std::vector<BYTE> copy = bytes;
  copy.push_back(0xEE);  // a guard byte, so that reading exactly to the end can be told apart
  CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&file, CArchive::load, 4096);
  f(ar);
  size_t left = 0;
  BYTE b;
  try {
    for (;;) {
      ar >> b;
      ++left;
    }
  } catch (const CArchiveException&) {
  }
  return left - 1;
}

}  // namespace wbtest
