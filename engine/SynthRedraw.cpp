// The engine's redraw queues and window services. Components ask for redraws from any thread;
// the schematic window's timer drains the queues on the UI thread and paints each queued
// component once however many requests arrived, copying the queues under the lock and painting
// outside it so that requesters never wait for painting.
// Modules draw no front panel of their own yet: the top module's outline stands for its panel
// (what the plug-in's editor shows), so OnModuleViewChanged sizes the editor to it.
#include <algorithm>
#include <cmath>

#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"
#include "platform/Window.h"

namespace {
constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23

bool IsEmptyRect(const Gdiplus::RectF& r) { return r.Width <= kEpsilon || r.Height <= kEpsilon; }

bool Overlap(const Gdiplus::RectF& r, const Gdiplus::RectF& n) {
  return r.X < n.X + n.Width && r.Y < n.Y + n.Height && n.X < r.X + r.Width && n.Y < r.Y + r.Height;
}

Gdiplus::RectF Union(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  const float x = std::min(a.X, b.X), y = std::min(a.Y, b.Y);
  return {x, y, std::max(a.GetRight(), b.GetRight()) - x, std::max(a.GetBottom(), b.GetBottom()) - y};
}
}  // namespace

void CSynth::QueueRedraw(CInst* component, const Gdiplus::RectF& rect, bool merge) {
  if (!m_schematicWnd || !m_schematicWnd->IsViewVisible() || m_phases.IsLoading()) return;
  if (component && component->IsLocked(false)) return;
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  if (IsEmptyRect(rect)) {
    m_wholeRedraws.insert(component);
    return;
  }
  std::vector<Gdiplus::RectF>& rects = m_partialRedraws[component];
  bool merged = false;
  if (merge) {
    for (Gdiplus::RectF& held : rects) {
      if (Overlap(held, rect)) {
        held = Union(held, rect);
        merged = true;
      }
    }
  }
  if (!merged) rects.push_back(rect);
}

void CSynth::ForgetComponent(const std::vector<CInst*>& components) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  for (CInst* component : components) {
    m_wholeRedraws.erase(component);
    m_partialRedraws.erase(component);
    // A capturer deleted before the button is released must not be asked to release.
    m_mouseCapturers.erase(std::remove(m_mouseCapturers.begin(), m_mouseCapturers.end(), component),
                           m_mouseCapturers.end());
    if (m_mouseCaptureOwner == component) m_mouseCaptureOwner = nullptr;
    m_follow.Forget(component);
  }
}

void CSynth::SetCurrentModule(CInstCustom* module) {
  CInstCustom* previous = m_currentModule;
  // Only the editor moves inner inputs and outputs (and only there does a deleted module clear
  // itself as the open one).
  if (module && previous && previous != module && RunMode() == 0) previous->RebuildConnectors();
  if (module && m_schematicWnd && m_schematicWnd->IsViewVisible()) {
    m_schematicWnd->SetFocusToView();
    // What the component editors of the module just left reported is taken in before it closes.
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_NOTIFY, WM_NOTIFY, PM_REMOVE)) DispatchMessage(&msg);
  }
  m_currentModule = module;
}

void CSynth::OnModuleViewChanged(CInstCustom* module) {
  if (!module || !m_rootModule || module->GetParent() != m_rootModule || !m_hostInterface) return;
  const float zoom = std::max(1.0f, m_rootModule->GetViewZoom());
  const Gdiplus::SizeF cells = module->GetEditorCells();
  m_hostInterface->RequestEditorResize(static_cast<int>(cells.Width * zoom), static_cast<int>(cells.Height * zoom));
}

void CSynth::AddMouseCapturer(CInst* component) {
  if (!component) return;
  m_mouseCaptureOwner = component;
  if (std::find(m_mouseCapturers.begin(), m_mouseCapturers.end(), component) == m_mouseCapturers.end())
    m_mouseCapturers.push_back(component);
  CaptureMouse();
}

void CSynth::CaptureMouse() {
  if (m_schematicWnd) m_schematicWnd->SetViewCapture(true);
}

void CSynth::ReleaseMouseCapture() {
  if (m_schematicWnd) m_schematicWnd->SetViewCapture(false);
}

void CSynth::ReleaseMouseCaptures() {
  // A release may make a component capture again: that capture belongs to the next press.
  const std::vector<CInst*> capturers = std::move(m_mouseCapturers);
  m_mouseCapturers.clear();
  m_mouseCaptureOwner = nullptr;
  for (CInst* component : capturers)
    if (component->GetInputCount() > 0) component->GetInput(0)->R2L_ReleaseCapture(m_phases.NewTriggerId());
}

bool CSynth::HasPendingRedraw(CInst* component) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  return m_wholeRedraws.count(component) || m_partialRedraws.count(component);
}

std::vector<Gdiplus::RectF> CSynth::GetQueuedRects(CInst* component) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  const auto it = m_partialRedraws.find(component);
  return it == m_partialRedraws.end() ? std::vector<Gdiplus::RectF>() : it->second;
}

void CSynth::FlushRedraws() {
  if (m_schematicWnd && (m_redrawSuspendCount > 0 || m_schematicWnd->IsPaintingBlocked())) return;
  std::set<CInst*> whole;
  std::map<CInst*, std::vector<Gdiplus::RectF>> partial;
  {
    CSingleLock lock(&m_redrawQueueLock, TRUE);
    whole.swap(m_wholeRedraws);
    partial.swap(m_partialRedraws);
  }
  for (CInst* component : whole) PaintQueuedRedraw(component, Gdiplus::RectF());
  for (const auto& [component, rects] : partial)
    for (const Gdiplus::RectF& rect : rects) PaintQueuedRedraw(component, rect);
}

void CSynth::PaintQueuedRedraw(CInst* component, const Gdiplus::RectF& rect) {
  if (!m_schematicWnd || !m_schematicWnd->IsViewVisible() || m_redrawSuspendCount > 0) return;
  if (!component) {
    m_schematicWnd->Repaint(true);
    return;
  }
  if (!component->IsInCurrentModule()) return;
  if (IsEmptyRect(rect)) {
    m_schematicWnd->RedrawItem(component);
    return;
  }
  const float z = m_schematicWnd->GetViewZoom();
  const Gdiplus::PointF o = m_schematicWnd->GetViewOffset();
  const float cx = component->GetX(), cy = component->GetY();
  CPixelRect pixels;
  pixels.left = static_cast<int>((rect.X + cx) * z - o.X);
  pixels.top = static_cast<int>((rect.Y + cy) * z - o.Y);
  pixels.right = static_cast<int>((rect.X + rect.Width + cx) * z - o.X + 0.9999f);
  pixels.bottom = static_cast<int>((rect.Y + rect.Height + cy) * z - o.Y + 0.9999f);
  m_schematicWnd->RedrawItemRect(component, pixels);
}

void CSynth::RedrawImmediately(CInst* item, const Gdiplus::RectF* rect, bool flag) {
  if (!m_schematicWnd || m_redrawSuspendCount > 0) return;
  CSingleLock lock(&m_paintLock, TRUE);
  if (!m_schematicWnd->IsViewVisible()) return;
  if (!item) {
    m_schematicWnd->Repaint(flag);
    return;
  }
  if (!rect) {
    m_schematicWnd->RedrawItem(item);
    return;
  }
  const Gdiplus::PointF o = m_schematicWnd->GetViewOffset();
  CPixelRect pixels;
  pixels.left = static_cast<int>(std::lround(rect->X - o.X));
  pixels.top = static_cast<int>(std::lround(rect->Y - o.Y));
  pixels.right = pixels.left + static_cast<int>(std::lround(rect->Width));
  pixels.bottom = pixels.top + static_cast<int>(std::lround(rect->Height));
  m_schematicWnd->RedrawItemRect(item, pixels);
}

void CSynth::RedrawComponentWithMarks(CInst* component, int extraWidth) {
  if (m_schematicWnd) m_schematicWnd->RedrawItemWithMarks(component, extraWidth);
}

void CSynth::AddUiTask(IUiTask* task) {
  if (!task) return;
  CSingleLock lock(&m_uiTaskLock, TRUE);
  m_uiTasks.emplace_back(task);
}

void CSynth::RunPendingTasks() {
  CSingleLock lock(&m_uiTaskLock, TRUE);
  for (size_t i = 0; i < m_uiTasks.size();) {
    if (m_uiTasks[i]->Run())
      m_uiTasks.erase(m_uiTasks.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}
