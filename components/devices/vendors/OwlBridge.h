// The flat C interface through which the OWL energy monitor component reaches the monitor on
// Linux: what a Linux build of the bridge library libtheowl.so must export (docs/devices.md). The
// bridge stands where the Windows build's .NET bridge type "owl.Bridge" of the assembly "theowl"
// stands, with its three methods; it talks to the maker's libraries (libtheowl_api.so,
// libtenxhid.so), which the device-library table opens with it
// (components/devices/DeviceLibraries.h).
//
// Each function answers 0 when the call succeeded and anything else when it failed (the failed
// call's answer is not read).
#pragma once

namespace wb::owl {

#define WB_OWL_BRIDGE_ENTRIES(X)                                                                     \
  /* *started = 1 when the bridge started the monitor's libraries */                               \
  X(int, owl_init, (int* started))                                                                  \
  /* *connected = 1 when a monitor is connected */                                                  \
  X(int, owl_available, (int* connected))                                                           \
  /* *text = the monitor's data text (a pair count, then sensor id and value pairs, separated by  \
     ","), zero-terminated, owned by the bridge until its next call; null reads as "" */            \
  X(int, owl_query, (const char** text))

struct Bridge {
#define WB_OWL_BRIDGE_SLOT(result, name, params) result(*name) params;
  WB_OWL_BRIDGE_ENTRIES(WB_OWL_BRIDGE_SLOT)
#undef WB_OWL_BRIDGE_SLOT
};

// The bridge's entries in the opened bridge library; false (the entries untouched) when the
// library is not open or lacks any of them.
bool ResolveBridge(void* library, Bridge& bridge);

}  // namespace wb::owl
