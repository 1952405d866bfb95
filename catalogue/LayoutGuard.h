// CStdLayoutGuard: lays out a standard descriptor when the block that builds it ends, also when
// a step of the block throws. While the block is already throwing, a throw of the layout itself
// is dropped, so that the first error is the one that leaves the builder.
#pragma once

#include <exception>

#include "catalogue/PrimitiveSymbol.h"

namespace wb {

class CStdLayoutGuard {
 public:
  // A null descriptor: nothing to lay out.
  CStdLayoutGuard(Gdiplus::Graphics* measuring, CPrimitiveSymbol* symbol)
      : m_measuring(measuring), m_symbol(symbol), m_uncaught(std::uncaught_exceptions()) {}
  ~CStdLayoutGuard() noexcept(false) {
    if (!m_symbol) return;
    if (std::uncaught_exceptions() == m_uncaught) {
      LayoutStdPrimitiveSymbol(m_measuring, m_symbol);
      return;
    }
    try {
      LayoutStdPrimitiveSymbol(m_measuring, m_symbol);
    } catch (...) {
    }
  }
  CStdLayoutGuard(const CStdLayoutGuard&) = delete;
  CStdLayoutGuard& operator=(const CStdLayoutGuard&) = delete;

 private:
  Gdiplus::Graphics* m_measuring;
  CPrimitiveSymbol* m_symbol;
  int m_uncaught;
};

}  // namespace wb
