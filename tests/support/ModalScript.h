// Input for a modal dialog in the headless window layer, step by step: each step runs once the
// input of the one before was handled, so that it reaches the window that has the focus by then.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MessageLoop_headless.h"
#include "platform/Window.h"

namespace wb::test {

inline void Script(CHeadlessMessageLoop& loop, std::vector<std::function<void()>> steps, size_t at = 0) {
  if (at >= steps.size()) return;
  loop.Post([&loop, steps, at] {
    steps[at]();
    Script(loop, steps, at + 1);
  });
}
inline std::function<void()> TypeText(const std::string& text) {
  return [text] {
    for (char c : text) FromHandle(GetFocus())->PostMessage(WM_CHAR, static_cast<unsigned char>(c), 0);
  };
}
inline std::function<void()> Key(UINT vk) {
  return [vk] { FromHandle(GetFocus())->PostMessage(WM_KEYDOWN, vk, 0); };
}
// A click on the dialog that holds the focused field, or on the focused dialog (its client
// pixels).
inline std::function<void()> ClickDialog(int x, int y) {
  return [x, y] {
    HWND parent = GetParentOf(GetFocus());
    CWnd* dialog = FromHandle(parent ? parent : GetFocus());
    dialog->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    dialog->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
}

}  // namespace wb::test
