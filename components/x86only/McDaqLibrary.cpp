/*
 * Generates the data-acquisition library's GetApi from the header's entry list.
 */
#include "components/x86only/McDaqLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::mcdaq {

WB_DEVICE_LIBRARY_GET_API(McDaq, WB_MCDAQ_ENTRIES)

}  // namespace wb::mcdaq
