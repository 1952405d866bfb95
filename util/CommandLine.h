// A command-line text split into arguments the way the Microsoft C runtime splits the command
// line of a program it starts: white space separates arguments; a double quote starts or ends a
// quoted part in which white space stays (a doubled quote inside it is one quote); 2n
// backslashes before a quote give n backslashes and the quote acts, 2n+1 give n backslashes and
// a plain quote; other backslashes stay as they are. Python's subprocess.list2cmdline writes such
// texts.
#pragma once

#include <vector>

#include "platform/CString.h"

namespace wb {
std::vector<CString> SplitCommandLine(const CString& text);
}  // namespace wb
