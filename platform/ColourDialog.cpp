// The colour dialog service.
#include "platform/ColourDialog.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/Dialogs.h"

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
  // A text answer given beforehand ("#RRGGBB") goes before a handler, as for the other dialogs.
  const bool textAnswer = HasDialogAnswer();
  ColourDialogHandler handler;
  std::optional<Gdiplus::ARGB> answer;
  bool queued = false;
  {
    std::lock_guard lock(g_mutex);
    if (!textAnswer) handler = g_handler;
    if (!handler && !g_answers.empty()) {
      answer = g_answers.front();
      g_answers.pop_front();
      queued = true;
    }
  }
  if (handler)
    answer = handler(initial & kRgb);
  else if (!queued)
    answer = TakeColourAnswer(initial & kRgb, queued);  // the answers of the other dialogs, "#RRGGBB"
  if (answer) *answer &= kRgb;
  return answer;
}

}  // namespace wb
