#include "components/x86only/McDaqLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::mcdaq {

const Api* GetApi(bool show) {
  static const Api* const api = []() -> const Api* {
    static Api entries;
    static constexpr const char* kNames[] = {
#define WB_MCDAQ_NAME(name, params) #name,
        WB_MCDAQ_ENTRIES(WB_MCDAQ_NAME)
#undef WB_MCDAQ_NAME
    };
    static_assert(sizeof(Api) == sizeof(kNames) / sizeof(kNames[0]) * sizeof(void*));
    void* library = OpenDeviceLibraries(DeviceLibraryFamily::McDaq);
    return ResolveEntries(library, kNames, reinterpret_cast<void**>(&entries)) ? &entries : nullptr;
  }();
  if (!api) ReportMissingDeviceLibrary(DeviceLibraryFamily::McDaq, show, true);
  return api;
}

}  // namespace wb::mcdaq
