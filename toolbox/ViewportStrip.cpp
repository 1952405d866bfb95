/*
 * Lays out, draws and hit-tests a row of module cells. The cells are not stored: GetModules asks
 * the view's Navigation() for them at each call, and GetCellRect derives a place from m_scroll,
 * m_width and m_height, so painting and mouse handling share one geometry. SetScroll must run
 * again whenever the rows or the size change, to keep the offset in range. Thumbnail bitmaps are
 * cached by cell index, and Draw fits that cache to the rows before DrawCell uses it. Click, Move
 * and Release only answer whether something changed; Refresh, Relayout and ScrollToCurrent call
 * m_redraw themselves.
 */
#include "toolbox/ViewportStrip.h"

#include <algorithm>
#include <cmath>

#include "editor/items/ItemHandle.h"
#include "editor/view/SchematicView.h"
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "engine/EditorSessionFace.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/SchematicPainter.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {


constexpr unsigned kCaptionFont = 30, kBadgeFont = 31;

// The caption of the root module and the texts of an empty module's thumbnail.
constexpr UINT kRootCaption = 11232, kEmptyShort = 11233, kEmptyLong = 11234;

// Leaves 5 pixels at each side, 15 above for the caption and 8 below. A strip 100 high has cells
// 133 wide and so thumbnails of 123 x 77. A very low strip gives a height of 0 or less, which
// DrawCell checks before it makes a bitmap.
RectF ThumbnailRect(const RectF& cell) { return RectF(cell.X + 5, cell.Y + 15, cell.Width - 10, cell.Height - 23); }

// The bookmark button in a thumbnail's bottom-right corner: its size and its distance from the
// thumbnail's edges.
constexpr float kBadgeWidth = 24, kBadgeHeight = 12, kBadgeInset = 5;

// The largest right and bottom edges of the module's components, in grid units.
Gdiplus::SizeF ContentsExtent(CInstCustom* module) {
  // Starting at 0 keeps the origin inside the extent; a module without contents or components
  // gives 0 x 0, which ThumbnailScale raises to its smallest extent.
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

// The view's navigation keeps a pointer to this panel until the destructor clears it. The view
// must outlive the strip, since the destructor still goes through m_view.
CViewportStrip::CViewportStrip(CSchematicView* view, bool bookmarks) : m_view(view), m_bookmarks(bookmarks) {
  if (m_bookmarks)
    view->Navigation().SetBookmarkPanel(this);
  else
    view->Navigation().SetNavigatorPanel(this);
}

CViewportStrip::~CViewportStrip() {
  if (m_bookmarks)
    m_view->Navigation().SetBookmarkPanel(nullptr);
  else
    m_view->Navigation().SetNavigatorPanel(nullptr);
}

// The row number is ignored: the whole strip is redrawn. Changed contents of a module show only
// with relayout, because DrawCell otherwise reuses the bitmap it has. Setting the scroll to its
// own value clamps it again, as there may be fewer rows now.
void CViewportStrip::Refresh(int, bool relayout) {
  if (!m_enabled) return;
  if (relayout) m_thumbnails.clear();
  SetScroll(m_scroll);
  if (m_redraw) m_redraw();
}

// With a window 300 wide, a cell at 250 that is 133 wide ends at 383, so delta is -83 and the
// cells move left. The right edge is tested first, so a cell that is cut at both sides is aligned
// by its right edge.
void CViewportStrip::ScrollToCurrent(bool smoothly) {
  const int current = GetCurrentIndex();
  if (current >= 0) {
    const RectF cell = GetCellRect(current);
    float delta = 0;
    if (cell.X + cell.Width > m_width)
      delta = m_width - (cell.X + cell.Width);
    else if (cell.X < 0)
      delta = -cell.X;
    if (smoothly && std::fabs(delta) > 10) {
      // SmoothScroll redraws after each step, the last one included, so no further redraw is
      // needed here.
      SmoothScroll(delta);
      return;
    }
    if (std::fabs(delta) > 0.5f) ScrollBy(delta);
  }
  // Redrawn even when nothing scrolled: the open module may be another one now, and with it the
  // highlighted cell and its view area.
  if (m_redraw) m_redraw();
}

// Keeps the bitmaps, unlike Refresh with relayout: DrawCell compares the module of each cached
// entry and redraws those whose cell now shows another one.
void CViewportStrip::Relayout() {
  if (!m_enabled) return;
  SetScroll(m_scroll);
  if (m_redraw) m_redraw();
}

void CViewportStrip::ScrollBy(float delta) { SetScroll(m_scroll + delta); }

// Runs to its end before it returns, so the steps are visible only if the redraw handler paints at
// once. A delta of -80 moves by -40, -20, -10, -5, -2.5, -1.25, -0.625 and, with less than a pixel
// left, by the remaining -0.625. The halving ends the loop even if the clock stands still.
void CViewportStrip::SmoothScroll(float delta, std::vector<float>* steps) {
  const auto now = [this] { return m_clock ? m_clock() : timeGetTime(); };
  const DWORD start = now();
  for (;;) {
    // The unsigned difference stays right when the millisecond counter wraps around to 0 between
    // the two readings.
    const bool last = !(std::fabs(delta) > 1 && now() - start <= 50);
    const float step = last ? delta : delta / 2;
    ScrollBy(step);
    if (steps) steps->push_back(m_scroll);
    if (m_redraw) m_redraw();
    if (last) return;
    delta -= step;
  }
}

// The height alone decides the size of cells and thumbnails, so a change of width keeps the
// bitmaps and only alters the scroll range. No redraw is requested here.
void CViewportStrip::SetSize(float width, float height) {
  if (height != m_height) m_thumbnails.clear();
  m_width = width;
  m_height = height;
  SetScroll(m_scroll);
}

// Cut to whole pixels, so that with the truncated scroll in GetCellRect each cell, and the bitmap
// in it, starts on a whole pixel.
float CViewportStrip::GetCellWidth() const { return std::trunc(1.33f * m_height); }

// The list is built anew at each call, and an index into it is good only until the navigation's
// rows change.
std::vector<CInstCustom*> CViewportStrip::GetModules() const {
  if (!m_bookmarks) return m_view->Navigation().GetNavigatorRows();
  std::vector<CInstCustom*> modules;
  for (const auto& row : m_view->Navigation().GetBookmarkRows()) modules.push_back(row.module);
  return modules;
}

// The 6 are 3 pixels before the first cell and 3 after the last. Three cells of 133 in a window of
// 300 give 300 - 405 = -105, where the last cell ends at 297. The result is never above 0, which
// std::clamp in SetScroll needs for its bounds to be in order.
float CViewportStrip::GetMinScroll() const {
  const size_t n = GetModules().size();
  if (n == 0) return 0;
  return std::min(0.0f, m_width - (n * GetCellWidth() + 6));
}

// The one place that writes m_scroll. The range depends on the rows and the size, so whoever
// changes those passes the old offset through here again.
void CViewportStrip::SetScroll(float offset) { m_scroll = std::clamp(offset, GetMinScroll(), 0.0f); }

// m_scroll keeps its fraction and only the drawn place is truncated, so small steps of a smooth
// scroll still add up. The index is not checked.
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

// Right and bottom edges are excluded, so a point where two cells meet belongs to the right one,
// and the 3 pixels before the first cell belong to none.
int CViewportStrip::CellAt(PointF point) const {
  const size_t n = GetModules().size();
  for (size_t i = 0; i < n; ++i) {
    const RectF r = GetCellRect(static_cast<int>(i));
    if (point.X >= r.X && point.X < r.X + r.Width && point.Y >= r.Y && point.Y < r.Y + r.Height) return static_cast<int>(i);
  }
  return -1;
}

// Fits the contents plus 5 grid units into the thumbnail, by the tighter side: 200 x 100 in 123 x
// 77 gives min(77 / 105, 123 / 205) = 0.6. The least extent of 55 x 39 keeps a tiny module from
// being blown up. The view area and GetChildRect use this same scale, so they match the bitmap as
// long as it shows the current contents.
float CViewportStrip::ThumbnailScale(CInstCustom* module, const RectF& t) const {
  const Gdiplus::SizeF e = ContentsExtent(module);
  const float s = std::min(t.Height / std::max(39.0f, e.Height + 5), t.Width / std::max(55.0f, e.Width + 5));
  return std::max(s, 0.00001f);
}

void CViewportStrip::Draw(Gdiplus::Graphics* g) {
  Gdiplus::SolidBrush background(UiColour(m_bookmarks ? UiStyleIds::ColorBookmarkBackground : UiStyleIds::ColorNavigatorBackground));
  g->FillRectangle(&background, RectF(0, 0, m_width, m_height));
  const std::vector<CInstCustom*> modules = GetModules();
  // DrawCell indexes this vector without a check, so it must have an entry per cell first; new
  // entries start without a bitmap.
  if (m_thumbnails.size() != modules.size()) m_thumbnails.resize(modules.size());
  for (size_t i = 0; i < modules.size(); ++i) {
    const RectF r = GetCellRect(static_cast<int>(i));
    // A cell outside the window costs nothing: its thumbnail is made when it first scrolls into
    // view.
    if (r.X + r.Width <= 0 || r.X >= m_width) continue;
    DrawCell(g, static_cast<int>(i), modules[i]);
  }
  if (GetThumbSize() < 1) {
    // The colours are found by adding to the track's id: + 1 is the thumb, and + 4 and + 5 are the
    // same pair while held. These style ids must stay in that order.
    const int track = m_bookmarks ? UiStyleIds::ColorBookmarkScrollbarTrack : UiStyleIds::ColorNavigatorScrollbarTrack;
    const int state = m_thumbGrab >= 0 ? 4 : 0;  // the down entries while the thumb is held
    Gdiplus::SolidBrush trackFill(UiColour(track + state));
    g->FillRectangle(&trackFill, RectF(0, m_height - 10, m_width, 10));
    CSmoothingOnScope smooth(g, false);
    Gdiplus::SolidBrush handle(UiColour(track + 1 + state));
    FillRoundRect(g, &handle, GetThumbRect(), 4);
  }
  // The marks below need each cell's module to hold the next one's, which is the navigator's order
  // and not that of bookmarks.
  if (m_bookmarks) return;
  // Where the next cell's module lies in each cell, with an arrow towards that cell.
  CSmoothingOnScope smooth(g, false);
  // Comparing i + 1 with the size avoids size() - 1, which would wrap to a huge number for an
  // empty list.
  for (size_t i = 0; i + 1 < modules.size(); ++i) {
    CInstCustom* next = modules[i + 1];
    const RectF t = ThumbnailRect(GetCellRect(static_cast<int>(i)));
    const RectF r = GetChildRect(static_cast<int>(i), next, 5);
    // The rectangle is empty when the next module is not a direct child of this one or has no
    // size; then there is nothing to point from.
    if (r.Width <= 1.1920929e-7f || r.Height <= 1.1920929e-7f) continue;
    const PointF centre(std::round(r.X + r.Width / 2), std::round(r.Y + r.Height / 2));
    const float d = std::max(r.Width, r.Height);
    {
      // The circle's diameter is the longer side of the rectangle, so it can reach past the
      // thumbnail near an edge. The clip ends with this block, because the arrow below has to
      // cross the 10 pixels between two thumbnails.
      CClipScope clip(g, t);
      Gdiplus::SolidBrush fill(UiColour(UiStyleIds::ColorNavigatorParentBackground));
      g->FillEllipse(&fill, centre.X - d / 2, centre.Y - d / 2, d, d);
      Gdiplus::Pen border(UiColour(UiStyleIds::ColorNavigatorParentBorder), 1);
      g->DrawEllipse(&border, RectF(centre.X - d / 2, centre.Y - d / 2, d, d));
    }
    const RectF nextT = ThumbnailRect(GetCellRect(static_cast<int>(i + 1)));
    Gdiplus::Pen arrow(UiColour(UiStyleIds::ColorNavigatorParentArrow), 1);
    g->DrawLine(&arrow, centre.X + d / 2, centre.Y, nextT.X, centre.Y);
    const PointF head[3] = {PointF(nextT.X, centre.Y), PointF(nextT.X - 3, centre.Y - 1.5f), PointF(nextT.X - 3, centre.Y + 1.5f)};
    Gdiplus::SolidBrush headFill(UiColour(UiStyleIds::ColorNavigatorParentArrow));
    g->FillPolygon(&headFill, head, 3);
  }
  DrawWirelessMarks(g);
}

// Paints from back to front: fill, bitmap, caption, bookmark button, view area, border. The border
// comes last so that the shade of the view area does not cover it.
void CViewportStrip::DrawCell(Gdiplus::Graphics* g, int index, CInstCustom* module) {
  const RectF cell = GetCellRect(index);
  const RectF t = ThumbnailRect(cell);
  const bool current = module == m_view->GetOpenModule();
  // 0 is plain, 1 hovered, 2 open, 3 open and hovered. It is added to the background, border and
  // caption ids, so each of them needs four consecutive entries in that order.
  const int a = (current ? 2 : 0) + (index == m_hoverCell ? 1 : 0);
  const int backgroundId = m_bookmarks ? UiStyleIds::ColorBookmarkItemBackground : UiStyleIds::ColorNavigatorItemBackground;
  const int borderId = m_bookmarks ? UiStyleIds::ColorBookmarkItemBorder : UiStyleIds::ColorNavigatorItemBorder;
  const int captionId = m_bookmarks ? UiStyleIds::ColorBookmarkItemCaption : UiStyleIds::ColorNavigatorItemCaption;
  Gdiplus::SolidBrush fill(UiColour(backgroundId + a));
  g->FillRectangle(&fill, t);
  const int W = static_cast<int>(t.Width), H = static_cast<int>(t.Height);
  Thumbnail& cached = m_thumbnails[static_cast<size_t>(index)];
  // A bitmap is reused while module and pixel size are the same. A change inside the module is not
  // noticed here; Refresh with relayout drops the bitmaps for that.
  if (cached.module != module || (cached.bitmap && (static_cast<int>(cached.bitmap->GetWidth()) != W ||
                                                    static_cast<int>(cached.bitmap->GetHeight()) != H)))
    cached.bitmap.reset();
  if (!cached.bitmap && W > 0 && H > 0) {
    cached.module = module;
    // A new bitmap is fully transparent, so the fill painted on g shows through. That is why
    // hovering or opening a cell changes its background without a new bitmap.
    cached.bitmap = std::make_unique<Gdiplus::Bitmap>(W, H, Gdiplus::PixelFormat32bppPARGB);
    std::unique_ptr<Gdiplus::Graphics> tg(Gdiplus::Graphics::FromImage(cached.bitmap.get()));
    CSmoothingOnScope smooth(tg.get(), false);
    if (module->GetContents() && !module->GetContents()->GetComponents().empty()) {
      // "Links on top": the components first, the links over them.
      const int flags = 0x12 | (wb::LinksOnTop() ? wb::kContentsComponentsFirst : 0);
      wb::DrawModuleContents(tg.get(), *module, ThumbnailScale(module, t), nullptr, flags, {}, {});
    } else if (t.Height >= 12 && t.Width >= 55) {
      // Centred above the row of the bookmark button, which would cover the text's middle.
      std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCaptionFont, 11));
      // A thumbnail 77 high centres the text in its upper 77 - 12 - 5 = 60 pixels; a low one still
      // gives it 12.
      const float above = std::max(12.0f, t.Height - kBadgeHeight - kBadgeInset);
      DrawTextInRect(tg.get(), RectF(0, 0, t.Width, above), wb::LoadStringResource(t.Width >= 110 ? kEmptyLong : kEmptyShort),
                     font.get(), 0xFF808080, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, true);
    }
  }
  if (cached.bitmap) g->DrawImage(cached.bitmap.get(), t.X, t.Y);
  const CString caption = module->GetParent() ? module->GetLabel() : wb::LoadStringResource(kRootCaption);
  {
    CSmoothingOnScope smooth(g, true);
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCaptionFont, 9));
    // Centred over the thumbnail and sitting on it; a long label wraps upwards.
    if (!caption.IsEmpty())
      DrawTextInRect(g, RectF(cell.X + 5, cell.Y, cell.Width - 10, 15), caption, font.get(), UiColour(captionId + a),
                     Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentFar, true);
  }
  DrawBookmarkButton(g, index, module);
  if (current) {
    // The area the view shows, the rest of the thumbnail shaded.
    const float s = ThumbnailScale(module, t);
    // The visible area is scaled like the components. With a scale of 0.6, a thumbnail at (8, 15)
    // and a visible area of 100 x 60 at (50, 20), V is 62 x 38 at (37, 26), one pixel larger on
    // each side.
    const RectF v = m_view->GetVisibleRect();
    const RectF V(t.X + v.X * s - 1, t.Y + v.Y * s - 1, v.Width * s + 2, v.Height * s + 2);
    CClipScope clip(g, t);
    {
      // Cuts V out of the thumbnail for the shade only. This scope must close before the frame is
      // drawn, since the frame lies inside V and would be clipped away.
      CClipScope outside(g, V, Gdiplus::CombineModeExclude);
      Gdiplus::SolidBrush shade(UiColour(m_bookmarks ? UiStyleIds::ColorBookmarkViewAreaBackground : UiStyleIds::ColorNavigatorViewAreaBackground));
      g->FillRectangle(&shade, t);
    }
    Gdiplus::Pen frame(UiColour(m_bookmarks ? UiStyleIds::ColorBookmarkViewAreaBorder : UiStyleIds::ColorNavigatorViewAreaBorder), 1);
    g->DrawRectangle(&frame, RectF(V.X, V.Y, V.Width - 1, V.Height - 1));
  }
  Gdiplus::Pen border(UiColour(borderId + a), 1);
  g->DrawRectangle(&border, t);
}

// The margin is in grid units and scales with the rest: at scale 0.6 and a thumbnail at (8, 15), a
// child of 20 x 10 at (40, 30) with margin 5 becomes 18 x 12 at (29, 30). The result may reach
// past the thumbnail; the drawing code clips it.
RectF CViewportStrip::GetChildRect(int index, CInst* child, float margin) const {
  const std::vector<CInstCustom*> modules = GetModules();
  if (index < 0 || static_cast<size_t>(index) >= modules.size() || !child) return RectF();
  CInstCustom* module = modules[static_cast<size_t>(index)];
  if (child->GetParent() != module) return RectF();
  const RectF c = child->GetRect(1);
  if (c.Width <= 1.1920929e-7f || c.Height <= 1.1920929e-7f) return RectF();
  const RectF t = ThumbnailRect(GetCellRect(index));
  const float s = ThumbnailScale(module, t);
  return RectF(t.X + s * (c.X - margin), t.Y + s * (c.Y - margin), s * (c.Width + 2 * margin), s * (c.Height + 2 * margin));
}

// An index out of range, such as the -1 of CellAt, gives an empty rectangle, and Move relies on
// that. A thumbnail of 123 x 77 at (8, 15) has its button at (102, 75).
RectF CViewportStrip::GetBookmarkButtonRect(int index) const {
  const std::vector<CInstCustom*> modules = GetModules();
  if (index < 0 || static_cast<size_t>(index) >= modules.size()) return RectF();
  CInstCustom* module = modules[static_cast<size_t>(index)];
  if (m_view->Navigation().GetBookmarkKeyText(CItemHandle(module)).IsEmpty() && module != m_view->GetOpenModule())
    return RectF();
  const RectF t = ThumbnailRect(GetCellRect(index));
  return RectF(t.X + t.Width - kBadgeWidth - kBadgeInset, t.Y + t.Height - kBadgeHeight - kBadgeInset, kBadgeWidth,
               kBadgeHeight);
}

void CViewportStrip::DrawBookmarkButton(Gdiplus::Graphics* g, int index, CInstCustom* module) {
  const RectF b = GetBookmarkButtonRect(index);
  if (b.Width <= 0) return;
  const CString key = m_view->Navigation().GetBookmarkKeyText(CItemHandle(module));
  // Pressed wins over hovered.
  const int s = index == m_pressedButton ? 2 : index == m_hoverCell && m_hoverButton ? 1 : 0;
  // Badge fill, border and text; the add-bookmark look's fill, border and plus sign follow.
  const int base = m_bookmarks ? UiStyleIds::ColorBookmarkItemBookmarkBackground : UiStyleIds::ColorNavigatorItemBookmarkBackground;
  // Three fills, three borders and three text colours follow each other, each as plain, hovered,
  // pressed; the add-bookmark look repeats the nine after them. Without a key and hovered, fill is
  // base + 10, border base + 13 and text base + 16.
  const int fill = base + (key.IsEmpty() ? 9 : 0) + s, border = fill + 3, text = fill + 6;
  {
    CSmoothingOnScope smooth(g, false);
    Gdiplus::SolidBrush brush(UiColour(fill));
    FillRoundRect(g, &brush, b, 5);
    Gdiplus::Pen pen(UiColour(border), 1);
    DrawRoundRect(g, &pen, b, 5);
  }
  if (!key.IsEmpty()) {
    CSmoothingOnScope smooth(g, true);
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kBadgeFont, 12 / 1.25f));
    DrawTextInRect(g, b, key, font.get(), UiColour(text), Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
    return;
  }
  // The plus sign: two bars crossing at the centre.
  const float cx = std::round(b.X + b.Width / 2), cy = std::round(b.Y + b.Height / 2);
  // For the height of 12, e is 1 and f is 4, so the bars are 8 x 2 and 2 x 8. The winding fill
  // keeps the square where they cross filled; the alternate mode would leave a hole there.
  const float e = std::trunc(b.Height * 0.125f), f = std::trunc(b.Height / 3);
  Gdiplus::GraphicsPath plus(Gdiplus::FillModeWinding);
  plus.AddRectangle(RectF(cx - f, cy - e, 2 * f, 2 * e));
  plus.AddRectangle(RectF(cx - e, cy - f, 2 * e, 2 * f));
  Gdiplus::SolidBrush brush(UiColour(text));
  g->FillPath(&brush, &plus);
}

// Expects marks with both cells at -1, as a new WirelessMarks has them, since a cell already set
// counts as found. When it answers false, marks may be half filled.
bool CViewportStrip::GetWirelessMarks(WirelessMarks& marks) const {
  if (m_bookmarks || !m_view->GetSynth()) return false;
  const CFollowState& follow = EditorSessionOf(*m_view->GetSynth()).GetFollowState();
  CInst* a = follow.wirelessTarget;
  CInst* b = follow.wirelessSource;
  const std::vector<CInstCustom*> modules = GetModules();
  if (modules.empty() || !a || !b) return false;
  // The cell that shows an end: its module holds it, or holds the module that holds it.
  const auto find = [&](CInst* end, int i, RectF& rect) {
    CInstCustom* module = modules[static_cast<size_t>(i)];
    // A locked end is not marked in its own module's cell. The search then goes on to the parent's
    // cell, where the second test marks the module that holds it.
    if (end->GetParent() == module && !end->IsLocked(false)) {
      rect = GetChildRect(i, end, 5);
      return true;
    }
    if (end->GetParent() && end->GetParent()->GetParent() == module) {
      rect = GetChildRect(i, end->GetParent(), 5);
      return true;
    }
    return false;
  };
  // Goes from the last cell back, so the deepest cell that can show an end wins. With root, A and
  // B in the navigator, an unlocked end in B is marked in cell 2; one in another child of A is
  // marked in cell 1, by that child's rectangle.
  for (int i = static_cast<int>(modules.size()) - 1; i >= 0 && (marks.cellA < 0 || marks.cellB < 0); --i) {
    if (marks.cellA < 0 && find(a, i, marks.a)) marks.cellA = i;
    if (marks.cellB < 0 && find(b, i, marks.b)) marks.cellB = i;
  }
  marks.same = a == b;
  return marks.cellA >= 0 && marks.cellB >= 0;
}

void CViewportStrip::DrawWirelessMarks(Gdiplus::Graphics* g) {
  WirelessMarks marks;
  if (!GetWirelessMarks(marks)) return;
  CSmoothingOnScope smooth(g, false);
  const auto circle = [](const RectF& r) {
    const float d = std::max(r.Width, r.Height);
    return RectF(std::round(r.X + r.Width / 2) - d / 2, std::round(r.Y + r.Height / 2) - d / 2, d, d);
  };
  const auto draw = [&](int cell, const RectF& r, int fillId) {
    // Each circle is clipped to its own thumbnail, while the line further down is not, because it
    // may run from one cell to another.
    CClipScope clip(g, ThumbnailRect(GetCellRect(cell)));
    Gdiplus::SolidBrush fill(UiColour(fillId));
    g->FillEllipse(&fill, circle(r));
    Gdiplus::Pen outline(UiColour(UiStyleIds::ColorNavigatorWirelessLink), 1);
    g->DrawEllipse(&outline, circle(r));
  };
  draw(marks.cellA, marks.a, UiStyleIds::ColorNavigatorWirelessCurrent);
  if (marks.same) return;
  draw(marks.cellB, marks.b, UiStyleIds::ColorNavigatorWirelessOther);
  // The line between the centres, outside both circles.
  Gdiplus::GraphicsPath outside;
  outside.AddEllipse(circle(marks.a));
  outside.AddEllipse(circle(marks.b));
  // The line is drawn from centre to centre, and this clip hides the parts under the circles, so
  // the points where it meets their rims need not be computed.
  CClipScope clip(g, &outside, Gdiplus::CombineModeExclude);
  const RectF ca = circle(marks.a), cb = circle(marks.b);
  Gdiplus::Pen line(UiColour(UiStyleIds::ColorNavigatorWirelessLink), 1);
  g->DrawLine(&line, ca.X + ca.Width / 2, ca.Y + ca.Height / 2, cb.X + cb.Width / 2, cb.Y + cb.Height / 2);
}

bool CViewportStrip::Click(PointF point) {
  // The bar is tested before the cells because it is drawn over their lowest 10 pixels.
  if (GetThumbSize() < 1 && point.Y >= m_height - 10) return PressBar(point);
  const int cell = CellAt(point);
  if (cell < 0) return false;
  CInstCustom* module = GetModules()[static_cast<size_t>(cell)];
  const RectF b = GetBookmarkButtonRect(cell);
  const bool onButton = point.X >= b.X && point.X < b.X + b.Width && point.Y >= b.Y && point.Y < b.Y + b.Height;
  // Remembered for the pressed look until Release, also for a button that shows a key; a press on
  // such a button goes on to open the module.
  m_pressedButton = onButton ? cell : -1;
  if (onButton && m_view->Navigation().GetBookmarkKeyText(CItemHandle(module)).IsEmpty()) {
    // The first bookmark no module holds.
    for (int number = 0; number < 12; ++number) {
      const auto& rows = m_view->Navigation().GetBookmarkRows();
      if (std::none_of(rows.begin(), rows.end(), [number](const auto& row) { return row.number == number; })) {
        m_view->Navigation().SetBookmark(CItemHandle(module), number);
        m_view->Navigation().RefreshPanels(0, false);
        return true;
      }
    }
    return false;
  }
  return m_view->OpenModule(module);
}

bool CViewportStrip::Move(PointF point) {
  // While the thumb is held, moves only drag it; the hovered cell and the hint stay as they were.
  if (m_thumbGrab >= 0) return DragBar(point);
  const int cell = CellAt(point);
  const RectF b = GetBookmarkButtonRect(cell);
  const bool onButton = cell >= 0 && point.X >= b.X && point.X < b.X + b.Width && point.Y >= b.Y && point.Y < b.Y + b.Height;
  const bool changed = cell != m_hoverCell || onButton != m_hoverButton;
  m_hoverCell = cell;
  m_hoverButton = onButton;
  // The hint goes out at each move, changed or not; with no cell under the pointer its texts are
  // empty, which lets the handler clear the old one.
  if (m_hint) {
    if (cell < 0) {
      m_hint(CString(), RectF(), CString());
    } else {
      CInstCustom* module = GetModules()[static_cast<size_t>(cell)];
      const CString name = module->GetParent() ? module->GetLabel() : wb::LoadStringResource(kRootCaption);
      const CString key = m_view->Navigation().GetBookmarkKeyText(CItemHandle(module));
      if (onButton)
        m_hint(key.IsEmpty() ? CString("Add bookmark") : "Bookmark " + key, b,
               key.IsEmpty() ? CString("Bookmark this module") : "Open with " + key);
      else
        m_hint(name, GetCellRect(cell), "Open " + name);
    }
  }
  return changed;
}

// Three cells of 133 in a width of 300 give (300 - 105) / 300 = 0.65. The thumb then has 105
// pixels to travel for a scroll of 105, so cells and thumb move pixel for pixel until the least
// thumb width of 16 applies. A result of 1 means there is no bar, and it also avoids dividing by a
// width of 0.
float CViewportStrip::GetThumbSize() const {
  if (GetModules().empty() || m_width <= 0) return 1;
  return std::clamp((m_width + GetMinScroll()) / m_width, 0.0f, 1.0f);
}

// Both values are 0 or negative, so the quotient runs from 0 at the left end to 1 at the right;
// the test avoids dividing by 0 when the cells fit.
float CViewportStrip::GetBarPosition() const {
  const float minimum = GetMinScroll();
  return minimum < 0 ? std::clamp(m_scroll / minimum, 0.0f, 1.0f) : 0.0f;
}

RectF CViewportStrip::GetThumbRect() const {
  const float thumb = GetThumbSize();
  if (thumb >= 1) return RectF();
  const float w = std::max(16.0f, m_width * thumb);
  return RectF(GetBarPosition() * (m_width - w), m_height - 7, w, 5);
}

// Looks only at X; Click has already checked that the point is on the bar. Taking the thumb stores
// the distance from its left edge, so that it does not jump under the pointer when dragged.
bool CViewportStrip::PressBar(PointF point) {
  const RectF thumb = GetThumbRect();
  if (thumb.Width <= 0) return false;
  if (point.X >= thumb.X && point.X < thumb.X + thumb.Width) {
    m_thumbGrab = point.X - thumb.X;
    return true;  // the thumb shows held
  }
  const float before = m_scroll;
  // A press left of the thumb moves the cells right by one width, one right of it moves them left.
  // SetScroll cuts the page short at the ends.
  ScrollBy(point.X < thumb.X ? m_width : -m_width);
  return m_scroll != before;
}

// Reverses GetThumbRect: the thumb's left edge over its room gives the position, and that times
// the minimum gives the scroll. With a room of 105 and the thumb taken at 10, a pointer at 80
// gives 70 / 105 and a scroll of -70. It needs a held thumb, which Move checks.
bool CViewportStrip::DragBar(PointF point) {
  const RectF thumb = GetThumbRect();
  const float room = m_width - thumb.Width;
  // In a window no wider than the thumb there is no room to drag, and the division below would
  // fail.
  if (thumb.Width <= 0 || room <= 0) return false;
  const float before = m_scroll;
  SetScroll(std::clamp((point.X - m_thumbGrab) / room, 0.0f, 1.0f) * GetMinScroll());
  return m_scroll != before;
}

// Clears both holds at once and answers whether there was one, so the caller knows that the held
// look has to be redrawn.
bool CViewportStrip::Release() {
  const bool held = m_thumbGrab >= 0 || m_pressedButton >= 0;
  m_thumbGrab = -1;
  m_pressedButton = -1;
  return held;
}
