#include "toolbox/ViewportStrip.h"

#include <algorithm>
#include <cmath>

#include "editor/items/ItemHandle.h"
#include "editor/view/SchematicView.h"
#include "engine/EditorSession.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/SchematicPainter.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/Resources.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

Gdiplus::ARGB Ui(int id) { return GetUiStyle(id).GetColour(); }

constexpr unsigned kCaptionFont = 30, kBadgeFont = 31;

// The caption of the root module and the texts of an empty module's thumbnail.
constexpr UINT kRootCaption = 11232, kEmptyShort = 11233, kEmptyLong = 11234;

RectF ThumbnailRect(const RectF& cell) { return RectF(cell.X + 5, cell.Y + 15, cell.Width - 10, cell.Height - 23); }

// The largest right and bottom edges of the module's components, in grid units.
Gdiplus::SizeF ContentsExtent(CInstCustom* module) {
  float w = 0, h = 0;
  if (module->GetContents())
    for (CInst* c : module->GetContents()->GetComponents()) {
      const RectF r = c->GetRect(1);
      w = std::max(w, r.X + r.Width);
      h = std::max(h, r.Y + r.Height);
    }
  return Gdiplus::SizeF(w, h);
}

}  // namespace

CViewportStrip::CViewportStrip(CSchematicView* view, bool bookmarks) : m_view(view), m_bookmarks(bookmarks) {
  if (m_bookmarks)
    view->SetBookmarkPanel(this);
  else
    view->SetNavigatorPanel(this);
}

CViewportStrip::~CViewportStrip() {
  if (m_bookmarks)
    m_view->SetBookmarkPanel(nullptr);
  else
    m_view->SetNavigatorPanel(nullptr);
}

void CViewportStrip::Refresh(int, bool relayout) {
  if (!m_enabled) return;
  if (relayout) m_thumbnails.clear();
  SetScroll(m_scroll);
  if (m_redraw) m_redraw();
}

void CViewportStrip::ScrollToCurrent(bool) {
  const int current = GetCurrentIndex();
  if (current < 0) return;
  const float cw = GetCellWidth();
  const float left = 3 + current * cw;
  if (left + m_scroll < 0) SetScroll(-left + 3);
  else if (left + cw + m_scroll > m_width) SetScroll(m_width - left - cw - 3);
  if (m_redraw) m_redraw();
}

void CViewportStrip::SetSize(float width, float height) {
  if (height != m_height) m_thumbnails.clear();
  m_width = width;
  m_height = height;
  SetScroll(m_scroll);
}

float CViewportStrip::GetCellWidth() const { return std::trunc(1.33f * m_height); }

std::vector<CInstCustom*> CViewportStrip::GetModules() const {
  if (!m_bookmarks) return m_view->GetNavigatorRows();
  std::vector<CInstCustom*> modules;
  for (const auto& row : m_view->GetBookmarkRows()) modules.push_back(row.module);
  return modules;
}

float CViewportStrip::GetMinScroll() const {
  const size_t n = GetModules().size();
  if (n == 0) return 0;
  return std::min(0.0f, m_width - (n * GetCellWidth() + 6));
}

void CViewportStrip::SetScroll(float offset) { m_scroll = std::clamp(offset, GetMinScroll(), 0.0f); }

RectF CViewportStrip::GetCellRect(int index) const {
  const float cw = GetCellWidth();
  return RectF(std::trunc(m_scroll) + 3 + index * cw, 0, cw, m_height);
}

int CViewportStrip::GetCurrentIndex() const {
  const CInstCustom* open = m_view->GetOpenModule();
  const std::vector<CInstCustom*> modules = GetModules();
  for (size_t i = 0; i < modules.size(); ++i)
    if (modules[i] == open) return static_cast<int>(i);
  return -1;
}

int CViewportStrip::CellAt(PointF point) const {
  const size_t n = GetModules().size();
  for (size_t i = 0; i < n; ++i) {
    const RectF r = GetCellRect(static_cast<int>(i));
    if (point.X >= r.X && point.X < r.X + r.Width && point.Y >= r.Y && point.Y < r.Y + r.Height) return static_cast<int>(i);
  }
  return -1;
}

float CViewportStrip::ThumbnailScale(CInstCustom* module, const RectF& t) const {
  const Gdiplus::SizeF e = ContentsExtent(module);
  const float s = std::min(t.Height / std::max(39.0f, e.Height + 5), t.Width / std::max(55.0f, e.Width + 5));
  return std::max(s, 0.00001f);
}

void CViewportStrip::Draw(Gdiplus::Graphics* g) {
  Gdiplus::SolidBrush background(Ui(m_bookmarks ? UiStyleIds::ColorBookmarkBackground : UiStyleIds::ColorNavigatorBackground));
  g->FillRectangle(&background, RectF(0, 0, m_width, m_height));
  const std::vector<CInstCustom*> modules = GetModules();
  if (m_thumbnails.size() != modules.size()) m_thumbnails.resize(modules.size());
  for (size_t i = 0; i < modules.size(); ++i) {
    const RectF r = GetCellRect(static_cast<int>(i));
    if (r.X + r.Width <= 0 || r.X >= m_width) continue;
    DrawCell(g, static_cast<int>(i), modules[i]);
  }
  if (m_bookmarks) return;
  // Where the next cell's module lies in each cell, with an arrow towards that cell.
  CSmoothingOnScope smooth(g, false);
  for (size_t i = 0; i + 1 < modules.size(); ++i) {
    CInstCustom* next = modules[i + 1];
    if (next->GetParent() != modules[i]) continue;
    const RectF t = ThumbnailRect(GetCellRect(static_cast<int>(i)));
    const float s = ThumbnailScale(modules[i], t);
    const RectF c = next->GetRect(1);
    if (c.Width <= 1.1920929e-7f || c.Height <= 1.1920929e-7f) continue;
    const RectF r(t.X + s * (c.X - 5), t.Y + s * (c.Y - 5), s * (c.Width + 10), s * (c.Height + 10));
    const PointF centre(std::round(r.X + r.Width / 2), std::round(r.Y + r.Height / 2));
    const float d = std::max(r.Width, r.Height);
    {
      CClipScope clip(g, t);
      Gdiplus::SolidBrush fill(Ui(UiStyleIds::ColorNavigatorParentBackground));
      g->FillEllipse(&fill, centre.X - d / 2, centre.Y - d / 2, d, d);
      Gdiplus::Pen border(Ui(UiStyleIds::ColorNavigatorParentBorder), 1);
      g->DrawEllipse(&border, RectF(centre.X - d / 2, centre.Y - d / 2, d, d));
    }
    const RectF nextT = ThumbnailRect(GetCellRect(static_cast<int>(i + 1)));
    Gdiplus::Pen arrow(Ui(UiStyleIds::ColorNavigatorParentArrow), 1);
    g->DrawLine(&arrow, centre.X + d / 2, centre.Y, nextT.X, centre.Y);
    const PointF head[3] = {PointF(nextT.X, centre.Y), PointF(nextT.X - 3, centre.Y - 1.5f), PointF(nextT.X - 3, centre.Y + 1.5f)};
    Gdiplus::SolidBrush headFill(Ui(UiStyleIds::ColorNavigatorParentArrow));
    g->FillPolygon(&headFill, head, 3);
  }
}

void CViewportStrip::DrawCell(Gdiplus::Graphics* g, int index, CInstCustom* module) {
  const RectF cell = GetCellRect(index);
  const RectF t = ThumbnailRect(cell);
  const bool current = module == m_view->GetOpenModule();
  const int a = current ? 2 : 0;
  const int backgroundId = m_bookmarks ? UiStyleIds::ColorBookmarkItemBackground : UiStyleIds::ColorNavigatorItemBackground;
  const int borderId = m_bookmarks ? UiStyleIds::ColorBookmarkItemBorder : UiStyleIds::ColorNavigatorItemBorder;
  const int captionId = m_bookmarks ? UiStyleIds::ColorBookmarkItemCaption : UiStyleIds::ColorNavigatorItemCaption;
  Gdiplus::SolidBrush fill(Ui(backgroundId + a));
  g->FillRectangle(&fill, t);
  const int W = static_cast<int>(t.Width), H = static_cast<int>(t.Height);
  Thumbnail& cached = m_thumbnails[static_cast<size_t>(index)];
  if (cached.module != module || (cached.bitmap && (static_cast<int>(cached.bitmap->GetWidth()) != W ||
                                                    static_cast<int>(cached.bitmap->GetHeight()) != H)))
    cached.bitmap.reset();
  if (!cached.bitmap && W > 0 && H > 0) {
    cached.module = module;
    cached.bitmap = std::make_unique<Gdiplus::Bitmap>(W, H, Gdiplus::PixelFormat32bppPARGB);
    std::unique_ptr<Gdiplus::Graphics> tg(Gdiplus::Graphics::FromImage(cached.bitmap.get()));
    CSmoothingOnScope smooth(tg.get(), false);
    if (module->GetContents() && !module->GetContents()->GetComponents().empty()) {
      wb::DrawModuleContents(tg.get(), *module, ThumbnailScale(module, t), nullptr, 0x12, {}, {});
    } else if (t.Height >= 12 && t.Width >= 55) {
      std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCaptionFont, 11));
      DrawTextInRect(tg.get(), RectF(0, 0, t.Width, t.Height), wb::LoadStringResource(t.Width >= 110 ? kEmptyLong : kEmptyShort),
                     font.get(), 0xFF808080, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, true);
    }
  }
  if (cached.bitmap) g->DrawImage(cached.bitmap.get(), t.X, t.Y);
  const CString caption = module->GetParent() ? module->GetLabel() : wb::LoadStringResource(kRootCaption);
  {
    CSmoothingOnScope smooth(g, true);
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCaptionFont, 9));
    if (!caption.IsEmpty())
      DrawTextInRect(g, RectF(cell.X + 5, cell.Y, cell.Width - 10, 15), caption, font.get(), Ui(captionId + a),
                     Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
    // The bookmark key's badge at the thumbnail's lower right.
    const CString key = m_view->GetBookmarkKeyText(CItemHandle(module));
    if (!key.IsEmpty()) {
      const RectF badge(t.X + t.Width - 24 - 5, t.Y + t.Height - 12 - 5, 24, 12);
      const int badgeFill = m_bookmarks ? UiStyleIds::ColorBookmarkItemBookmarkBackground : UiStyleIds::ColorNavigatorItemBookmarkBackground;
      const int badgeBorder = m_bookmarks ? UiStyleIds::ColorBookmarkItemBookmarkBorder : UiStyleIds::ColorNavigatorItemBookmarkBorder;
      const int badgeText = m_bookmarks ? UiStyleIds::ColorBookmarkItemBookmarkText : UiStyleIds::ColorNavigatorItemBookmarkText;
      Gdiplus::SolidBrush badgeBrush(Ui(badgeFill));
      FillRoundRect(g, &badgeBrush, badge, 5);
      Gdiplus::Pen badgePen(Ui(badgeBorder), 1);
      DrawRoundRect(g, &badgePen, badge, 5);
      std::unique_ptr<Gdiplus::Font> small(CreateEditorFont(kBadgeFont, 8));
      DrawTextInRect(g, badge, key, small.get(), Ui(badgeText), Gdiplus::StringAlignmentCenter,
                     Gdiplus::StringAlignmentCenter, false);
    }
  }
  if (current) {
    // The area the view shows, the rest of the thumbnail shaded.
    const float s = ThumbnailScale(module, t);
    const RectF v = m_view->GetVisibleRect();
    const RectF V(t.X + v.X * s - 1, t.Y + v.Y * s - 1, v.Width * s + 2, v.Height * s + 2);
    CClipScope clip(g, t);
    {
      CClipScope outside(g, V, Gdiplus::CombineModeExclude);
      Gdiplus::SolidBrush shade(Ui(m_bookmarks ? UiStyleIds::ColorBookmarkViewAreaBackground : UiStyleIds::ColorNavigatorViewAreaBackground));
      g->FillRectangle(&shade, t);
    }
    Gdiplus::Pen frame(Ui(m_bookmarks ? UiStyleIds::ColorBookmarkViewAreaBorder : UiStyleIds::ColorNavigatorViewAreaBorder), 1);
    g->DrawRectangle(&frame, RectF(V.X, V.Y, V.Width - 1, V.Height - 1));
  }
  Gdiplus::Pen border(Ui(borderId + a), 1);
  g->DrawRectangle(&border, t);
}
