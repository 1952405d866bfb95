#include "components/devices/vendors/PhidgetsLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::phidgets {

const Api* GetApi(bool show) {
#define WB_PHIDGETS_NAME(name, params) #name,
  static constexpr const char* kNames[] = {WB_PHIDGETS_ENTRIES(WB_PHIDGETS_NAME)};
#undef WB_PHIDGETS_NAME
  return ResolvedApi<Api>(DeviceLibraryFamily::Phidgets, kNames, show);
}

}  // namespace wb::phidgets
