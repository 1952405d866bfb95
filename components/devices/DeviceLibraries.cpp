/*
 * Holds the table of library families and opens a family's files when they are first asked for.
 * The family's enum value indexes both the constant table and the per-process states, so enum and
 * table must keep one order. CheckDeviceLibrary opens first and reports only on failure;
 * ResolvedApi in the header takes the same path and then fills its entry table through
 * ResolveEntries. The outcome of the first open, good or bad, stands until the process ends.
 */
#include "components/devices/DeviceLibraries.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/MessageBox.h"
#include "platform/SharedLibrary.h"

namespace wb {
namespace {

constexpr const char* kPhidgets[] = {"libphidget21.so.0", "libphidget21.so"};
constexpr const char* kLabJack[] = {"liblabjackud.so"};
constexpr const char* kXimea[] = {"libm3api.so.2", "libm3api.so"};
constexpr const char* kFtdi[] = {"libftdi1.so.2", "libftdi1.so"};
constexpr const char* kXwiimote[] = {"libxwiimote.so.2", "libxwiimote.so"};
// The 32-bit build's data-acquisition boards and ZigBee devices (components/x86only).
constexpr const char* kMcDaq[] = {"libcbw.so"};
constexpr const char* kZigbee[] = {"libzbdevice.so"};
constexpr const char* kVlc[] = {"libvlc.so.5"};
constexpr const char* kVlccore[] = {"libvlccore.so.9"};
constexpr const char* kCalib3d[] = {"libopencv_calib3d.so.406"};
constexpr const char* kCore[] = {"libopencv_core.so.406"};
constexpr const char* kDnn[] = {"libopencv_dnn.so.406"};
constexpr const char* kFeatures2d[] = {"libopencv_features2d.so.406"};
constexpr const char* kFlann[] = {"libopencv_flann.so.406"};
constexpr const char* kImgcodecs[] = {"libopencv_imgcodecs.so.406"};
constexpr const char* kImgproc[] = {"libopencv_imgproc.so.406"};
constexpr const char* kObjdetect[] = {"libopencv_objdetect.so.406"};
constexpr const char* kOptflow[] = {"libopencv_optflow.so.406"};
constexpr const char* kVideo[] = {"libopencv_video.so.406"};
constexpr const char* kVideoio[] = {"libopencv_videoio.so.406"};
constexpr const char* kXimgproc[] = {"libopencv_ximgproc.so.406"};

constexpr DeviceLibraryFile kPhidgetsFiles[] = {{kPhidgets}};
constexpr DeviceLibraryFile kLabJackFiles[] = {{kLabJack}};
constexpr DeviceLibraryFile kXimeaFiles[] = {{kXimea}};
constexpr DeviceLibraryFile kFtdiFiles[] = {{kFtdi}};
constexpr DeviceLibraryFile kXwiimoteFiles[] = {{kXwiimote}};
constexpr DeviceLibraryFile kMcDaqFiles[] = {{kMcDaq}};
constexpr DeviceLibraryFile kZigbeeFiles[] = {{kZigbee}};
constexpr DeviceLibraryFile kVlcFiles[] = {{kVlc}, {kVlccore}};
// The OWL energy monitor: the bridge first (components/devices/vendors/OwlBridge.h), then the
// maker's libraries it works with.
constexpr const char* kOwlBridge[] = {"libtheowl.so"};
constexpr const char* kOwlApi[] = {"libtheowl_api.so"};
constexpr const char* kTenxHid[] = {"libtenxhid.so"};
constexpr DeviceLibraryFile kOwlFiles[] = {{kOwlBridge}, {kOwlApi}, {kTenxHid}};
constexpr DeviceLibraryFile kOpenCvFiles[] = {{kCalib3d},    {kCore},      {kDnn},      {kFeatures2d},
                                              {kFlann},      {kImgcodecs}, {kImgproc},  {kObjdetect},
                                              {kOptflow},    {kVideo},     {kVideoio},  {kXimgproc}};

// Rows stand in the order of DeviceLibraryFamily, because lookups cast the enum to an index:
// Wiimote is value 6 and its row is number 6, counted from 0. A row inserted here without its enum
// value at the same place would give the families after it another family's files and message.
constexpr DeviceLibraryFamilyInfo kFamilies[] = {
    {kNeedsOpenCv, 11213, kOpenCvFiles, true},  {kNeedsPhidgets, 11215, kPhidgetsFiles, false},
    {kNeedsLabJack, 11211, kLabJackFiles, false}, {kNeedsXimea, 11219, kXimeaFiles, false},
    {kNeedsOwl, 11214, kOwlFiles, false},        {kNeedsFtdi, 11210, kFtdiFiles, false},
    {0, 32200, kXwiimoteFiles, false},  // the Wii remotes need no check after loading
    {0, 11220, kMcDaqFiles, false},     // the boards' components report at their first poll
    {kNeedsZigbee, 11212, kZigbeeFiles, false},
    // The VLC video input checks libvlc and its plug-ins itself (components/x86only/VlcLibrary.h):
    // this row gives the export's warning its text and its files.
    {kNeedsVlcVideo, 11217, kVlcFiles, false},
};
constexpr size_t kFamilyCount = std::size(kFamilies);

// handle is written only inside the call_once, which also makes it visible to the threads that
// return from it. shown is read and set outside it, so it is atomic.
struct FamilyState {
  std::once_flag opened;
  void* handle = nullptr;
  std::atomic<bool> shown{false};
};

FamilyState& StateOf(DeviceLibraryFamily family) {
  static std::array<FamilyState, kFamilyCount> states;
  return states[static_cast<size_t>(family)];
}

}  // namespace

const DeviceLibraryFamilyInfo& GetDeviceLibraryFamily(DeviceLibraryFamily family) {
  return kFamilies[static_cast<size_t>(family)];
}

void* OpenDeviceLibraries(DeviceLibraryFamily family) {
  FamilyState& state = StateOf(family);
  // Returning early from the lambda still counts as done, so a family that failed is not tried
  // again. Threads that arrive during the first open wait for it to finish.
  std::call_once(state.opened, [&] {
    const DeviceLibraryFamilyInfo& info = GetDeviceLibraryFamily(family);
    void* first = nullptr;
    for (const DeviceLibraryFile& file : info.files) {
      void* handle = file.names.empty() ? nullptr : OpenSharedLibrary(file.names, info.global);
      // One file that does not open fails the family: with two of the three OWL files open,
      // state.handle still stays null.
      if (!handle) return;
      if (!first) first = handle;
    }
    state.handle = first;
  });
  return state.handle;
}

void ReportMissingDeviceLibrary(DeviceLibraryFamily family, bool show, bool once) {
  if (!show) return;
  FamilyState& state = StateOf(family);
  // exchange tests and sets in one step, so when several threads ask with once, a single one gets
  // past this line.
  if (once && state.shown.exchange(true)) return;
  // Set for calls without once as well, which keeps a later call with once quiet.
  state.shown = true;
  AfxMessageBox(GetDeviceLibraryFamily(family).messageId, MB_OK);
}

bool CheckDeviceLibrary(DeviceLibraryFamily family, bool show, bool once) {
  if (OpenDeviceLibraries(family)) return true;
  ReportMissingDeviceLibrary(family, show, once);
  return false;
}

// Goes on after a miss, so each slot is written and a missing entry leaves null in its own slot.
// slots must have room for names.size() pointers. A null library makes the result false whatever
// the lookups give.
bool ResolveEntries(void* library, std::span<const char* const> names, void** slots) {
  bool all = library != nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    slots[i] = SharedLibrarySymbol(library, names[i]);
    if (!slots[i]) all = false;
  }
  return all;
}

}  // namespace wb
