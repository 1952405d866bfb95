#include "components/devices/vendors/LabJackLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::labjack {

const Api* GetApi(bool show) {
  static const Api* const api = []() -> const Api* {
    static Api entries;
    static constexpr const char* kNames[] = {
#define WB_LABJACK_NAME(name, params) #name,
        WB_LABJACK_ENTRIES(WB_LABJACK_NAME)
#undef WB_LABJACK_NAME
    };
    static_assert(sizeof(Api) == sizeof(kNames) / sizeof(kNames[0]) * sizeof(void*));
    void* library = OpenDeviceLibraries(DeviceLibraryFamily::LabJack);
    return ResolveEntries(library, kNames, reinterpret_cast<void**>(&entries)) ? &entries : nullptr;
  }();
  if (!api) ReportMissingDeviceLibrary(DeviceLibraryFamily::LabJack, show, true);
  return api;
}

}  // namespace wb::labjack
