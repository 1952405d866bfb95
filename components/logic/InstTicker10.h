// CInstTicker10: sends a trigger from output 0 every 10 ms, on the central 10 ms ticker.
#pragma once

#include "components/logic/InstTickerBase.h"

class CInstTicker10 : public CInstTickerBase<10> {
 public:
  using CInstTickerBase<10>::CInstTickerBase;
};
