// CInstWirelessInDynamic (TypeIds::WirelessInDynamic): a wireless input named by the text on its String input 0 rather
// than by its label. A new name relinks its name group and sends a trigger from output 0.
#pragma once

#include "model/InstWireless.h"

class CInstWirelessInDynamic : public CInstWirelessIn {
 public:
  CInstWirelessInDynamic(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstWirelessIn(typeId, parent, position) {}
  DWORD GetWirelessKind() override { return 0x91; }
  CString GetWirelessName() override { return m_name; }
  void SetWirelessName(const CString& name) override { m_name = name; }
  // The record: the name, then the wireless input's.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 private:
  CString m_name;
};
