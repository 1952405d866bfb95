// CToolboxPanel: the toolbox as the editor shows it beside the schematic: the search field at the
// top, a row of buttons below it (the three kinds on the left, the four sort orders on the right),
// a row of connector-type buttons, a row of tag chips (while any row has a tag) and the list of
// shown rows. Clicks on the buttons set the toolbox's kind, connector-type and tag filters and its
// sort order, clicks on a row select it (on its star: mark it as favourite), the wheel scrolls
// the list. A window shows it (its size is the client's).
#pragma once

#include <functional>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "toolbox/ToolboxList.h"

class CGOToolboxItem;
class CGraphicsObj;
class CToolbox;

class CToolboxPanel {
 public:
  explicit CToolboxPanel(CToolbox& toolbox);
  ~CToolboxPanel();
  CToolboxPanel(const CToolboxPanel&) = delete;
  CToolboxPanel& operator=(const CToolboxPanel&) = delete;

  void SetSize(float width, float height);
  // Takes the toolbox's shown rows again and keeps the selected one in view.
  void Sync();
  CToolboxItemList& GetList() { return m_list; }
  Gdiplus::RectF GetSearchRect() const { return Gdiplus::RectF(4, 4, m_width - 8, 24); }
  Gdiplus::RectF GetButtonsRect() const { return Gdiplus::RectF(0, 32, m_width, 26); }
  Gdiplus::RectF GetListRect() const;
  // The connector types the type buttons filter by, in button order.
  static const std::vector<int>& GetFilterTypes();
  Gdiplus::RectF GetTypeButtonRect(int index) const;
  // The tag chips: every tag of the rows, sorted; their rectangles in the tag row (a chip that
  // does not fit is left out).
  std::vector<CString> GetTags() const;
  std::vector<Gdiplus::RectF> GetTagChipRects(Gdiplus::Graphics* measuring) const;
  // The rectangles of the kind buttons (0 kinds, 1 modules without panel, 2 with) and of the sort
  // buttons (by sort mode).
  Gdiplus::RectF GetKindButtonRect(int index) const;
  Gdiplus::RectF GetSortButtonRect(int mode) const;

  // Input at client points; true when it changed what the panel shows. A press on the list's
  // scroll bar drags its thumb (moves with the button held scroll the list) or, beside the thumb,
  // pages by the list's height; a press on a row's tag button edits the row's tags.
  bool Click(Gdiplus::PointF point);
  bool Wheel(Gdiplus::PointF point, int delta);
  // A move: drags the thumb while one is held, else the row, star or tag button under the point
  // is hovered and its hint given (a leave is a move far away).
  bool Move(Gdiplus::PointF point, UINT flags);
  // The left button's release: the thumb is let go.
  bool Release();
  bool IsDraggingThumb() const { return m_thumbGrab >= 0; }
  // The thumb of the list's scroll bar (panel client pixels); empty while the rows fit.
  Gdiplus::RectF GetThumbRect() const;
  // The hint of what the pointer rests on: the tooltip text, its tool rectangle and the status
  // text (empty texts: nothing).
  using HintHandler = std::function<void(const CString& tip, const Gdiplus::RectF& tool, const CString& status)>;
  void SetHintHandler(HintHandler handler) { m_hint = std::move(handler); }
  // A press on a row's tag button: the row and the rectangle of its text line (client pixels).
  using TagEditHandler = std::function<void(CGOToolboxItem& row, const Gdiplus::RectF& line)>;
  void SetTagEditHandler(TagEditHandler handler) { m_editTags = std::move(handler); }
  // A row's rectangle in panel client pixels.
  Gdiplus::RectF GetRowRect(const CGOToolboxItem& row) const;
  // The row a press on the list took (its drag ends at the release); null after a release.
  CGOToolboxItem* TakePressedRow();
  void Draw(Gdiplus::Graphics* g);

 private:
  CToolbox& m_toolbox;
  CToolboxItemList m_list;
  float m_width = 0, m_height = 0;
  // The hint for a point (and whether the pointer is over anything that has one).
  void Hint(Gdiplus::PointF point, CGOToolboxItem* row, CGraphicsObj* part);

  CGOToolboxItem* m_pressedRow = nullptr;
  CGOToolboxItem* m_hoveredRow = nullptr;
  CGraphicsObj* m_hoveredPart = nullptr;
  // Where the thumb was taken, from its top (pixels); -1 while none is held.
  float m_thumbGrab = -1;
  HintHandler m_hint;
  TagEditHandler m_editTags;
};
