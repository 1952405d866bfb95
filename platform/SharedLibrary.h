// Shared libraries of other makers, opened at run time by their file names with the dynamic
// loader's search order (dlopen). An opened library stays loaded for the life of the process:
// nothing here unloads it, so the addresses taken from it stay valid.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

namespace wb {

// The first of `names` that opens, or null; `error` (when given) receives the loader's text of
// the last failure. `global` makes the library's symbols visible to libraries opened later.
void* OpenSharedLibrary(std::span<const char* const> names, bool global = false, std::string* error = nullptr);
inline void* OpenSharedLibrary(std::initializer_list<const char*> names, bool global = false,
                               std::string* error = nullptr) {
  return OpenSharedLibrary(std::span<const char* const>(names.begin(), names.size()), global, error);
}
// An exported symbol of an opened library, or null.
void* SharedLibrarySymbol(void* library, const char* name);

}  // namespace wb
