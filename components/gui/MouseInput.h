// The components that turn the mouse events travelling down a view chain into values:
//   CInstMouseRectArea (TypeIds::MouseRectArea) and CInstMousePolygonArea
//   (TypeIds::MousePolygonArea): pass clicks, the wheel and file drags on only inside their area
//   (half-open for events, closed for the cursor and hint asked at a point); moves and the end of
//   a held press always pass, a held move once more as a plain move.
//   CInstMouseButton (TypeIds::MouseButtonLdown .. MouseButtonRdblclk): fires at one event kind,
//   with the position.
//   CInstMouseWheel (TypeIds::MouseWheel): the wheel steps of the last wheel event.
//   CInstMouseInfo (TypeIds::MouseInfo): the cursor and hint for every point it is asked about.
//   CInstMouseDropFiles (TypeIds::MouseDropFiles): the files dragged over and dropped in an area,
//   filtered by extension and folder, with the position, the over flag and a dropped trigger.
// None draws anything. The areas pass the capture requests of the components behind them up
// their chain input, so that a drag behind an area holds the press of the panel above.
#pragma once

#include <vector>

#include "look/GdiplusNames.h"
#include "model/Inst.h"

// The rectangle and polygon areas share the event rules; they differ in the area test.
class CInstMouseArea : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;
  void R2L_ReleaseCapture(DWORD triggerId, WORD outIndex) override;

 protected:
  // Whether the point lies in the area of input 1 (false without one); `closed` takes the right
  // and bottom edges in.
  virtual bool Contains(DWORD triggerId, float x, float y, bool closed) = 0;

 private:
  CMousePositionInfo m_info;
};

class CInstMouseRectArea : public CInstMouseArea {
 public:
  using CInstMouseArea::CInstMouseArea;

 protected:
  bool Contains(DWORD triggerId, float x, float y, bool closed) override;
};

class CInstMousePolygonArea : public CInstMouseArea {
 public:
  using CInstMouseArea::CInstMouseArea;

 protected:
  bool Contains(DWORD triggerId, float x, float y, bool closed) override;
};

class CInstMouseButton : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  // The event kind the type id answers; -1 for an id of another class.
  static int KindOf(int typeId);

 private:
  Gdiplus::PointF m_position;
};

class CInstMouseWheel : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

 private:
  float m_steps = 0.0f;
};

class CInstMouseInfo : public CInst {
 public:
  using CInst::CInst;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;

 private:
  CMousePositionInfo m_info;
};

class CInstMouseDropFiles : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;

  // The paths the filter keeps, in their order, at most max(1, maximum) of them: with no
  // extensions every file (and folders when `folders`), else folders when `folders` and the
  // files whose extension is one of the list's (lower case, "," or line breaks between entries,
  // each entry stripped of spaces, dots, stars and the other characters of a file pattern).
  static wb::StringArray Accept(const wb::StringArray& paths, const CString& extensions, bool folders, int maximum);

 private:
  // Clears the over flag and tells output 3 (with a fresh id); false when it was clear.
  bool Leave(CGuiMouseEvent* event);

  Gdiplus::PointF m_position;
  wb::StringArray m_files;
  bool m_over = false;
};
