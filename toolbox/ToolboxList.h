// CToolboxItemList: the scrolling list of the toolbox's shown rows: lays the rows out one under
// the other at the list's width, keeps the selected row in view (stepped scrolling moves there in
// ten steps), hands module rows far from the view their modules back, and draws the rows, a
// counter badge, a scroll bar and the "Loading..." or "<no items>" text of an empty list. A window
// shows it (its size is the client's) and feeds it the toolbox's shown rows.
#pragma once

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

class CGOToolboxItem;

class CToolboxItemList {
 public:
  // Takes the rows (the toolbox owns them), lays them out and gives the modules of rows no longer
  // shown back.
  void SetItems(const std::vector<CGOToolboxItem*>& items, Gdiplus::Graphics* measuring);
  const std::vector<CGOToolboxItem*>& GetItems() const { return m_items; }
  void SetClientSize(float width, float height, Gdiplus::Graphics* measuring);
  // Rows get pictures at this scale of their size (0 or less: none).
  void SetPreviewScale(float scale) { m_previewScale = scale; }
  void Relayout(Gdiplus::Graphics* measuring);

  // Row offset: clamped to [min(client height - bottom of the last row, 0), 0].
  void SetScroll(float offset);
  float GetScroll() const { return m_scroll; }
  float GetMinimumScroll() const;
  // Moves by the amount (clamped); answers how far it moved.
  float ScrollBy(float amount);
  // The scroll that brings a row into view: its top to the top when above, its bottom to the
  // bottom when below, else the scroll stays.
  float TargetScroll(const CGOToolboxItem& row) const;
  // Scrolls the row into view: in steps of a tenth of the way when stepped and farther than 10
  // pixels, else at once. Each step's scroll goes to *steps when asked.
  void ScrollIntoView(const CGOToolboxItem& row, bool stepped, std::vector<float>* steps = nullptr);
  bool IsItemInView(const CGOToolboxItem& row, float margin) const;
  // Module rows within one window height of the view get their previews; the others give their
  // modules back.
  void UpdateVisibleItems();

  // 0..1; below 1 an empty list reads "Loading...", between 0 and 1 a bar shows it.
  void SetLoadProgress(float progress) { m_loadProgress = progress; }
  // The row under a client point; null when none.
  CGOToolboxItem* ItemAt(Gdiplus::PointF client) const;
  // Draws the list into the client rectangle (the selected row on top of its neighbours).
  void DrawList(Gdiplus::Graphics* g);
  bool IsCounterVisible() const { return m_counterVisible; }
  Gdiplus::RectF GetScrollBarRect() const { return Gdiplus::RectF(m_width - 10, 0, 10, m_height); }
  float GetThumbSize() const { return m_thumb; }
  // The scroll bar's thumb (list pixels): the bar's height times the thumb size (at least 8),
  // at the scroll's place; empty while every row fits.
  Gdiplus::RectF GetThumbRect() const;
  // Scrolls so that the thumb's top lies at y (list pixels); true when the scroll changed.
  bool SetThumbTop(float y);

 private:
  std::vector<CGOToolboxItem*> m_items;
  float m_width = 0, m_height = 0;
  float m_previewScale = 0;
  float m_scroll = 0;
  float m_total = 0;
  float m_thumb = 1;
  float m_loadProgress = 1;
  bool m_counterVisible = false;
  Gdiplus::RectF m_counterRect;
};
