// The clipboard through the window layer's back end.
#include "platform/Clipboard.h"

#include "platform/WindowBackend.h"

namespace wb {

bool ReadClipboard(const char* mimeType, std::vector<BYTE>& out) {
  out.clear();
  if (!mimeType || !GetWindowBackend().ReadClipboard(mimeType, out) || out.size() > kMaxClipboardBytes) {
    out.clear();
    return false;
  }
  return !out.empty();
}

}  // namespace wb
