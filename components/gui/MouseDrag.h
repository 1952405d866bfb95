// The components that hold the mouse, through the view chain's capture (marked links pass the
// held moves and the end of a held press) and the engine's mouse holder and capture list:
//   CInstMouseCapture (TypeIds::MouseCapture): takes the mouse on input 1 and gives it back on
//   input 2; meanwhile the chain behind it sees held moves as moves and the end of a held press
//   as a left button up.
//   CInstMouseDrag (TypeIds::MouseDrag): the start, current and end points of a left-button drag.
//   CInstMouseDragAccu (TypeIds::MouseDragAccu): left-button drags accumulated into a point kept
//   in 0..1 on each axis, scaled by input 3 (0.05 per grid unit unlinked); saved with the
//   schematic. A hidden drag cursor that leaves the screen's work area is put back at the start,
//   so that the drag goes on without end.
#pragma once

#include "look/GdiplusNames.h"
#include "model/Inst.h"
#include "model/RetiredConversion.h"
#include "platform/Window.h"

class CInstMouseCapture : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  // Capture requests from behind stop here (the base behaviour): what lies behind hears held
  // events only as the plain ones this component makes of them while it captures.

 private:
  bool m_capturing = false;
};

// What the two drag components share: the left-button drag on input 0 (a press starts it and
// fires outputs 3, 0 and 1, a held move fires output 1, the end of the press fires outputs 2 and
// 3), the capture and the drag cursor, and the cursor answered while dragging.
class CInstMouseDragBase : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;

 protected:
  // What the kind takes of the press (once the drag has begun), of a held move and of the end
  // of the press (before the drag ends), at the point.
  virtual void Pressed(Gdiplus::PointF at, DWORD triggerId) = 0;
  virtual void Moved(Gdiplus::PointF at, DWORD triggerId) = 0;
  virtual void Released(Gdiplus::PointF at) = 0;

  bool m_dragging = false;
  POINT m_screenStart{0, 0};
  CMousePositionInfo m_cursor;

 private:
  // A press: the engine's holder, the chain's capture, the screen position and the drag cursor.
  void BeginDrag(DWORD triggerId);
  // The end of the press: the capture given back, the cursor put back when input 2 says so.
  void EndDrag(DWORD triggerId);
  void Fire(std::initializer_list<WORD> outputs);
};

class CInstMouseDrag : public CInstMouseDragBase {
 public:
  using CInstMouseDragBase::CInstMouseDragBase;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;

 protected:
  void Pressed(Gdiplus::PointF at, DWORD) override { m_start = m_current = at; }
  void Moved(Gdiplus::PointF at, DWORD) override { m_current = at; }
  void Released(Gdiplus::PointF at) override { m_end = at; }

 private:
  Gdiplus::PointF m_start, m_current, m_end;
};

class CInstMouseDragAccu : public CInstMouseDragBase, public IDragPosition {
 public:
  using CInstMouseDragBase::CInstMouseDragBase;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // Sets the value, each coordinate kept in 0..1; fires nothing (the old value controls convert
  // their stored values so).
  void SetPosition(float x, float y) override;

 protected:
  // The confinement of a hidden cursor, and the references the value moves from.
  void Pressed(Gdiplus::PointF at, DWORD triggerId) override;
  // The value moved by the scaled way from the reference; a hidden cursor that left the work area
  // goes back to the start.
  void Moved(Gdiplus::PointF at, DWORD triggerId) override;
  void Released(Gdiplus::PointF) override { m_endValue = m_value; }

 private:
  // Input 3's point while it is linked, else 0.05 on both axes.
  Gdiplus::PointF Scale(DWORD triggerId);

  Gdiplus::PointF m_scale, m_startValue, m_value, m_endValue;
  Gdiplus::PointF m_mouseReference, m_valueReference;
  RECT m_confine{0, 0, 0, 0};
};
