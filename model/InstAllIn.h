// CInstAllIn: the module input, the inside face of one outer input of its module. It has one
// output; pulls that reach it from inside cross the boundary to the module's outer input with the
// same index, which continues them through the outer links. Its connector type adapts to what is
// wired on both sides unless it is fixed (by an older creation id, a record or the user). One
// class serves TypeIds::AllIn and the older ids that fixed a type; it saves as AllIn.
#pragma once

#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/ModuleIo.h"

class CInstAllIn : public CModuleIo<ModuleSide::Input> {
 public:
  CInstAllIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CModuleIo(typeId, parent, position) {}

  void SetInIndex(int index) override { m_index = index; }
  void AdaptOutputTypes(int outputIndex) override;
  void SetOutputType(int i, int type) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;
  // A control inside that takes the mouse holds it through the module's outer input as well, so
  // that the panels above pass it the captured moves.
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;

  // Pulls continue at the module's outer input m_index. Without a module (index -1) the pull is
  // logged once and answered neutrally.
#include "model/ModulePullSet.inc"
#define WB_FWD_NOT_R2L_GetImage WB_PP_YES
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  (void)outIndex;                                                        \
  WB_MODULE_IO_FORWARD(CInstAllIn, m_inIndex, Name, Args, Neutral)
#include "model/InstForwarders.inc"
#undef WB_FORWARD_BODY
#undef WB_FWD_NOT_R2L_GetImage
#define WB_MODULE_SET_END
#include "model/ModulePullSet.inc"
#undef WB_MODULE_SET_END

  int GetInIndex() const { return m_index; }

 private:
  // Asks the links inside for the type they expect; 0 when none answers.
  int InnerExpectedType();
};
