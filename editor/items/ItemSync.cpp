// Module synchronisation through item handles: group ids, the module an edit belongs to, the
// structural comparison of two copies and the ids of freshly inserted modules.
#include <cstdio>
#include <map>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/stream/InstStreamCode.h"
#include "editor/items/ItemHandle.h"
#include "engine/SyncIds.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"

short CItemSync::GetSyncId() const { return IsModule() ? AsModule()->GetSyncId() : 0; }

void CItemSync::SetSyncId(short id) const {
  if (CInstCustom* module = AsModule()) module->SetSyncId(id);
}

// A module that already has an id keeps it, so repeated calls change nothing. The id is drawn from
// the engine the module belongs to, so a module without one stays ungrouped.
void CItemSync::EnsureSyncId() const {
  CInstCustom* module = AsModule();
  if (!module || module->GetSyncId() > 0 || !module->GetSynth()) return;
  module->SetSyncId(SyncIdsOf(*module->GetSynth()).NewSyncId());
}

// An id alone is not enough: the engine must count at least two carriers, so a module that is the
// last one of its group answers false.
bool CItemSync::IsSynced() const {
  CInstCustom* module = AsModule();
  return module && module->GetSyncId() > 0 && module->GetSynth() &&
         SyncIdsOf(*module->GetSynth()).GetSyncIdCount(module->GetSyncId()) > 1;
}

// Compares the ids only and does not ask the engine for a count. Two ungrouped modules both give 0
// and do not match, while a grouped module matches itself.
bool CItemSync::IsSyncedWith(const CItemHandle& other) const {
  return IsModule() && other.IsModule() && GetSyncId() > 0 && GetSyncId() == other.Sync().GetSyncId();
}

// The walk starts at the item itself and goes outwards, so with nested synchronised modules the
// innermost one wins.
CItemHandle CItemSync::GetSyncedModule() const {
  for (CItemHandle h = *this; !h.IsEmpty(); h = h.GetParent())
    if (h.Sync().IsSynced()) return h;
  return CItemHandle();
}

namespace {

// The texts a copy must share beyond its kind: the code of a code component, a Ruby script.
bool SameOwnText(CInst* a, CInst* b) {
  // Only a's type is looked at before both are cast, so the caller must have made sure that the
  // two types are equal; CanSyncWith does so just before.
  const int type = a->GetTypeId();
  if (type == TypeIds::StreamCodeDsp || type == TypeIds::StreamCodeAsm)
    return static_cast<CInstStreamCode*>(a)->GetCodeText() == static_cast<CInstStreamCode*>(b)->GetCodeText();
  if (type == TypeIds::RubyEdit)
    return static_cast<CInstRubyEdit*>(a)->GetScript() == static_cast<CInstRubyEdit*>(b)->GetScript();
  return true;
}

// The position of a link end's owner in the list; the list's length (after the debugger line)
// when it is not there.
int OwnerPosition(const CConnectorBase* end, const std::vector<CInst*>& list) {
  // A null end matches no entry and falls through to the list's length. CanSyncWith has already
  // found both lists equally long, so two missing ends give the same number and count as alike.
  for (size_t k = 0; k < list.size(); ++k)
    if (end && list[k] == end->GetOwner()) return static_cast<int>(k);
  std::fputs("=============== CanSyncWith failed when comparing links\r\n", stderr);
  return static_cast<int>(list.size());
}

}  // namespace

// Components and links are compared pairwise by their place in the lists, so the same contents
// stored in another order do not match. Modules inside are compared by recursion.
bool CItemSync::CanSyncWith(const CItemHandle& other) const {
  CInstCustom* a = AsModule();
  CInstCustom* b = other.AsModule();
  if (!a || !b) return false;
  const auto& ca = a->GetContents()->GetComponents();
  const auto& cb = b->GetContents()->GetComponents();
  const auto& la = a->GetContents()->GetLinks();
  const auto& lb = b->GetContents()->GetLinks();
  // The equal sizes checked here are what allow one index to serve both lists in the loops below.
  if (ca.size() != cb.size() || la.size() != lb.size()) return false;
  for (size_t k = 0; k < ca.size(); ++k) {
    CInst* x = ca[k];
    CInst* y = cb[k];
    // Empty slots must face each other: null against null is skipped, null against a component
    // fails.
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    // Only the top-left corners are compared; a difference in width or height does not matter
    // here.
    const Gdiplus::RectF rx = CItemHandle(x).GetRect(1), ry = CItemHandle(y).GetRect(1);
    if (rx.X != ry.X || rx.Y != ry.Y || x->GetLabel() != y->GetLabel() || x->GetInputCount() != y->GetInputCount() ||
        x->GetOutputCount() != y->GetOutputCount())
      return false;
    // A plain x facing a module y fails inside the call, where AsModule gives null. The opposite
    // case, a module x facing a plain y, is refused by the last test of the next condition.
    if (y->IsInstCustom()) {
      if (!CItemHandle(x).Sync().CanSyncWith(CItemHandle(y))) return false;
      continue;
    }
    if (!x->GetSymbol() || !y->GetSymbol() || x->GetTypeId() != y->GetTypeId() || x->IsInstCustom()) return false;
    if (!SameOwnText(x, y)) return false;
  }
  for (size_t m = 0; m < la.size(); ++m) {
    const CLink* x = la[m];
    const CLink* y = lb[m];
    if (x->GetInputIndex() != y->GetInputIndex() || x->GetOutputNumber() != y->GetOutputNumber() ||
        x->BlocksTriggers() != y->BlocksTriggers() || x->GetOutputOrder() != y->GetOutputOrder() ||
        x->GetInputOrder() != y->GetInputOrder())
      return false;
    // Each copy owns its own components, so the ends are compared by list position and not by
    // pointer: a link from component 2 to component 0 needs a partner that also runs from 2 to 0.
    if (OwnerPosition(x->GetOutput(), ca) != OwnerPosition(y->GetOutput(), cb)) return false;
    if (OwnerPosition(x->GetInput(), ca) != OwnerPosition(y->GetInput(), cb)) return false;
  }
  return true;
}

namespace {

void ClearLoneSyncIds(CInst* item, const std::vector<CItemHandle>& items) {
  if (!item || !item->IsInstCustom()) return;
  auto* module = static_cast<CInstCustom*>(item);
  if (module->GetSyncId() > 0) {
    CInst* first = nullptr;
    for (const CItemHandle& h : items)
      if (h.IsModule()) {
        first = h.GetItem();
        break;
      }
    if (!first || !ModuleTreeHasSyncId(module->GetSyncId(), first, module)) module->SetSyncId(0);
  }
  // The modules inside are visited whether or not this one kept its id.
  for (CInst* component : module->GetContents()->GetComponents()) ClearLoneSyncIds(component, items);
}

// The map from old to fresh ids is shared by the whole insertion. With modules carrying 7, 7 and
// 9, the first 7 draws a fresh id, the second takes the same one from the map, and 9 draws
// another.
void RenewTreeSyncIds(CInst* item, std::map<short, short>& renewed) {
  if (!item || !item->IsInstCustom()) return;
  auto* module = static_cast<CInstCustom*>(item);
  if (const short id = module->GetSyncId(); id > 0 && module->GetSynth()) {
    auto it = renewed.find(id);
    const short fresh = it != renewed.end() ? it->second : SyncIdsOf(*module->GetSynth()).NewSyncId();
    renewed[id] = fresh;
    module->SetSyncId(fresh);
  }
  for (CInst* component : module->GetContents()->GetComponents()) RenewTreeSyncIds(component, renewed);
}

}  // namespace

// The clearing must finish for all items before any id is renewed, because it searches for the old
// ids; a module renewed too early would no longer be found by them.
void RenewSyncIds(const std::vector<CItemHandle>& items) {
  for (const CItemHandle& h : items) ClearLoneSyncIds(h.GetItem(), items);
  std::map<short, short> renewed;
  for (const CItemHandle& h : items) RenewTreeSyncIds(h.GetItem(), renewed);
}
