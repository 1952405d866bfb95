// The script service classes Registry (values under a registry key, on the settings files that
// stand for the registry) and DropListItems (the parsed item text of drop lists). Ruby thread
// only.
#pragma once

#include "ruby/RubyValue.h"

namespace wb {
RubyValue DefineRegistryClass();
RubyValue DefineDropListItemsClass();
}  // namespace wb
