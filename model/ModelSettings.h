// The application settings that the component model reads: "Save Positions as Bytes for
// conversion to V1" (positions written as bytes) and "Display exact floats" ("%.8g" instead of
// "%g" in value texts). Process-wide, read from any thread.
//
// LATER(settings): filled from the settings object once it exists.
#pragma once

namespace wb {
bool SavePositionsAsBytes();
void SetSavePositionsAsBytes(bool on);
bool DisplayExactFloats();
void SetDisplayExactFloats(bool on);
// The printf format of floats in value texts.
inline const char* FloatValueFormat() { return DisplayExactFloats() ? "%.8g" : "%g"; }
}  // namespace wb
