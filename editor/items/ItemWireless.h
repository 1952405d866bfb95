// CItemWireless: the partners of a wireless component (item.Wireless()): stepping through them
// and relinking the groups after an edit (ItemHandleCommands.cpp). Nothing, empty or -1 for an
// item that is not wireless.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"

class CItemWireless : private CItemHandle {
 public:
  explicit CItemWireless(const CItemHandle& item) : CItemHandle(item) {}

  // Steps through the partners (the outputs feeding a wireless input, the inputs any other
  // wireless component feeds): item, partner 1 .. n, item again. Empty for a non-wireless item.
  CItemHandle GetNextWirelessPartner(const CItemHandle& current, bool reverse) const;
  // 0 when current is the item, p + 1 for partner p, -1 when it is neither (and for a
  // non-wireless item); count = number of partners, isInput = the item is a wireless input.
  int GetWirelessPartnerPosition(const CItemHandle& current, int* count, bool* isInput) const;
  void RelinkAllWireless() const;
  // A wireless input sends a fresh trigger from its output (when linked).
  void ResendWirelessInput() const;
  // An internal wireless output re-triggers its input 0 (when linked).
  void RetriggerWirelessOutput() const;
  // After a change of type or label: the outputs that matched the old type and name relink. For
  // a module (with connectors or without): the outputs around it that match the wireless inputs
  // inside it that nothing feeds.
  void RelinkOldWirelessGroup() const;
  void RelinkWirelessGroupNamed(const CString& name) const;
  void RelinkWirelessGroupTyped(int type) const;
};

inline CItemWireless CItemHandle::Wireless() const { return CItemWireless(*this); }

// The wireless inputs in module m (and below it), and those of its parent, that accept the
// wireless outputs among the items (a module's own Ext outputs standing for it), appended; an
// input may appear more than once.
void CollectFedWirelessInputs(const CItemHandle& m, const std::vector<CItemHandle>& items,
                              std::vector<CItemHandle>& inputs);
