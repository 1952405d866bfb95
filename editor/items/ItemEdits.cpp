// The item-handle edits of connectors and links, and the link sets and copies over a group of
// items, which the undo actions build on: what one edit takes out, its counterpart puts back at
// the same place.
#include <algorithm>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "editor/items/ItemHandle.h"
#include "editor/items/LinkHandle.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"

namespace {

// Index = position and relative y = base + 2 x position on one side; x stays.
void RenumberSide(CInst* item, bool inputs) {
  // With k = 2, the third connector on a side, y becomes 3 + 4 = 7, or 1 + 4 = 5 on a Ruby
  // component.
  const int base = item->GetTypeId() == TypeIds::RubyEdit ? 1 : 3;
  const int n = inputs ? item->GetInputCount() : item->GetOutputCount();
  for (int k = 0; k < n; ++k) {
    CConnectorBase* c = inputs ? static_cast<CConnectorBase*>(item->GetInput(k)) : item->GetOutput(k);
    c->SetIndex(k);
    // The y passed when a connector is created is overwritten here, so the insert methods only
    // have to get x right.
    c->SetOffset(c->GetOffsetX(), base + 2 * k);
  }
}

// At zoom 1 GetRect gives a width already rounded to whole grid units, so the cast cuts nothing
// off.
int ItemWidth(const CItemHandle& item) { return static_cast<int>(item.GetRect(1).Width); }

}  // namespace

CConnectorIn* CItemConnectors::InsertInput(int after) const {
  if (!m_item || !(after == -1 || IsInputIndex(after))) return nullptr;
  const int type = after == -1 ? ConnectorTypes::String : GetConnectorType(after);
  m_item->OnInsertInput(after + 1);
  // The y of 0 is only a placeholder until RenumberSide runs; the x of 0 is final.
  auto* input = new CConnectorIn(m_item, 0, 0, 0);
  m_item->InsertInputAt(after + 1, input);
  RenumberSide(m_item, true);
  // The type can be set only once the input is in the list, because SetConnectorType picks the
  // side from the current counts. With two inputs and after = 1, number 2 would still mean the
  // first output before the insertion.
  SetConnectorType(after + 1, type);
  return input;
}

CConnectorOut* CItemConnectors::InsertOutput(int after) const {
  if (!m_item || !(after == -2 || IsOutputNumber(after))) return nullptr;
  // j is the position on the output side, and j + 1 is where the new output goes. With two inputs,
  // after = 3 gives j = 1 and the new output lands at position 2; after = -2 gives j = -1 and
  // position 0. An after of -1 has been refused above.
  const int j = after == -2 ? -1 : after - GetInputCount();
  const int type = j == -1 ? ConnectorTypes::String : GetConnectorType(after);
  m_item->OnInsertOutput(j + 1);
  auto* output = new CConnectorOut(m_item, 0, ItemWidth(*this) - 2, 0);
  m_item->InsertOutputAt(j + 1, output);
  RenumberSide(m_item, false);
  // Turns the side position back into a connector number, using the input count: two inputs and j
  // = 1 give number 4.
  SetConnectorType(GetInputCount() + j + 1, type);
  return output;
}

CConnectorIn* CItemConnectors::RemoveInput(int i) const {
  if (!IsInputIndex(i)) return nullptr;
  // The links are detached while the connector is still the item's input i; RestoreInput
  // reattaches them.
  m_item->GetInput(i)->DetachLinks();
  m_item->OnRemoveInput(i);
  CConnectorIn* taken = m_item->TakeInputAt(i);
  RenumberSide(m_item, true);
  // RenumberSide no longer reaches the connector taken out, so its old position is written here.
  // RestoreInput reads that index to know where the connector goes back.
  if (taken) taken->SetIndex(i);
  return taken;
}

CConnectorOut* CItemConnectors::RemoveOutput(int n) const {
  if (!m_item) return nullptr;
  // A connector number that belongs to an input gives a negative j and is refused below, as is -1
  // on an item without outputs, where j = 0 is not below the count.
  const int j = n == -1 ? 0 : n - GetInputCount();
  if (j < 0 || j >= GetOutputCount()) return nullptr;
  m_item->GetOutput(j)->DetachLinks();
  m_item->OnRemoveOutput(j);
  CConnectorOut* taken = m_item->TakeOutputAt(j);
  RenumberSide(m_item, false);
  if (taken) taken->SetIndex(j);
  return taken;
}

void CItemConnectors::RestoreInput(CConnectorIn* connector) const {
  if (!m_item || !connector) return;
  // The count is read before the insertion, so p = m means appending. An input taken from position
  // 4 of a side that now has three goes back at position 3.
  const int p = connector->GetIndex(), m = GetInputCount();
  m_item->OnInsertInput(p < m ? p : m);
  m_item->InsertInputAt(p < m ? p : m, connector);
  RenumberSide(m_item, true);
  connector->ReattachLinks();
}

// The kept index is a position among the outputs, not a connector number, so inputs added or
// removed in the meantime do not shift the place it returns to.
void CItemConnectors::RestoreOutput(CConnectorOut* connector) const {
  if (!m_item || !connector) return;
  const int p = connector->GetIndex(), m = GetOutputCount();
  m_item->OnInsertOutput(p < m ? p : m);
  m_item->InsertOutputAt(p < m ? p : m, connector);
  RenumberSide(m_item, false);
  connector->ReattachLinks();
}

// Moving connector i up is undone by moving i - 1 down, since the swap touches just these two
// neighbours. CanMoveConnector has ruled out an empty item, a bad number and a move past the end
// of the side, so j - 1 or j + 1 is a valid position below.
void CItemConnectors::MoveConnector(int i, bool up) const {
  if (!CanMoveConnector(i, up)) return;
  const bool input = IsInputIndex(i);
  const int j = input ? i : i - GetInputCount();
  input ? m_item->OnMoveInput(j, up) : m_item->OnMoveOutput(j, up);
  m_item->SwapConnectors(input, j, up ? j - 1 : j + 1);
  // The swapped connectors still carry their old index and y; renumbering brings both in line with
  // the new list order.
  RenumberSide(m_item, input);
}

// A number on neither side does nothing. An empty item has zero connectors on both sides, so the
// range tests also guard the use of m_item.
void CItemConnectors::SetConnectorType(int i, int type) const {
  if (IsInputIndex(i)) {
    m_item->SetInputType(i, type);
    m_item->GetInput(i)->OnLinksChanged();
  } else if (IsOutputNumber(i)) {
    m_item->SetOutputType(i - GetInputCount(), type);
    m_item->GetOutput(i - GetInputCount())->OnLinksChanged();
  }
}

void CItemConnectors::SetConnectorLabel(int i, const CString& text) const {
  // On a module the text goes to the inner component at the same position on that side. The inner
  // list's size is checked as well as the connector count, and a number without an inner component
  // is dropped: the return keeps the module's own connector label from being written.
  if (CInstCustom* module = AsModule()) {
    const int n = GetInputCount();
    const auto& ins = module->GetInnerInputs();
    const auto& outs = module->GetInnerOutputs();
    if (i >= 0 && i < n && i < static_cast<int>(ins.size()))
      CItemHandle(ins[static_cast<size_t>(i)]).SetLabel(text);
    else if (i >= n && i - n < static_cast<int>(outs.size()))
      CItemHandle(outs[static_cast<size_t>(i - n)]).SetLabel(text);
    return;
  }
  if (CConnectorBase* c = GetConnector(i)) c->SetLabel(text);
}

void CItemConnectors::RefreshParentConnectors() const {
  CInstCustom* parent = m_item ? m_item->GetParent() : nullptr;
  if (!parent) return;
  // The connectors are rebuilt first, so that the two type updates work on the new set.
  parent->RebuildConnectors();
  parent->UpdateInputTypes();
  parent->UpdateOutputTypes();
}

bool CItemLinks::ReorderInputLink(int i, int from, int to) const {
  if (!Connectors().IsInputIndex(i)) return false;
  CConnectorIn* input = m_item->GetInput(i);
  const int c = input->GetLinkCount();
  // Both from and to may be -1, and to may also equal the link count; such values of to are handed
  // to ReorderLink as they are.
  if (c < 1 || from < -1 || from >= c || to < -1 || to > c) return false;
  // With three links, -1 becomes 2, the last one. The comparison below therefore also catches a
  // last link asked to stay at its place, which succeeds without notifying the input.
  if (from == -1) from = c - 1;
  if (from == to) return true;
  input->ReorderLink(from, to);
  input->OnLinksChanged();
  return true;
}

bool CItemLinks::MoveInputLink(int i, const CItemHandle& target, int j) const {
  if ((*this == target && i == j) || !Connectors().IsInputIndex(i) || !target.Connectors().IsInputIndex(j))
    return false;
  // Of several links on the input, the last in its list is the one that moves.
  CLink* link = GetLastInputLink(i);
  if (!link) return false;
  CInstCustom* from = m_item->GetParent();
  CInstCustom* to = target.GetItem()->GetParent();
  // Within one module the link keeps its place in the module's list and in its output's order,
  // so that moving it back gives the schematic it came from.
  if (from != to) {
    if (from) from->GetContents()->RemoveLink(link);
    if (to) to->GetContents()->AddLink(link);
  }
  link->SetInput(target.GetItem()->GetInput(j));
  // The input that lost the link is told as well as the one that gained it, and then the output,
  // which a link may lack.
  m_item->GetInput(i)->OnLinksChanged();
  target.GetItem()->GetInput(j)->OnLinksChanged();
  if (link->GetOutput()) link->GetOutput()->OnLinksChanged();
  return true;
}

CLink* CItemLinks::FindInputLink(int i, const CItemHandle& source, int n) const {
  const int k = FindInputLinkPosition(i, source, n);
  // A position of 0 or more also proves that i is a valid input, so m_item needs no test of its
  // own.
  return k < 0 ? nullptr : m_item->GetInput(i)->GetLinks()[static_cast<size_t>(k)];
}

// A link from one of the item's outputs back to one of its own inputs sits in both lists. When
// both sides are asked for, the output pass skips it, so it is listed once; with outputs alone it
// is kept.
std::vector<CLink*> CItemLinks::CollectLinks(bool inputs, bool outputs) const {
  std::vector<CLink*> result;
  if (!m_item) return result;
  if (inputs)
    for (CConnectorIn* input : m_item->GetInputs())
      for (CLink* link : input->GetLinks()) result.push_back(link);
  if (outputs)
    for (CConnectorOut* output : m_item->GetOutputs())
      for (CLink* link : output->GetLinks())
        if (!inputs || !link->GetInput() || link->GetInput()->GetOwner() != m_item) result.push_back(link);
  return result;
}

// --- link sets over a group ---

namespace {
// A missing end counts as outside the group.
bool InGroup(const CConnectorBase* end, const std::vector<CItemHandle>& items) {
  return end && IndexOfItem(CItemHandle(end->GetOwner()), items) >= 0;
}
// Passes keep two flags for each link touching the group: whether its output end and its input end
// belong to a group member.
template <typename Keep>
std::vector<CLink*> FilterLinks(const std::vector<CItemHandle>& items, Keep keep) {
  std::vector<CLink*> result;
  for (CLink* link : CollectItemLinks(items))
    if (keep(InGroup(link->GetOutput(), items), InGroup(link->GetInput(), items))) result.push_back(link);
  return result;
}
}  // namespace

// A link between two group members is met from both of them; the search keeps it to one entry, at
// the place where it was first met.
std::vector<CLink*> CollectItemLinks(const std::vector<CItemHandle>& items) {
  std::vector<CLink*> result;
  for (const CItemHandle& item : items)
    for (CLink* link : item.Links().CollectLinks(true, true))
      if (std::find(result.begin(), result.end(), link) == result.end()) result.push_back(link);
  return result;
}

std::vector<CLink*> CollectInternalLinks(const std::vector<CItemHandle>& items) {
  return FilterLinks(items, [](bool source, bool target) { return source && target; });
}
std::vector<CLink*> CollectIncomingLinks(const std::vector<CItemHandle>& items) {
  // The links come from the group's own connectors, so one whose source is not in the group is
  // here because of its input end.
  return FilterLinks(items, [](bool source, bool) { return !source; });
}
std::vector<CLink*> CollectOutgoingLinks(const std::vector<CItemHandle>& items) {
  return FilterLinks(items, [](bool, bool target) { return !target; });
}
std::vector<CLink*> CollectBoundaryLinks(const std::vector<CItemHandle>& items) {
  // The incoming and outgoing links together, which is what CollectInternalLinks leaves out.
  return FilterLinks(items, [](bool source, bool target) { return !source || !target; });
}

std::vector<CItemHandle> CloneItems(const std::vector<CItemHandle>& items, const CItemHandle& target) {
  std::vector<CItemHandle> clones;
  CInstCustom* module = target.AsModule();
  if (!module) return clones;
  // copied and clones grow in step, so an index in one names the counterpart in the other. If B of
  // A, B, C cannot be cloned, C stands at 1 in both lists; passing items instead would pair B with
  // C's clone.
  std::vector<CItemHandle> copied;
  for (const CItemHandle& item : items) {
    if (item.IsEmpty()) continue;
    const CItemHandle clone = item.Clone(target);
    if (clone.IsEmpty()) continue;
    copied.push_back(item);
    clones.push_back(clone);
  }
  // Links wait until the items are cloned, because each needs the copies of both its ends.
  CloneItemLinks(copied, clones);
  return clones;
}

// Entry k of clones must be the copy of entry k of items. Only links with both ends inside the
// group are copied, and a link whose item has no entry in a shorter clones list is skipped.
void CloneItemLinks(const std::vector<CItemHandle>& items, const std::vector<CItemHandle>& clones) {
  for (CLink* link : CollectInternalLinks(items)) {
    const int a = IndexOfItem(CItemHandle(link->GetOutput()->GetOwner()), items);
    const int b = IndexOfItem(CItemHandle(link->GetInput()->GetOwner()), items);
    if (a < 0 || b < 0 || a >= static_cast<int>(clones.size()) || b >= static_cast<int>(clones.size())) continue;
    // The original's orders are passed so that the copy joins its output and input at those
    // positions. No notice goes out: with notify false, AddLink leaves OnLinksChanged uncalled.
    CLink* copy = clones[static_cast<size_t>(a)].Links().AddLink(link->GetOutputNumber(),
                                                                 clones[static_cast<size_t>(b)], link->GetInputIndex(),
                                                                 false, link->GetOutputOrder(), link->GetInputOrder());
    if (!copy) continue;
    std::vector<Gdiplus::PointF> points;
    CLinkHandle(link).AppendBendPoints(points);
    if (!points.empty()) CLinkHandle(copy).SetBendPoints(points, 1.0f);
    copy->SetStraight(link->IsStraight());
  }
}
