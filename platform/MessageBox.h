// The message-box service. A user-facing problem is shown through here. Without a handler (run
// modes 2 and 3, tests, headless tools) the text is logged and the default button's answer is
// returned at once, so a message never blocks a thread, least of all the audio thread. The
// editor installs a handler that shows its own dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = 0);

namespace wb {

using MessageBoxHandler = std::function<int(const CString& text, UINT type)>;
// Installs the handler used in run modes below 2; returns the former one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The answer of the default button of a message-box style.
int DefaultMessageBoxAnswer(UINT type);

// Texts of the messages that were logged instead of shown, oldest first; the list is emptied.
std::vector<CString> TakeLoggedMessages();

}  // namespace wb
