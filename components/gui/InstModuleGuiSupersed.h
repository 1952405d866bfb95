// CInstModuleGuiSupersed (type ids 16 and 400): the older front panel (16) and property panel
// (400) of a module, kept so that old schematics load and save with their panel layout. Inputs 1
// and 2 move the view's origin (on a trigger, nothing fires); outputs 1 and 2 answer the content
// rectangle's width and height. Kind 400 always has a frame and a 20 x 8 outline to start with;
// kind 16 has a frame unless input 3 is true. Mouse moves pass down the view chain by input 3
// (400) or input 4 (16), by the panel's stored flag while unlinked.
// LATER(panels): a front panel (CInstModuleGui) whose queries these kinds answer their own way;
// until that kind exists they keep the record and the pins only: no view chain, no drawing of
// the panel, no place in the module's list of panels.
#pragma once

#include "model/Inst.h"
#include "model/PanelRecord.h"

class CInstModuleGuiSupersed : public CInst {
 public:
  CInstModuleGuiSupersed(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // The front panel's record (layout, frame bit, enabled).
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

  bool IsPropertyPanel() const { return m_propertyPanel; }
  bool HasFrame();
  bool PassesMouseMoves();
  const wb::PanelLayout& GetLayout() const { return m_layout; }

 private:
  bool m_propertyPanel;
  // The value of the mouse-move input while it is unlinked.
  bool m_mouseMovesDefault = false;
  wb::PanelLayout m_layout;
};
