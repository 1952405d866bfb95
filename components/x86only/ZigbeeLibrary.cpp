#include "components/x86only/ZigbeeLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::zigbee {

const Api* GetApi(bool show) {
  static const Api* const api = []() -> const Api* {
    static Api entries;
    static constexpr const char* kNames[] = {
#define WB_ZIGBEE_NAME(result, name, params) #name,
        WB_ZIGBEE_ENTRIES(WB_ZIGBEE_NAME)
#undef WB_ZIGBEE_NAME
    };
    static_assert(sizeof(Api) == sizeof(kNames) / sizeof(kNames[0]) * sizeof(void*));
    void* library = OpenDeviceLibraries(DeviceLibraryFamily::Zigbee);
    return ResolveEntries(library, kNames, reinterpret_cast<void**>(&entries)) ? &entries : nullptr;
  }();
  if (!api) ReportMissingDeviceLibrary(DeviceLibraryFamily::Zigbee, show, true);
  return api;
}

}  // namespace wb::zigbee
