// The text field and the drop list of a front panel:
//   CInstGuiEdit (TypeIds::GuiEdit): draws its text in an area of the view and, on a click in the
//   area or a trigger at input 7, opens an in-place edit over that area in the window that shows
//   the panel (model/PanelControlsFace.h). The text output follows every change, or only the end of
//   editing with input 6; output 2 tells whether the edit is open. The text is saved, except
//   for a password field (input 9), which saves an empty text.
//   CInstGuiDropList (TypeIds::GuiDropList): on a trigger at input 4, a pop-up menu of the items
//   of input 3 (sub-menus with "<<" and ">>", separators "-----", columns for long lists) at a
//   point of the view; the pick gives the item's text and id, a dismissal fires output 3.
//   CInstGuiPopupList (TypeIds::GuiPopupList): draws its current text in an area of the view; a
//   press there opens the list of the items of input 5 with the current item over the area
//   (model/PopupList.h), and the release over an item makes it the current text.
#pragma once

#include <memory>
#include <string>

#include "components/generic/InstAfterLoadQueued.h"
#include "components/gui/InstViewBase.h"
#include "look/GdiplusNames.h"
#include "model/DropListItems.h"
#include "model/PanelControlsFace.h"
#include "model/PopupList.h"

class CSchematicControlArea;

namespace wb {
constexpr UINT kFirstDropListCommand = 63000;
// The menu of a drop list's items: commands 63000 + item id, sub-menus under their headers,
// separators, a new column every `rowsPerColumn` entries of a menu (0: one column), a check mark
// on the item `checkedId` and the items of `greyedIds` greyed.
std::vector<PanelMenuEntry> BuildDropListMenu(const CDropListItems& items, int rowsPerColumn, int checkedId,
                                              const std::vector<int>& greyedIds = {});
// Rows per column for `count` items (0: no columns): columns when the screen does not hold the
// items, unless the options say "Scroll"; a positive number in the options sets the rows.
int DropListRowsPerColumn(int count, int rowHeight, int screenHeight, const CString& options);
// Shows the items' menu at the area's position in its window; the chosen item's id, or -1 when
// the menu was dismissed.
int TrackDropList(const CSchematicControlArea& host, const CDropListItems& items, const CString& options, int checkedId,
                  const std::vector<int>& greyedIds = {});
}  // namespace wb

// What the text field and the pop-up list share: the text they show in the area of input 1 (with
// the font of input 2, its size the area's height less half a grid unit unless the member keeps a
// given font's own size, and the colour of input 3, black while unlinked), which a left press
// (while no other control holds the mouse) opens, and the cursor over that area. Mouse events and
// position questions the control does not take go on down the chain first.
class CInstPanelAreaControl : public CInstViewBase {
 public:
  CInstPanelAreaControl(int typeId, CInstCustom* parent, Gdiplus::PointF position, int hoverCursor);

  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  const CString& GetText() const { return m_text; }

 protected:
  // How the member shows its text.
  struct TextLook {
    int lineAlignment;  // a Gdiplus::StringAlignment
    INT formatFlags;
    std::u16string characters;
    // Whether a given font with a size keeps it (grid units).
    bool keepsFontSize;
  };
  virtual TextLook LookOfText(DWORD triggerId) = 0;
  // A left press in the area.
  virtual void OnPress() = 0;
  bool InArea(DWORD triggerId, float x, float y);

  CString m_text;

 private:
  CMousePositionInfo m_info;
  int m_hoverCursor;
};

class CInstGuiEdit : public CInstPanelAreaControl, public IPanelEditOwner {
 public:
  CInstGuiEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstGuiEdit() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  void OnPanelEditChanged(const CString& text) override;
  void OnPanelEditFinished(const CString& initialText, const CString& finalText, bool tabbed) override;

  // Opens the edit over the area; false when there is no engine, area, hosting window or it is
  // open already.
  bool OpenEdit();

 protected:
  TextLook LookOfText(DWORD triggerId) override;
  void OnPress() override { OpenEdit(); }

 private:
  bool IsOpen() const;

  DWORD m_lastTextTrigger = 0xFFFFFFFFu;
  bool m_suppress = false;
  bool m_deferred = false;
  bool m_finished = true;
};

class CInstGuiDropList : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // Shows the menu and takes the pick.
  void Show();
  int GetSelectedId() const { return m_selected; }

 private:
  void Rebuild(bool takeSelection);
  const CDropListItems& Items();

  int m_selected = 0;
  std::unique_ptr<CDropListItems> m_items;
};

class CInstGuiPopupList : public CInstPanelAreaControl, public IPanelListOwner {
 public:
  CInstGuiPopupList(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstGuiPopupList() override;

  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  void OnPanelListReleased(bool picked) override;
  // Opens the list over the area; false without an engine, area, hosting window, or when open.
  bool OpenList();
  CPopupList& GetList() { return m_list; }

 protected:
  TextLook LookOfText(DWORD triggerId) override;
  // Opens the list and captures the mouse for the release.
  void OnPress() override;

 private:
  CPopupList m_list;
};
