// The actions on items: add, delete, make module, move, resize, rename, make property.
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "editor/actions/Actions.h"
#include "editor/view/SchematicView.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "model/PropertyEditor.h"

namespace {

// An empty handle gives 0, so every test of a kind bit is false for it and callers need no check
// of their own.
DWORD ItemActionsKindOf(const CItemHandle& item) { return item.IsEmpty() ? 0 : item.GetItem()->GetWirelessKind(); }
bool ItemActionsIsWireless(const CItemHandle& item) { return (ItemActionsKindOf(item) & wb::kWireless) != 0; }

// Gives one handle for each one passed in, in the same order. Empty ones are not dropped here; the
// actions filter with Present before they use the list.
std::vector<CItemHandle> Retarget(const std::vector<CItemHandle>& items, const CItemHandle& source,
                                  const CItemHandle& target) {
  std::vector<CItemHandle> moved;
  for (const CItemHandle& item : items) moved.push_back(RetargetItemHandle(item, source, target));
  return moved;
}

std::vector<CItemHandle> Present(const std::vector<CItemHandle>& items) {
  std::vector<CItemHandle> present;
  for (const CItemHandle& item : items)
    if (!item.IsEmpty()) present.push_back(item);
  return present;
}

// The wireless inputs that outputs among the items fed send their first output again.
void ResendFedInputs(const CItemHandle& module, const std::vector<CItemHandle>& items) {
  if (!module.IsModule()) return;
  std::vector<CItemHandle> inputs;
  CollectFedWirelessInputs(module, items, inputs);
  // One trigger id serves all the sends, so they count as a single event. Inputs without an output
  // are passed over, as output 0 would not exist.
  const DWORD id = module.GetItem()->NewTriggerId();
  for (const CItemHandle& input : inputs)
    if (input.Connectors().GetOutputCount() > 0) input.GetItem()->GetOutput(0)->SendTrigger(id);
}

// Each end of a link crossing the group's edge that is a wireless component relinks the group
// it belonged to.
void RelinkBoundaryWireless(const std::vector<CItemHandle>& items) {
  for (CLink* link : CollectBoundaryLinks(items)) {
    // A link may lack an end; the missing end gives an empty owner, which has no wireless kind and
    // is skipped.
    for (CConnectorBase* end : {static_cast<CConnectorBase*>(link->GetOutput()), static_cast<CConnectorBase*>(link->GetInput())}) {
      const CItemHandle owner(end ? end->GetOwner() : nullptr);
      if (ItemActionsIsWireless(owner)) owner.Wireless().RelinkOldWirelessGroup();
    }
  }
}

void DeleteAll(const std::vector<CItemHandle>& items) {
  for (const CItemHandle& item : items) item.DeleteItem();
}

}  // namespace

// --- the types at a module's edge ---

namespace {

// Each module input and output of the module, with the module's connector it stands for and its
// own.
template <class Visit>
void ForEachEdge(CInstCustom* m, Visit visit) {
  // The counter moves on for a null entry too, which keeps each inner item paired with the
  // connector of the same index. For inner inputs a, null, b the visits get module inputs 0, 1 and
  // 2, the middle one with null for the item and the inside. A module input feeds inward through
  // its own output 0, and a module output takes its value at its own input 0.
  int k = 0;
  for (CInstAllIn* in : m->GetInnerInputs()) visit(in, m->GetInput(k++), in ? in->GetOutput(0) : nullptr);
  k = 0;
  for (CInstAllOut* out : m->GetInnerOutputs()) visit(out, m->GetOutput(k++), out ? out->GetInput(0) : nullptr);
}

}  // namespace

// Fills three lists in step, the inputs before the outputs, with one entry for each edge. A
// missing connector is kept as -1 and a missing item as flags 0, so that the positions still match
// in Give. For an item that is not a module the lists stay empty and Give does nothing.
void CModuleEdgeTypes::Take(const CItemHandle& item) {
  module = item.IsModule() ? item : CItemHandle();
  outer.clear();
  inner.clear();
  flags.clear();
  if (CInstCustom* m = module.AsModule())
    ForEachEdge(m, [&](auto* io, CConnectorBase* outside, CConnectorBase* inside) {
      outer.push_back(outside ? outside->GetType() : -1);
      inner.push_back(inside ? inside->GetType() : -1);
      flags.push_back(io ? io->GetTypeFlags() : 0);
    });
}

void CModuleEdgeTypes::Give() const {
  CInstCustom* m = module.AsModule();
  // The lists are matched by position only, so they are of use only while the number of edges is
  // the same. Taken with 2 inputs and 1 output they hold 3 entries; with a fourth edge added
  // since, nothing is written.
  if (!m || m->GetInnerInputs().size() + m->GetInnerOutputs().size() != outer.size()) return;
  size_t n = 0;
  ForEachEdge(m, [&](auto* io, CConnectorBase* outside, CConnectorBase* inside) {
    if (outside && outer[n] >= 0 && outside->GetType() != outer[n]) outside->SetType(outer[n]);
    if (inside && inner[n] >= 0 && inside->GetType() != inner[n]) inside->SetType(inner[n]);
    if (io) io->SetTypeFlags(flags[n]);
    // Counts skipped edges as well, just as Take stored an entry for them.
    ++n;
  });
}

void CEdgeTypesAround::Take(const CItemHandle& parent, const std::vector<CItemHandle>& items) {
  edges.clear();
  // The parent's tree holds the items; items outside it (an edit that spans modules) count with
  // their own trees.
  std::vector<CInst*> tree;
  // Modules directly under the parent are left out here because the parent's tree brings them in;
  // adding them as well would take their edges twice.
  for (const CItemHandle& item : items)
    if (item.IsModule() && (!parent.IsModule() || item.GetParent() != parent)) CollectComponentTree(item.GetItem(), tree);
  if (parent.IsModule()) CollectComponentTree(parent.GetItem(), tree);
  for (CInst* component : tree) {
    const CItemHandle module(component);
    if (!module.IsModule()) continue;
    edges.emplace_back();
    edges.back().Take(module);
  }
}

void CEdgeTypesAround::Give() const {
  for (const CModuleEdgeTypes& edge : edges) edge.Give();
}

// Must run while the items are still in the schematic, as the parent is read from the first of
// them. The place is kept for that one parent, while the edge types also cover items that lie in
// other modules.
void CItemsLeaving::Take(const std::vector<CItemHandle>& items) {
  parent = items.empty() ? CItemHandle() : items.front().GetParent();
  place.Take(parent);
  types.Take(parent, items);
}

void CItemsLeaving::Give() const {
  place.Give(parent);
  types.Give();
}

// --- Delete Items ---

CSchematicActionDeleteItems::CSchematicActionDeleteItems(CSchematicView* view, std::vector<CItemHandle>& items)
    : CActionOf(view), m_items(std::move(items)) {
  // A moved-from vector may hold anything, so it is cleared to leave the caller with an empty list
  // for certain.
  items.clear();
}

// While the delete is applied the items are out of the schematic and belong to this action. After
// an undo the schematic has them back and they must survive it.
CSchematicActionDeleteItems::~CSchematicActionDeleteItems() {
  if (m_applied) DeleteAll(Present(m_items));
}

void CSchematicActionDeleteItems::Do(int, int) {
  if (!m_view) return;
  const std::vector<CItemHandle> items = Present(m_items);
  // Taken before the removal, which cuts the items off from the parent and may change the types at
  // module edges.
  m_before.Take(items);
  m_view->Edits().RemoveItems(items);
}

void CSchematicActionDeleteItems::Undo(int, int) {
  if (!m_view) return;
  // The items have to be back before the kept state is given, because the edges are matched
  // against the modules as they stand then.
  m_view->Edits().RestoreItems(Present(m_items));
  m_before.Give();
}

void CSchematicActionDeleteItems::Phase1(int direction, int) {
  const std::vector<CItemHandle> items = Present(m_items);
  // Direction 1 is an undo: the items are back, so modules relink the wireless components in them
  // and wireless outputs relink the group they had. After a do the outputs are gone, and the
  // inputs they fed send again instead. Links across the edge of the group matter in both
  // directions.
  if (direction == 1) {
    for (const CItemHandle& item : items) {
      if (item.IsModule()) item.Wireless().RelinkAllWireless();
      if (ItemActionsKindOf(item) & wb::kWirelessOut) item.Wireless().RelinkOldWirelessGroup();
    }
  } else {
    ResendFedInputs(m_module, items);
  }
  RelinkBoundaryWireless(items);
}

void CSchematicActionDeleteItems::Phase2(int direction, int) {
  // After a do the items are out of the schematic, so there is nothing to run for them.
  if (direction == 1)
    for (const CItemHandle& item : Present(m_items)) item.RunAfterLoadTree();
}

CSchematicAction* CSchematicActionDeleteItems::CloneForSyncCopy(const CItemHandle& source,
                                                                const CItemHandle& target) const {
  // The clone deletes the matching items that the copy already has, so the handles are retargeted
  // and nothing is cloned.
  std::vector<CItemHandle> items = Retarget(m_items, source, target);
  return InCopy(new CSchematicActionDeleteItems(m_view, items), source, target);
}

// --- Add Items ---

CSchematicActionAddItems::CSchematicActionAddItems(CSchematicView* view, std::vector<CItemHandle>& items,
                                                   const CModulePlace& parentBefore)
    : CActionOf(view), m_items(std::move(items)), m_parentBefore(parentBefore) {
  items.clear();
  const std::vector<CItemHandle> present = Present(m_items);
  // The items arrive already placed in their module. The parent has to be read before the next
  // line takes them out, and they stay out until the first Do puts them in.
  if (!present.empty()) m_parent = present.front().GetParent();
  if (m_view) m_view->Edits().RemoveItems(present);
  // Without a state from the caller, the parent is recorded now that the items are out, which is
  // how Undo has to leave it.
  if (!m_parentBefore.taken) m_parentBefore.Take(m_parent);
}

// The reverse of the delete action: the items belong to this action before the first Do and after
// an undo, and to the schematic while the add is applied.
CSchematicActionAddItems::~CSchematicActionAddItems() {
  if (!m_applied) DeleteAll(Present(m_items));
}

bool CSchematicActionAddItems::NeedsRelink() const {
  for (const CItemHandle& item : m_items)
    if (item.IsModule()) return true;
  return false;
}

void CSchematicActionAddItems::Do(int, int) {
  const std::vector<CItemHandle> items = Present(m_items);
  if (!m_view || items.empty()) return;
  m_view->Edits().RestoreItems(items);
  // A container with a superseded GUI applies its own properties. Properties, and modules without
  // one in their list, only set the mark, so the parent applies its properties once after the loop
  // however many were added: three added properties cost one call.
  bool mark = false;
  for (const CItemHandle& item : items) {
    if (item.IsContainer() && item.Panels().HasSupersededGui())
      item.Panels().ApplyProperties();
    else if (item.IsProperty() || (item.IsModule() && !item.Panels().ListHasSupersededGui()))
      mark = true;
  }
  if (mark) items.front().GetParent().Panels().ApplyProperties();
}

void CSchematicActionAddItems::Undo(int, int) {
  if (!m_view) return;
  m_view->Edits().RemoveItems(Present(m_items));
  // Given after the removal, as the kept state is that of the parent without the items.
  m_parentBefore.Give(m_parent);
}

void CSchematicActionAddItems::Redo(int d, int p) { Do(d, p); }

// The delete action turned round: after an undo the outputs are gone and the inputs they fed send
// again, while after a do or redo the items relink their wireless groups.
void CSchematicActionAddItems::Phase1(int direction, int) {
  const std::vector<CItemHandle> items = Present(m_items);
  if (direction == 1) {
    ResendFedInputs(m_module, items);
    return;
  }
  for (const CItemHandle& item : items) {
    item.Wireless().RelinkAllWireless();
    item.Wireless().RelinkOldWirelessGroup();
  }
}

void CSchematicActionAddItems::Phase2(int direction, int) {
  // Only after a do or redo are the items in the schematic to be run.
  if (direction != 1)
    for (const CItemHandle& item : Present(m_items)) item.RunAfterLoadTree();
}

// The copy has no counterpart of the added items yet, so they are cloned into the matching module
// instead of being retargeted.
CSchematicAction* CSchematicActionAddItems::CloneForSyncCopy(const CItemHandle& source,
                                                             const CItemHandle& target) const {
  const CItemHandle module = RetargetItemHandle(m_module, source, target);
  if (!module.IsModule()) return nullptr;
  CModulePlace before;
  // Has to come before the loop, since each clone joins the module at once; taken later, the state
  // would include the copies and an undo would not bring back the module as it was.
  before.Take(module);
  std::vector<CItemHandle> copies;
  for (const CItemHandle& item : Present(m_items)) {
    const CItemHandle copy = item.Clone(module);
    if (!copy.IsEmpty()) copies.push_back(copy);
  }
  // The copies joined the module; the new action's constructor takes them out again, as it does
  // the caller's items.
  auto* clone = new CSchematicActionAddItems(m_view, copies, before);
  // The module is already the one in the copy, so it is set directly.
  clone->m_module = module;
  return clone;
}

// --- Make Module ---

CSchematicActionMakeModule::CSchematicActionMakeModule(CSchematicView* view) : CActionOf(view) {
  // Without a view the list stays empty; CloneForSyncCopy relies on this to fill in its own items.
  if (view) m_items = view->GetSelection();
}

// One of the two sets is always outside the schematic and belongs to this action: the original
// items while it is applied, the new module otherwise.
CSchematicActionMakeModule::~CSchematicActionMakeModule() {
  DeleteAll(Present(m_applied ? m_items : m_newModules));
}

void CSchematicActionMakeModule::Do(int, int) {
  if (!m_view) return;
  const std::vector<CItemHandle> items = Present(m_items);
  // The state is kept first, then the module is made while the items are still in place to be
  // read, and only then are they removed.
  m_before.Take(items);
  m_newModules.push_back(m_view->Edits().MakeModuleFromItems(items));
  m_view->Edits().RemoveItems(items);
}

void CSchematicActionMakeModule::Undo(int, int) {
  if (!m_view) return;
  // The original items return before the module goes, and the kept state comes last so that
  // neither step can overwrite it.
  m_view->Edits().RestoreItems(Present(m_items));
  m_view->Edits().RemoveItems(Present(m_newModules));
  m_before.Give();
}

// Puts back the module that Do made instead of making another, so handles to it that later actions
// hold still name the same object. The state taken by Do stays good for the next undo.
void CSchematicActionMakeModule::Redo(int, int) {
  if (!m_view) return;
  m_view->Edits().RestoreItems(Present(m_newModules));
  m_view->Edits().RemoveItems(Present(m_items));
}

void CSchematicActionMakeModule::Phase1(int direction, int) {
  const std::vector<CItemHandle> items = Present(m_items);
  if (direction == 1) {
    // After an undo the original items are in the schematic again, so each of them relinks its
    // wireless groups.
    for (const CItemHandle& item : items) {
      item.Wireless().RelinkAllWireless();
      item.Wireless().RelinkOldWirelessGroup();
    }
    return;
  }
  const std::vector<CItemHandle> made = Present(m_newModules);
  // After a do or redo the new module stands in for the items. It relinks first, and then the
  // inputs that the removed outputs fed send again.
  if (!made.empty()) {
    made.front().Wireless().RelinkAllWireless();
    made.front().Wireless().RelinkOldWirelessGroup();
  }
  ResendFedInputs(m_module, items);
}

void CSchematicActionMakeModule::Phase2(int direction, int) {
  // Runs for whichever set is in the schematic now: the original items after an undo, the new
  // module otherwise.
  for (const CItemHandle& item : Present(direction == 1 ? m_items : m_newModules)) item.RunAfterLoadTree();
}

CSchematicAction* CSchematicActionMakeModule::CloneForSyncCopy(const CItemHandle& source,
                                                               const CItemHandle& target) const {
  // Passing no view keeps the constructor from picking up the current selection. The clone starts
  // without a module, and its own Do makes one in the copy.
  auto* clone = new CSchematicActionMakeModule(nullptr);
  clone->m_view = m_view;
  clone->m_items = Retarget(m_items, source, target);
  return InCopy(clone, source, target);
}

// --- Move Items ---

CSchematicActionMoveItems::CSchematicActionMoveItems(CSchematicView* view, std::vector<CItemHandle>& items,
                                                     Gdiplus::PointF offset)
    : CActionOf(view), m_items(std::move(items)) {
  items.clear();
  // The offset comes in view pixels and is kept in schematic units, so a later change of zoom does
  // not alter undo or redo. A drag of 30 pixels at zoom 1.5 is kept as 20 units; without a view
  // the offset is taken as units already.
  const float z = m_view ? m_view->GetZoom() : 1.0f;
  m_grid = Gdiplus::PointF(offset.X / z, offset.Y / z);
}

void CSchematicActionMoveItems::Do(int, int) {
  if (m_view) m_view->Edits().MoveItemsByUnits(Present(m_items), m_grid);
}

void CSchematicActionMoveItems::Undo(int, int) {
  if (m_view) m_view->Edits().MoveItemsByUnits(Present(m_items), Gdiplus::PointF(-m_grid.X, -m_grid.Y));
}

CSchematicAction* CSchematicActionMoveItems::CloneForSyncCopy(const CItemHandle& source,
                                                              const CItemHandle& target) const {
  std::vector<CItemHandle> items = Retarget(m_items, source, target);
  auto* clone = new CSchematicActionMoveItems(m_view, items, Gdiplus::PointF());
  // The units are copied directly, because the constructor would divide them by the zoom a second
  // time.
  clone->m_grid = m_grid;
  return InCopy(clone, source, target);
}

// --- Resize Item ---

CSchematicActionResizeItem::CSchematicActionResizeItem(CSchematicView* view, const CItemHandle& item,
                                                       Gdiplus::SizeF oldSize, Gdiplus::SizeF newSize,
                                                       const CModulePlace& before)
    : CActionOf(view), m_item(item), m_oldSize(oldSize), m_newSize(newSize), m_before(before) {}

// The first Do keeps what the resize made (a live resize made it already); a redo gives it back.
void CSchematicActionResizeItem::Do(int, int) {
  if (!m_view) return;
  // A caller that resized live passes the state from before the drag. Otherwise it is taken here,
  // and it must be taken before the resize.
  if (!m_before.taken) m_before.Take(m_item);
  m_item.Resize(m_newSize);
  if (m_after.taken)
    m_after.Give(m_item);
  else
    m_after.Take(m_item);
}

void CSchematicActionResizeItem::Undo(int, int) {
  if (!m_view) return;
  // The size goes back first, so that the kept state overrides whatever the resize itself moved.
  m_item.Resize(m_oldSize);
  m_before.Give(m_item);
}

CSchematicAction* CSchematicActionResizeItem::CloneForSyncCopy(const CItemHandle& source,
                                                               const CItemHandle& target) const {
  // The before state is not handed on, so the clone's first Do takes it from the item in the copy.
  return InCopy(
      new CSchematicActionResizeItem(m_view, RetargetItemHandle(m_item, source, target), m_oldSize, m_newSize), source,
      target);
}

// --- Rename Item ---

CSchematicActionRenameItem::CSchematicActionRenameItem(CSchematicView* view, const CItemHandle& item,
                                                       const CString& label)
    : CActionOf(view), m_item(item), m_newLabel(label), m_oldLabel(item.GetEditLabel()) {
  // Do changes the view's template label for wireless items, so label and type are kept before
  // that for Undo.
  if (m_view && ItemActionsIsWireless(m_item)) {
    m_viewWirelessLabel = m_view->m_wirelessTemplateLabel;
    m_viewWirelessType = m_view->m_wirelessTemplateType;
  }
  m_states.Take(m_item);
}

// The base does the work of the phase first, so the kept states are told of a phase only once it
// is complete.
void CSchematicActionRenameItem::Run(int direction, int phase) {
  Base::Run(direction, phase);
  m_states.AfterPhase(direction, phase);
}

void CSchematicActionRenameItem::Do(int, int) {
  m_item.SetLabel(m_newLabel);
  if (m_view && ItemActionsIsWireless(m_item)) m_view->m_wirelessTemplateLabel = m_newLabel;
}

void CSchematicActionRenameItem::Undo(int, int) {
  m_item.SetLabel(m_oldLabel);
  if (m_view && ItemActionsIsWireless(m_item)) {
    m_view->m_wirelessTemplateLabel = m_viewWirelessLabel;
    m_view->m_wirelessTemplateType = m_viewWirelessType;
  }
}

void CSchematicActionRenameItem::Phase1(int direction, int) {
  if (!ItemActionsIsWireless(m_item)) return;
  // Relinks under the name the item has just given up. For a rename from A to B that is A after a
  // do and B after an undo.
  const CString& removed = direction == 1 ? m_newLabel : m_oldLabel;
  m_item.Wireless().RelinkWirelessGroupNamed(removed);
  if (!wb::IsIntWirelessOutputKind(ItemActionsKindOf(m_item)) || !m_module.IsModule()) return;
  // An internal wireless output: the inputs that took the removed name hear again.
  std::vector<CItemHandle> inputs;
  CollectFedWirelessInputs(m_module, {m_item}, inputs);
  const DWORD id = m_module.GetItem()->NewTriggerId();
  for (const CItemHandle& input : inputs)
    if (input.Connectors().GetOutputCount() > 0) input.GetItem()->GetOutput(0)->SendTrigger(id);
}

void CSchematicActionRenameItem::Phase2(int, int) {
  // Phase1 dealt with the name left behind; here the item links up under the name it has now.
  if (ItemActionsIsWireless(m_item)) m_item.RunAfterLoadTree();
}

CSchematicAction* CSchematicActionRenameItem::CloneForSyncCopy(const CItemHandle& source,
                                                               const CItemHandle& target) const {
  // Made without a view so that the constructor does not read the template, which may already hold
  // the new label. The values this action kept are copied instead, and an undo of the clone gives
  // the same template back.
  auto* clone = new CSchematicActionRenameItem(nullptr, RetargetItemHandle(m_item, source, target), m_newLabel);
  clone->m_view = m_view;
  clone->m_viewWirelessLabel = m_viewWirelessLabel;
  clone->m_viewWirelessType = m_viewWirelessType;
  return InCopy(clone, source, target);
}

// --- Make Property ---

CSchematicActionMakeProperty::CSchematicActionMakeProperty(CSchematicView* view, const CItemHandle& item)
    : CActionOf(view), m_item(item) {}

void CSchematicActionMakeProperty::Do(int, int) {
  // Noted before the toggle, which may give the item an editor. An empty item counts as having had
  // one, so that Undo returns before it touches the item.
  m_hadEditor = m_item.IsEmpty() || m_item.GetItem()->GetPropertyEditor();
  m_item.ToggleProperty();
}

// The toggle is its own reverse. An editor that was there before Do stays; one that came since is
// dropped, provided the item is of a kind that owns one.
void CSchematicActionMakeProperty::Undo(int, int) {
  m_item.ToggleProperty();
  if (m_hadEditor) return;
  if (auto* owner = dynamic_cast<IPropertyEditorOwner*>(m_item.GetItem())) owner->DropPropertyEditor();
}

CSchematicAction* CSchematicActionMakeProperty::CloneForSyncCopy(const CItemHandle& source,
                                                                 const CItemHandle& target) const {
  // Whether there was an editor is not handed on, as the clone's own Do finds that out from the
  // item in the copy.
  return InCopy(new CSchematicActionMakeProperty(m_view, RetargetItemHandle(m_item, source, target)), source, target);
}
