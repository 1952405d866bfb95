// The process-wide run mode: 0 is the editing environment, 1 to 3 are exported products, of
// which 2 and 3 are plug-ins (a loaded VST 3 plug-in runs in mode 3). Modes below 2 behave as
// the editor. The plug-in sets it in InitDll; tests set it as they need.
#pragma once

int RunMode();
void SetRunMode(int mode);
// Modes 1 to 3: an exported product, which keeps no settings of the editing environment.
inline bool IsExportedProduct() { return RunMode() >= 1 && RunMode() <= 3; }
// The focus mode of the editing environment (the editor shows one module's panel alone); nothing
// in this system switches it on, so it reads false unless a test sets it.
bool FocusMode();
void SetFocusMode(bool on);

namespace wb {
// Sets the run mode for one scope and restores the former one (tests).
class ScopedRunMode {
 public:
  explicit ScopedRunMode(int mode) : m_previous(RunMode()) { SetRunMode(mode); }
  ~ScopedRunMode() { SetRunMode(m_previous); }
  ScopedRunMode(const ScopedRunMode&) = delete;
  ScopedRunMode& operator=(const ScopedRunMode&) = delete;

 private:
  int m_previous;
};
}  // namespace wb
