#include "components/x86only/McDaqLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::mcdaq {

const Api* GetApi(bool show) {
#define WB_MCDAQ_NAME(name, params) #name,
  static constexpr const char* kNames[] = {WB_MCDAQ_ENTRIES(WB_MCDAQ_NAME)};
#undef WB_MCDAQ_NAME
  return ResolvedApi<Api>(DeviceLibraryFamily::McDaq, kNames, show);
}

}  // namespace wb::mcdaq
