// SHA-1 (FIPS 180-4) over a byte string, and the version 5 UUID on it.
#include "util/NameUuid.h"

#include <bit>
#include <string>

namespace wb {

namespace {

// Hashes a byte string and makes a UUID from the digest. NameBasedUuid joins the namespace bytes
// and the name for Sha1, which pads a copy to whole 64-byte blocks and runs Sha1Block over them.
// The five state words are all that passes from one block to the next, so the blocks must go in
// first to last.
void Sha1Block(uint32_t state[5], const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
           uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

Sha1Digest Sha1(std::string_view bytes) {
  uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  // The message, a 0x80 byte, zeros up to 8 bytes short of a whole block, and the bit length.
  std::string padded(bytes);
  // Three input bytes become 4 here, 52 zeros make 56 and the length fills the block to 64. With
  // 56 input bytes the size is 57 already, so the zeros run on to 120 and a second block follows.
  padded += '\x80';
  while (padded.size() % 64 != 56) padded += '\0';
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  for (int shift = 56; shift >= 0; shift -= 8) padded += static_cast<char>(bits >> shift);
  for (size_t at = 0; at < padded.size(); at += 64) Sha1Block(state, reinterpret_cast<const uint8_t*>(padded.data() + at));

  Sha1Digest digest;
  // Shifting takes the high byte of a word first on any machine: byte 5 is bits 16 to 23 of
  // state[1].
  for (int i = 0; i < 20; ++i) digest[static_cast<size_t>(i)] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

Uuid NameBasedUuid(const Uuid& nameSpace, std::string_view name) {
  std::string input(reinterpret_cast<const char*>(nameSpace.data()), nameSpace.size());
  input += name;
  const Sha1Digest digest = Sha1(input);
  Uuid id;
  for (size_t i = 0; i < id.size(); ++i) id[i] = digest[i];
  id[6] = static_cast<uint8_t>((id[6] & 0x0F) | 0x50);  // version 5
  id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  return id;
}

}  // namespace wb
