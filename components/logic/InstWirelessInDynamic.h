// CInstWirelessInDynamic (TypeIds::WirelessInDynamic): a wireless input named by the text on its String input 0 rather
// than by its label. A new name relinks its name group and sends a trigger from output 0.
#pragma once

#include "components/logic/WirelessNamed.h"

class CInstWirelessInDynamic : public CWirelessNamed<CInstWirelessIn> {
 public:
  CInstWirelessInDynamic(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CWirelessNamed(typeId, parent, position) {}
  DWORD GetWirelessKind() override { return 0x91; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
