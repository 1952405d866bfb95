// CInstVstHostInfo (TypeIds::VstHostInfo): what the plug-in's host says about itself. Before the host has
// given its information the component passes its three inputs through (text, name, number);
// afterwards its outputs show the host's values and input triggers stop. The information is
// process-wide: SetHostInfo stores it and triggers every instance of the process.
#pragma once

#include "model/Inst.h"

// Stores the host's name, a text and a number, marks the information as given, and sends outputs
// 0, 1 and 2 of every host-information component with one fresh trigger id each.
void SetHostInfo(const CString& name, const CString& text, int number);

namespace wb {
// Makes the process-wide host information (name, text, number, the list of components) if it is
// not made yet; start-up calls it at its place in the order of process-wide objects.
void ConstructHostInfo();
// Back to "not given" (tests; a fresh process starts so).
void ClearHostInfo();
}  // namespace wb

class CInstVstHostInfo : public CInst {
 public:
  CInstVstHostInfo(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstVstHostInfo() override;

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  // Output 0: the host's text, else input 0; output 1: the host's name, else input 1.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  // Output 2: the host's number, else input 2.
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
