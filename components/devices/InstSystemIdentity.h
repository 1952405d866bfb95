// Text that identifies the machine a schematic runs on, computed on the thread that triggers.
//
// CInstMAC (TypeIds::MAC): on a trigger at input 0, the hardware addresses of the network
// interfaces in interface-index order, "%02X-%02X-%02X-%02X-%02X-%02X" each, joined by "," and
// each given once; interfaces without an address (loopback) or with an all-zero one are left out.
// Empty before the first trigger and on a machine with none.
//
// CInstHDSerial (TypeIds::HDSerial): the serial of the root file system's volume, its statvfs
// file-system id folded to 32 bits (low word XOR high word) in "%X"; computed when the component is
// made and again on every trigger. Empty when the root cannot be asked.
//
// Both send the incoming trigger id from output 0 after computing.
#pragma once

#include "model/Inst.h"

namespace wb {
CString GetMacAddresses();
CString GetVolumeSerial();
}  // namespace wb

class CInstMAC : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD, WORD) override { return m_result; }

 private:
  CString m_result;
};

class CInstHDSerial : public CInst {
 public:
  CInstHDSerial(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD, WORD) override { return m_result; }

 private:
  CString m_result;
};
