// CInstAllOut: the module output, the inside face of one outer output of its module. It has one
// input; pushes that reach it from inside cross the boundary to the module's outer output with
// the same index, which sends them on through the outer links. Its connector type adapts like a
// module input's. One class serves TypeIds::AllOut and the older ids that fixed a type; it saves
// as AllOut.
#pragma once

#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/ModuleIo.h"

class CInstAllOut : public CModuleIo<ModuleSide::Output> {
 public:
  CInstAllOut(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void AfterLoad() override;
  void SetOutIndex(int index) override { m_index = index; }
  void AdaptInputTypes(int inputIndex) override;
  void SetInputType(int i, int type) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;

  // Pushes continue at the module's outer output m_index. Without a module (index -1) the push
  // is logged once and answered neutrally.
#include "model/ModulePushSet.inc"
#define WB_FWD_NOT_L2R_StreamIsActive WB_PP_YES
#define WB_FWD_NOT_L2R_ReLink2 WB_PP_YES
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  (void)inIndex;                                                         \
  WB_MODULE_IO_FORWARD(CInstAllOut, m_outIndex, Name, Args, Neutral)
#include "model/InstForwarders.inc"
#undef WB_FORWARD_BODY
#undef WB_FWD_NOT_L2R_StreamIsActive
#undef WB_FWD_NOT_L2R_ReLink2
#define WB_MODULE_SET_END
#include "model/ModulePushSet.inc"
#undef WB_MODULE_SET_END

  int GetOutIndex() const { return m_index; }
  // The module retypes its outer output to a stream kind through this: the flags stay as they are.
  void RetypeStream(int type);

 private:
  void ApplyType(int i, int type);

  DWORD m_streamActivePass = 0xFFFFFFFFu;
  BYTE m_streamActiveAnswer = 0;
  DWORD m_setTypePass = 0xFFFFFFFFu;
};
