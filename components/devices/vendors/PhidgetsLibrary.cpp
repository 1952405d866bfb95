/*
 * Defines the Phidgets GetApi from the entries listed in its header.
 */
#include "components/devices/vendors/PhidgetsLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::phidgets {

WB_DEVICE_LIBRARY_GET_API(Phidgets, WB_PHIDGETS_ENTRIES)

}  // namespace wb::phidgets
