// The colour dialog service.
#include "platform/ColourDialog.h"

#include <deque>
#include <mutex>
#include <utility>

namespace wb {
namespace {

std::mutex g_mutex;
ColourDialogHandler g_handler;
std::deque<std::optional<Gdiplus::ARGB>> g_answers;

constexpr Gdiplus::ARGB kRgb = 0x00FFFFFFu;

}  // namespace

ColourDialogHandler SetColourDialogHandler(ColourDialogHandler handler) {
  std::lock_guard lock(g_mutex);
  return std::exchange(g_handler, std::move(handler));
}

void QueueColourDialogAnswer(std::optional<Gdiplus::ARGB> answer) {
  std::lock_guard lock(g_mutex);
  g_answers.push_back(answer);
}

std::optional<Gdiplus::ARGB> ChooseColour(Gdiplus::ARGB initial) {
  ColourDialogHandler handler;
  std::optional<Gdiplus::ARGB> answer;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
    if (!handler && !g_answers.empty()) {
      answer = g_answers.front();
      g_answers.pop_front();
    }
  }
  if (handler) answer = handler(initial & kRgb);
  if (answer) *answer &= kRgb;
  return answer;
}

}  // namespace wb
