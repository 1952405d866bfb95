// The tables that scripts/embed-resources.py and scripts/gen-builtin-modules.py generate from
// resources/.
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

// The built-in modules that the build makes from their JSON form (resources/modules/) with the
// module builder and embeds: "MODULE" resources after the table above. The module builder itself
// links an empty table (scripts/gen-builtin-modules.py writes both).
extern const BinaryResource kBuiltModuleResources[];
extern const unsigned kBuiltModuleResourceCount;

}  // namespace wb
