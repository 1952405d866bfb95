/*
 * Resolves the ZigBee entry points, taking names and slots from one macro so that their orders
 * cannot differ.
 */
#include "components/x86only/ZigbeeLibrary.h"

#include "components/devices/DeviceLibraries.h"

namespace wb::zigbee {

const Api* GetApi(bool show) {
#define WB_ZIGBEE_NAME(result, name, params) #name,
  static constexpr const char* kNames[] = {WB_ZIGBEE_ENTRIES(WB_ZIGBEE_NAME)};
#undef WB_ZIGBEE_NAME
  return ResolvedApi<Api>(DeviceLibraryFamily::Zigbee, kNames, show);
}

}  // namespace wb::zigbee
