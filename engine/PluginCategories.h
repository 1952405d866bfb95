// The VST 3 sub-category texts of a plug-in, by the category number its header stores (0 "Fx",
// 1 "Fx|Analyzer" .. 25 "Instrument|Synth|Sampler"): the factory reports them, the plug-in
// description component matches names against them.
#pragma once

#include "platform/CString.h"

namespace wb {
constexpr int kPluginCategoryCount = 26;
// The text of a category number; "Fx" for a number outside 0 .. 25.
CString GetVst3SubCategory(int index);
}  // namespace wb
