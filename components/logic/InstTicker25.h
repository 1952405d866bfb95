// CInstTicker25: sends a trigger from output 0 every 25 ms, on the central 25 ms ticker.
#pragma once

#include "components/logic/InstTickerBase.h"

class CInstTicker25 : public CInstTickerBase<25> {
 public:
  using CInstTickerBase<25>::CInstTickerBase;
};
