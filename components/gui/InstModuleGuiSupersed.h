// CInstModuleGuiSupersed (type ids 16 and 400): the older front panel (16) and property panel
// (400) of a module, a front panel with rules of its own. Inputs 1 and 2 move the view's origin
// (on a trigger, nothing fires); outputs 1 and 2 answer the content rectangle's width and height
// and fire, while the engine runs, whenever the margins are applied or the content rectangle is
// set with notification. Kind 400 always has a frame and a
// 20 x 8 outline to start with; kind 16 has a frame unless input 3 is true. Mouse moves pass down
// the view chain by input 3 (400) or input 4 (16), by the panel's stored flag while unlinked.
#pragma once

#include "model/InstModuleGui.h"

class CInstModuleGuiSupersed : public CInstModuleGui {
 public:
  CInstModuleGuiSupersed(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

  bool HasFrame() override;
  bool GetInput1Flag() override;
  void ApplyFrameMargins() override;
  void SetContentRect(const Gdiplus::RectF& rect, bool updateFlags) override;
  bool PassesMouseMoves() { return GetInput1Flag(); }

 private:
  void OnTrigger(DWORD triggerId, WORD inIndex) override;
  void FireSize();
};
