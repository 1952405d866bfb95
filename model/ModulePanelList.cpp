// A module's panels: the list of panels that registered with it, which one it shows, its front
// panel while that is on, its two built-in chains and their record parts.
#include <algorithm>
#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "engine/RedrawQueue.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "model/PanelChains.h"
#include "platform/Archive.h"

namespace {

// A panel's outline size read truncated to whole cells (a damaged record's size kept in range).
int Cells(float size) { return static_cast<int>(std::clamp(size, -1.0e6f, 1.0e6f)); }

bool IsFront(const CInstModuleGui* panel) { return panel && !panel->IsPropertyPanel(); }
bool IsProperty(const CInstModuleGui* panel) { return panel && panel->IsPropertyPanel(); }

template <class Chain>
bool ChainOn(const std::unique_ptr<Chain>& chain) {
  return chain && chain->IsEnabled();
}

}  // namespace

// --- the list ---

void CInstCustom::AddPanel(CInstModuleGui* panel) {
  if (!panel) {
    m_shownPanel = m_frontPanel = nullptr;
    RebuildConnectors();
    return;
  }
  if (IsFront(panel) && ChainOn(m_frontChain)) m_frontChain->Suspend();
  if (IsProperty(panel) && ChainOn(m_propertyChain)) m_propertyChain->Suspend();
  m_panels.push_back(panel);
  if (IsProperty(panel)) return;
  m_shownPanel = m_frontPanel = panel;
  panel->ApplyFrameMargins();
  RebuildConnectors();
}

void CInstCustom::RemovePanel(CInstModuleGui* panel) {
  // A panel that left already (unregistered, then destroyed) changes nothing more.
  if (!panel || (!ListsPanel(panel) && panel != m_shownPanel && panel != m_frontPanel)) return;
  if (IsFront(panel) && m_frontChain && panel != m_frontChain->GetPanel() && m_frontChain->IsSuspended())
    m_frontChain->SetEnabled(true);
  if (IsProperty(panel) && m_propertyChain && panel != m_propertyChain->GetPanel() && m_propertyChain->IsSuspended())
    m_propertyChain->SetEnabled(true);
  if (panel == m_shownPanel) m_shownPanel = nullptr;
  std::erase(m_panels, panel);
  if (panel == m_frontPanel)
    m_frontPanel = nullptr;
  else
    m_shownPanel = m_frontPanel;
}

bool CInstCustom::ListsPanel(const CInstModuleGui* panel) const {
  return std::find(m_panels.begin(), m_panels.end(), panel) != m_panels.end();
}

void CInstCustom::RelayoutPanel() {
  if (m_shownPanel) m_shownPanel->ApplyFrameMargins();
  RebuildConnectors();
}

// --- queries ---

CInstModuleGui* CInstCustom::GetFrontPanel() const {
  auto it = std::find_if(m_panels.begin(), m_panels.end(), IsFront);
  return it == m_panels.end() ? nullptr : *it;
}

CInstModuleGui* CInstCustom::GetPropertyPanel() const {
  auto it = std::find_if(m_panels.begin(), m_panels.end(), IsProperty);
  return it == m_panels.end() ? nullptr : *it;
}

int CInstCustom::CountFrontPanels() const {
  return static_cast<int>(std::count_if(m_panels.begin(), m_panels.end(), IsFront));
}

bool CInstCustom::IsShowingPropertyPanel() const { return IsProperty(m_shownPanel); }
bool CInstCustom::IsFrontPanelChainOn() const { return ChainOn(m_frontChain); }
bool CInstCustom::IsPropertyPanelChainOn() const { return ChainOn(m_propertyChain); }
bool CInstCustom::CanToggleFrontPanelChain() const { return IsFrontPanelChainOn() || !HasFrontPanel(); }
bool CInstCustom::CanTogglePropertyPanelChain() const { return IsPropertyPanelChainOn() || !HasPropertyPanelEntry(); }

bool CInstCustom::IsPanelEnabled() const {
  const CInstModuleGui* front = GetFrontPanel();
  return front && front->IsEnabled();
}

void CInstCustom::SetPanelEnabled(bool on) {
  if (CInstModuleGui* front = GetFrontPanel()) front->SetEnabled(on);
}

bool CInstCustom::PanelHasFrame() const { return !m_shownPanel || m_shownPanel->HasFrame(); }

bool CInstCustom::HasPanelFlag(int bit) const {
  return m_shownPanel && (m_shownPanel->GetLayout().edgeFlags & bit) != 0;
}

void CInstCustom::SetPanelRect(const Gdiplus::RectF& rect) {
  if (m_shownPanel) m_shownPanel->SetContentRect(rect, true);
}

CInst* CInstCustom::GetFrontChainPanel() const { return m_frontChain ? m_frontChain->GetPanel() : nullptr; }
CInst* CInstCustom::GetFrontChainInput() const { return m_frontChain ? m_frontChain->GetInput() : nullptr; }
CInst* CInstCustom::GetFrontChainOutput() const { return m_frontChain ? m_frontChain->GetOutput() : nullptr; }
CInst* CInstCustom::GetPropertyChainPanel() const { return m_propertyChain ? m_propertyChain->GetPanel() : nullptr; }
CInst* CInstCustom::GetPropertyChainOutput() const { return m_propertyChain ? m_propertyChain->GetOutput() : nullptr; }

CInst* CInstCustom::GetChainMember(int k) const {
  switch (k) {
    case 0: return GetFrontChainPanel();
    case 1: return GetFrontChainInput();
    case 2: return GetFrontChainOutput();
    case 3: return GetPropertyChainPanel();
    case 4: return GetPropertyChainOutput();
    default: return nullptr;
  }
}

int CInstCustom::ChainMemberIndex(const CInst* component) const {
  if (!component) return -1;
  for (int k = 0; k < 5; ++k)
    if (GetChainMember(k) == component) return k;
  return -1;
}

void CInstCustom::OnMouse(CGuiMouseEvent* event) {
  if (m_shownPanel) m_shownPanel->OnMouse(event);
}

CMousePositionInfo* CInstCustom::GetItemAt(Gdiplus::PointF point) {
  if (!m_shownPanel) return nullptr;
  const Gdiplus::RectF& c = m_shownPanel->GetLayout().content;
  if (point.X < c.X || point.X >= c.X + c.Width || point.Y < c.Y || point.Y >= c.Y + c.Height) return nullptr;
  return m_shownPanel->GetMousePositionInfo(Gdiplus::PointF(point.X - c.X, point.Y - c.Y));
}

bool CInstCustom::ContainsPoint(float x, float y) { return m_shownPanel && m_shownPanel->ContainsPoint(x, y); }

Gdiplus::RectF CInstCustom::GetGuiRect() const {
  return m_shownPanel ? m_shownPanel->GetLayout().content : Gdiplus::RectF();
}

Gdiplus::SizeF CInstCustom::GetEditorCells() const {
  if (m_shownPanel) return Gdiplus::SizeF(m_shownPanel->GetLayout().content.Width, m_shownPanel->GetLayout().content.Height);
  return Gdiplus::SizeF(static_cast<float>(m_width), static_cast<float>(m_height));
}

int CInstCustom::GetOutlineWidth() const {
  return m_shownPanel ? Cells(m_shownPanel->GetOutlineSize().Width) : m_width;
}

int CInstCustom::GetOutlineHeight() const {
  return m_shownPanel ? Cells(m_shownPanel->GetOutlineSize().Height) : m_height;
}

// --- the chains ---

void CInstCustom::EnableFrontPanelChain() {
  if (HasFrontPanel()) return;
  if (m_frontChain) {
    m_frontChain->SetEnabled(true);
    return;
  }
  m_frontChain = std::make_unique<CFrontPanelChain>(this);
  // A new chain joins the views around it as an enabled one does (a load resolves its links
  // when it is done).
  if (m_synth && PhasesOf(*m_synth).IsLoading()) return;
  RelinkNameGroup(m_frontChain->GetInput(), ConnectorTypes::View, CString());
  RelinkNameGroup(m_frontChain->GetOutput(), ConnectorTypes::View, CString());
}

void CInstCustom::DisableFrontPanelChain() {
  if (!IsFrontPanelChainOn()) return;
  m_frontChain->SetEnabled(false);
  m_height = 3;
  RelayoutPanel();
}

void CInstCustom::EnablePropertyPanelChain() {
  if (HasPropertyPanelEntry()) return;
  if (m_propertyChain)
    m_propertyChain->SetEnabled(true);
  else
    m_propertyChain = std::make_unique<CPropertyPanelChain>(this);
}

void CInstCustom::DisablePropertyPanelChain() {
  if (!IsPropertyPanelChainOn()) return;
  m_propertyChain->SetEnabled(false);
  RelayoutPanel();
}

// --- switching panels ---

namespace {

// The schematic window that shows a module (its parent is the module open in the editor), with
// its zoom and scroll; no view otherwise.
struct ModuleWindow {
  ISchematicView* view = nullptr;
  float zoom = 0.0f;
  Gdiplus::PointF scroll;
};

ModuleWindow WindowOf(CSynth* synth, CInstCustom* module) {
  if (!synth || !module->GetParent()) return {};
  IEditorSession& session = SessionOf(*synth);
  ISchematicView* view = session.GetSchematicView();
  if (!view || module->GetParent() != session.GetCurrentModule() || view->GetViewZoom() <= 0.0f) return {};
  return {view, view->GetViewZoom(), view->GetViewOffset()};
}

// The module's body in the view's pixels (not scrolled), each edge at the nearest whole pixel.
Gdiplus::RectF BodyPixels(CInstCustom* module, float z) {
  const float left = std::round((module->GetX() - 1.0f) * z), top = std::round(module->GetY() * z);
  const float right = std::round((module->GetX() - 1.0f + static_cast<float>(module->GetOutlineWidth())) * z);
  const float bottom = std::round((module->GetY() + static_cast<float>(module->GetOutlineHeight())) * z);
  return Gdiplus::RectF(left, top, right - left, bottom - top);
}

// Redraws, now, the union of two body rectangles widened by half a cell (whole pixels) on
// every side.
void RedrawUnion(CSynth& synth, CInstCustom* module, const ModuleWindow& window, const Gdiplus::RectF& a,
                 const Gdiplus::RectF& b) {
  Gdiplus::RectF both;
  Gdiplus::RectF::Union(both, a, b);
  const float margin = std::trunc(window.zoom * 0.5f);
  both = Gdiplus::RectF(both.X - margin, both.Y - margin, both.Width + 2 * margin, both.Height + 2 * margin);
  RedrawsOf(synth).RedrawImmediately(module, &both, false);
}

// One step of `value` towards `target` by at most `step`.
int StepTowards(int value, int target, int step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

void CInstCustom::ToggleFrontPanel() {
  CInstModuleGui* next = nullptr;
  if (IsShowingPropertyPanel()) {
    m_propertiesPinned = false;
    ClosePropertiesTree();
    RelinkPropertiesOutputs();
    next = m_frontPanel ? nullptr : GetFrontPanel();
  } else if (!m_shownPanel) {
    next = GetFrontPanel();
  }
  m_frontPanel = next;
  const int w0 = GetOutlineWidth(), h0 = GetOutlineHeight();
  m_shownPanel = next;
  if (m_synth && wb::AnimateModules()) AnimateOutline(w0, h0, false);
  if (m_shownPanel) m_shownPanel->ApplyFrameMargins();
  RebuildConnectors();
}

void CInstCustom::TogglePropertyPanel() {
  m_propertiesPinned = false;
  CInstModuleGui* before = m_shownPanel;
  CInstModuleGui* next = IsProperty(before) ? m_frontPanel : GetPropertyPanel();
  if (IsProperty(next)) {
    ApplyPropertiesTree();
    RelinkPropertiesOutputs();
    TriggerPropertiesTree();
  }
  if (IsProperty(before)) {
    ClosePropertiesTree();
    RelinkPropertiesOutputs();
  }
  // A module outside an engine (a template being built) keeps its face.
  if (!m_synth) return;
  if (!wb::AnimateModules()) {
    SwitchShownPanelAtOnce(next);
    return;
  }
  const int w0 = GetOutlineWidth(), h0 = GetOutlineHeight();
  m_shownPanel = next;
  AnimateOutline(w0, h0, true);
}

void CInstCustom::SwitchShownPanelAtOnce(CInstModuleGui* next) {
  const ModuleWindow window = WindowOf(m_synth, this);
  const Gdiplus::RectF before = window.view ? BodyPixels(this, window.zoom) : Gdiplus::RectF();
  m_shownPanel = next;
  if (next) next->ApplyFrameMargins();
  RebuildConnectors();
  if (window.view) RedrawUnion(*m_synth, this, window, before, BodyPixels(this, window.zoom));
}

void CInstCustom::AnimateOutline(int w0, int h0, bool openShifts) {
  CInstModuleGui* next = m_shownPanel;
  const bool opensProperties = IsProperty(next);
  // The panel keeps its own outline and content; the steps pass through smaller or larger ones.
  const Gdiplus::SizeF fullOutline = next ? next->GetOutlineSize() : Gdiplus::SizeF();
  const Gdiplus::RectF content = next ? next->GetLayout().content : Gdiplus::RectF();
  const BYTE edgeFlags = next ? next->GetLayout().edgeFlags : 0;
  const int w1 = GetOutlineWidth(), h1 = GetOutlineHeight();
  // Larger outlines take larger steps (a speed below one cell still moves).
  int m = std::max(w0 * h0, w1 * h1) / 400;
  if (m < 2) m = 1;
  const int step = std::max(1, wb::ModuleAnimationSpeed()) * m;
  const ModuleWindow window = WindowOf(m_synth, this);

  auto setOutline = [&](int w, int h) {
    if (next) {
      next->SetOutlineSize(Gdiplus::SizeF(static_cast<float>(w), static_cast<float>(h)));
      next->Layout().edgeFlags = edgeFlags;
      next->SetContentRect(content, false);
    } else {
      m_width = w;
      m_height = h;
    }
    RelayoutPanel();
  };
  // Room for an opening property panel, given back as it closes: along x (horizontal) or y.
  auto shift = [&](bool horizontal) {
    BYTE& opened = horizontal ? m_openShiftX : m_openShiftY;
    if (!opensProperties) {
      if (opened == 0) return;
      const int back = std::min(step, static_cast<int>(opened));
      Move(horizontal ? static_cast<float>(back) : 0.0f, horizontal ? 0.0f : static_cast<float>(back));
      opened = static_cast<BYTE>(opened - back);
      return;
    }
    if (!window.view) return;
    const Gdiplus::SizeF client = window.view->GetClientSize();
    const Gdiplus::RectF body = BodyPixels(this, window.zoom);
    const float beyond = horizontal ? body.GetRight() - window.scroll.X - client.Width
                                    : body.GetBottom() - window.scroll.Y - client.Height;
    if ((horizontal ? client.Width : client.Height) <= 0.0f || beyond <= 0.0f) return;
    // The shift is kept in a byte: the module moves no further than it can come back.
    const int k = std::min(static_cast<int>(beyond / window.zoom) + 1, 255 - static_cast<int>(opened));
    const int at = horizontal ? GetX() : GetY();
    if (k <= 0 || at - k <= 0) return;
    Move(horizontal ? static_cast<float>(-k) : 0.0f, horizontal ? 0.0f : static_cast<float>(-k));
    opened = static_cast<BYTE>(opened + k);
  };
  auto phase = [&](int& value, int target, bool horizontal, int& w, int& h) {
    while (value != target) {
      const Gdiplus::RectF before = window.view ? BodyPixels(this, window.zoom) : Gdiplus::RectF();
      value = StepTowards(value, target, step);
      setOutline(w, h);
      if (openShifts) shift(horizontal);
      if (window.view) RedrawUnion(*m_synth, this, window, before, BodyPixels(this, window.zoom));
    }
  };
  int w = w0, h = h0;
  // The steps start from the outline the window shows.
  if (w0 != w1 || h0 != h1) setOutline(w0, h0);
  phase(w, w1, true, w, h);
  phase(h, h1, false, w, h);
  // The panel ends with exactly the outline and content it had, laid out.
  if (next) {
    next->SetOutlineSize(fullOutline);
    next->Layout().edgeFlags = edgeFlags;
    next->SetContentRect(content, false);
    RelayoutPanel();
  }
}

namespace {

// The walk of the property editors: into every module that has no property panel of its own.
template <class Visit>
void WalkProperties(CInstCustom* module, Visit visit) {
  for (CInst* component : module->GetContents()->GetComponents()) {
    if (!component) continue;
    if (component->IsPropertyEnabled())
      visit(component);
    else if (component->IsInstCustom() && !static_cast<CInstCustom*>(component)->HasPropertyPanelEntry())
      WalkProperties(static_cast<CInstCustom*>(component), visit);
  }
}

}  // namespace

void CInstCustom::ApplyPropertiesTree() {
  WalkProperties(this, [](CInst* c) { c->OpenEditor(); });
}

void CInstCustom::ClosePropertiesTree() {
  WalkProperties(this, [](CInst* c) { c->CloseEditor(); });
}

void CInstCustom::TriggerPropertiesTree() {
  for (CInst* component : m_contents->GetComponents()) {
    if (!component) continue;
    if (component->IsPropertyEnabled())
      component->TriggerEditor();
    else if (component->IsInstCustom())
      static_cast<CInstCustom*>(component)->TriggerPropertiesTree();
  }
}

// --- the record ---

BYTE CInstCustom::GetPanelMode() const {
  if (!m_shownPanel) return 0;
  if (!IsProperty(m_shownPanel)) return 254;
  return m_frontPanel ? 3 : 1;
}

void CInstCustom::ChoosePanels(BYTE mode) {
  m_frontPanel = nullptr;
  switch (mode) {
    case 0:
      m_shownPanel = nullptr;
      break;
    case 1:
    case 3:
      m_shownPanel = GetPropertyPanel();
      if (mode == 3) m_frontPanel = GetFrontPanel();
      ApplyPropertiesTree();
      break;
    default:
      m_shownPanel = m_frontPanel = GetFrontPanel();
      break;
  }
}

namespace {

// A set chain flag: the chain is enabled (made when absent) unless the module lists its own
// panel of that kind; then the record goes into the chain as it is. A module that lists its own
// panel and has no chain yet reads the record into a new chain that it then disables, so that the
// archive stays in step and the flag's chain is kept (switched off).
template <class Chain>
void ReadChain(CInstCustom* module, std::unique_ptr<Chain>& chain, bool ownPanel, CArchive& ar, int fileVersion) {
  if (!ownPanel) {
    if (chain)
      chain->SetEnabled(true);
    else
      chain = std::make_unique<Chain>(module);
  } else if (!chain) {
    chain = std::make_unique<Chain>(module);
    chain->SetEnabled(false);
  }
  chain->Load(ar, fileVersion);
}

}  // namespace

void CInstCustom::LoadPanelChains(CArchive& ar, int fileVersion) {
  bool on = false;
  ar >> on;
  if (on) {
    ReadChain(this, m_frontChain, HasFrontPanel(), ar, fileVersion);
    // Pasted or duplicated rather than loaded with a schematic: after the panels already there.
    if (m_synth && !PhasesOf(*m_synth).IsLoading()) {
      CInstWirelessInStatic* input = m_frontChain->GetInput();
      input->SetOrderValue(static_cast<short>(input->GetOrderValue() + 10000));
    }
  }
  ar >> on;
  if (on) ReadChain(this, m_propertyChain, HasPropertyPanelEntry(), ar, fileVersion);
}

void CInstCustom::SavePanelChains(CArchive& ar) {
  ar << IsFrontPanelChainOn();
  if (IsFrontPanelChainOn()) m_frontChain->Save(ar);
  ar << IsPropertyPanelChainOn();
  if (IsPropertyPanelChainOn()) m_propertyChain->Save(ar);
}
