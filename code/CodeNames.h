// The built-in names of compiled code.
//
// Engine offsets are the byte offsets of per-process fields of the data block that the engine
// keeps (four lanes, 16 bytes each); a reference to one is a constant in the code. Built-in
// constants become a variable of the code object on first use, all four lanes holding the
// value. BuiltinCodeNames lists all 27 names with their kind, for the translators' name tables.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Kinds of the built-in names: the value type that a translator gives them.
enum BuiltinCodeNameKind : int {
  BUILTIN_FLOAT = 1,
  BUILTIN_INT = 3,
  BUILTIN_DOUBLE = 4,
};

struct BuiltinCodeName {
  const char* name;
  int kind;  // BuiltinCodeNameKind
};

// The 27 built-in names: the nine engine offsets, then each float constant followed by its
// double twin.
std::span<const BuiltinCodeName> BuiltinCodeNames();

namespace wb {

struct EngineOffset {
  const char* name;
  int offset;
};

struct BuiltinConstant {
  const char* name;
  bool isDouble;   // CVarDouble, else CVarFloat
  uint64_t bits;   // the lane value's bit pattern (low 32 bits for a float)
};

std::span<const EngineOffset> EngineOffsets();
std::span<const BuiltinConstant> BuiltinConstants();

// Lookups by exact (case-sensitive) name; null when the name is not one of them.
const EngineOffset* FindEngineOffset(std::string_view name);
const BuiltinConstant* FindBuiltinConstant(std::string_view name);

}  // namespace wb
