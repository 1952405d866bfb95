// The steps of `wirebench run` in order, each followed by its print, and the pop-up menus that a
// step shows without a queued answer (a drop list's, a script's createDropList): such a menu stays
// open and takes the steps after the one that showed it, as the editor window's menus take the
// input that follows them. Keys and characters go to the menu, pointer steps reach it as the
// mouse messages of the panel's window, other steps run as usual, until a step closes the menu or
// the steps run out (it then closes without a choice). A step's print is made just before the
// next step begins, so the print of the step that closed a menu shows what the choice did.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"

class CMenu;

namespace wb::tool {

class CStepRunner {
 public:
  // apply(k) runs step k (from 0); finish(k) prints after the first k steps (k = 0: after the
  // load). The runner is the menus' tracker while it lives.
  CStepRunner(size_t count, std::function<void(size_t)> apply, std::function<void(size_t)> finish);
  ~CStepRunner();
  CStepRunner(const CStepRunner&) = delete;
  CStepRunner& operator=(const CStepRunner&) = delete;

  // Runs every step and the prints; throws what apply and finish throw.
  void Run();
  // The step whose apply threw, if one did.
  std::optional<size_t> FailedStep() const { return m_failed; }

 private:
  bool StepOnce();
  UINT Track(const CMenu& menu, POINT screen, CWnd* owner);
  void FeedMenu(unsigned id);

  size_t m_count;
  std::function<void(size_t)> m_apply, m_finish;
  size_t m_next = 0;
  std::optional<size_t> m_owed;  // the print due before the next step
  std::optional<size_t> m_failed;
  std::vector<unsigned> m_menus;  // the open menus the steps feed, innermost last
  unsigned m_lastMenu = 0;
  bool m_stop = false;
};

// While a menu that the steps feed is open: the keys (pressed in order, released in reverse),
// the characters, or a mouse message at a client point of `window` (the panel's) go to it (true);
// false when no such menu is open.
bool KeysIntoMenu(const std::vector<UINT>& keys);
bool TypeIntoMenu(const std::string& text);
bool MouseIntoMenu(HWND window, UINT message, float x, float y);

}  // namespace wb::tool
