// The flat C interface through which the ZigBee components reach the maker's library on Linux:
// what a Linux build of libzbdevice.so must export (docs/devices.md), resolved once per process
// (the device-library table, components/devices/DeviceLibraries.h). The library's own interface
// is a set of C++ classes (coordinator, nodes, end points and one device class per kind); these
// functions are the calls the components make of them, with nodes and end points as opaque
// handles that stay valid until the coordinator is invalidated.
#pragma once

#include <cstdint>

namespace wb::zigbee {

struct Node;
struct EndPoint;

// What the coordinator is opened with: the components' two settings, every other byte zero.
struct Settings {
  int32_t reserved = 0;
  int32_t first = 0;   // 0 or more
  int32_t second = 0;  // above 0
  uint8_t zeros[192] = {};
};
static_assert(sizeof(Settings) == 204);

// Device notifications, on the library's own thread: the context given when the callback was
// added, and the notification's four values (the third is the one the components keep).
using DeviceCallback = int (*)(void* context, int a, int b, int value, int c);

#define WB_ZIGBEE_ENTRIES(X)                                                                            \
  /* 0 opened; -1 the maker's own libraries are missing; -2 no coordinator device */                   \
  X(int, zb_initialize, (const Settings* settings, void* context))                                     \
  X(void, zb_invalidate, (void* context))                                                              \
  X(void, zb_clear_nodes, ())                                                                          \
  /* the node of an IEEE address (a text), null when the coordinator does not know it */               \
  X(Node*, zb_node_by_ieee, (const char* ieee))                                                        \
  X(void, zb_add_device_by_ieee, (const char* ieee))                                                   \
  X(int, zb_check_device_alive, (Node * node, int tries)) /* 0: the device answered */                 \
  X(int, zb_node_endpoint_count, (Node * node))                                                        \
  X(EndPoint*, zb_node_endpoint, (Node * node, int index))                                             \
  X(int, zb_node_power_level, (Node * node))                                                           \
  /* the end point's IEEE address into text (size bytes at most, with the terminating zero) */         \
  X(int, zb_endpoint_ieee, (EndPoint * endPoint, char* text, int size))                                \
  X(int, zb_endpoint_refresh, (EndPoint * endPoint, int value))                                        \
  /* a 20-byte attribute reporting configuration record of the cluster */                              \
  X(int, zb_endpoint_configure_report, (EndPoint * endPoint, int cluster, int count, const void* record)) \
  X(int, zb_device_add_callback, (EndPoint * endPoint, void* context, DeviceCallback callback))        \
  X(int, zb_device_del_callback, (EndPoint * endPoint, void* context))                                 \
  X(int, zb_ias_zone_type, (EndPoint * endPoint))                                                      \
  /* the zone status: three flags (1 set) and the power level */                                       \
  X(int, zb_ias_zone_status, (EndPoint * endPoint, int32_t* flags, int32_t* powerLevel))               \
  X(int, zb_ias_heartbeat_period, (EndPoint * endPoint))                                               \
  X(int, zb_ias_write_heartbeat_period, (EndPoint * endPoint, int period))                             \
  X(int, zb_light_brightness, (EndPoint * endPoint))                                                   \
  X(int, zb_outlet_status, (EndPoint * endPoint)) /* 1: on */                                          \
  X(int, zb_outlet_current, (EndPoint * endPoint))                                                     \
  X(int, zb_outlet_voltage, (EndPoint * endPoint))                                                     \
  X(int, zb_outlet_power, (EndPoint * endPoint))                                                       \
  X(float, zb_outlet_energy, (EndPoint * endPoint))                                                    \
  X(int, zb_outlet_turn_on, (EndPoint * endPoint))                                                     \
  X(int, zb_outlet_turn_off, (EndPoint * endPoint))                                                    \
  X(int, zb_outlet_toggle, (EndPoint * endPoint))                                                      \
  X(float, zb_temperature, (EndPoint * endPoint))                                                      \
  X(float, zb_humidity, (EndPoint * endPoint))                                                         \
  X(int, zb_ultraviolet, (EndPoint * endPoint))

struct Api {
#define WB_ZIGBEE_SLOT(result, name, params) result(*name) params;
  WB_ZIGBEE_ENTRIES(WB_ZIGBEE_SLOT)
#undef WB_ZIGBEE_SLOT
};

// The entry points, or null when the library or any entry is missing (its message then shows
// when `show`, at most once per process).
const Api* GetApi(bool show);

}  // namespace wb::zigbee
