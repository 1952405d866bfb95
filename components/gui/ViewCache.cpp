// The view cache and the smoothing switch.
#include "components/gui/ViewCache.h"

#include "platform/gdiplus/Gdiplus.h"

namespace {

// A graphics' smoothing mode and text hint set for one scope and put back at its end.
class SmoothingScope {
 public:
  // The old settings are read in the initialisers, before the body changes them. The graphics must
  // outlive the scope, which keeps only a pointer to it.
  SmoothingScope(Gdiplus::Graphics* g, int mode, int hint)
      : m_g(g), m_mode(g->GetSmoothingMode()), m_hint(g->GetTextRenderingHint()) {
    g->SetSmoothingMode(mode);
    g->SetTextRenderingHint(hint);
  }
  ~SmoothingScope() {
    m_g->SetSmoothingMode(m_mode);
    m_g->SetTextRenderingHint(m_hint);
  }
  SmoothingScope(const SmoothingScope&) = delete;
  SmoothingScope& operator=(const SmoothingScope&) = delete;

 private:
  Gdiplus::Graphics* m_g;
  int m_mode, m_hint;
};

// These are the numeric values of GDI+'s SmoothingMode and TextRenderingHint.
constexpr int kSmoothingHighQuality = 2, kSmoothingNone = 3;
constexpr int kTextSystemDefault = 0, kTextAntiAlias = 4, kTextClearTypeGridFit = 5;

}  // namespace

CInstViewCache::~CInstViewCache() = default;

void CInstViewCache::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                       const Gdiplus::RectF* clip, int flags, WORD) {
  if (!g) return;
  // The picture fits one scale only, so a zoom rebuilds it. A changed offset does not, as it just
  // moves the finished picture.
  if (!m_picture || m_scale != scale) {
    CConnectorIn* above = Above();
    const Gdiplus::RectF* view = above ? above->R2L_GetViewArea(triggerId) : nullptr;
    if (!view) return;
    const int width = static_cast<int>(scale * view->Width), height = static_cast<int>(scale * view->Height);
    // The old picture goes before the size check, so a view smaller than one pixel leaves none
    // behind. Sizes are cut to whole pixels: 50.25 becomes 50.
    m_picture.reset();
    if (width < 1 || height < 1) return;
    m_picture = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
    m_scale = scale;
    Gdiplus::Graphics inner(m_picture.get());
    // The bitmap starts transparent, and ClearType needs an opaque background to blend with, hence
    // plain anti-aliasing for text.
    SmoothingScope smooth(&inner, kSmoothingHighQuality, kTextAntiAlias);
    Gdiplus::PointF origin(0.0f, 0.0f);
    // The whole view is drawn at offset 0 and without the caller's clip, so that later draws with
    // another offset or clip can reuse it.
    DrawBelow(triggerId, &inner, &origin, scale, nullptr, flags);
  }
  const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
  g->DrawImage(m_picture.get(), -o.X, -o.Y);
}

void CInstViewCache::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex == 1) m_picture.reset();
}

// Here and in the two redraw requests below, the picture is dropped before the call goes on, so a
// draw it causes cannot show the old one.
void CInstViewCache::L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) {
  m_picture.reset();
  CInstViewBase::L2R_ViewAreaChanged(triggerId, inIndex);
}

void CInstViewCache::R2L_Redraw(DWORD triggerId, WORD outIndex) {
  m_picture.reset();
  CInstViewBase::R2L_Redraw(triggerId, outIndex);
}

// Even a small area drops the whole picture; it is not patched.
void CInstViewCache::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) {
  m_picture.reset();
  CInstViewBase::R2L_RedrawArea(triggerId, area, outIndex);
}

void CInstSmooth::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                    const Gdiplus::RectF* clip, int flags, WORD) {
  if (!g) return;
  CConnectorIn* smoothIn = GetInput(1);
  CConnectorIn* clearTypeIn = GetInput(2);
  const bool smooth = smoothIn && smoothIn->GetBoolean(triggerId);
  // An unlinked ClearType input means the opposite of smoothing: smoothing on gives anti-aliased
  // text, smoothing off gives ClearType.
  const bool clearType = clearTypeIn && clearTypeIn->HasLinks() ? clearTypeIn->GetBoolean(triggerId) : !smooth;
  const int mode = smooth ? kSmoothingHighQuality : kSmoothingNone;
  const int hint = smooth ? (clearType ? kTextClearTypeGridFit : kTextAntiAlias)
                          : (clearType ? kTextClearTypeGridFit : kTextSystemDefault);
  // The scope lasts until everything below has drawn, then gives the caller its own settings back.
  SmoothingScope scope(g, mode, hint);
  DrawBelow(triggerId, g, offset, scale, clip, flags);
}
