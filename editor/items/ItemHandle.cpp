#include "editor/items/ItemHandle.h"

#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "look/DrawingHelpers.h"
#include "platform/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {
bool Inside(const RectF& r, PointF p) { return p.X >= r.X && p.Y >= r.Y && p.X < r.X + r.Width && p.Y < r.Y + r.Height; }

template <typename Io>
CString InnerLabel(const Io* inner) {
  if (!inner) return CString();
  return inner->GetLongLabel().IsEmpty() ? inner->GetLabel() : inner->GetLongLabel();
}
}  // namespace

bool CItemHandle::IsModule() const { return m_item && m_item->IsInstCustom(); }

CInstCustom* CItemHandle::AsModule() const { return IsModule() ? static_cast<CInstCustom*>(m_item) : nullptr; }

WORD CItemHandle::GetTypeId() const { return m_item ? static_cast<WORD>(m_item->GetTypeId()) : 0; }

CItemHandle CItemHandle::GetParent() const { return CItemHandle(m_item ? m_item->GetParent() : nullptr); }

bool CItemHandle::IsContainer() const { return m_item && m_item->IsContainer(); }

CString CItemHandle::GetTypeHelp() const { return m_item ? m_item->GetDescription() : CString(); }

CString CItemHandle::GetPathText() const { return wb::ItemPathText(m_item); }

CString CItemHandle::GetLabel() const { return m_item ? m_item->GetLabel() : CString(); }

void CItemHandle::SetLabel(const CString& label) const {
  if (m_item) m_item->SetLabel(label);
}

RectF CItemHandle::GetRect(float z) const {
  if (!m_item) return RectF();
  const RectF r = m_item->GetRect(1.0f);
  return RectF(std::round(r.X) * z, std::round(r.Y) * z, std::round(r.Width) * z, std::round(r.Height) * z);
}

RectF CItemHandle::GetLabelEditRect(float z) const {
  if (!m_item) return RectF();
  const RectF r = m_item->GetLabelRect(PointF(m_item->GetX(), m_item->GetY()));
  return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z);
}

bool CItemHandle::IsOnLabel(float z, PointF window) const {
  return RunMode() == 0 && m_item && Inside(GetLabelEditRect(z), window);
}

float CItemHandle::GetZoom() const { return IsModule() ? AsModule()->GetViewZoom() : 8.0f; }

void CItemHandle::SetZoom(float z) const {
  if (IsModule()) AsModule()->SetViewZoom(std::max(z, 1.0f));
}

PointF CItemHandle::GetScroll() const { return IsModule() ? AsModule()->GetViewScroll() : PointF(0, 0); }

void CItemHandle::SetScroll(PointF scroll) const {
  if (IsModule()) AsModule()->SetViewScroll(scroll);
}

bool CItemHandle::OpenModule() const {
  CInstCustom* module = AsModule();
  if (!module || !module->GetSynth()) return false;
  module->GetSynth()->SetCurrentModule(module);
  return true;
}

bool CItemHandle::HasResizeHandle() const { return m_item && m_item->IsResizable(); }

bool CItemHandle::IsOnResizeHandle(PointF window, float z) const {
  if (!HasResizeHandle()) return false;
  const RectF r = GetRect(z);
  const float right = r.X + r.Width, bottom = r.Y + r.Height;
  return right - z <= window.X && window.X < right + 1 && bottom - z <= window.Y && window.Y < bottom + 1;
}

bool CItemHandle::Move(PointF delta) const { return m_item && m_item->Move(delta.X, delta.Y); }

bool CItemHandle::Resize(Gdiplus::SizeF size) const { return m_item && m_item->Resize(size); }

void CItemHandle::DrawAt(Gdiplus::Graphics* g, PointF at, float z, const RectF* clip, int flags) const {
  if (!m_item || !g) return;
  CSmoothingOnScope smoothing(g, false);
  g->TranslateTransform(-at.X, -at.Y, Gdiplus::MatrixOrderPrepend);
  m_item->Draw(g, z, clip, flags);
  g->TranslateTransform(at.X, at.Y, Gdiplus::MatrixOrderPrepend);
}

int CItemHandle::GetInputCount() const { return m_item ? m_item->GetInputCount() : 0; }

int CItemHandle::GetOutputCount() const { return m_item ? m_item->GetOutputCount() : 0; }

CConnectorBase* CItemHandle::GetConnector(int i) const {
  if (!m_item || i < 0 || i >= GetConnectorCount()) return nullptr;
  const int n = GetInputCount();
  return i < n ? static_cast<CConnectorBase*>(m_item->GetInput(i)) : static_cast<CConnectorBase*>(m_item->GetOutput(i - n));
}

int CItemHandle::GetConnectorType(int i) const {
  const CConnectorBase* c = GetConnector(i);
  return c ? c->GetType() : 0;
}

CString CItemHandle::GetConnectorLabel(int i) const {
  CConnectorBase* c = GetConnector(i);
  if (!c) return CString();
  if (CInstCustom* module = AsModule()) {
    const int n = GetInputCount();
    const auto& ins = module->GetInnerInputs();
    const auto& outs = module->GetInnerOutputs();
    if (i < n) return static_cast<size_t>(i) < ins.size() ? InnerLabel(ins[static_cast<size_t>(i)]) : CString();
    return static_cast<size_t>(i - n) < outs.size() ? InnerLabel(outs[static_cast<size_t>(i - n)]) : CString();
  }
  return c->GetLabel();
}

CString CItemHandle::GetConnectorDefaultLabel(int i) const {
  CConnectorBase* c = GetConnector(i);
  if (!c) return CString();
  return IsModule() ? GetConnectorLabel(i) : c->GetDefaultLabel();
}

std::vector<int> CItemHandle::GetConnectorTypes(int i) const {
  if (!GetConnector(i)) return {};
  const auto types = IsInputIndex(i) ? m_item->GetInputTypes(i) : m_item->GetOutputTypes(i - GetInputCount());
  return std::vector<int>(types.begin(), types.end());
}

bool CItemHandle::CanRetypeConnector(int i) const {
  if (IsInputIndex(i)) return m_item->CanRetypeInput(i);
  return IsOutputNumber(i) && m_item->CanRetypeOutput(i - GetInputCount());
}

bool CItemHandle::HasEditableConnectors() const {
  return m_item && (m_item->GetFirstEditableInput() >= 0 || m_item->GetFirstEditableOutput() >= 0);
}

bool CItemHandle::CanMoveConnector(int i, bool up) const {
  if (!GetConnector(i)) return false;
  const bool input = IsInputIndex(i);
  const int j = input ? i : i - GetInputCount();
  const int n = input ? GetInputCount() : GetOutputCount();
  return up ? j > 0 : j < n - 1;
}

bool CItemHandle::IsValidLinkIndex(int i, int n) const {
  const CConnectorBase* c = GetConnector(i);
  return c && n >= 0 && n < c->GetLinkCount();
}

CLink* CItemHandle::GetLastInputLink(int i) const {
  if (!IsInputIndex(i)) return nullptr;
  const auto& links = m_item->GetInput(i)->GetLinks();
  return links.empty() ? nullptr : links.back();
}

PointF CItemHandle::GetConnectorPosition(int i, float z) const {
  const CConnectorBase* c = GetConnector(i);
  if (!c) return PointF(0, 0);
  const PointF p = c->GetPosition();
  return PointF(p.X * z, p.Y * z);
}

RectF CItemHandle::GetConnectorHotRect(int i, float z) const {
  const CConnectorBase* c = GetConnector(i);
  if (!c) return RectF();
  const RectF r = c->GetHotRect();
  return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z);
}

int CItemHandle::HitTestConnector(PointF window, float z) const {
  if (!m_item || z <= 0) return -1;
  const PointF grid(window.X / z, window.Y / z);
  for (int i = 0; i < GetConnectorCount(); ++i) {
    const CConnectorBase* c = GetConnector(i);
    if (!Inside(c->GetHotRect(), grid)) continue;
    return c->GetType() == ConnectorTypes::Invisible ? -1 : i;
  }
  return -1;
}

bool CItemHandle::IsInputLinked(int i) const {
  if (!IsInputIndex(i)) return false;
  return m_item->GetInput(i)->GetLinkCount() > 0;
}

int IndexOfItem(const CItemHandle& item, const std::vector<CItemHandle>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) return static_cast<int>(i);
  return -1;
}

bool LessByPosition(const CItemHandle& a, const CItemHandle& b) {
  const RectF ra = a.GetRect(1), rb = b.GetRect(1);
  return ra.X < rb.X || (ra.X == rb.X && ra.Y < rb.Y);
}

CItemHandle RetargetItemHandle(const CItemHandle& item, const CItemHandle& source, const CItemHandle& target) {
  if (!source.IsModule() || !target.IsModule()) return item == source ? target : CItemHandle();
  return CItemHandle(wb::RetargetItem(item.GetItem(), source.AsModule(), target.AsModule()));
}
