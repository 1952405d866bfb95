// CInstWirelessOutDynamic: a wireless output named by the text on its String input 1 rather than
// by its label. The Int kind serves its own module's sub-modules, the Ext kind its
// module's sibling modules. A new name relinks the outputs of the name group and refreshes the
// inputs it fed and feeds.
#pragma once

#include "components/logic/WirelessNamed.h"

class CInstWirelessOutDynamic : public CWirelessNamed<CInstWirelessOut> {
 public:
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 protected:
  using CWirelessNamed::CWirelessNamed;
};

class CInstWirelessOutDynamicInt : public CInstWirelessOutDynamic {
 public:
  CInstWirelessOutDynamicInt(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstWirelessOutDynamic(typeId, parent, position) {}
  DWORD GetWirelessKind() override { return 0x96; }
  CInstCustom* GetScopeModule() override { return m_parent; }
};

class CInstWirelessOutDynamicExt : public CInstWirelessOutDynamic {
 public:
  CInstWirelessOutDynamicExt(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstWirelessOutDynamic(typeId, parent, position) {}
  DWORD GetWirelessKind() override { return 0x9A; }
  CInstCustom* GetScopeModule() override;
};
