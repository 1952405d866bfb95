// The descriptor of a kind from the process-wide table (built in run mode 0, as the editor has
// it), and one of its drawn parts by id and class.
#pragma once

#include <gtest/gtest.h>

#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolLook.h"
#include "platform/RunMode.h"

namespace wb::test {

inline const CPrimitiveSymbol& Kind(int id) {
  EXPECT_EQ(RunMode(), 0);
  const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
  if (!symbol) {
    ADD_FAILURE() << "no descriptor for " << id;
    static const CPrimitiveSymbol none(0);
    return none;
  }
  return *symbol;
}

template <class T>
const T* Part(const CPrimitiveSymbol& symbol, int id) {
  return dynamic_cast<const T*>(wb::FindSymbolItem(symbol, id));
}

}  // namespace wb::test
