// The view's item editing steps that the undo actions record: creating items, taking items out
// and putting them back, moving and resizing them, and wrapping items into a new module.
#include <algorithm>
#include <cmath>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "editor/items/LinkHandle.h"
#include "editor/view/SchematicView.h"
#include "editor/window/SchematicWnd.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleContents.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A component of the type at grid units inside the module, added to its contents; null when the
// type makes none.
CInst* CreateAt(int typeId, CInstCustom* module, PointF grid) {
  // Shared by CreateItem and the port making in MakeModuleFromItems. The position is in grid
  // units, and only a component that was really made joins the module's contents, so callers must
  // test for null.
  const float position[2] = {grid.X, grid.Y};
  CInst* component = CreateComponent(typeId, module, position);
  if (component) module->GetContents()->AddComponent(component);
  return component;
}

// A new item whose right (bottom) edge lies beyond the schematic's extent moves back inside it.
void KeepInsideExtent(const CItemHandle& item) {
  // GetRect(1) measures at zoom 1, that is in grid units, so the test holds at any zoom. An item
  // reaching to x 1030 is moved 6 units left of where it was placed.
  const RectF r = item.GetRect(1);
  const float dx = std::max(0.0f, r.X + r.Width - wb::kSchematicExtent);
  const float dy = std::max(0.0f, r.Y + r.Height - wb::kSchematicExtent);
  if (dx > 0 || dy > 0) item.Move(PointF(-dx, -dy));
}

}  // namespace

// Takes a point in view pixels and gives an item in the given module, or in the open one when none
// is given. An empty handle means that nothing was made, so callers must check it.
CItemHandle CSchematicView::CreateItem(PointF view, int typeId, CInstCustom* module) {
  CInstCustom* target = module ? module : GetOpenModule();
  if (!target || typeId < 0 || typeId > 1199) return CItemHandle();
  // At least 1, so the divisions below can't blow up a coordinate or divide by zero.
  const float z = std::max(1.0f, target->GetViewZoom());
  const float extent = GetExtentPixels();
  const float x = std::min(view.X, extent), y = std::min(view.Y, extent);
  // Snaps to whole grid units, with x at least 1 and y at least 0. At zoom 8 the view point (3,
  // 20) becomes grid (1, 3): 3 is raised to 8 before dividing, and 2.5 rounds up.
  const PointF grid(std::max(1.0f, std::round(std::max(x, z) / z)), std::round(std::max(y, 0.0f) / z));
  CInst* component = CreateAt(typeId, target, grid);
  if (!component) return CItemHandle();
  const CItemHandle item(component);
  if (component->GetWirelessKind() & wb::kWirelessStatic) {
    component->SetLabel(m_wirelessTemplateLabel);
    item.Connectors().SetConnectorType(0, m_wirelessTemplateType);
  }
  // Rebuilt after the label and type are set and before the item may be shifted, so the module's
  // connectors take the new component into account.
  target->RebuildConnectors();
  // The extent is 1024 grid units at every zoom.
  KeepInsideExtent(item);
  return item;
}

// The window's commands and the navigation hear of the items before any of them leaves its module.
// The whole selection is emptied afterwards, since it may hold removed items.
void CSchematicView::RemoveItems(const std::vector<CItemHandle>& items) {
  if (m_owner) m_owner->Commands().ForgetRemovedItems(items);
  std::vector<CInst*> modules;
  for (const CItemHandle& item : items)
    if (item.IsModule()) modules.push_back(item.GetItem());
  if (!modules.empty()) ForgetItems(modules);
  for (const CItemHandle& item : items) item.RemoveFromModule();
  ClearSelection();
  RefreshPanels(0, true);
}

void CSchematicView::RestoreItems(std::vector<CItemHandle> items) {
  if (items.empty()) return;
  // Last to first, the reverse of RemoveItems. If A, B, C were taken out in that order, C returns
  // first, so each item comes back to a module holding what it held when that item left.
  for (auto it = items.rbegin(); it != items.rend(); ++it) it->RestoreToModule();
  RefreshPanels(0, true);
}

// The offset is in view pixels: 16 pixels at zoom 8 are 2 grid units.
bool CSchematicView::MoveItems(const std::vector<CItemHandle>& items, PointF offset) {
  const float z = GetZoom();
  return MoveItemsByUnits(items, PointF(offset.X / z, offset.Y / z));
}

bool CSchematicView::MoveItemsByUnits(const std::vector<CItemHandle>& items, PointF grid) {
  const float z = GetZoom();
  bool moved = false;
  // No early exit: each item must get its move, even once one has reported success.
  for (const CItemHandle& item : items)
    if (item.Move(grid)) moved = true;
  if (!moved) return false;
  // Only links with both ends among the items take their bend points along.
  for (CLink* link : CollectInternalLinks(items)) CLinkHandle(link).OffsetBendPoints(grid);
  const RectF bounds = GetItemsBounds(items, false, false, false);
  // The bounds are in view pixels and the insert point in grid units. Items from x 80 to 120 at
  // zoom 8 put it at x 19, which is 4 units right of them, level with their top.
  m_insertPoint = PointF((bounds.X + bounds.Width) / z + 4, bounds.Y / z);
  if (!items.empty()) items.front().Connectors().RefreshParentConnectors();
  return true;
}

bool CSchematicView::MoveSelection(PointF offset, bool refreshPanels) {
  if (m_selection.empty()) return false;
  const bool moved = MoveItems(m_selection, offset);
  // Runs even when nothing moved; the return value alone tells whether something did.
  if (refreshPanels) RefreshPanels(1, true);
  return moved;
}

bool CSchematicView::ResizeSelectedItem(PointF delta) {
  if (m_selection.empty()) return false;
  // Only the first selected item is resized, however many are selected.
  const CItemHandle& item = m_selection.front();
  const RectF r = item.GetRect(1);
  const float z = GetZoom();
  // The drag is converted to grid units and added to the present size: at zoom 8, 16 pixels widen
  // an item of 10 units to 12.
  return item.Resize(Gdiplus::SizeF(delta.X / z + r.Width, delta.Y / z + r.Height));
}

namespace {

// A new module input or output made by Make Module, with the y of the outside connector it
// stands for (grid units) to order equal positions.
struct Port {
  CInst* component;
  float outsideY;
};

// At least 4 grid units apart, in the order of their y (then of the outside y).
void SpreadPorts(std::vector<Port>& ports) {
  std::stable_sort(ports.begin(), ports.end(), [](const Port& a, const Port& b) {
    const float ya = CItemHandle(a.component).GetRect(1).Y, yb = CItemHandle(b.component).GetRect(1).Y;
    return ya < yb || (ya == yb && a.outsideY < b.outsideY);
  });
  // Ports are only pushed down, and each is compared with its predecessor's position after that
  // one's move, so pushes add up: 10, 11, 12 become 10, 14, 18.
  for (size_t k = 1; k < ports.size(); ++k) {
    const float previous = CItemHandle(ports[k - 1].component).GetRect(1).Y;
    const float y = CItemHandle(ports[k].component).GetRect(1).Y;
    if (y < previous + 4) CItemHandle(ports[k].component).Move(PointF(0, previous + 4 - y));
  }
}

// The place of the module's outer connector that stands for the inner input or output.
template <typename Inner>
int OuterIndex(const std::vector<Inner*>& inner, const CInst* component) {
  for (size_t k = 0; k < inner.size(); ++k)
    if (static_cast<const CInst*>(inner[k]) == component) return static_cast<int>(k);
  return -1;
}

}  // namespace

// Copies the items into a new module and wires the copies to the outside through new inputs and
// outputs. The originals are not removed here. CloneItems comes first, then the ports, whose
// positions are measured from the clones; inputs must precede outputs because of the connector
// numbering.
CItemHandle CSchematicView::MakeModuleFromItems(std::vector<CItemHandle> items) {
  if (items.empty() || !items.front().GetParent().IsModule()) return CItemHandle();
  CInstCustom* parent = items.front().GetParent().AsModule();
  const float z = GetZoom();
  const RectF a = GetItemsBounds(items, false, false, false);
  // Starts 4 grid units left of the items' middle, level with their top. Items from x 80 to 240 at
  // zoom 8 give 128 pixels, grid x 16.
  const CItemHandle made = CreateItem(PointF(a.X + a.Width / 2 - 4 * z, a.Y), TypeIds::Custom, parent);
  CInstCustom* m = made.AsModule();
  if (!m) return CItemHandle();
  const auto& order = parent->GetContents()->GetComponents();
  // Puts the items in the order of the parent's contents, whatever order they were selected in.
  // The list is the method's own copy, so the caller's stays as it was.
  std::stable_sort(items.begin(), items.end(), [&](const CItemHandle& x, const CItemHandle& y) {
    return std::find(order.begin(), order.end(), x.GetItem()) < std::find(order.begin(), order.end(), y.GetItem());
  });

  const std::vector<CItemHandle> clones = CloneItems(items, made);
  // The clones with the links among them start 20 grid units from the module's left edge and 3
  // from its top.
  const RectF u1 = GetItemsBounds(items, true, false, false);
  const RectF u2 = GetItemsBounds(clones, false, false, false);
  // a.X - u1.X is how far inner links stick out left of the items. With a.X 80, u1.X 64, u2.X 80
  // and zoom 8 the shift is 12 units: the clones start at 22 and their links at 20.
  const PointF shift((a.X - u1.X - u2.X + 20 * z) / z, (a.Y - u1.Y - u2.Y + 3 * z) / z);
  bool moved = false;
  for (const CItemHandle& clone : clones)
    if (clone.Move(shift)) moved = true;
  if (moved) {
    for (CLink* link : CollectInternalLinks(clones)) CLinkHandle(link).OffsetBendPoints(shift);
    const RectF c = GetItemsBounds(clones, false, false, false);
    m_insertPoint = PointF((c.X + c.Width) / z + 4, c.Y / z);
    clones.front().Connectors().RefreshParentConnectors();
  }

  const RectF f = GetItemsBounds(clones, false, false, false);
  auto cloneOf = [&](CInst* original) {
    // Relies on clones standing at the same index as their originals in the sorted list, so items
    // must not be reordered after cloning.
    const int k = IndexOfItem(CItemHandle(original), items);
    return k >= 0 && k < static_cast<int>(clones.size()) ? clones[static_cast<size_t>(k)] : CItemHandle();
  };
  std::vector<Port> inputs, outputs;
  // Each collected link gets an input of its own, so two links from the same outside output are
  // not merged into one.
  for (CLink* link : CollectIncomingLinks(items)) {
    const CItemHandle target = cloneOf(link->GetInput()->GetOwner());
    const int i = link->GetInputIndex();
    const float y = target.Connectors().GetConnectorPosition(i, z).Y - z;
    // 16 grid units left of the clones but never below 1. With the clones at 176 pixels and zoom 8
    // that is 48 pixels, grid x 6.
    CInst* port = CreateAt(TypeIds::AllIn, m, PointF(std::round(std::max(f.X - 16 * z, z) / z), std::round(y / z)));
    if (!port) continue;
    port->SetLabel(target.Connectors().GetConnectorDefaultLabel(i));
    // Must come before the links are added: the outer link needs the connector that stands for
    // this port, found through GetInnerInputs.
    m->RebuildConnectors();
    const CItemHandle p(port);
    // Connector numbers run through the inputs and then the outputs, so the input count is the
    // number of the port's first output. The inner link keeps the old link's place at the input
    // end, the outer one its place at the output end; -1 stands at the end that is new.
    p.Links().AddLink(p.Connectors().GetInputCount(), target, i, true, -1, link->GetInputOrder());
    const CItemHandle source(link->GetOutput()->GetOwner());
    source.Links().AddLink(link->GetOutputNumber(), made, OuterIndex(m->GetInnerInputs(), port), true,
                           link->GetOutputOrder(), -1);
    inputs.push_back({port, link->GetOutput()->GetPosition().Y});
  }
  for (CLink* link : CollectOutgoingLinks(items)) {
    const CItemHandle source = cloneOf(link->GetOutput()->GetOwner());
    const int n = link->GetOutputNumber();
    const float y = source.Connectors().GetConnectorPosition(n, z).Y - z;
    // 10 grid units right of the clones, capped at 1000 so the port starts within the extent.
    const float x = std::min(f.X + f.Width + 10 * z, 1000 * z);
    CInst* port = CreateAt(TypeIds::AllOut, m, PointF(std::round(x / z), std::round(y / z)));
    if (!port) continue;
    port->SetLabel(source.Connectors().GetConnectorDefaultLabel(n));
    m->RebuildConnectors();
    const CItemHandle p(port);
    source.Links().AddLink(n, p, 0, true, link->GetOutputOrder(), -1);
    const CItemHandle target(link->GetInput()->GetOwner());
    // Outer outputs are numbered after the outer inputs. With 2 inputs the first output is
    // connector 2, so the inputs have to be complete by now.
    made.Links().AddLink(made.Connectors().GetInputCount() + OuterIndex(m->GetInnerOutputs(), port), target,
                         link->GetInputIndex(), true, -1, link->GetInputOrder());
    outputs.push_back({port, link->GetInput()->GetPosition().Y});
  }
  // Spreading waits until all ports exist, because it sorts them together; the connectors are then
  // rebuilt for the new positions.
  SpreadPorts(inputs);
  SpreadPorts(outputs);
  m->RebuildConnectors();
  m->Resize(Gdiplus::SizeF(static_cast<float>(m->GetWidth()) + 2.0f, 0.0f));
  return made;
}

// --- link proposals ---

bool CSchematicView::CanLinkPoints(PointF from, PointF to, bool allowDuplicate) const {
  CItemHandle a, b;
  int ca = -1, cb = -1;
  // Both points are in view pixels and each must hit a connector; the first is taken as the link's
  // start and the second as its end.
  if (!HitTestConnector(from, a, ca) || !HitTestConnector(to, b, cb)) return false;
  if (!allowDuplicate && b.Links().FindInputLinkPosition(cb, a, ca) != -1) return false;
  return CLinkRecord(a, ca, b, cb).CanLink();
}

namespace {

bool IsInvisible(const CItemHandle& item, int n) {
  return item.Connectors().GetConnectorType(n) == ConnectorTypes::Invisible;
}

// The index counts from 0 within the outputs or within the inputs, unlike the connector numbers
// that run through both.
bool Used(const std::vector<CLinkRecord>& records, const CItemHandle& item, int index, bool output) {
  for (const CLinkRecord& r : records)
    if (output ? (r.m_from == item && r.m_outputIndex == index) : (r.m_to == item && r.m_inputIndex == index)) return true;
  return false;
}

// The first free output of a and the first free input of b, appended as one record.
void FindFreeLinkPair(const CItemHandle& a, const CItemHandle& b, std::vector<CLinkRecord>& records) {
  const int outputs = a.Connectors().GetOutputCount(), inputs = b.Connectors().GetInputCount();
  if (outputs == 0 || inputs == 0) return;
  int out = -1, in = -1;
  for (int j = 0; j < outputs && out < 0; ++j) {
    const int n = a.Connectors().GetInputCount() + j;
    if (IsInvisible(a, n) || a.GetItem()->GetOutput(j)->HasLinks()) continue;
    // A sole output may serve several records, while one of several outputs is used once. One
    // output facing a column of three free items is thus proposed three times; the inputs below
    // follow the same rule.
    if (outputs > 1 && Used(records, a, j, true)) continue;
    out = j;
  }
  for (int i = 0; i < inputs && in < 0; ++i) {
    if (IsInvisible(b, i) || b.GetItem()->GetInput(i)->HasLinks()) continue;
    if (inputs > 1 && Used(records, b, i, false)) continue;
    in = i;
  }
  // A pair with only one free end yields no record.
  if (out < 0 || in < 0) return;
  records.push_back(CLinkRecord(a, a.Connectors().GetInputCount() + out, b, in));
}

}  // namespace

std::vector<CLinkRecord> CSchematicView::ProposeLinksForSelection() const {
  std::vector<CItemHandle> items = m_selection;
  // Sorts a copy, so the selection keeps its order. Each item is then paired only with items after
  // it.
  std::stable_sort(items.begin(), items.end(), LessByPosition);
  std::vector<CLinkRecord> records;
  for (size_t i = 0; i < items.size(); ++i) {
    const RectF a = items[i].GetRect(1);
    const RectF* neighbour = nullptr;
    RectF next;
    if (i + 1 < items.size()) {
      next = items[i + 1].GetRect(1);
      // The next item overlaps this one horizontally: nothing right of it joins this column.
      if (next.X < a.X + a.Width && a.X < next.X + next.Width) neighbour = &next;
    }
    bool haveColumn = false;
    float column = 0;
    for (size_t k = i + 1; k < items.size(); ++k) {
      const RectF b = items[k].GetRect(1);
      // The first item starting beyond this one's right edge fixes the column, and others join
      // only with exactly the same x. For an item from 0 to 10 and others at 20, 20 and 30, both
      // at 20 are tried and 30 ends the search.
      if (!haveColumn) {
        if (b.X <= a.X + a.Width) continue;
        haveColumn = true;
        column = b.X;
      } else if (b.X != column || (neighbour && b.X > neighbour->X + neighbour->Width)) {
        break;
      }
      FindFreeLinkPair(items[i], items[k], records);
    }
  }
  return records;
}

namespace {

// The components of the item's module wholly right (left) of it, overlapping it vertically and
// nearer than `distance` grid units, the nearest first and ties top first.
std::vector<CItemHandle> FindNeighbours(const CItemHandle& item, float distance, bool right) {
  std::vector<CItemHandle> found;
  CInstCustom* module = item.GetParent().AsModule();
  if (!module || !module->GetContents()) return found;
  const RectF r = item.GetRect(1);
  for (CInst* c : module->GetContents()->GetComponents()) {
    const CItemHandle q(c);
    if (q == item) continue;
    const RectF b = q.GetRect(1);
    // Touching edges still count as overlap: an item from y 10 to 20 accepts one starting at 20.
    if (r.Y > b.Y + b.Height || b.Y > r.Y + r.Height) continue;
    const float gap = right ? b.X - (r.X + r.Width) : r.X - (b.X + b.Width);
    // A gap of 0 is accepted and a gap equal to the distance is not: with distance 10, gaps from 0
    // to just under 10 pass.
    if (gap < 0 || gap >= distance) continue;
    // Inserting before the first entry that ranks later keeps the list sorted as it grows. Both
    // directions compare left edges, and full ties keep the order of the module's contents.
    const auto before = std::find_if(found.begin(), found.end(), [&](const CItemHandle& e) {
      const RectF f = e.GetRect(1);
      return right ? (f.X > b.X || (f.X == b.X && f.Y > b.Y)) : (f.X < b.X || (f.X == b.X && f.Y > b.Y));
    });
    found.insert(before, q);
  }
  return found;
}

// The first pair of an output of `from` and an input of `to` whose hit rectangles lie exactly
// level, not yet linked and allowed.
bool FindLevelPair(const CItemHandle& from, const CItemHandle& to, CLinkRecord& record) {
  for (int j = 0; j < from.Connectors().GetOutputCount(); ++j) {
    const int n = from.Connectors().GetInputCount() + j;
    for (int i = 0; i < to.Connectors().GetInputCount(); ++i) {
      // Compared at zoom 1 and without tolerance, so even a small difference in height rules the
      // pair out.
      if (from.Connectors().GetConnectorHotRect(n, 1).Y != to.Connectors().GetConnectorHotRect(i, 1).Y) continue;
      if (to.Links().FindInputLink(i, from, n)) continue;
      const CLinkRecord candidate(from, n, to, i);
      if (!candidate.CanLink()) continue;
      // Written only on success; a failed search leaves the caller's record untouched.
      record = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

// Gives at most two records, one to the right and one from the left. On each side neighbours are
// tried in the order of FindNeighbours until one has a level pair.
std::vector<CLinkRecord> CSchematicView::ProposeAutoLinks(const CItemHandle& item, int distance) const {
  std::vector<CLinkRecord> records;
  if (item.IsEmpty()) return records;
  CLinkRecord record;
  for (const CItemHandle& q : FindNeighbours(item, static_cast<float>(distance), true))
    if (q.Connectors().GetInputCount() > 0 && FindLevelPair(item, q, record)) {
      records.push_back(record);
      break;
    }
  // Here the neighbour is the source: its output leads to an input of the item.
  for (const CItemHandle& q : FindNeighbours(item, static_cast<float>(distance), false))
    if (q.Connectors().GetOutputCount() > 0 && FindLevelPair(q, item, record)) {
      records.push_back(record);
      break;
    }
  return records;
}

// Looks for a link under the item that could be split into one link to the item and one from it.
// Nothing is changed; the first link for which both halves are allowed is returned with them.
CSchematicView::CSpliceProposal CSchematicView::ProposeSpliceIntoLink(const CItemHandle& item) const {
  if (item.Connectors().GetInputCount() == 0 || item.Connectors().GetOutputCount() == 0) return {};
  // The rectangle is taken at the current zoom because links are searched in view pixels.
  for (CLink* link : FindLinksInRect(item.GetRect(GetZoom()), -1)) {
    const CLinkHandle h(link);
    // A link that already ends at the item can't be led through it.
    if (h.GetInputItem() == item || h.GetOutputItem() == item) continue;
    for (int i = 0; i < item.Connectors().GetInputCount(); ++i) {
      if (item.Links().IsInputLinked(i)) continue;
      const CLinkRecord into(h.GetOutputItem(), h.GetOutputNumber(), item, i);
      if (!into.CanLink()) continue;
      for (int j = 0; j < item.Connectors().GetOutputCount(); ++j) {
        const int n = item.Connectors().GetInputCount() + j;
        // Only an output without links is considered, as with the inputs above, so existing wiring
        // of the item is not touched.
        if (item.GetItem()->GetOutput(j)->HasLinks()) continue;
        const CLinkRecord from(item, n, h.GetInputItem(), h.GetInputIndex());
        if (from.CanLink()) return {link, into, from};
      }
    }
  }
  // An empty proposal also results when links were found but no free input and output fit.
  return {};
}
