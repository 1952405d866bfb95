// The module's panel: its layout record, its place in the module's list of panels, the frame and
// the margins of its content rectangle.
#include "model/InstModuleGui.h"

#include <algorithm>
#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/InstCustom.h"

CInstModuleGui::CInstModuleGui(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool registering)
    : CInst(typeId, parent, position),
      m_propertyPanel(typeId == TypeIds::ModuleGui_1192 || typeId == TypeIds::ModuleGuiSupersed_400) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  if (row && row->presets.panelWidth)
    m_layout = wb::PanelLayout::WithOutline(row->presets.panelWidth, row->presets.panelHeight);
  if (registering && m_parent) m_parent->AddPanel(this);
}

CInstModuleGui::~CInstModuleGui() {
  if (m_parent && !IsSynthClosing()) m_parent->RemovePanel(this);
}

CInst* CInstModuleGui::Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position) {
  return new CInstModuleGui(typeId, parent, position, true);
}

// --- record ---

void CInstModuleGui::LoadData(CArchive& ar, int fileVersion) { m_layout.Load(ar, fileVersion, IsPropertyPanel()); }

void CInstModuleGui::SaveData(CArchive& ar) { m_layout.Save(ar, HasFrame()); }

// --- life in the module ---

void CInstModuleGui::Unregister(CInst*) {
  if (m_parent) m_parent->RemovePanel(this);
}

void CInstModuleGui::Register(CInst*) {
  if (m_parent && !m_parent->ListsPanel(this)) m_parent->AddPanel(this);
}

bool CInstModuleGui::ContainsPoint(float x, float y) {
  const Gdiplus::RectF& c = m_layout.content;
  return x >= c.X && x < c.X + c.Width && y >= c.Y && y < c.Y + c.Height;
}

Gdiplus::RectF CInstModuleGui::GetViewRect() const {
  if (!m_parent) return Gdiplus::RectF();
  return Gdiplus::RectF(m_layout.view.X, m_layout.view.Y, m_layout.content.Width, m_layout.content.Height);
}

bool CInstModuleGui::IsViewUnlinked() const {
  CConnectorOut* view = GetOutput(0);
  return !view || !view->HasLinks();
}

// --- inputs ---

bool CInstModuleGui::GetInput1Flag() {
  CConnectorIn* input = GetInput(1);
  return input && input->HasLinks() ? input->GetBoolean(NewTriggerId()) : m_input1Default;
}

bool CInstModuleGui::HasFrame() {
  if (IsPropertyPanel()) return true;
  CConnectorIn* hide = GetInput(2);
  return !(hide && hide->GetBoolean(NewTriggerId()));
}

void CInstModuleGui::L2R_TriggerId(DWORD triggerId, WORD inIndex) { OnTrigger(triggerId, inIndex); }

void CInstModuleGui::OnTrigger(DWORD, WORD inIndex) {
  if (inIndex != 2 || IsPropertyPanel()) return;
  CConnectorIn* hide = GetInput(2);
  const bool value = hide && hide->GetBoolean(NewTriggerId());
  if (value == m_layout.hideFrame) return;
  m_layout.hideFrame = value;
  ApplyFrameMargins();
}

// --- content rectangle ---

Gdiplus::RectF CInstModuleGui::MarginLimits() {
  const Gdiplus::SizeF& o = m_layout.outline;
  if (HasFrame()) return Gdiplus::RectF(1.0f, 1.0f, o.Width - 3.0f, o.Height - 1.0f);
  return Gdiplus::RectF(-1.0f, 0.0f, o.Width - 1.0f, o.Height);
}

// The limits as {left, top, right, bottom} in the rectangle's four fields.
void CInstModuleGui::ClampContent() {
  const Gdiplus::RectF limits = MarginLimits();
  const float left = limits.X, top = limits.Y, right = limits.Width, bottom = limits.Height;
  Gdiplus::RectF& c = m_layout.content;
  if (c.X < left) {
    c.Width -= left - c.X;
    c.X = left;
  }
  if (c.Y < top) {
    c.Height -= top - c.Y;
    c.Y = top;
  }
  c.X = std::min(c.X, right - c.Width);
  c.Width = std::max(1.0f, std::min(c.Width, right - c.X));
  c.Y = std::min(c.Y, bottom - c.Height);
  c.Height = std::max(1.0f, std::min(c.Height, bottom - c.Y));
}

void CInstModuleGui::UpdateEdgeFlags() {
  const Gdiplus::RectF limits = MarginLimits();
  const Gdiplus::RectF& c = m_layout.content;
  m_layout.edgeFlags = static_cast<BYTE>((c.X == limits.X ? 1 : 0) | (c.Y == limits.Y ? 2 : 0) |
                                         (c.X + c.Width == limits.Width ? 4 : 0) |
                                         (c.Y + c.Height == limits.Height ? 8 : 0));
}

void CInstModuleGui::TellViewAreaChanged() {
  if (!m_synth || PhasesOf(*m_synth).IsLoading()) return;
  if (CConnectorOut* view = GetOutput(0)) view->L2R_ViewAreaChanged(NewTriggerId());
}

void CInstModuleGui::ApplyFrameMargins() {
  const Gdiplus::RectF limits = MarginLimits();
  Gdiplus::RectF& c = m_layout.content;
  const BYTE edges = m_layout.edgeFlags;
  if (edges & 1) {
    const float right = c.X + c.Width;
    c.X = limits.X;
    c.Width = right - c.X;
  }
  if (edges & 2) {
    const float bottom = c.Y + c.Height;
    c.Y = limits.Y;
    c.Height = bottom - c.Y;
  }
  if (edges & 4) c.Width = limits.Width - c.X;
  if (edges & 8) c.Height = limits.Height - c.Y;
  ClampContent();
  TellViewAreaChanged();
}

void CInstModuleGui::SetContentRect(const Gdiplus::RectF& rect, bool updateFlags) {
  // Whole cells, ties to even (the default rounding mode).
  m_layout.content = Gdiplus::RectF(std::nearbyint(rect.X), std::nearbyint(rect.Y), std::nearbyint(rect.Width),
                                    std::nearbyint(rect.Height));
  ClampContent();
  ClampContent();
  if (!updateFlags) return;
  UpdateEdgeFlags();
  TellViewAreaChanged();
}
