// Whether this build runs under AddressSanitizer: gcc and clang say so differently.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define WB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WB_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(WB_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

// Around a call into a system library that fills caches it keeps for the life of the process:
// LeakSanitizer does not report what the call allocates. fontconfig's patterns, which libgdiplus
// and pango keep once a font is matched, point to each other by offsets it cannot follow; left to
// the suppressions, every sanitized process that measured text would match a few hundred such
// blocks at its exit, and the match symbolizes the program's own allocation frame (the larger
// part of a short process's time). Only the library call goes inside: our own allocations stay
// outside, where leaks are looked for.
class [[maybe_unused]] CLibraryCacheScope {
 public:
#if defined(WB_ADDRESS_SANITIZER)
  CLibraryCacheScope() { __lsan_disable(); }
  ~CLibraryCacheScope() { __lsan_enable(); }
#else
  CLibraryCacheScope() = default;
#endif
  CLibraryCacheScope(const CLibraryCacheScope&) = delete;
  CLibraryCacheScope& operator=(const CLibraryCacheScope&) = delete;
};
