// The tables that scripts/embed-resources.py generates from resources/.
#pragma once

#include <cstddef>

namespace wb {

struct StringResource {
  unsigned id;
  const char* text;  // zero-terminated ANSI text
  size_t length;
};

struct BinaryResource {
  const char* type;  // "MODULE", "SETTING", "CURSOR", ...
  unsigned id;
  const unsigned char* data;
  size_t size;
};

// Sorted by id; the arrays end with a null entry after the counted ones.
extern const StringResource kStringResources[];
extern const unsigned kStringResourceCount;
extern const BinaryResource kBinaryResources[];
extern const unsigned kBinaryResourceCount;

}  // namespace wb
