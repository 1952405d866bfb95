// Name-based identifiers: the SHA-1 digest of bytes, and the name-based UUID of RFC 4122
// version 5 made from it, for ids that must come out the same for the same name every time
// (a product's class id made from its vendor and plug-in name).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wb {

using Sha1Digest = std::array<uint8_t, 20>;
using Uuid = std::array<uint8_t, 16>;  // in RFC 4122 byte order (as the text form reads)

Sha1Digest Sha1(std::string_view bytes);

// The first 16 bytes of SHA-1(namespace bytes + name bytes), with the version nibble 5 and the
// RFC 4122 variant bits set; the same as python's uuid.uuid5(namespace, name).
Uuid NameBasedUuid(const Uuid& nameSpace, std::string_view name);

}  // namespace wb
