// The actions on links: add, delete, move, bend points, straight drawing, trigger blocking.
#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "editor/actions/Actions.h"
#include "editor/items/PanelReferences.h"
#include "editor/view/SchematicView.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Inst.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/StateData.h"

namespace {

// Stream types and the bus ask the engine to recompile.
bool LinkActionsNeedsCompile(int type) {
  return IsConnectorTypeInClass(type, ConnectorTypes::ClassStream) || type == ConnectorTypes::Bus;
}

// An empty handle counts as kind 0, so the mask tests in RelinkEnds fail for it and no wireless
// call is made on an end that has no item.
DWORD LinkActionsKindOf(const CItemHandle& item) { return item.IsEmpty() ? 0 : item.GetItem()->GetWirelessKind(); }

// Output numbers continue after the inputs: with 3 inputs, output index 1 has number 4. The input
// count is read at each call, so the number must be worked out afresh and not kept across a change
// of connectors.
int OutputNumber(const CLinkRecord& r) { return r.m_from.Connectors().GetInputCount() + r.m_outputIndex; }

// The wireless name groups the ends left relink with the types they had.
void RelinkEnds(const CLinkRecord& r, int inputType, int outputType) {
  // Each end is tested by itself, as a link may have a wireless item at one end, at both or at
  // neither. The input type goes to the end the link enters, the output type to the end it leaves.
  if (LinkActionsKindOf(r.m_to) & wb::kWireless) r.m_to.Wireless().RelinkWirelessGroupTyped(inputType);
  if (LinkActionsKindOf(r.m_from) & wb::kWireless) r.m_from.Wireless().RelinkWirelessGroupTyped(outputType);
}

// A wireless input whose output is linked sends again; an internal wireless output whose input is
// linked is triggered again.
void RetriggerEnds(const CLinkRecord& r) {
  if (wb::IsWirelessInputKind(LinkActionsKindOf(r.m_from))) r.m_from.Wireless().ResendWirelessInput();
  if (wb::IsIntWirelessOutputKind(LinkActionsKindOf(r.m_to))) r.m_to.Wireless().RetriggerWirelessOutput();
}

// The front panel whose view output the link leaves (null for any other output).
CInstModuleGui* ViewSourcePanel(const CLinkRecord& r) {
  // Only output index 0 counts as the view output. The handle is tested before its item is cast,
  // and a property panel is turned away below even though it has the same class.
  if (r.m_outputIndex != 0 || r.m_from.IsEmpty()) return nullptr;
  auto* panel = dynamic_cast<CInstModuleGui*>(r.m_from.GetItem());
  return panel && !panel->IsPropertyPanel() ? panel : nullptr;
}

// Compares the kept data with what the component holds now. A component that is gone, or that no
// longer gives data, counts as unchanged, so Give never calls SetData on an empty handle.
bool DataChanged(const CTreeStates::Kept& kept) {
  if (kept.item.IsEmpty()) return false;
  const std::unique_ptr<CStateData> now(kept.item.GetItem()->GetDataIfKept());
  return now && !now->Equals(*kept.data);
}

}  // namespace

// --- the data of a module tree ---

void CTreeStates::Take(const CItemHandle& item) {
  // Clearing first lets the same object take a new snapshot without mixing in entries of an
  // earlier one, even when the item turns out to be empty.
  kept.clear();
  CInst* top = item.GetItem();
  if (!top) return;
  while (top->GetParent()) top = top->GetParent();
  // The snapshot covers the whole tree from its topmost parent, not just the item, because a link
  // can change the data of components far from its two ends.
  std::vector<CInst*> tree;
  CollectComponentTree(top, tree);
  // Components that give no data are left out. The others hand over an object that the entry's
  // unique_ptr then owns.
  for (CInst* component : tree)
    if (CStateData* data = component->GetDataIfKept())
      kept.push_back({CItemHandle(component), std::unique_ptr<CStateData>(data)});
}

// Narrows the snapshot to the components whose data now differ from it. An undo then writes back
// only what the edit changed and leaves the rest of the tree alone.
void CTreeStates::KeepChanged() {
  std::erase_if(kept, [](const Kept& k) { return !DataChanged(k); });
}

void CTreeStates::Give() const {
  // Setting one component can change another that was already compared, so the list is gone
  // through again until a round sets nothing. If setting the second entry upsets the first, round
  // two sets the first again and round three finds no difference and returns. The limit of four
  // rounds ends the loop when two components keep changing each other.
  for (int round = 0; round < 4; ++round) {
    bool gave = false;
    for (const Kept& k : kept)
      if (DataChanged(k)) {
        k.item.GetItem()->SetData(k.data.get());
        gave = true;
      }
    if (!gave) return;
  }
}

// Acts once per run, after phase 4, when the other phases have had their effect on the data.
// Direction 1 is the undo and writes the old data back; do (0) and redo (2) reduce the snapshot to
// what they changed.
void CTreeStates::AfterPhase(int direction, int phase) {
  if (phase != 4) return;
  if (direction == 1)
    Give();
  else
    KeepChanged();
}

// Finds the counterpart of a link by its ends: both items are mapped from source to target, while
// the input index and output number carry over unchanged. It therefore needs the copy to have its
// connectors in the same order.
CLink* RetargetLink(CLink* link, const CItemHandle& source, const CItemHandle& target) {
  if (!link) return nullptr;
  const CLinkHandle h(link);
  const CItemHandle to = RetargetItemHandle(h.GetInputItem(), source, target);
  const CItemHandle from = RetargetItemHandle(h.GetOutputItem(), source, target);
  return to.Links().FindInputLink(h.GetInputIndex(), from, h.GetOutputNumber());
}

// --- Add Link ---

CSchematicActionAddLink::CSchematicActionAddLink(CSchematicView* view, const CLinkRecord& record, bool quiet)
    : CActionOf(view), m_record(record), m_quiet(quiet) {
  // Both types are read before the link exists, since linking can change them. Phase1 needs these
  // values to relink wireless groups on undo.
  m_inputTypeBefore = m_record.m_to.Connectors().GetInputType(m_record.m_inputIndex);
  m_outputTypeBefore = m_record.m_from.Connectors().GetOutputType(OutputNumber(m_record));
  m_states.Take(m_record.m_to);
}

// The action owns the kept link only while the edit is undone and the link is detached. Once
// applied, the link belongs to the schematic and must not be deleted here.
CSchematicActionAddLink::~CSchematicActionAddLink() {
  if (!m_applied && m_keptLink) m_keptLink->Delete();
}

// An index that does not exist at either end asks for a relink at once, before its type would be
// read. Otherwise a stream or bus type at one end is enough.
bool CSchematicActionAddLink::NeedsRelink() const {
  const int n = OutputNumber(m_record);
  if (!m_record.m_to.Connectors().IsInputIndex(m_record.m_inputIndex) ||
      !m_record.m_from.Connectors().IsOutputNumber(n))
    return true;
  return LinkActionsNeedsCompile(m_record.m_from.Connectors().GetOutputType(n)) ||
         LinkActionsNeedsCompile(m_record.m_to.Connectors().GetInputType(m_record.m_inputIndex));
}

void CSchematicActionAddLink::Run(int direction, int phase) {
  // The base runs the phase first, so that the comparison or restore of component data sees its
  // result.
  Base::Run(direction, phase);
  m_states.AfterPhase(direction, phase);
}

void CSchematicActionAddLink::Do(int, int) {
  // The connector types must be taken before the link is made, because Undo gives them back after
  // detaching it.
  m_typesBefore.Take(m_record.m_to.GetParent(), {m_record.m_from, m_record.m_to});
  // Done again after an undo (an edit replayed into the history), the link the undo kept returns
  // instead of a second one, so that none is left without an owner.
  if (m_keptLink) {
    m_keptLink->Attach(true);
    ApplyPlacement(true);
  } else {
    // The panel's items are listed before the link is added; PlaceOnPanel finds the new ones by
    // comparing with this list.
    std::vector<COwnerItemList> before;
    CInstModuleGui* panel = ViewSourcePanel(m_record);
    if (panel) panel->CollectGuiItems(before);
    m_record.m_from.Links().AddLink(OutputNumber(m_record), m_record.m_to, m_record.m_inputIndex, true);
    if (panel) PlaceOnPanel(before);
  }
  // Read once the link is in place, so that Phase1 relinks with the types the link led to, both
  // now and on redo.
  m_inputTypeAfter = m_record.m_to.Connectors().GetInputType(m_record.m_inputIndex);
  m_outputTypeAfter = m_record.m_from.Connectors().GetOutputType(OutputNumber(m_record));
}

void CSchematicActionAddLink::Undo(int, int) {
  // The link is looked up at the time of the undo, as Do does not keep what AddLink made. When
  // none is found, neither placement nor types are touched.
  m_keptLink = m_record.FindLink();
  if (!m_keptLink) return;
  ApplyPlacement(false);
  m_keptLink->Detach(true);
  m_typesBefore.Give();
}

// Attaches the same link object again and replays the recorded placement, rather than working out
// free places a second time.
void CSchematicActionAddLink::Redo(int, int) {
  if (!m_keptLink) return;
  m_keptLink->Attach(true);
  ApplyPlacement(true);
}

void CSchematicActionAddLink::PlaceOnPanel(const std::vector<COwnerItemList>& before) {
  CInstModuleGui* panel = ViewSourcePanel(m_record);
  std::vector<COwnerItemList> after;
  if (!panel || !panel->CollectGuiItems(after)) return;
  // Every control placed so far keeps its place; a new one that would lie on any of them goes
  // beside the last, and on to the right past each it would still cover.
  std::vector<Gdiplus::RectF> taken;
  // These rectangles are obstacles only; the panels they belong to are not moved.
  for (const COwnerItemList& item : before) taken.push_back(wb::GetPanelRect(item));
  for (const COwnerItemList& item : after) {
    // An item is recognised by its owner, not by its rectangle, so one whose rectangle changed in
    // between still counts as known.
    const bool known = std::any_of(before.begin(), before.end(), [&](const COwnerItemList& b) { return b.owner == item.owner; });
    if (known) continue;
    const Gdiplus::RectF start = wb::GetPanelRect(item);
    Gdiplus::RectF r = start;
    const auto covered = [&] { return std::any_of(taken.begin(), taken.end(), [&](const Gdiplus::RectF& t) { return r.IntersectsWith(t); }); };
    // Starts to the right of the last rectangle taken, then jumps past each one still hit. With
    // (60,0,50,20) and then (0,0,50,20) taken, a new item 40 wide at 0,0 goes to X 50, hits the
    // first and ends at X 110. Every jump increases X, so the loop ends; edges that merely touch
    // do not count as an overlap.
    if (covered()) {
      r.X = taken.back().X + taken.back().Width;
      r.Y = taken.back().Y;
      for (bool moved = true; moved;) {
        moved = false;
        for (const Gdiplus::RectF& t : taken)
          if (r.IntersectsWith(t)) {
            r.X = t.X + t.Width;
            moved = true;
          }
      }
      wb::SetPanelRect(item, r);
      // Both rectangles are recorded for moved items only; an item that found its place free needs
      // nothing on undo.
      m_moved.push_back({item, start, r});
    }
    // The item joins the obstacles whether or not it was moved, so that a second new item cannot
    // land on it.
    taken.push_back(r);
  }
  // The panel grows (never shrinks) to hold its items.
  const Gdiplus::RectF view = panel->GetViewRect();
  // The needed size is the furthest right and bottom edge of the items. A view of 100 by 50 with
  // an item at X 110 and width 40 grows to 150 by 50.
  float width = view.Width, height = view.Height;
  for (const Gdiplus::RectF& t : taken) {
    width = std::max(width, t.X + t.Width);
    height = std::max(height, t.Y + t.Height);
  }
  // Exact comparison works on these floats because std::max returns the view's own value when no
  // item reaches further.
  if (width == view.Width && height == view.Height) return;
  m_panelGrown = true;
  m_panelBefore = view;
  m_panelAfter = Gdiplus::RectF(view.X, view.Y, width, height);
  panel->SetViewRect(false, m_panelAfter);
}

void CSchematicActionAddLink::ApplyPlacement(bool placed) {
  if (placed) {
    for (const Moved& m : m_moved) wb::SetPanelRect(m.item, m.after);
  } else {
    // Undone in reverse order of the moves, so that the earliest recorded rectangle is the one
    // that stays.
    for (auto m = m_moved.rbegin(); m != m_moved.rend(); ++m) wb::SetPanelRect(m->item, m->before);
  }
  CInstModuleGui* panel = ViewSourcePanel(m_record);
  if (m_panelGrown && panel) panel->SetViewRect(false, placed ? m_panelAfter : m_panelBefore);
}

// The types passed must match the link state just reached: those from before the link on undo,
// those read after it on do and redo.
void CSchematicActionAddLink::Phase1(int direction, int) {
  if (direction == 1)
    RelinkEnds(m_record, m_inputTypeAfter, m_outputTypeAfter);
  else
    RelinkEnds(m_record, m_inputTypeBefore, m_outputTypeBefore);
}

void CSchematicActionAddLink::Phase2(int, int) { RetriggerEnds(m_record); }

CSchematicAction* CSchematicActionAddLink::CloneForSyncCopy(const CItemHandle& source,
                                                            const CItemHandle& target) const {
  // Only the retargeted ends and the quiet flag are passed on. The new action reads types and data
  // from its own copy and starts without a kept link.
  return InCopy(new CSchematicActionAddLink(m_view, m_record.Retarget(source, target), m_quiet), source, target);
}

// --- Delete Link ---

CSchematicActionDeleteLink::CSchematicActionDeleteLink(CSchematicView* view, const CLinkRecord& record)
    : CActionOf(view), m_record(record) {
  m_inputTypeBefore = m_record.m_to.Connectors().GetInputType(m_record.m_inputIndex);
  m_outputTypeBefore = m_record.m_from.Connectors().GetOutputType(OutputNumber(m_record));
  m_states.Take(m_record.m_to);
}

// Ownership is the reverse of the add action: here the link is detached while the edit is applied,
// so that is when the action must delete it.
CSchematicActionDeleteLink::~CSchematicActionDeleteLink() {
  if (m_applied && m_keptLink) m_keptLink->Delete();
}

bool CSchematicActionDeleteLink::NeedsRelink() const {
  // Only the input end is asked, unlike when adding a link; a missing input index asks for a
  // relink.
  if (!m_record.m_to.Connectors().IsInputIndex(m_record.m_inputIndex)) return true;
  return LinkActionsNeedsCompile(m_record.m_to.Connectors().GetInputType(m_record.m_inputIndex));
}

void CSchematicActionDeleteLink::Run(int direction, int phase) {
  Base::Run(direction, phase);
  m_states.AfterPhase(direction, phase);
}

void CSchematicActionDeleteLink::Do(int, int) {
  m_typesBefore.Take(m_record.m_to.GetParent(), {m_record.m_from, m_record.m_to});
  // The link is detached but kept, so that Undo can attach the very same object. The types after
  // are read below, once it is off.
  m_keptLink = m_record.FindLink();
  if (m_keptLink) m_keptLink->Detach(true);
  m_inputTypeAfter = m_record.m_to.Connectors().GetInputType(m_record.m_inputIndex);
  m_outputTypeAfter = m_record.m_from.Connectors().GetOutputType(OutputNumber(m_record));
}

void CSchematicActionDeleteLink::Undo(int, int) {
  // Nothing was detached if Do found no matching link, so there is nothing to put back, the types
  // included.
  if (!m_keptLink) return;
  m_keptLink->Attach(true);
  m_typesBefore.Give();
}

void CSchematicActionDeleteLink::Phase1(int direction, int) {
  if (direction == 1)
    RelinkEnds(m_record, m_inputTypeAfter, m_outputTypeAfter);
  else
    RelinkEnds(m_record, m_inputTypeBefore, m_outputTypeBefore);
}

void CSchematicActionDeleteLink::Phase2(int, int) { RetriggerEnds(m_record); }

CSchematicAction* CSchematicActionDeleteLink::CloneForSyncCopy(const CItemHandle& source,
                                                               const CItemHandle& target) const {
  return InCopy(new CSchematicActionDeleteLink(m_view, m_record.Retarget(source, target)), source, target);
}

// --- Move Link ---

CSchematicActionMoveLink::CSchematicActionMoveLink(CSchematicView* view, const CItemHandle& a, int inputA,
                                                   const CItemHandle& b, int inputB)
    : CActionOf(view), m_a(a), m_b(b), m_inputA(inputA), m_inputB(inputB) {
  // Taking from one end is enough for both when they share a tree, because the snapshot climbs to
  // the topmost parent.
  m_states.Take(m_a);
}

bool CSchematicActionMoveLink::NeedsRelink() const {
  return LinkActionsNeedsCompile(m_a.Connectors().GetConnectorType(m_inputA)) ||
         LinkActionsNeedsCompile(m_b.Connectors().GetConnectorType(m_inputB));
}

void CSchematicActionMoveLink::Run(int direction, int phase) {
  Base::Run(direction, phase);
  m_states.AfterPhase(direction, phase);
}

void CSchematicActionMoveLink::Do(int, int) {
  m_typesBefore.Take(m_a.GetParent(), {m_a, m_b});
  // Within one input the move is a change of order: the last link goes to the front, so links 1,
  // 2, 3 become 3, 1, 2. Between different inputs a link is moved across.
  if (m_a == m_b && m_inputA == m_inputB)
    m_a.Links().ReorderInputLink(m_inputA, -1, 0);
  else
    m_a.Links().MoveInputLink(m_inputA, m_b, m_inputB);
}

void CSchematicActionMoveLink::Undo(int, int) {
  // On one input the first link goes back to the end, where Do took it from.
  if (m_a == m_b && m_inputA == m_inputB)
    m_a.Links().ReorderInputLink(m_inputA, 0, -1);
  else
    m_b.Links().MoveInputLink(m_inputB, m_a, m_inputA);
  // The types go back last, after the link has returned to its first input.
  m_typesBefore.Give();
}

void CSchematicActionMoveLink::Phase1(int, int) {
  for (const CItemHandle& item : {m_a, m_b})
    if (LinkActionsKindOf(item) & wb::kWireless) item.Wireless().RelinkOldWirelessGroup();
}

void CSchematicActionMoveLink::Phase2(int, int) {
  for (const CItemHandle& item : {m_a, m_b}) item.Wireless().RetriggerWirelessOutput();
}

CSchematicAction* CSchematicActionMoveLink::CloneForSyncCopy(const CItemHandle& source,
                                                             const CItemHandle& target) const {
  // The two input indexes are used as they are; only the items are mapped to the copy.
  return InCopy(new CSchematicActionMoveLink(m_view, RetargetItemHandle(m_a, source, target), m_inputA,
                                             RetargetItemHandle(m_b, source, target), m_inputB),
                source, target);
}

// --- bend points and flags ---

CSchematicActionChangeLinkPoints::CSchematicActionChangeLinkPoints(CSchematicView* view, const CLinkHandle& link,
                                                                   const std::vector<Gdiplus::PointF>& oldPoints,
                                                                   const std::vector<Gdiplus::PointF>& newPoints)
    : CActionOf(view),
      m_link(link),
      m_oldPoints(oldPoints),
      m_newPoints(newPoints),
      m_zoom(view ? view->GetZoom() : 8.0f) {}

CSchematicAction* CSchematicActionChangeLinkPoints::CloneForSyncCopy(const CItemHandle& source,
                                                                     const CItemHandle& target) const {
  auto* clone = new CSchematicActionChangeLinkPoints(m_view, CLinkHandle(RetargetLink(m_link.GetLink(), source, target)),
                                                     m_oldPoints, m_newPoints);
  // The constructor takes the view's present zoom, so the zoom stored with these points is copied
  // over it; the points and their zoom must stay together.
  clone->m_zoom = m_zoom;
  return InCopy(clone, source, target);
}
