// The clipboard through the window layer's back end, with the process's text store.
#include "platform/Clipboard.h"

#include <mutex>

#include "platform/CodePage.h"
#include "platform/WindowBackend.h"

namespace wb {

namespace {

std::mutex g_textMutex;
std::string g_text;
bool g_hasText = false;
std::vector<BYTE> g_picture;  // while the store holds a picture instead of a text

// The back end's text as ANSI; false when it has none.
bool ReadBackendText(std::string& text) {
  std::vector<BYTE> bytes;
  for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    if (!ReadClipboard(type, bytes)) continue;
    std::u16string wide;
    if (DecodeCodePage(CP_UTF8, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), wide) != 0)
      continue;
    return EncodeCodePage(CP_ACP, wide, text) == 0;
  }
  // STRING is Latin-1, which the ANSI code page holds wholly.
  if (ReadClipboard("STRING", bytes)) {
    text.assign(bytes.begin(), bytes.end());
    return true;
  }
  return false;
}

}  // namespace

bool ReadClipboard(const char* mimeType, std::vector<BYTE>& out) {
  out.clear();
  if (!mimeType || !GetWindowBackend().ReadClipboard(mimeType, out) || out.size() > kMaxClipboardBytes) {
    out.clear();
    // Without a clipboard of the back end's, the picture the process put there.
    if (mimeType && std::string(mimeType) == "image/png" && !GetWindowBackend().HasClipboard()) {
      std::lock_guard lock(g_textMutex);
      out = g_picture;
    }
  }
  return !out.empty();
}

bool GetClipboardText(std::string& text) {
  text.clear();
  if (ReadBackendText(text)) return true;
  text.clear();
  std::lock_guard lock(g_textMutex);
  text = g_text;
  return g_hasText;
}

bool SetClipboardText(const std::string& text) {
  if (text.size() > kMaxClipboardBytes) return false;
  {
    std::lock_guard lock(g_textMutex);
    g_text = text;
    g_hasText = true;
    g_picture.clear();
  }
  std::u16string wide;
  std::string utf8;
  if (DecodeCodePage(CP_ACP, text, wide) == 0 && EncodeCodePage(CP_UTF8, wide, utf8) == 0)
    GetWindowBackend().WriteClipboardText(utf8);
  return true;
}

bool SetClipboardPicture(const std::vector<BYTE>& png) {
  if (png.empty() || png.size() > kMaxClipboardBytes) return false;
  {
    std::lock_guard lock(g_textMutex);
    g_picture = png;
    g_text.clear();
    g_hasText = false;
  }
  GetWindowBackend().WriteClipboardPicture(png);
  return true;
}

bool HasClipboardText() {
  std::string text;
  return GetClipboardText(text);
}

}  // namespace wb
