#include "components/devices/vendors/LabJackLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::labjack {

const Api* GetApi(bool show) {
#define WB_LABJACK_NAME(name, params) #name,
  static constexpr const char* kNames[] = {WB_LABJACK_ENTRIES(WB_LABJACK_NAME)};
#undef WB_LABJACK_NAME
  return ResolvedApi<Api>(DeviceLibraryFamily::LabJack, kNames, show);
}

}  // namespace wb::labjack
