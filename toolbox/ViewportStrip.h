// CViewportStrip: the navigator (the modules from the root down to the open one) or the bookmark
// strip (the modules bookmarked with a function key) of a schematic view, laid out left to right
// as cells of trunc(1.33 x height) by height: a caption, a thumbnail of the module's contents,
// the bookmark key badge, and on the open module's cell the area the view shows. The navigator
// marks in each cell where the next cell's module lies. A window shows it (its size is the
// client's).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editor/view/ViewPanels.h"
#include "platform/gdiplus/Gdiplus.h"

class CInstCustom;

class CViewportStrip : public IViewportPanel {
 public:
  CViewportStrip(CSchematicView* view, bool bookmarks);
  ~CViewportStrip() override;

  void Refresh(int fromRow, bool relayout) override;
  void Relayout() override {}
  void ScrollToCurrent(bool smoothly) override;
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
  // The cell under a client point; -1 when none.
  int CellAt(Gdiplus::PointF point) const;
  void Draw(Gdiplus::Graphics* g);

 private:
  void DrawCell(Gdiplus::Graphics* g, int index, CInstCustom* module);
  float ThumbnailScale(CInstCustom* module, const Gdiplus::RectF& t) const;

  CSchematicView* m_view;
  bool m_bookmarks;
  bool m_enabled = true;
  float m_width = 0, m_height = 0, m_scroll = 0;
  std::function<void()> m_redraw;
  struct Thumbnail {
    CInstCustom* module = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
  };
  std::vector<Thumbnail> m_thumbnails;
};
