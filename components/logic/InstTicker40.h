// CInstTicker40: sends a trigger from output 0 every 40 ms, on the central 40 ms ticker.
#pragma once

#include "components/logic/InstTickerBase.h"

class CInstTicker40 : public CInstTickerBase<40> {
 public:
  using CInstTickerBase<40>::CInstTickerBase;
};
