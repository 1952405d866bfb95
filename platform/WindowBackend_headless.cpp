// The headless back end: no native windows; a window's surface is its screen.
#include "platform/WindowBackend_headless.h"

namespace wb {

bool CHeadlessWindowBackend::CreateNative(HWND, std::uintptr_t, const RECT&, bool, bool, const std::string&,
                                          std::uintptr_t& nativeId) {
  nativeId = 0;
  return true;
}

std::unique_ptr<IWindowBackend> MakeHeadlessWindowBackend() { return std::make_unique<CHeadlessWindowBackend>(); }

}  // namespace wb
