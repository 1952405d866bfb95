// Every built-in stream kind's code text by its cache key (the class name, with ":variant" for
// the classes that have several texts), for both targets. The kinds take their code through
// these keys; the tests assemble every entry for x64 and x86 and `wirebench code kinds` lists them.
#pragma once

#include <functional>
#include <vector>

#include "platform/CString.h"

namespace wb {

struct StreamKindText {
  CString key;
  std::function<CString(int target)> text;
};

const std::vector<StreamKindText>& StreamKindTexts();

}  // namespace wb
