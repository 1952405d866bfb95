// The script service classes Registry (values under a registry key, on the settings files that
// stand for the registry), DropListItems (the parsed item text of drop lists) and LineFormat
// (through which a script's `parse` colours its own code, section by section, line by line).
// Ruby thread only.
#pragma once

#include <vector>

#include "ruby/RubyValue.h"
#include "util/TextColourRanges.h"

namespace wb {
RubyValue DefineRegistryClass();
RubyValue DefineDropListItemsClass();
RubyValue DefineLineFormatClass();
// A LineFormat that writes into the colour lines of a code view, which its caller keeps alive
// while the script may use the object (the script's `parse` call); DetachLineFormat ends that,
// after which the object's methods raise TypeError as those of a LineFormat a script made do.
RubyValue NewLineFormat(std::vector<CTextColourRanges>* lines);
void DetachLineFormat(RubyValue lineFormat);
}  // namespace wb
