// The X11 window layer on a test's own Xvfb, run by the test's loop: StartX11WindowLayer starts
// the loop, makes the layer on the server's display and puts it in use. It answers what failed,
// empty when all went well (ASSERT_EQ(StartX11WindowLayer(xvfb, loop), "")). ComesToHold waits
// for what the layer does with the X events, which it handles in its own time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/MessageLoop_posix.h"
#include "platform/WindowBackend.h"
#include "tests/support/XvfbServer.h"

namespace wb::test {

inline std::string StartX11WindowLayer(const XvfbServer& xvfb, CPosixMessageLoop& loop) {
  if (xvfb.Display().empty()) return "Xvfb did not start";
  if (!loop.Start(true)) return "the message loop did not start";
  std::string error;
  auto backend = MakeX11WindowBackend(&loop, xvfb.Display().c_str(), error);
  if (!backend) return "no X11 window layer: " + error;
  SetWindowBackend(std::move(backend));
  return {};
}

// Whether the condition, asked on the loop's thread every `every`, came to hold within `bound`.
inline bool ComesToHold(CPosixMessageLoop& loop, const std::function<bool()>& condition, std::chrono::milliseconds every,
                        std::chrono::milliseconds bound) {
  for (auto waited = std::chrono::milliseconds(0); waited < bound; waited += every) {
    bool holds = false;
    loop.Send([&] { holds = condition(); });
    if (holds) return true;
    std::this_thread::sleep_for(every);
  }
  return false;
}

}  // namespace wb::test
