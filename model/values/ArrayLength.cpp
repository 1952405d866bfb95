/*
 * Callers ask this gate before they build an array: 16,777,216 elements still pass silently,
 * 16,777,217 are refused with a debug text.
 */
#include "model/values/ArrayLength.h"

#include "platform/Debug.h"

namespace wb {

bool ArrayLengthAllowed(long long length, const char* what) {
  if (length <= kMaxArrayLength) return true;
  OutputDebugString(FormatString("%s: an array of %lld elements is refused (at most %d); the array is kept as it was\n",
                                 what, length, kMaxArrayLength)
                        .GetString());
  return false;
}

}  // namespace wb
