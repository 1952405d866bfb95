// SHA-1 against python's hashlib (the lengths around the padding's block boundaries among them)
// and the version 5 UUID against python's uuid.uuid5.
#include <gtest/gtest.h>

#include <string>

#include "util/NameUuid.h"

namespace {

// Each byte becomes two lowercase digits, the high half first, so 0xda gives "da".
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

TEST(NameUuid, Sha1DigestsAsHashlibGivesThem) {
  std::string allBytes;
  // Zero is the first byte, so the length has to come from the string's size and not from a
  // terminator. Bytes from 128 up show whether they are taken as unsigned.
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  // Padding needs at least one marker byte and eight length bytes: 55 + 1 + 8 is exactly one block
  // of 64, while 56 + 1 + 8 is 65 and takes a second.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},  // the length fits the block
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},  // the length needs one more
      {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
      {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
      {allBytes, "4916d6bdb7f78e6803698cab32d1586ea457dfc8"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(wb::Sha1(c.message)), c.digest) << c.message.size();
}

TEST(NameUuid, Version5AsPythonsUuidModuleMakesIt) {
  // uuid.NAMESPACE_DNS and uuid.NAMESPACE_URL
  const wb::Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  // The two namespaces differ only in their fourth byte, 0x10 against 0x11.
  const wb::Uuid url = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  // The digest is cut to 16 bytes and marked: the 13th digit is the version, 5, and the 17th holds
  // the variant, one of 8, 9, a or b.
  EXPECT_EQ(Hex(wb::NameBasedUuid(dns, "python.org")), "886313e13b8a53729b900c9aee199e5d");
  EXPECT_EQ(Hex(wb::NameBasedUuid(url, "https://example.com/")), "dd2c1780811a529681c5178a0ef488bc");
  EXPECT_EQ(Hex(wb::NameBasedUuid(dns, "")), "4ebd020883285d698c44ec50939c0967");
}

}  // namespace
