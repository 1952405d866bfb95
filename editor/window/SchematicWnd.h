// CSchematicWnd: the window that shows one schematic. It owns the view (open module, zoom,
// scroll, selection), paints through two off-screen buffers (the static picture of the module,
// and the finished window picture that the screen is painted from), runs its timers (101: the
// engine's due events and queued redraws every 10 ms; 100: the 20 ms animation tick and the
// engine's UI tasks; 5: the 100 ms poll in the editor) and answers the engine's redraw requests
// (ISchematicView).
//
// Threads: the window lives on the UI loop's thread. Rendering holds the engine's GUI lock. A
// redraw that the engine asks for on another thread (a script or device thread calling
// CSynth::RedrawImmediately) is not painted there: it is queued, and the 10 ms timer paints it.
//
// Lifetime: the engine keeps a borrowed pointer to its window. AttachSynth(nullptr) and the
// destructor (in every run mode) clear it, so an engine never calls a window that is gone; the
// owner detaches the window before it deletes the engine.
#pragma once

#include "editor/view/SchematicView.h"
#include "engine/SchematicView.h"
#include "look/DrawingHelpers.h"
#include "platform/Window.h"

class CSynth;

class CSchematicWnd : public CWnd, public ISchematicView {
 public:
  // Timers and their periods (ms).
  static constexpr UINT_PTR kAnimTimer = 100, kFlushTimer = 101, kPollTimer = 5;
  static constexpr UINT kAnimPeriod = 20, kFlushPeriod = 10, kPollPeriod = 100;

  CSchematicWnd();
  ~CSchematicWnd() override;

  // Binds the engine (null: unbinds): the engine's schematic window becomes this one.
  void AttachSynth(CSynth* synth);
  CSynth* GetSynth() const { return m_view.GetSynth(); }
  CSchematicView& GetView() { return m_view; }
  void StartTimer();
  void StopTimer();
  bool IsFlushTimerRunning() const { return m_flushTimer != 0; }
  void FlushSynthEvents();

  // --- painting (UI thread) ---
  // The whole window picture into the graphics (clip: client pixels, or all).
  void Render(Gdiplus::Graphics* g, const Gdiplus::RectF* clip, int drawFlag);
  // Renders and shows the whole window now; nothing without an engine.
  void Repaint(int drawFlag);
  // Drops both buffers and renders the window picture into a new back buffer, not shown.
  void RenderAll();
  // Renders one rectangle (client pixels) through the back buffer and shows it; with
  // `schematic` the static picture of that rectangle is painted again first.
  void RedrawRect(int x, int y, int width, int height, int drawFlag, bool schematic);
  void RedrawItem(CInst* item) override;
  void RedrawItemRect(CInst* item, const CPixelRect& rect) override;
  void RedrawItemWithMarks(CInst* item, int extraWidth) override;
  // The rectangle RedrawItemRect grew its argument to (for tests).
  const CPixelRect& GetLastItemRect() const { return m_lastItemRect; }

  void SetBufferStale() { m_bufferStale = true; }
  bool IsBufferStale() const { return m_bufferStale; }
  int GetDragMode() const { return m_dragMode; }
  void SetDragMode(int mode) { m_dragMode = mode; }
  void SetFreezeItemRedraw(bool freeze) { m_freezeItemRedraw = freeze; }
  // The window has handled key messages of its own (the host's keys then go to it directly).
  bool HasHandledOwnKeys() const { return !m_noOwnKeys; }
  // Opens the view on a frame of view pixels: zoom, scroll to its corner, the window sized to it.
  void ShowFrame(const Gdiplus::RectF& frame, float zoom);

  // --- ISchematicView (the engine's calls) ---
  bool IsViewVisible() const override { return IsWindowVisible(); }
  bool IsPaintingBlocked() const override { return (m_dragMode >= 1 && m_dragMode <= 6) || m_freezeItemRedraw; }
  float GetViewZoom() const override { return m_view.GetZoom(); }
  Gdiplus::PointF GetViewOffset() const override { return m_view.GetScroll(); }
  void Repaint(bool render) override { Repaint(render ? 1 : 0); }
  void SetFocusToView() override { SetFocus(); }
  void SetViewCapture(bool capture) override;

  bool PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The window that last took the keyboard focus (it runs the poll timer).
  static CSchematicWnd* GetFocusedWnd();

 protected:
  int OnCreate() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  // Keys that reach the window itself (the editor's keyboard handling builds on them).
  virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);

 private:
  bool OnUiThread() const;
  // True when an item redraw is not painted now: no item or window, a drag or a freeze (when
  // `guarded`), or a call from another thread (then queued for the UI thread).
  bool DeferItemRedraw(CInst* item, bool guarded);
  void PaintItemArea(CInst* item, const Gdiplus::RectF& client, const Gdiplus::RectF* clip);
  Gdiplus::RectF ClientRectF() const;

  CSchematicView m_view;
  COffscreenBitmap m_backBuffer;
  COffscreenBitmap m_schematicBuffer;
  UINT_PTR m_animTimer = 0, m_flushTimer = 0, m_pollTimer = 0;
  bool m_bufferStale = false;
  int m_dragMode = 0;
  bool m_editable;
  bool m_freezeItemRedraw = false;
  bool m_forcePaint = false;
  bool m_schematicValid = false;
  bool m_noOwnKeys = true;  // cleared once the window handled a key itself
  CPixelRect m_lastItemRect;
};
