// The actions on a module's state and on front-panel items: sync group, component data, the
// panel toggles, the front-panel rectangle, and the position, size and alignment of panels shown
// inside an edited front panel.
#include <algorithm>
#include <tuple>

#include "editor/actions/Actions.h"
#include "editor/items/ItemHandle.h"
#include "editor/items/PanelReferences.h"
#include "editor/view/SchematicView.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/PanelChains.h"
#include "model/StateData.h"

namespace {

// The same panel inside the target; a record without owner when it has no counterpart there.
COwnerItemList RetargetPanel(const COwnerItemList& item, const CItemHandle& source, const CItemHandle& target) {
  // Only the owner is mapped; the transforms are copied unchanged. Callers must test the owner
  // before they use the record.
  COwnerItemList moved;
  moved.owner = RetargetItemHandle(CItemHandle(item.owner), source, target).GetItem();
  moved.transforms = item.transforms;
  return moved;
}

}  // namespace

// --- Change Sync ---

CSchematicActionChangeSync::CSchematicActionChangeSync(CSchematicView* view, const std::vector<CItemHandle>& modules,
                                                       short id, bool skipWindowRefresh)
    : CActionOf(view), m_modules(modules), m_newId(id), m_skipWindowRefresh(skipWindowRefresh) {
  // The old ids are read at construction, in the order of m_modules, so that index i names a
  // module and its id in both lists.
  for (const CItemHandle& module : m_modules) m_oldIds.push_back(module.Sync().GetSyncId());
}

void CSchematicActionChangeSync::Do(int, int) {
  for (const CItemHandle& module : m_modules) module.Sync().SetSyncId(m_newId);
}

void CSchematicActionChangeSync::Undo(int, int) {
  // Each module gets its own former id, as the modules may have been in different groups before
  // they received the common one.
  for (size_t i = 0; i < m_modules.size(); ++i) m_modules[i].Sync().SetSyncId(static_cast<short>(m_oldIds[i]));
}

// --- Change Data ---

CSchematicActionChangeData::CSchematicActionChangeData(CSchematicView* view, const CItemHandle& item,
                                                       CStateData* oldData, CStateData* newData, bool needsRelink)
    : CActionOf(view), m_item(item), m_oldData(oldData), m_newData(newData), m_needsRelink(needsRelink) {}

// Defaulted here, where StateData.h makes CStateData a complete type, which deleting the held data
// requires.
CSchematicActionChangeData::~CSchematicActionChangeData() = default;

void CSchematicActionChangeData::Do(int, int) {
  // An empty item or absent data makes this a no-op. The action keeps the data and passes only a
  // pointer, so the same object serves when the edit is applied again.
  if (!m_item.IsEmpty() && m_newData) m_item.GetItem()->SetData(m_newData.get());
}

void CSchematicActionChangeData::Undo(int, int) {
  if (!m_item.IsEmpty() && m_oldData) m_item.GetItem()->SetData(m_oldData.get());
}

CSchematicAction* CSchematicActionChangeData::CloneForSyncCopy(const CItemHandle& source,
                                                               const CItemHandle& target) const {
  const CItemHandle item = RetargetItemHandle(m_item, source, target);
  // Only a component of the same kind takes the data.
  if (item.IsEmpty() || m_item.IsEmpty() || item.GetTypeId() != m_item.GetTypeId()) return nullptr;
  // Each copy's action gets its own clones, since every action frees the data it holds; absent
  // data stays absent. The null returned above means that this copy gets no action.
  return InCopy(new CSchematicActionChangeData(m_view, item, m_oldData ? m_oldData->Clone() : nullptr,
                                               m_newData ? m_newData->Clone() : nullptr, m_needsRelink),
                source, target);
}

// --- the panel toggles ---

namespace {

// The panels of a module: those that registered with it and those of its built-in chains.
std::vector<CInstModuleGui*> PanelsOf(const CInstCustom* module) {
  // Works on a copy of the module's list. A chain's panel is added only if it is not in there yet,
  // so that no layout is saved or restored twice.
  std::vector<CInstModuleGui*> panels = module->GetPanels();
  for (const CPanelChain* chain : {static_cast<const CPanelChain*>(module->GetFrontChain()),
                                   static_cast<const CPanelChain*>(module->GetPropertyChain())})
    if (chain && chain->GetPanel() && std::find(panels.begin(), panels.end(), chain->GetPanel()) == panels.end())
      panels.push_back(chain->GetPanel());
  return panels;
}

}  // namespace

void CModulePlace::Take(const CItemHandle& item) {
  CInstCustom* module = item.AsModule();
  // For an item that is not a module, taken stays false and Give does nothing, instead of applying
  // numbers that were never read.
  taken = module != nullptr;
  panels.clear();
  if (!module) return;
  x = module->GetX();
  y = module->GetY();
  width = module->GetWidth();
  height = module->GetHeight();
  std::tie(shiftX, shiftY) = module->GetOpenShift();
  pinned = module->ArePropertiesPinned();
  // Each layout is stored beside its panel's pointer, which Give later uses to find out whether
  // that panel is still there.
  for (CInstModuleGui* panel : PanelsOf(module)) panels.emplace_back(panel, panel->GetLayout());
}

void CModulePlace::Give(const CItemHandle& item) const {
  CInstCustom* module = item.AsModule();
  if (!taken || !module) return;
  // Move takes a distance, not a position: with x saved as 40 and the module now at 55 it is moved
  // by -15. A module that has not moved gets 0.
  module->Move(static_cast<float>(x - module->GetX()), static_cast<float>(y - module->GetY()));
  module->SetOwnSize(width, height);
  module->SetOpenShift(shiftX, shiftY);
  module->SetPropertiesPinned(pinned);
  // A panel that went since is only compared, never reached through the kept pointer.
  const std::vector<CInstModuleGui*> now = PanelsOf(module);
  for (const auto& [panel, layout] : panels)
    if (std::find(now.begin(), now.end(), panel) != now.end()) panel->RestoreLayout(layout);
  // The connectors are rebuilt last, when position, size and panel layouts are all back.
  module->RebuildConnectors();
}

CSchematicActionChangeFrontPanelState::CSchematicActionChangeFrontPanelState(CSchematicView* view,
                                                                             const CItemHandle& module, int oldState,
                                                                             int newState)
    : CActionOf(view), m_item(module), m_oldState(oldState), m_newState(newState) {}

void CSchematicActionChangeFrontPanelState::Do(int, int) {
  // The size is read before the toggle, because the toggle can change it and Undo has no other
  // source for it.
  if (CInstCustom* module = m_item.AsModule()) {
    m_ownWidth = module->GetWidth();
    m_ownHeight = module->GetHeight();
  }
  m_item.Panels().TogglePropertyPanel();
}

// Switching a chain off gives the module a height of its own; switched back, the module has
// the size it had before.
void CSchematicActionChangeFrontPanelState::Undo(int, int) {
  // The toggle is its own reverse, so Undo calls the same method as Do. The size has to be set
  // after it, or the toggle would overwrite it.
  m_item.Panels().TogglePropertyPanel();
  if (CInstCustom* module = m_item.AsModule()) {
    module->SetOwnSize(m_ownWidth, m_ownHeight);
    module->RebuildConnectors();
  }
}

// Runs alike in both directions: either way the toggle has changed which panel components take
// part in wireless links.
void CSchematicActionChangeFrontPanelState::Phase1(int, int) {
  m_item.Wireless().RelinkAllWireless();
  m_item.Wireless().RelinkOldWirelessGroup();
}

CSchematicAction* CSchematicActionChangeFrontPanelState::CloneForSyncCopy(const CItemHandle& source,
                                                                          const CItemHandle& target) const {
  // The saved size is not handed over; the new action reads it from its own module when it is
  // done.
  return InCopy(new CSchematicActionChangeFrontPanelState(m_view, RetargetItemHandle(m_item, source, target),
                                                          m_oldState, m_newState),
                source, target);
}

CSchematicActionChangePropertyPanelState::CSchematicActionChangePropertyPanelState(CSchematicView* view,
                                                                                   const CItemHandle& module,
                                                                                   int oldState, int newState)
    : CActionOf(view), m_item(module), m_oldState(oldState), m_newState(newState) {}

void CSchematicActionChangePropertyPanelState::Do(int, int) {
  // The place is taken before the first change, as each of the steps below can alter the module's
  // size or panels.
  m_before.Take(m_item);
  // The property panel's wireless links are undone while the panel is still in its old state,
  // ahead of the toggle.
  m_item.Panels().UnlinkPropertyWireless();
  m_item.Panels().ToggleOldPropertyPanel();
  // Asked only after the toggle, so the answer is for the panel list that the toggle left behind.
  if (m_item.Panels().ListHasSupersededGui()) m_item.Panels().ShowSupersededPanel();
}

void CSchematicActionChangePropertyPanelState::Undo(int, int) {
  // Toggles back first and then restores the place, so that size and layouts set by the toggle do
  // not outlast the undo.
  m_item.Panels().ToggleOldPropertyPanel();
  m_before.Give(m_item);
}

CSchematicAction* CSchematicActionChangePropertyPanelState::CloneForSyncCopy(const CItemHandle& source,
                                                                             const CItemHandle& target) const {
  return InCopy(new CSchematicActionChangePropertyPanelState(m_view, RetargetItemHandle(m_item, source, target),
                                                             m_oldState, m_newState),
                source, target);
}

// --- Toggle Minimize ---

CSchematicActionToggleMinimize::CSchematicActionToggleMinimize(CSchematicView* view, const CItemHandle& module)
    : CActionOf(view), m_item(module) {}

void CSchematicActionToggleMinimize::Do(int, int) {
  CInstCustom* module = m_item.AsModule();
  if (!module) return;
  // The mode is kept apart from the place, because CModulePlace holds size and layouts but not
  // which panels are chosen.
  m_panelMode = module->GetPanelMode();
  m_before.Take(m_item);
  m_item.Panels().ShowRegularPanel();
}

void CSchematicActionToggleMinimize::Undo(int, int) {
  CInstCustom* module = m_item.AsModule();
  if (!module) return;
  // The switch back shows the regular panel or none; a property panel it closed is chosen again.
  m_item.Panels().ShowRegularPanel();
  // ChoosePanels is called only if the switch ended in another mode than the saved one. The place
  // is given back after it, since choosing panels can change the size again.
  if (module->GetPanelMode() != m_panelMode) module->ChoosePanels(static_cast<BYTE>(m_panelMode));
  m_before.Give(m_item);
}

CSchematicAction* CSchematicActionToggleMinimize::CloneForSyncCopy(const CItemHandle& source,
                                                                   const CItemHandle& target) const {
  // Mode and place are left out, as Do reads both from the copy's own module.
  return InCopy(new CSchematicActionToggleMinimize(m_view, RetargetItemHandle(m_item, source, target)), source, target);
}

// --- the properties button ---

CSchematicActionSwitchProperties::CSchematicActionSwitchProperties(CSchematicView* view,
                                                                   const std::vector<CItemHandle>& modules,
                                                                   bool switchPanels, int pin)
    : CActionOf(view), m_switch(switchPanels), m_pin(pin) {
  // Handles that are not modules are dropped here. The state of the others is not read yet; Do
  // fills it in.
  for (const CItemHandle& h : modules)
    if (h.IsModule()) m_modules.push_back(Before{h});
}

void CSchematicActionSwitchProperties::Do(int, int) {
  for (Before& b : m_modules) {
    CInstCustom* module = b.module.AsModule();
    if (!module) continue;
    // Mode and place are read before anything is changed, and anew each time Do runs, so Undo
    // returns to the state just before that run.
    b.panelMode = module->GetPanelMode();
    b.place.Take(b.module);
    // Whether the switch took place is noted per module. In a mixed selection only those with a
    // superseded panel are switched, and Undo must not switch the rest.
    b.switched = m_switch && b.module.Panels().ListHasSupersededGui();
    if (b.switched) b.module.Panels().ShowSupersededPanel();
    // A negative m_pin leaves the pinning as it is, 0 unpins and a positive value pins. Undo needs
    // no step of its own for this, because the saved place includes the pinned state.
    if (m_pin >= 0) module->SetPropertiesPinned(m_pin != 0);
  }
}

void CSchematicActionSwitchProperties::Undo(int, int) {
  // Goes backwards, so that the state saved first is restored last. If a module were listed twice,
  // its second entry would hold the state after the first change; in this order the first entry
  // still has the final word.
  for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) {
    CInstCustom* module = it->module.AsModule();
    if (!module) continue;
    // The panel switch is reversed before the place is given back, as switching can alter the size
    // and layouts.
    if (it->switched) {
      it->module.Panels().ShowSupersededPanel();
      if (module->GetPanelMode() != it->panelMode) module->ChoosePanels(static_cast<BYTE>(it->panelMode));
    }
    it->place.Give(it->module);
  }
}

// --- Change Show in Parent ---

CSchematicActionChangeShowInParent::CSchematicActionChangeShowInParent(CSchematicView* view,
                                                                       const std::vector<CItemHandle>& modules,
                                                                       bool shown)
    : CActionOf(view), m_shown(shown) {
  // Keeps only modules that have a regular panel and whose setting really changes. Asked to show
  // three modules of which one is shown already, the action holds two, so Undo can hide everything
  // in the list without touching the third.
  for (const CItemHandle& h : modules)
    if (h.Panels().HasRegularPanel() && h.Panels().IsPanelEnabled() != shown) m_modules.push_back(h);
}

void CSchematicActionChangeShowInParent::Do(int, int) {
  for (const CItemHandle& h : m_modules) h.Panels().SetPanelEnabled(m_shown);
}

void CSchematicActionChangeShowInParent::Undo(int, int) {
  for (const CItemHandle& h : m_modules) h.Panels().SetPanelEnabled(!m_shown);
}

// --- Resize Front Panel ---

CSchematicActionResizeFrontPanel::CSchematicActionResizeFrontPanel(CSchematicView* view, const CItemHandle& module,
                                                                   const Gdiplus::RectF& newRect)
    : CActionOf(view), m_item(module), m_newRect(newRect), m_zoom(view ? view->GetZoom() : 1.0f) {
  // The place is taken at construction, so the action must be created before the panel gets its
  // new size.
  m_before.Take(m_item);
}

void CSchematicActionResizeFrontPanel::Do(int, int) {
  // The rectangle goes in together with the zoom stored at construction, not the view's present
  // one, so applying it again after a zoom change gives the same size.
  if (m_view) m_item.Panels().SetPanelRect(m_newRect, m_zoom);
}

void CSchematicActionResizeFrontPanel::Undo(int, int) {
  // Restores the whole saved place rather than just the rectangle, because resizing the panel can
  // also change the module's size and connectors. Without a view Do changed nothing, so nothing is
  // put back.
  if (m_view) m_before.Give(m_item);
}

CSchematicAction* CSchematicActionResizeFrontPanel::CloneForSyncCopy(const CItemHandle& source,
                                                                     const CItemHandle& target) const {
  auto* clone = new CSchematicActionResizeFrontPanel(m_view, RetargetItemHandle(m_item, source, target), m_newRect);
  // Replaces the zoom that the constructor has just read from the view: the new rectangle belongs
  // to the zoom of the first action.
  clone->m_zoom = m_zoom;
  return InCopy(clone, source, target);
}

// --- front-panel items ---

CSchematicGuiActionMoveItems::CSchematicGuiActionMoveItems(CSchematicView* view, std::vector<COwnerItemList>& items,
                                                           Gdiplus::PointF offset)
    : CActionOf(view, items.empty() ? nullptr : items.front().owner),
      m_items(std::move(items)),
      m_offset(offset),
      m_zoom(view ? view->GetZoom() : 1.0f) {
  // The action takes over the caller's list. A vector that was moved from has unspecified content,
  // so clearing it gives the caller a definite empty one.
  items.clear();
  // The property editor showing a moved panel stays open while the action refers to it.
  for (const COwnerItemList& item : m_items) CItemHandle(wb::PanelOf(item)).KeepEnclosingEditorOpen();
}

void CSchematicGuiActionMoveItems::Do(int, int) {
  if (!m_view) return;
  const float z = m_zoom;
  // The offset is in zoomed units and is divided to get panel units: 30 at zoom 2 moves the panels
  // by 15.
  wb::MovePanels(m_items, Gdiplus::PointF(m_offset.X / z, m_offset.Y / z));
}

void CSchematicGuiActionMoveItems::Undo(int, int) {
  if (!m_view) return;
  // The stored zoom makes the way back as long as the way out. An offset of 30 made at zoom 2 is
  // undone by -15 even if the view is at zoom 4 by then.
  const float z = m_zoom;
  wb::MovePanels(m_items, Gdiplus::PointF(-m_offset.X / z, -m_offset.Y / z));
}

CSchematicAction* CSchematicGuiActionMoveItems::CloneForSyncCopy(const CItemHandle& source,
                                                                 const CItemHandle& target) const {
  // Panels without a counterpart in the target are left out and the others still move. The list
  // may end up empty, in which case the constructor passes no owner to its base.
  std::vector<COwnerItemList> items;
  for (const COwnerItemList& item : m_items) {
    COwnerItemList moved = RetargetPanel(item, source, target);
    if (moved.owner) items.push_back(moved);
  }
  auto* clone = new CSchematicGuiActionMoveItems(m_view, items, m_offset);
  clone->m_zoom = m_zoom;
  return InCopy(clone, source, target);
}

// The old rectangle is read here, so the action must be built while the panel still has it.
CSchematicGuiActionResizeItem::CSchematicGuiActionResizeItem(CSchematicView* view, const COwnerItemList& item,
                                                             const Gdiplus::RectF& newRect)
    : CActionOf(view, item.owner), m_item(item), m_newRect(newRect), m_oldRect(wb::GetPanelRect(item)) {}

void CSchematicGuiActionResizeItem::Do(int, int) {
  // The rectangle is used as given, with no division by a zoom as in the move action.
  if (m_view) wb::SetPanelRect(m_item, m_newRect);
}

void CSchematicGuiActionResizeItem::Undo(int, int) {
  if (m_view) wb::SetPanelRect(m_item, m_oldRect);
}

CSchematicAction* CSchematicGuiActionResizeItem::CloneForSyncCopy(const CItemHandle& source,
                                                                  const CItemHandle& target) const {
  const COwnerItemList moved = RetargetPanel(m_item, source, target);
  if (!moved.owner) return nullptr;
  // The new action reads the old rectangle from the copy's own panel, so its undo restores that
  // panel's size even where it differed from the source.
  return InCopy(new CSchematicGuiActionResizeItem(m_view, moved, m_newRect), source, target);
}

// The old value is read from the panel instead of being taken as the opposite of the new one. If
// the flag was already set and is set again, Undo leaves it set.
CSchematicGuiActionChangeItemAlignment::CSchematicGuiActionChangeItemAlignment(CSchematicView* view,
                                                                               const COwnerItemList& item, int flag,
                                                                               bool value)
    : CActionOf(view, item.owner),
      m_item(item),
      m_flag(flag),
      m_newValue(value),
      m_oldValue(wb::HasPanelFlag(item, flag)) {}

void CSchematicGuiActionChangeItemAlignment::Do(int, int) {
  if (m_view) wb::SetPanelFlag(m_item, m_flag, m_newValue);
}

void CSchematicGuiActionChangeItemAlignment::Undo(int, int) {
  if (m_view) wb::SetPanelFlag(m_item, m_flag, m_oldValue);
}

CSchematicAction* CSchematicGuiActionChangeItemAlignment::CloneForSyncCopy(const CItemHandle& source,
                                                                           const CItemHandle& target) const {
  const COwnerItemList moved = RetargetPanel(m_item, source, target);
  // A panel that has no counterpart in the target gets no action; the null must be expected by the
  // caller.
  if (!moved.owner) return nullptr;
  return InCopy(new CSchematicGuiActionChangeItemAlignment(m_view, moved, m_flag, m_newValue), source, target);
}
