// The archive's byte format: numbers, strings at every length-prefix boundary, the UTF-16
// marker, counts, and the exceptions at the end of the input and in the wrong mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Archive.h"
#include "tests/support/ArchiveBytes.h"

namespace {

using wb::test::ArchiveOver;

using wb::test::StoreBytes;

TEST(Archive, NumbersAreLittleEndianInWindowsWidths) {
  auto bytes = StoreBytes([](CArchive& ar) {
    // The C++ type of each value sets its width: 1, 2, 4, 4, 4, 1, 1, 8 and 8 bytes, 33 in all.
    // The int -2, for example, becomes FE FF FF FF.
    ar << BYTE(0x12) << WORD(0x3456) << int(-2) << unsigned(0x89ABCDEF) << 1.5f << true << false
       << LONGLONG(-1) << 0.25;
  });
  std::vector<BYTE> expected = {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                                0x00, 0x00, 0xC0, 0x3F, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F};
  EXPECT_EQ(bytes, expected);

  ArchiveOver in(bytes);
  // The bytes carry no type marks, so the reads must use the same types in the same order as the
  // writes.
  BYTE b; WORD w; int i; unsigned u; float f; bool t, fa; LONGLONG q; double d;
  in.ar >> b >> w >> i >> u >> f >> t >> fa >> q >> d;
  EXPECT_EQ(b, 0x12); EXPECT_EQ(w, 0x3456); EXPECT_EQ(i, -2); EXPECT_EQ(u, 0x89ABCDEFu);
  EXPECT_EQ(f, 1.5f); EXPECT_TRUE(t); EXPECT_FALSE(fa); EXPECT_EQ(q, -1); EXPECT_EQ(d, 0.25);
}

// A string length and the bytes expected in front of the text, without the text itself.
struct PrefixCase {
  size_t length;
  std::vector<BYTE> prefix;
};

class StringPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(StringPrefix, WritesAndReadsThePrefixOfEachLength) {
  const PrefixCase& c = GetParam();
  std::string text(c.length, 'x');
  // A repeating alphabet shows a lost or shifted character, which a run of equal ones would hide.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  auto bytes = StoreBytes([&](CArchive& ar) { ar << CString(text); });
  // Must hold before the next line, which slices the prefix off the front and would run past the
  // end of a shorter result.
  ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);

  ArchiveOver in(bytes);
  CString back;
  in.ar >> back;
  EXPECT_EQ(back.str(), text);
}

// Up to 254 the length is one byte. From 255 on, 0xFF is followed by a 16-bit length, so 65533
// gives FF FD FF. 65534 would read as the UTF-16 marker 0xFFFE, so from there FF FF FF comes first
// and a 32-bit length follows.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, StringPrefix,
    ::testing::Values(PrefixCase{0, {0x00}}, PrefixCase{254, {0xFE}},
                      PrefixCase{255, {0xFF, 0xFF, 0x00}},
                      PrefixCase{65533, {0xFF, 0xFD, 0xFF}},
                      PrefixCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                      PrefixCase{65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}}));

TEST(Archive, ReadsUtf16StringsBehindTheMarker) {
  // 0xFF, marker 0xFFFE, length 3, then "Aé€" in UTF-16LE.
  ArchiveOver in({0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x07});
  CString s;
  in.ar >> s;
  // The text arrives in code page 1252, one byte per character, where the euro sign is 0x80.
  EXPECT_EQ(s.str(), "A\xE9\x80");
  BYTE after;
  in.ar >> after;
  EXPECT_EQ(after, 0x07);
}

TEST(Archive, ShortInputThrowsEndOfFile) {
  struct Case {
    std::vector<BYTE> bytes;
    void (*read)(CArchive&);
  };
  // In order: three bytes for a four-byte int, nothing at all, a length of 5 with two characters,
  // half of a 16-bit length, and a 32-bit length of 0x7FFFFFFF with no text behind it.
  const Case cases[] = {
      {{0x01, 0x02, 0x03}, [](CArchive& ar) { int v; ar >> v; }},
      {{}, [](CArchive& ar) { BYTE v; ar >> v; }},
      {{0x05, 'a', 'b'}, [](CArchive& ar) { CString s; ar >> s; }},
      {{0xFF, 0x00}, [](CArchive& ar) { CString s; ar >> s; }},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, [](CArchive& ar) { CString s; ar >> s; }},
      // Byte blocks whose length is beyond the input: refused before any memory is asked for
      // (a count of 2^40 would not be served).
      {{1, 2, 3}, [](CArchive& ar) { ar.ReadBytes(4); }},
      {{1, 2, 3}, [](CArchive& ar) { ar.ReadBytes(1ULL << 40); }},
  };
  for (const Case& c : cases) {
    ArchiveOver in(c.bytes);
    try {
      c.read(in.ar);
      // Records the failure and goes on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << "no exception for " << c.bytes.size() << " bytes";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
  }
}

TEST(Archive, WrongModeThrows) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  int v = 0;
  try {
    store >> v;
    FAIL();
  } catch (const CArchiveException& e) {
    // The cause names what the archive can do, not what was tried: reading from a storing archive
    // reports writeOnly.
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
  ArchiveOver in({1, 2, 3, 4});
  try {
    in.ar << 5;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
  }
}

TEST(Archive, CountsUseTheSixteenBitEscape) {
  // 0xFFFF is itself the escape value, so it cannot be stored as a short count. It takes FF FF and
  // then the 32-bit value FF FF 00 00, while 3 fits in two bytes.
  auto bytes = StoreBytes([](CArchive& ar) { ar.WriteCount(3); ar.WriteCount(0xFFFF); });
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  ArchiveOver in(bytes);
  EXPECT_EQ(in.ar.ReadCount(), 3u);
  EXPECT_EQ(in.ar.ReadCount(), 0xFFFFu);
}

TEST(Archive, LargeWritesAndReadsCrossTheBuffer) {
  std::vector<BYTE> big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
  auto bytes = StoreBytes([&](CArchive& ar) {
    // The numbers before and after the block show whether it moved the position by exactly its own
    // size.
    ar << 42;
    ar.Write(big.data(), static_cast<UINT>(big.size()));
    ar << 43;
  });
  ArchiveOver in(bytes);
  int a, b;
  std::vector<BYTE> back(big.size());
  in.ar >> a;
  in.ar.ReadExact(back.data(), static_cast<UINT>(back.size()));
  in.ar >> b;
  EXPECT_EQ(a, 42);
  EXPECT_EQ(back, big);
  EXPECT_EQ(b, 43);

  // A block read in one piece across the buffer, and an empty one.
  ArchiveOver again(bytes);
  again.ar >> a;
  EXPECT_EQ(again.ar.ReadBytes(big.size()), big);
  // An empty read must leave the position alone, or the 43 behind it would come out wrong.
  EXPECT_TRUE(again.ar.ReadBytes(0).empty());
  again.ar >> b;
  EXPECT_EQ(b, 43);
}

TEST(MemFile, GrowsAttachesAndDetaches) {
  CMemFile file(16);
  // 100 ints of four bytes make 400 bytes, well beyond the 16 given to the constructor.
  for (int i = 0; i < 100; ++i) file.Write(&i, sizeof i);
  EXPECT_EQ(file.GetLength(), 400u);
  file.SeekToBegin();
  int first = -1;
  EXPECT_EQ(file.Read(&first, sizeof first), sizeof first);
  EXPECT_EQ(first, 0);
  // The buffer now belongs to the test, which frees it at the end. The file itself is left empty.
  BYTE* buffer = file.Detach();
  EXPECT_EQ(file.GetLength(), 0u);

  CMemFile fixed(buffer, 400);  // may not grow
  EXPECT_EQ(fixed.GetLength(), 400u);
  // At the end of the 400 bytes even a four-byte write would need more room.
  fixed.SeekToEnd();
  EXPECT_THROW(fixed.Write(&first, sizeof first), CMemoryException);
  // Closed before the buffer is freed, so the file is done with the memory by then.
  fixed.Close();
  std::free(buffer);
}

}  // namespace
