// CInstButtonTrigger (TypeIds::ButtonTrigger): a push button on its body; a left press on the
// button fires output 0. It is a property component: it saves the property record (the property
// flag and its editor's panel layout), kept as read.
#pragma once

#include "components/text/PropertyRecord.h"
#include "look/GdiplusNames.h"
#include "model/Inst.h"

class CInstButtonTrigger : public CInst {
 public:
  using CInst::CInst;

  // Relative to the component: the descriptor's button part (left and top edges inside).
  Gdiplus::RectF ButtonRect() const;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  void OnMouse(CGuiMouseEvent* event) override;

  bool CanMakeProperty() override { return true; }
  bool IsPropertyEnabled() override { return m_property.propertyFlag; }
  // On: the component gets an editor and joins its module's register list; off: it leaves it.
  void ToggleMakeProperty() override;
  // The editor module's button was pressed: output 0 fires with its trigger id.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;

  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  // LATER(properties): the push-button editor module (built-in module 4002).
  wb::PropertyRecord m_property;
  CMousePositionInfo m_itemAt;
};
