/*
 * Opens the OpenCV libraries, then the companion that needs them, and hands out its function
 * table, or null when a step fails.
 */
#include "components/devices/vision/VisionLibrary.h"

#include <dlfcn.h>

#include <string>

#include "components/devices/DeviceLibraries.h"
#include "platform/SharedLibrary.h"

namespace wb::vision {
namespace {

std::string OwnFolder() {
  Dl_info info{};
  // Asks the loader which module holds GetApi's own address.
  if (!dladdr(reinterpret_cast<void*>(&GetApi), &info) || !info.dli_fname) return std::string();
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

const Api* GetApi(bool show) {
  // The initialiser runs once per process, so a failure is kept as null and not retried.
  static const Api* const api = []() -> const Api* {
    if (!OpenDeviceLibraries(DeviceLibraryFamily::OpenCv)) return nullptr;
    const std::string folder = OwnFolder();
    const std::string beside = folder + "/libwbvision.so";
    const std::string inBuild = folder + (sizeof(void*) == 8 ? "/../x64" : "/../x86") + "/libwbvision.so";
    void* library = OpenSharedLibrary({beside.c_str(), inBuild.c_str()});
    auto entry = reinterpret_cast<const Api* (*)()>(SharedLibrarySymbol(library, "WbVisionApi"));
    const Api* table = entry ? entry() : nullptr;
    // A table of another version could have other members at these positions, so it is refused.
    return table && table->version == kApiVersion ? table : nullptr;
  }();
  if (!api) ReportMissingDeviceLibrary(DeviceLibraryFamily::OpenCv, show, true);
  return api;
}

}  // namespace wb::vision
