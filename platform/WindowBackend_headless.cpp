// The headless back end: no native windows; a window's surface is its screen.
#include "platform/WindowBackend.h"

namespace wb {
namespace {

class CHeadlessWindowBackend : public IWindowBackend {
 public:
  const char* GetName() const override { return "headless"; }
  bool CreateNative(HWND, std::uintptr_t, const RECT&, bool, bool, const std::string&, std::uintptr_t& nativeId) override {
    nativeId = 0;
    return true;
  }
  void DestroyNative(HWND, std::uintptr_t) override {}
  void ShowNative(std::uintptr_t, bool) override {}
  void ReparentNative(std::uintptr_t, std::uintptr_t, int, int) override {}
  void MoveNative(std::uintptr_t, const RECT&) override {}
  void Present(std::uintptr_t, const CWindowSurface&, const RECT&) override {}
  bool ReadBack(std::uintptr_t, CWindowSurface&) override { return true; }
};

}  // namespace

std::unique_ptr<IWindowBackend> MakeHeadlessWindowBackend() { return std::make_unique<CHeadlessWindowBackend>(); }

}  // namespace wb
