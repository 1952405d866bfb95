// CInstWirelessOutDynamic: a wireless output named by the text on its String input 1 rather than
// by its label. The Int kind serves its own module's sub-modules, the Ext kind its
// module's sibling modules. A new name relinks the outputs of the name group and refreshes the
// inputs it fed and feeds.
#pragma once

#include "model/InstWireless.h"

class CInstWirelessOutDynamic : public CInstWirelessOut {
 public:
  CString GetWirelessName() override { return m_name; }
  void SetWirelessName(const CString& name) override { m_name = name; }
  // The record: the name, then the wireless output's.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 protected:
  using CInstWirelessOut::CInstWirelessOut;

 private:
  CString m_name;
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
