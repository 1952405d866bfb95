// A stand-in main window for tests: keeps the hint texts that windows send or post to the main
// window (WM_NOTIFY 99002), each as "tip|status".
#pragma once

#include <string>
#include <vector>

#include "editor/controls/GraphicsControlWnd.h"
#include "platform/Window.h"

namespace wbtest {

class CHintReceiver : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CHintNotify hint;
    if (message == WM_NOTIFY && wParam == kHintNotify && TakeHintNotify(lParam, hint))
      hints.push_back(hint.tip.str() + "|" + hint.status.str());
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<std::string> hints;
};

}  // namespace wbtest
