// The device and vision libraries of other makers that some component families use, loaded at
// run time by their Linux file names: one row per family with its needs-library bit (the bits
// components answer from GetRequiredLibraries), its files in loading order (each file by the first
// of its names that opens) and the message that names what is missing.
//
// A family's files are opened once per process and stay loaded. Its check reports a missing file
// (or a missing entry point, which the family's own code finds while resolving its entries) by the
// family's message, shown through the message-box service (logged where nothing shows it), at most
// once per process when asked so; each family keeps its own shown flag.
#pragma once

#include <cstddef>
#include <span>

#include "platform/WinTypes.h"

namespace wb {

enum class DeviceLibraryFamily { OpenCv, Phidgets, LabJack, Ximea, Owl, Ftdi, Wiimote, McDaq, Zigbee, VlcVideo };

// Needs-library bits.
constexpr DWORD kNeedsOpenCv = 0x1, kNeedsPhidgets = 0x2, kNeedsLabJack = 0x10, kNeedsXimea = 0x20,
                kNeedsOwl = 0x80;
// The joystick and gamepad components: on Linux they read evdev nodes and need no library.
constexpr DWORD kNeedsGameControllers = 0x4;
// The DMX output, through libftdi1.
constexpr DWORD kNeedsFtdi = 0x100;
// The ZigBee components (32-bit build), through libzbdevice.so.
constexpr DWORD kNeedsZigbee = 0x40;
// The VLC video input (32-bit build), through libvlc.so.5 and its plug-ins.
constexpr DWORD kNeedsVlcVideo = 0x8;

struct DeviceLibraryFile {
  std::span<const char* const> names;  // tried in order; empty: a file with no Linux build
};

struct DeviceLibraryFamilyInfo {
  DWORD bit;
  UINT messageId;  // string resource of the message
  std::span<const DeviceLibraryFile> files;
  bool global;  // symbols visible to libraries opened later (a companion library links to them)
};

const DeviceLibraryFamilyInfo& GetDeviceLibraryFamily(DeviceLibraryFamily family);

// The family's files, opened once per process: the handle of its first file, or null when any
// file failed to open (those opened before it stay loaded).
void* OpenDeviceLibraries(DeviceLibraryFamily family);

// Shows the family's message when `show`, and with `once` only when it was not shown before in
// this process (the flag is set when it shows).
void ReportMissingDeviceLibrary(DeviceLibraryFamily family, bool show, bool once);

// The presence check: true when every file of the family opened; otherwise the report above.
bool CheckDeviceLibrary(DeviceLibraryFamily family, bool show = true, bool once = true);

// Resolves `names` from `library` into `slots` (same order); false when any is missing.
bool ResolveEntries(void* library, std::span<const char* const> names, void** slots);

// A family's entry table: Api holds one function pointer per name, in the names' order. Resolved
// at the first call; null, with the family's report (shown when `show`, once), while a file or an
// entry is missing.
template <class Api, size_t N>
const Api* ResolvedApi(DeviceLibraryFamily family, const char* const (&names)[N], bool show) {
  static_assert(sizeof(Api) == N * sizeof(void*));
  static const Api* const api = [&]() -> const Api* {
    static Api entries;
    return ResolveEntries(OpenDeviceLibraries(family), names, reinterpret_cast<void**>(&entries)) ? &entries : nullptr;
  }();
  if (!api) ReportMissingDeviceLibrary(family, show, true);
  return api;
}

// Defines `const Api* GetApi(bool show)` for the family whose entry list ENTRIES(X) names each
// entry point as X(name, params), in the order of its Api's slots.
#define WB_DEVICE_LIBRARY_ENTRY_NAME(name, params) #name,
#define WB_DEVICE_LIBRARY_GET_API(Family, ENTRIES)                                   \
  const Api* GetApi(bool show) {                                                     \
    static constexpr const char* kNames[] = {ENTRIES(WB_DEVICE_LIBRARY_ENTRY_NAME)}; \
    return ResolvedApi<Api>(DeviceLibraryFamily::Family, kNames, show);              \
  }

}  // namespace wb
