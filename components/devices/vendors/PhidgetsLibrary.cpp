#include "components/devices/vendors/PhidgetsLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::phidgets {

const Api* GetApi(bool show) {
  static const Api* const api = []() -> const Api* {
    static Api entries;
    static constexpr const char* kNames[] = {
#define WB_PHIDGETS_NAME(name, params) #name,
        WB_PHIDGETS_ENTRIES(WB_PHIDGETS_NAME)
#undef WB_PHIDGETS_NAME
    };
    static_assert(sizeof(Api) == sizeof(kNames) / sizeof(kNames[0]) * sizeof(void*));
    void* library = OpenDeviceLibraries(DeviceLibraryFamily::Phidgets);
    return ResolveEntries(library, kNames, reinterpret_cast<void**>(&entries)) ? &entries : nullptr;
  }();
  if (!api) ReportMissingDeviceLibrary(DeviceLibraryFamily::Phidgets, show, true);
  return api;
}

}  // namespace wb::phidgets
