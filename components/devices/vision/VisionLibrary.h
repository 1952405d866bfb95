// The gate of the vision components: the OpenCV libraries (the device-library table's family,
// opened once per process with their symbols visible to what loads later), then the companion
// library libwbvision.so, looked for beside the module that holds this code (a product's library
// in its bundle, or the plug-in template) and in the build tree's x64/ beside the command line's
// folder.
#pragma once

#include "components/devices/vision/VisionApi.h"

namespace wb::vision {

// The companion's table, or null when a library is missing: then the vision family's message
// shows (when `show`), at most once per process.
const Api* GetApi(bool show = true);

}  // namespace wb::vision
