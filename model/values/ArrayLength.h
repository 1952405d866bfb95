// The largest array a component builds from a length or an index at its inputs: 16,777,216
// elements (64 MB of floats). A larger length (an index of some millions typed by mistake, a
// count read from the wrong output) would ask the memory for gigabytes; the component refuses it,
// keeps the array it held and writes why to the debug output.
#pragma once

namespace wb {

constexpr int kMaxArrayLength = 1 << 24;

// Whether an array of `length` elements may be built; a length above kMaxArrayLength is refused
// with a debug text naming `what` (the component kind) and the length. A negative length is the
// caller's own case and passes.
bool ArrayLengthAllowed(long long length, const char* what);

}  // namespace wb
