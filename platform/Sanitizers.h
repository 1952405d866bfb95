// Whether this build runs under AddressSanitizer: gcc and clang say so differently.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define WB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WB_ADDRESS_SANITIZER 1
#endif
#endif
