// The editor's small icons: each draws one shape filling its rectangle (scaled by the zoom with its
// position, after the offset). They keep no state of their own beyond the colours the owning
// button stores into them before each draw.
#pragma once

#include <array>
#include <memory>

#include "look/GraphicsObj.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/WinTypes.h"

// The five-pointed star: the ten corners, from the top tip clockwise; the inner corners are the
// crossings of the lines between the tips.
std::array<Gdiplus::PointF, 10> FavoriteStarPoints(const Gdiplus::RectF& r);
// The luggage tag: five corners (the right-angled point at the lower left) and the hole.
std::array<Gdiplus::PointF, 5> TagIconPoints(const Gdiplus::RectF& r);
Gdiplus::RectF TagIconHole(const Gdiplus::RectF& r);

// The symbol of a connector type, 80 % of the shorter side, centred; rendered once into a bitmap
// of the drawn pixel size and copied (faded by opacity and desaturation) afterwards. Starts
// hidden. Nothing is drawn (nor kept) for a type without a symbol or a size under one pixel.
class CGOIconConnector : public CGraphicsObj {
 public:
  CGOIconConnector(int type, const Gdiplus::RectF& rect, bool visible);
  ~CGOIconConnector() override;
  int GetId() const override { return 20; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  int GetType() const { return m_type; }
  // The cached picture (null when none was made).
  const Gdiplus::Bitmap* GetCachedBitmap() const { return m_cached.get(); }
  int m_type;
  float m_opacity = 1;
  float m_desaturation = 0;

 private:
  std::unique_ptr<Gdiplus::Bitmap> m_cached;
};

class CGOIconFavorite : public CGraphicsObj {
 public:
  explicit CGOIconFavorite(const Gdiplus::RectF& rect) : CGraphicsObj(rect) {}
  int GetId() const override { return 12; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::ARGB m_outline = 0xFF000000;
  Gdiplus::ARGB m_fill = 0x00FFFFFF;
};

class CGOIconTag : public CGraphicsObj {
 public:
  explicit CGOIconTag(const Gdiplus::RectF& rect) : CGraphicsObj(rect) {}
  int GetId() const override { return 25; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::ARGB m_outline = 0xFF000000;
  Gdiplus::ARGB m_fill = 0x00FFFFFF;
};

// A triangle pointing up (direction 0) or down (1), outlined.
class CGOIconMoveConnector : public CGraphicsObj {
 public:
  CGOIconMoveConnector(int direction, const Gdiplus::RectF& rect) : CGraphicsObj(rect), m_direction(direction) {}
  int GetId() const override { return 21; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  int m_direction;
  Gdiplus::ARGB m_colour = 0xFF000000;
};

// The letter N.
class CGOIconRenameConnector : public CGraphicsObj {
 public:
  explicit CGOIconRenameConnector(const Gdiplus::RectF& rect) : CGraphicsObj(rect) {}
  int GetId() const override { return 22; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::ARGB m_colour = 0xFF000000;
};

// A plus sign.
class CGOIconAddConnector : public CGraphicsObj {
 public:
  explicit CGOIconAddConnector(const Gdiplus::RectF& rect) : CGraphicsObj(rect) {}
  int GetId() const override { return 23; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::ARGB m_colour = 0xFF000000;
};

// An X in the even-sized square at the rectangle's corner.
class CGOIconRemoveConnector : public CGraphicsObj {
 public:
  explicit CGOIconRemoveConnector(const Gdiplus::RectF& rect) : CGraphicsObj(rect) {}
  int GetId() const override { return 24; }
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::ARGB m_colour = 0xFF000000;
};
