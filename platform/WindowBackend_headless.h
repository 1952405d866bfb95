// The headless back end: no native windows; a window's surface is its screen. Tests and
// benchmarks derive from it to watch what the window layer presents.
#pragma once

#include "platform/WindowBackend.h"

namespace wb {

class CHeadlessWindowBackend : public IWindowBackend {
 public:
  const char* GetName() const override { return "headless"; }
  bool CreateNative(HWND, std::uintptr_t, const RECT&, bool, bool, const std::string&, std::uintptr_t& nativeId) override;
  void DestroyNative(HWND, std::uintptr_t) override {}
  void ShowNative(std::uintptr_t, bool) override {}
  void ReparentNative(std::uintptr_t, std::uintptr_t, int, int) override {}
  void MoveNative(std::uintptr_t, const RECT&) override {}
  void Present(std::uintptr_t, const CWindowSurface&, const RECT&) override {}
  bool ReadBack(std::uintptr_t, CWindowSurface&) override { return true; }
};

}  // namespace wb
