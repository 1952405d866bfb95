// CInstButtonTrigger (TypeIds::ButtonTrigger): a push button on its body; a left press on the
// button fires output 0. It is a property component: made a property, its module's property panel
// shows the push button of its editor module (built-in module 4002).
#pragma once

#include "look/GdiplusNames.h"
#include "model/InstProperty.h"

class CInstButtonTrigger : public CInstProperty {
 public:
  using CInstProperty::CInstProperty;

  // Relative to the component: the descriptor's button part (left and top edges inside).
  Gdiplus::RectF ButtonRect() const;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  void OnMouse(CGuiMouseEvent* event) override;

  UINT EditorModuleId() const override { return 4002; }
  // The editor module's button was pressed: output 0 fires with its trigger id.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;

 private:
  CMousePositionInfo m_itemAt;
};
