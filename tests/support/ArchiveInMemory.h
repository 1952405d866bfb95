// Records over bytes without the test framework (the fuzzing harnesses use them too):
// little-endian byte building by hand (independent of the archive code), a storing archive that
// answers its bytes, and loading archives over bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

namespace wb::test {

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

// What write stores through an archive, as bytes.
template <typename Write>
std::vector<BYTE> StoreBytes(Write&& write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// A loading archive over its own copy of the bytes (a memory file must not own the caller's
// vector), for tests that read on after the code under test.
struct ArchiveOver {
  explicit ArchiveOver(std::vector<BYTE> bytes)
      : data(std::move(bytes)), file(data.data(), static_cast<UINT>(data.size())), ar(&file, CArchive::load) {}
  WORD NextWord() {
    WORD w = 0;
    ar >> w;
    return w;
  }
  std::vector<BYTE> data;
  CMemFile file;
  CArchive ar;
};

// Runs read with a loading archive over the bytes; answers the number of bytes left unread.
template <class Read>
size_t ReadThrough(const std::vector<BYTE>& bytes, Read read) {
  std::vector<BYTE> copy = bytes;
  copy.push_back(0xEE);  // a guard byte, so that reading exactly to the end can be told apart
  CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&file, CArchive::load, 4096);
  read(ar);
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

// Whether reading the bytes as ReadThrough does ends in the archive's end-of-file exception (a
// record that asks for more than it holds).
template <class Read>
bool EndsTooEarly(const std::vector<BYTE>& bytes, Read read) {
  try {
    ReadThrough(bytes, read);
  } catch (const CArchiveException& e) {
    return e.m_cause == CArchiveException::endOfFile;
  }
  return false;
}

}  // namespace wb::test
