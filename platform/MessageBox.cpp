/*
 * Shows a message through an installed handler or, when there is none or the run mode is 2 or
 * above, keeps its text in a list and answers with the style's default button. Handler and list
 * share one state, made on first use and guarded by one mutex. The handler is copied under that
 * mutex but called after its release, so it can raise another message or replace the handler
 * without a deadlock.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"

namespace wb {
namespace {

struct MessageBoxState {
  std::mutex mutex;
  MessageBoxHandler handler;
  std::vector<CString> logged;
};

MessageBoxState& GetMessageBoxState() {
  static MessageBoxState state;
  return state;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard lock(s.mutex);
  std::swap(s.handler, handler);
  return handler;
}

int DefaultMessageBoxAnswer(UINT type) {
  static const int buttons[][3] = {
      {IDOK, IDOK, IDOK},              // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},             // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > 6) kind = 0;
  // MB_YESNO | MB_DEFBUTTON2 gives row 4 and column 1, hence IDNO; a column above 2 falls back to
  // the first button.
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2) def = 0;
  return buttons[kind][def];
}

std::vector<CString> TakeLoggedMessages() {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.logged, {});
}

}  // namespace wb

int AfxMessageBox(const char* text, UINT type, UINT) {
  wb::MessageBoxState& s = wb::GetMessageBoxState();
  wb::MessageBoxHandler handler;
  {
    std::lock_guard lock(s.mutex);
    if (RunMode() < 2) handler = s.handler;
    if (!handler) {
      // At 1000 texts the oldest goes before the new one is added.
      if (s.logged.size() >= 1000) s.logged.erase(s.logged.begin());  // nobody reads them
      s.logged.emplace_back(text ? text : "");
    }
  }
  if (handler) return handler(CString(text), type);
  OutputDebugString(FormatString("[message] %s", text ? text : "").GetString());
  return wb::DefaultMessageBoxAnswer(type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  return AfxMessageBox(wb::LoadStringResource(stringId).GetString(), type, helpId);
}
