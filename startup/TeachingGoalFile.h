// The teaching goals of a lesson file on disk, plain or in the compressed schematic container.
#pragma once

#include <vector>

#include "platform/CString.h"

// The goal list of the file (ReadGoalList): empty when the file does not exist or cannot be
// opened. A file that starts with "PK" is read through the compressed container. A record
// shorter than its counts throws the archive's exception, a damaged container
// std::runtime_error.
std::vector<CString> ReadGoalDataFromFile(const CString& path);
