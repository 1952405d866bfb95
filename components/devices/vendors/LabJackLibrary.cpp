/*
 * Defines the LabJack GetApi from the entries listed in its header.
 */
#include "components/devices/vendors/LabJackLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::labjack {

WB_DEVICE_LIBRARY_GET_API(LabJack, WB_LABJACK_ENTRIES)

}  // namespace wb::labjack
