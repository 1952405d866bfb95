#include "editor/window/SchematicWnd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/TimedEventQueue.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace {

std::atomic<CSchematicWnd*> g_focused{nullptr};

CIntRect ToIntRect(const RectF& r) {
  return {static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width), static_cast<int>(r.Height)};
}

RectF RoundRectF(const RectF& r) { return RectF(std::round(r.X), std::round(r.Y), std::round(r.Width), std::round(r.Height)); }

RectF Intersect(const RectF& a, const RectF& b) {
  const float l = std::max(a.X, b.X), t = std::max(a.Y, b.Y);
  const float r = std::min(a.GetRight(), b.GetRight()), bottom = std::min(a.GetBottom(), b.GetBottom());
  return r > l && bottom > t ? RectF(l, t, r - l, bottom - t) : RectF();
}

}  // namespace

CSchematicWnd::CSchematicWnd() : m_view(this), m_editable(RunMode() == 0) {}

CSchematicWnd::~CSchematicWnd() {
  if (GetSafeHwnd()) {
    KillTimer(kFlushTimer);
    m_flushTimer = 0;
  }
  CSchematicWnd* self = this;
  g_focused.compare_exchange_strong(self, nullptr);
  // In every run mode: an engine that outlives its window must not keep calling it.
  AttachSynth(nullptr);
  // While the object is still whole, so that OnDestroy of this class runs.
  DestroyWindow();
}

CSchematicWnd* CSchematicWnd::GetFocusedWnd() { return g_focused.load(); }

void CSchematicWnd::AttachSynth(CSynth* synth) {
  CSynth* old = m_view.GetSynth();
  if (old && old != synth && old->GetSchematicWnd() == this) old->SetSchematicWnd(nullptr);
  m_view.SetSynth(synth);
  m_schematicValid = false;
  if (synth) synth->SetSchematicWnd(this);
}

void CSchematicWnd::StartTimer() {
  if (m_flushTimer || !GetSafeHwnd()) return;
  m_flushTimer = SetTimer(kFlushTimer, kFlushPeriod);
}

void CSchematicWnd::StopTimer() {
  if (GetSafeHwnd()) KillTimer(kFlushTimer);
  m_flushTimer = 0;
}

void CSchematicWnd::FlushSynthEvents() {
  CSynth* synth = GetSynth();
  if (synth && synth->GetEventQueue()) synth->GetEventQueue()->FlushDue();
}

bool CSchematicWnd::OnUiThread() const {
  wb::CMessageLoop* loop = GetLoop();
  return !loop || loop->IsLoopThread();
}

RectF CSchematicWnd::ClientRectF() const {
  RECT client;
  GetClientRect(&client);
  return RectF(static_cast<float>(client.left), static_cast<float>(client.top), static_cast<float>(client.right - client.left),
               static_cast<float>(client.bottom - client.top));
}

// --- window handlers ---

int CSchematicWnd::OnCreate() {
  if (RunMode() == 0 && !m_pollTimer) m_pollTimer = SetTimer(kPollTimer, kPollPeriod);
  StartTimer();
  m_animTimer = SetTimer(kAnimTimer, kAnimPeriod);
  return 0;
}

void CSchematicWnd::OnDestroy() {
  m_animTimer = m_flushTimer = m_pollTimer = 0;
}

void CSchematicWnd::OnSize(UINT, int cx, int cy) {
  m_backBuffer.SetSize(cx, cy);
  m_schematicBuffer.SetSize(cx, cy);
  m_schematicValid = false;
}

void CSchematicWnd::OnTimer(UINT_PTR id) {
  CSynth* synth = GetSynth();
  switch (id) {
    case kFlushTimer:
      FlushSynthEvents();
      break;
    case kAnimTimer:
      if (synth) synth->RunPendingTasks();
      break;
    case kPollTimer:
      KillTimer(kPollTimer);
      m_pollTimer = SetTimer(kPollTimer, kPollPeriod);
      break;
    default:
      break;
  }
}

void CSchematicWnd::OnPaint() {
  CPaintDC dc(this);
  // During a gesture in the editor the gesture paints; a paint after losing the focus still goes through.
  if (RunMode() == 0 && m_dragMode != 0 && !m_forcePaint) return;
  m_forcePaint = false;
  if (m_bufferStale || !m_backBuffer.HasSurface()) {
    m_backBuffer.DrawTo(nullptr);
    if (Graphics* back = m_backBuffer.GetCurrentGraphics()) Render(back, nullptr, 0);
    m_bufferStale = false;
  }
  m_backBuffer.DrawTo(dc.GetGraphics());
}

void CSchematicWnd::OnSetFocus() {
  CSchematicWnd* previous = g_focused.exchange(this);
  if (previous != this) {
    if (RunMode() == 0 && previous && previous->GetSafeHwnd()) {
      previous->KillTimer(kPollTimer);
      previous->m_pollTimer = 0;
    }
    if (RunMode() == 0 && !m_pollTimer) m_pollTimer = SetTimer(kPollTimer, kPollPeriod);
    StartTimer();
  }
}

void CSchematicWnd::SetViewCapture(bool capture) {
  if (!GetSafeHwnd()) return;
  if (capture)
    SetCapture();
  else if (HasCapture())
    ReleaseCapture();
}

void CSchematicWnd::OnKillFocus() { m_forcePaint = true; }

void CSchematicWnd::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  m_noOwnKeys = false;
  if (CSynth* synth = GetSynth(); synth && RunMode() != 0) synth->OnKeyDown(vk, repeat, flags);
}

void CSchematicWnd::OnKeyUp(UINT vk, UINT repeat, UINT flags) {
  m_noOwnKeys = false;
  if (CSynth* synth = GetSynth(); synth && RunMode() != 0) synth->OnKeyUp(vk, repeat, flags);
}

bool CSchematicWnd::PreTranslateMessage(MSG* msg) {
  // F10 is a system key: it reaches the key handlers as itself and never opens a menu.
  if ((msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP) && msg->wParam == VK_F10) {
    SendMessage(msg->message - 4, msg->wParam, msg->lParam);
    return true;
  }
  return false;
}

LRESULT CSchematicWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 0;  // every pixel comes from a buffer
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
      return 0;
    case WM_KEYUP:
      OnKeyUp(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // A released button ends every component's mouse capture.
      if (CSynth* synth = GetSynth()) synth->ReleaseMouseCaptures();
      return CWnd::WindowProc(message, wParam, lParam);
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// --- painting ---

void CSchematicWnd::Render(Graphics* g, const RectF* clip, int drawFlag) {
  if (!g) return;
  if (!m_flushTimer) StartTimer();
  CSynth* synth = GetSynth();
  CSingleLock lock(synth ? &synth->GetPaintLock() : nullptr, TRUE);
  const RectF client = ClientRectF();
  const RectF area = clip ? *clip : client;
  if (!m_schematicValid || !m_schematicBuffer.HasSurface()) {
    m_schematicBuffer.DrawTo(nullptr);
    if (Graphics* static_ = m_schematicBuffer.GetCurrentGraphics()) {
      m_view.PaintRect(static_, client, drawFlag);
      static_->Flush();
      m_schematicValid = true;
    }
  }
  const CIntRect intArea = ToIntRect(area);
  m_schematicBuffer.DrawTo(g, &intArea);
  const GraphicsState state = g->Save();
  g->SetClip(area);
  // No long labels while items move (drag mode 2), items and highlights only under a rubber band (5).
  m_view.PaintSelectionOverlay(g, area, drawFlag, m_dragMode == 5, m_dragMode != 2);
  g->Restore(state);
  g->Flush();
}

void CSchematicWnd::Repaint(int drawFlag) {
  CSynth* synth = GetSynth();
  if (!synth || !GetSafeHwnd()) return;
  if (!OnUiThread()) {
    // Painting belongs to the UI thread: the whole-window redraw is queued for the 10 ms timer.
    synth->QueueRedraw(nullptr, RectF(), false);
    return;
  }
  CSingleLock lock(&synth->GetPaintLock(), TRUE);
  m_schematicValid = false;
  m_backBuffer.DrawTo(nullptr);
  if (Graphics* back = m_backBuffer.GetCurrentGraphics()) Render(back, nullptr, drawFlag);
  m_bufferStale = false;
  CClientDC dc(this);
  m_backBuffer.DrawTo(dc.GetGraphics());
}

void CSchematicWnd::RenderAll() {
  CSynth* synth = GetSynth();
  CSingleLock lock(synth ? &synth->GetPaintLock() : nullptr, TRUE);
  m_backBuffer.Release();
  m_schematicBuffer.Release();
  m_schematicValid = false;
  m_backBuffer.DrawTo(nullptr);
  if (Graphics* back = m_backBuffer.GetCurrentGraphics()) Render(back, nullptr, 0);
}

void CSchematicWnd::RedrawRect(int x, int y, int width, int height, int drawFlag, bool schematic) {
  if (width <= 0 || height <= 0 || !GetSafeHwnd()) return;
  CSynth* synth = GetSynth();
  CSingleLock lock(synth ? &synth->GetPaintLock() : nullptr, TRUE);
  const RectF area(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
  if (schematic && m_schematicValid) {
    if (Graphics* static_ = m_schematicBuffer.GetCurrentGraphics()) {
      const GraphicsState state = static_->Save();
      static_->SetClip(area);
      m_view.PaintRect(static_, area, drawFlag);
      static_->Restore(state);
    }
  }
  m_backBuffer.DrawTo(nullptr);
  Graphics* back = m_backBuffer.GetCurrentGraphics();
  if (!back) return;
  Render(back, &area, drawFlag);
  CClientDC dc(this);
  dc.SetShownRect(RECT{x, y, x + width, y + height});
  const CIntRect intArea{x, y, width, height};
  m_backBuffer.DrawTo(dc.GetGraphics(), &intArea);
}

void CSchematicWnd::PaintItemArea(CInst* item, const RectF& client, const RectF* clip) {
  const int w = static_cast<int>(client.Width), h = static_cast<int>(client.Height);
  if (w <= 0 || h <= 0) return;
  Bitmap bitmap(w, h, PixelFormat32bppPARGB);
  {
    Graphics g(&bitmap);
    g.TranslateTransform(-client.X, -client.Y);
    m_view.PaintItem(&g, client, item);
    g.Flush();
  }
  CClientDC dc(this);
  Graphics* screen = dc.GetGraphics();
  if (!screen) return;
  const RectF shown = clip ? *clip : client;
  dc.SetShownRect(RECT{static_cast<LONG>(shown.X), static_cast<LONG>(shown.Y), static_cast<LONG>(shown.GetRight()),
                       static_cast<LONG>(shown.GetBottom())});
  screen->SetClip(shown);
  screen->DrawImage(&bitmap, client.X, client.Y);
  screen->ResetClip();
}

bool CSchematicWnd::DeferItemRedraw(CInst* item, bool guarded) {
  if (!item || !GetSafeHwnd() || (guarded && (IsPaintingBlocked()))) return true;
  if (OnUiThread()) return false;
  // Painting belongs to the UI thread: the item is queued for the 10 ms timer.
  if (CSynth* synth = GetSynth()) synth->QueueRedraw(item, RectF(), false);
  return true;
}

void CSchematicWnd::RedrawItem(CInst* item) {
  if (DeferItemRedraw(item, true)) return;
  const float z = m_view.GetZoom();
  const RectF r = item->GetRect(z);
  const float d = z * 0.25f;
  const RectF client = RoundRectF(m_view.ViewToClientRect(RectF(r.X - d, r.Y - d, r.Width + 2 * d + z * 0.5f, r.Height + 2 * d)));
  PaintItemArea(item, client, nullptr);
  m_bufferStale = true;
}

void CSchematicWnd::RedrawItemRect(CInst* item, const CPixelRect& rect) {
  if (DeferItemRedraw(item, true)) return;
  const float z = m_view.GetZoom();
  const int grow = std::max(1, static_cast<int>(z * 0.125f));
  m_lastItemRect = CPixelRect{rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
  const RectF grown(static_cast<float>(m_lastItemRect.left), static_cast<float>(m_lastItemRect.top),
                    static_cast<float>(m_lastItemRect.right - m_lastItemRect.left),
                    static_cast<float>(m_lastItemRect.bottom - m_lastItemRect.top));
  const RectF area = Intersect(grown, m_view.ViewToClientRect(item->GetRect(z)));
  if (area.Width <= 0 || area.Height <= 0) return;
  PaintItemArea(item, area, &area);
  m_bufferStale = true;
}

void CSchematicWnd::RedrawItemWithMarks(CInst* item, int extraWidth) {
  if (DeferItemRedraw(item, false)) return;
  const float z = m_view.GetZoom();
  const RectF r = item->GetRect(z);
  const float d = z * 0.25f;
  RectF left = m_view.ViewToClientRect(RectF(r.X - d, r.Y - d, 2 * z + 2 * d, r.Height + 2 * d));
  RectF right = m_view.ViewToClientRect(RectF(r.GetRight() - 2 * z - d, r.Y - d, 2 * z + 2 * d + z * 0.5f, r.Height + 2 * d));
  if (extraWidth) {
    const float wide = 25 * z;
    const float leftEdge = std::max(0.0f, left.GetRight() - wide);
    left = RectF(leftEdge, left.Y, left.GetRight() - leftEdge, left.Height);
    const float rightEdge = std::min(ClientRectF().Width, right.X + wide);
    right = RectF(right.X, right.Y, rightEdge - right.X, right.Height);
  }
  for (const RectF& strip : {RoundRectF(left), RoundRectF(right)}) {
    const int w = static_cast<int>(strip.Width), h = static_cast<int>(strip.Height);
    if (w <= 0 || h <= 0) continue;
    Bitmap bitmap(w, h, PixelFormat32bppPARGB);
    {
      Graphics g(&bitmap);
      g.TranslateTransform(-strip.X, -strip.Y);
      m_view.PaintWithSelection(&g, strip);
      g.Flush();
    }
    CClientDC dc(this);
    dc.SetShownRect(RECT{static_cast<LONG>(strip.X), static_cast<LONG>(strip.Y), static_cast<LONG>(strip.GetRight()),
                         static_cast<LONG>(strip.GetBottom())});
    if (Graphics* screen = dc.GetGraphics()) screen->DrawImage(&bitmap, strip.X, strip.Y);
  }
}

void CSchematicWnd::ShowFrame(const RectF& frame, float zoom) {
  if (CInstCustom* module = m_view.GetOpenModule()) module->SetViewZoom(std::max(1.0f, std::round(zoom)));
  m_view.ScrollTo(PointF(frame.X, frame.Y), false);
  MoveWindow(0, 0, static_cast<int>(frame.Width), static_cast<int>(frame.Height));
  m_schematicValid = false;
  m_bufferStale = true;
}
