/*
 * Opens the first loadable library of a list and looks up symbols in it.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace wb {

void* OpenSharedLibrary(std::span<const char* const> names, bool global, std::string* error) {
  for (const char* name : names) {
    if (!name || !*name) continue;
    if (void* library = dlopen(name, RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL))) return library;
    // A failure text stays here even when a later name opens, so callers judge by the returned
    // pointer.
    if (error) {
      const char* text = dlerror();
      *error = text ? text : name;
    }
  }
  return nullptr;
}

void* SharedLibrarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

}  // namespace wb
