// CItemLinks: the links at an item's connectors (item.Links()): finding them, making them and
// moving them within and between inputs' orders (ItemHandle.cpp, ItemEdits.cpp), and the link sets
// over a group of items. Connector numbers as in ItemHandle.h.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"

class CLink;

class CItemLinks : private CItemHandle {
 public:
  explicit CItemLinks(const CItemHandle& item) : CItemHandle(item) {}

  // Connector i has a link at place n of its order.
  bool IsValidLinkIndex(int i, int n) const;
  // The last link in input i's order; null when it has none.
  CLink* GetLastInputLink(int i) const;
  bool IsInputLinked(int i) const;
  // The place of the first link of input i (in its link order) whose output is connector number
  // n of the source; -1 when there is none.
  int FindInputLinkPosition(int i, const CItemHandle& source, int n) const;
  CLink* FindInputLink(int i, const CItemHandle& source, int n) const;
  // Every link of the inputs (input order, link order), then of the outputs; with both, a link
  // from the item to itself once.
  std::vector<CLink*> CollectLinks(bool inputs, bool outputs) const;

  // A link from connector number n (an output) of this item to input i of the target, made for
  // this item's module. Each end joins at the end of its connector's links (the connector's
  // orders renumbered) when its position is below 0, else at that stored position (the
  // connector's links sorted by their stored positions). With notify the connectors hear of the
  // new link as when the user draws it (the input, the output, the input again): adaptive types
  // follow the link, and components that grow a connector when their last one is linked grow.
  // Null, and nothing changes, when an index is out of range.
  CLink* AddLink(int n, const CItemHandle& target, int i, bool notify, int outPos = -1, int inPos = -1) const;
  // What AddLink's notify does to a link already made, one end or both: the input hears of it,
  // then the output, then the input again. An end left out keeps its links as a file gives them.
  static void NotifyNewLink(CLink* link, bool input, bool output);
  // Moves input i's link at `from` (-1: the last) to `to` (-1: the end); false for bad indexes.
  // Undone by the opposite move.
  bool ReorderInputLink(int i, int from, int to) const;
  // Moves the last link of input i to the end of the target's input j; false when nothing moved.
  // The link keeps its place in the output's order and, within one module, in the module's list.
  bool MoveInputLink(int i, const CItemHandle& target, int j) const;
};

inline CItemLinks CItemHandle::Links() const { return CItemLinks(*this); }

// Link sets over a group of items (membership by item): every link touching an item, once, in
// the order the items' CollectLinks give them; those inside; those entering (source outside);
// those leaving (target outside); those crossing the group's edge either way.
std::vector<CLink*> CollectItemLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectInternalLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectIncomingLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectOutgoingLinks(const std::vector<CItemHandle>& items);
std::vector<CLink*> CollectBoundaryLinks(const std::vector<CItemHandle>& items);
// The links among the items copied onto their clones (CloneItems makes both).
void CloneItemLinks(const std::vector<CItemHandle>& items, const std::vector<CItemHandle>& clones);
