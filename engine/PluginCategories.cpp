/*
 * Looks a plug-in's stored category number up in a fixed table of texts.
 */
#include "engine/PluginCategories.h"

#include <iterator>

namespace wb {

CString GetVst3SubCategory(int index) {
  // The position in the table is the stored number, so inserting or reordering texts would change
  // the category of existing plug-ins.
  static const char* const kTexts[kPluginCategoryCount] = {
      "Fx",
      "Fx|Analyzer",
      "Fx|Delay",
      "Fx|Distortion",
      "Fx|Dynamics",
      "Fx|EQ",
      "Fx|Filter",
      "Fx|Generator",
      "Fx|Instrument",
      "Fx|Instrument|External",
      "Fx|Mastering",
      "Fx|Modulation",
      "Fx|Network",
      "Fx|Pitch Shift",
      "Fx|Restoration",
      "Fx|Reverb",
      "Fx|Spatial",
      "Fx|Surround",
      "Fx|Tools",
      "Instrument",
      "Instrument|Drum",
      "Instrument|External",
      "Instrument|Piano",
      "Instrument|Sampler",
      "Instrument|Synth",
      "Instrument|Synth|Sampler",
  };
  // Both ends are tested: -1 and 26 give "Fx", 25 the last text.
  return index >= 0 && index < kPluginCategoryCount ? kTexts[index] : kTexts[0];
}

}  // namespace wb
