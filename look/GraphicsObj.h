// CGraphicsObj: the base of every self-contained drawn figure with a rectangle (the parts of a
// component's symbol, the connector symbols, the editor's toolbox and navigator items).
// Geometry is in grid units; Draw scales by the caller's zoom and offsets by an origin.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

class CGraphicsObj {
 public:
  CGraphicsObj() = default;
  explicit CGraphicsObj(const Gdiplus::RectF& rect) : m_rect(rect) {}
  virtual ~CGraphicsObj() = default;
  CGraphicsObj(const CGraphicsObj&) = delete;
  CGraphicsObj& operator=(const CGraphicsObj&) = delete;

  // The kind of figure: 0 here, 1000 for connector symbols, 2001..2500 for symbol parts.
  virtual int GetId() const { return 0; }
  // Stores the flag; false when it already had that value.
  virtual bool SetVisible(bool visible);
  virtual bool IsVisible() const { return m_visible; }
  // Stores the rectangle; false when all four values are already the same.
  virtual bool SetRect(const Gdiplus::RectF& rect);
  virtual Gdiplus::RectF GetRect() const { return m_rect; }
  // The size the figure needs; text figures measure their text with the graphics.
  virtual Gdiplus::SizeF GetSize(Gdiplus::Graphics* measuring) const;
  virtual void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) = 0;
  // This figure when it is visible and the point lies inside its rectangle (right and bottom
  // edges excluded), else null.
  virtual CGraphicsObj* HitTest(Gdiplus::PointF point);

 protected:
  bool m_visible = true;
  Gdiplus::RectF m_rect;
};
