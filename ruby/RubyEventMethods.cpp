/*
 * Keeps a constant table of event method names with their argument lists and builds from it the
 * empty Ruby method that the code editor inserts. Both accessors read the same array, so an index
 * means the same entry in each.
 */
#include "ruby/RubyEventMethods.h"

#include <iterator>

namespace {

// Positions matter: the command id is 61100 plus the index, so an entry added in the middle shifts
// the ids of those after it.
constexpr RubyEventMethod kMethods[] = {
    {"draw", "i, v"},
    {"dropListCanceled", "id"},
    {"dropListFinished", "id, index, name"},
    {"editChanged", "id, text"},
    {"editFinished", "id, text"},
    {"event", "i, v, t"},
    {"init", ""},
    {"isInMousePoint", "i, x, y"},
    {"keyDown", "c, k, r, f"},
    {"keyUp", "c, k, r, f"},
    {"loadState", "v"},
    {"messageBoxFinished", "id, result"},
    {"mouseCursor", "i, x, y"},
    {"mouseDragLeave", "i, x, y, files"},
    {"mouseDragOver", "i, x, y, files"},
    {"mouseDrop", "i, x, y, files"},
    {"mouseEnter", "i"},
    {"mouseLDouble", "i, x, y"},
    {"mouseLDown", "i, x, y"},
    {"mouseLUp", "i, x, y"},
    {"mouseLUpCaptured", "i, x, y"},
    {"mouseLeave", "i"},
    {"mouseMove", "i, x, y"},
    {"mouseMoveCaptured", "i, x, y"},
    {"mouseRDouble", "i, x, y"},
    {"mouseRDown", "i, x, y"},
    {"mouseRUp", "i, x, y"},
    {"mouseTooltip", "i, x, y"},
    {"mouseWheel", "i, x, y, delta"},
    {"mouseWheelCaptured", "i, x, y, delta"},
    {"ready", ""},
    {"saveState", ""},
    {"viewSize", "i, x, y, w, h"},
};
static_assert(std::size(kMethods) == 33);

}  // namespace

std::span<const RubyEventMethod> RubyEventMethodTable() { return kMethods; }

namespace wb {

CString RubyEventMethodText(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kMethods))) return CString();
  const RubyEventMethod& method = kMethods[index];
  // Without arguments the parentheses go too: index 6 gives "def init", while index 0 gives "def
  // draw(i, v)".
  if (*method.arguments == '\0') return FormatString("def %s\r\n\t\r\nend\r\n", method.name);
  return FormatString("def %s(%s)\r\n\t\r\nend\r\n", method.name, method.arguments);
}

}  // namespace wb
