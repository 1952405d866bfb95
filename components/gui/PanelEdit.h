// The text field and the drop list of a front panel:
//   CInstGuiEdit (TypeIds::GuiEdit): draws its text in an area of the view and, on a click in the
//   area or a trigger at input 7, opens an in-place edit over that area in the window that shows
//   the panel (model/PanelControls.h). The text output follows every change, or only the end of
//   editing with input 6; output 2 tells whether the edit is open. The text is saved, except
//   for a password field (input 9), which saves an empty text.
//   CInstGuiDropList (TypeIds::GuiDropList): on a trigger at input 4, a pop-up menu of the items
//   of input 3 (sub-menus with "<<" and ">>", separators "-----", columns for long lists) at a
//   point of the view; the pick gives the item's text and id, a dismissal fires output 3.
#pragma once

#include <memory>

#include "components/gui/InstViewBase.h"
#include "look/GdiplusNames.h"
#include "model/DropListItems.h"
#include "model/PanelControls.h"

class CInstGuiEdit : public CInstViewBase, public IPanelEditOwner {
 public:
  using CInstViewBase::CInstViewBase;
  ~CInstGuiEdit() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  void OnPanelEditChanged(const CString& text) override;
  void OnPanelEditFinished(const CString& initialText, const CString& finalText, bool tabbed) override;

  // Opens the edit over the area; false when there is no engine, area, hosting window or it is
  // open already.
  bool OpenEdit();
  const CString& GetText() const { return m_text; }

 private:
  bool InArea(DWORD triggerId, float x, float y);
  bool IsOpen() const;

  CMousePositionInfo m_info;
  CString m_text;
  DWORD m_lastTextTrigger = 0xFFFFFFFFu;
  bool m_suppress = false;
  bool m_deferred = false;
  bool m_finished = true;
};

class CInstGuiDropList : public CInst {
 public:
  using CInst::CInst;
  static constexpr UINT kFirstCommand = 63000;

  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // The menu for the items: rows per column (0: one column) as input 6 and the screen decide,
  // and the command to check (0: none).
  std::vector<PanelMenuEntry> BuildMenu(int rowsPerColumn, UINT checked) const;
  // Rows per column for `count` items (0: no columns), from the options text.
  static int RowsPerColumn(int count, int rowHeight, int screenHeight, const CString& options);
  // Shows the menu and takes the pick.
  void Show();
  int GetSelectedId() const { return m_selected; }

 private:
  void Rebuild(bool takeSelection);
  const CDropListItems& Items();

  int m_selected = 0;
  std::unique_ptr<CDropListItems> m_items;
};
