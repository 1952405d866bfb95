// CViewportStrip: the navigator (the modules from the root down to the open one) or the bookmark
// strip (the modules bookmarked with a function key) of a schematic view, laid out left to right
// as cells of trunc(1.33 x height) by height: a caption, a thumbnail of the module's contents,
// the bookmark key badge, and on the open module's cell the area the view shows. The navigator
// marks in each cell where the next cell's module lies, and the two ends of the wireless link the
// view is following. The open module's cell without a bookmark offers the add-bookmark button.
// A window shows it (its size is the client's).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include "editor/view/ViewPanels.h"
#include "platform/gdiplus/Gdiplus.h"

class CInst;
class CInstCustom;

class CViewportStrip : public IViewportPanel {
 public:
  CViewportStrip(CSchematicView* view, bool bookmarks);
  ~CViewportStrip() override;

  void Refresh(int fromRow, bool relayout) override;
  // The rows changed (a bookmark came or went): the scroll is clamped again and the strip redrawn.
  void Relayout() override;
  // Brings the open module's cell into view: its right edge to the window's right edge when it
  // lies beyond it, its left edge to 0 when cut at the left. Animated (SmoothScroll) when asked
  // and farther than 10 pixels; 0.5 pixel or less does not scroll.
  void ScrollToCurrent(bool smoothly) override;
  // Scrolls by delta in steps that halve what is left, each drawn at once, until at most a
  // pixel is left or 50 ms have passed; then the rest. The offsets of the steps go to *steps.
  void SmoothScroll(float delta, std::vector<float>* steps = nullptr);
  // Moves the cells by delta within [GetMinScroll(), 0].
  void ScrollBy(float delta);
  // The clock of the animation (milliseconds; timeGetTime unless set).
  void SetClock(std::function<DWORD()> clock) { m_clock = std::move(clock); }
  void SetRefreshEnabled(bool enabled) override { m_enabled = enabled; }
  // A handler of redraw requests (the window's).
  void SetRedrawHandler(std::function<void()> handler) { m_redraw = std::move(handler); }

  void SetSize(float width, float height);
  float GetCellWidth() const;
  // Cells move left by the offset (0 or negative), within [GetMinScroll(), 0].
  void SetScroll(float offset);
  float GetScroll() const { return m_scroll; }
  float GetMinScroll() const;
  // The cells' modules in order, and the rectangle of cell i.
  std::vector<CInstCustom*> GetModules() const;
  Gdiplus::RectF GetCellRect(int index) const;
  // The index of the open module's cell; -1 when none.
  int GetCurrentIndex() const;
  // The scroll bar along the bottom edge (0, H - 10, W, 10) while the cells do not fit: thumb
  // size (W + minimum scroll) / W and position scroll / minimum, each within 0..1 (1 and 0 when
  // they fit); the thumb's rectangle (client pixels) is empty then.
  float GetThumbSize() const;
  float GetBarPosition() const;
  Gdiplus::RectF GetThumbRect() const;
  // A press on the bar takes the thumb (moves with the button held drag it) or pages by the
  // width; true when the cells moved. Release lets the thumb or a pressed bookmark button go
  // (true when one was held).
  bool PressBar(Gdiplus::PointF point);
  bool DragBar(Gdiplus::PointF point);
  bool Release();
  // The cell under a client point; -1 when none.
  int CellAt(Gdiplus::PointF point) const;
  // The bookmark button of cell i: its key badge (24 x 12 at the thumbnail's bottom right), or on
  // the open module's cell without a bookmark the add-bookmark button; empty when the cell shows
  // neither.
  Gdiplus::RectF GetBookmarkButtonRect(int index) const;
  // A press: on the add-bookmark button the open module gets the first free bookmark (F1 ..
  // F12); elsewhere on a cell its module opens. True when something changed.
  bool Click(Gdiplus::PointF point);
  // A move: the cell and bookmark button under the point are hovered (a leave is a move far
  // away); true when that changed. The hint of what the pointer rests on goes to the handler.
  bool Move(Gdiplus::PointF point);
  using HintHandler = std::function<void(const CString& tip, const Gdiplus::RectF& tool, const CString& status)>;
  void SetHintHandler(HintHandler handler) { m_hint = std::move(handler); }
  int GetHoveredCell() const { return m_hoverCell; }
  // Where a child of cell i's module lies in its thumbnail, widened by the margin (grid units);
  // empty for a child of another module or one without size.
  Gdiplus::RectF GetChildRect(int index, CInst* child, float margin) const;
  // The wireless markers: the followed partner A and the component following began at, B (or
  // the module holding one, in the cell of that module's parent), each with its circle's cell
  // and rectangle. False when following is off or either end is not in the navigator.
  struct WirelessMarks {
    int cellA = -1, cellB = -1;
    Gdiplus::RectF a, b;
    bool same = false;  // A is B: only A's circle
  };
  bool GetWirelessMarks(WirelessMarks& marks) const;
  void Draw(Gdiplus::Graphics* g);

 private:
  void DrawCell(Gdiplus::Graphics* g, int index, CInstCustom* module);
  void DrawBookmarkButton(Gdiplus::Graphics* g, int index, CInstCustom* module);
  void DrawWirelessMarks(Gdiplus::Graphics* g);
  float ThumbnailScale(CInstCustom* module, const Gdiplus::RectF& t) const;

  CSchematicView* m_view;
  bool m_bookmarks;
  bool m_enabled = true;
  float m_width = 0, m_height = 0, m_scroll = 0;
  std::function<void()> m_redraw;
  std::function<DWORD()> m_clock;
  HintHandler m_hint;
  int m_hoverCell = -1;
  float m_thumbGrab = -1;  // where the thumb was taken, from its left edge; -1 while none is held
  bool m_hoverButton = false;
  int m_pressedButton = -1;  // the cell whose bookmark button is held down; -1 while none
  struct Thumbnail {
    CInstCustom* module = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
  };
  std::vector<Thumbnail> m_thumbnails;
};
