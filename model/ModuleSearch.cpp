// The searches and measurements over a module's contents: by type id, the extent, the statistics
// of a tree, the reading order of the editor's edit fields and the neighbours of a component.
#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/ModuleContents.h"
#include "model/PropertyEditor.h"

namespace {

// Walks the component tree of a module to find, measure, count and order components. Null entries
// in the component lists are skipped throughout. The type searches and the count descend into
// containers, and the count also enters the editor modules of property components; extent, reading
// order and neighbours look at one level only. Positions come from GetRect(1.0f), so all
// comparisons share one scale.
CInstCustom* AsContainer(CInst* component) {
  return component && component->IsContainer() ? static_cast<CInstCustom*>(component) : nullptr;
}

// The editor module of a component made a property; null for any other.
CInstCustom* EditorModuleOf(CInst* component) {
  if (!component->IsPropertyEnabled()) return nullptr;
  CPropertyEditor* editor = component->GetPropertyEditor();
  return editor ? editor->GetModule() : nullptr;
}

// Whether r and p share a column: they overlap horizontally by more than 75 % of their mean
// width, and p lies lower.
bool GoesBefore(const Gdiplus::RectF& r, const Gdiplus::RectF& p) {
  if (!(r.X + r.Width > p.X && p.X + p.Width > r.X)) return false;
  // Two fields 10 wide at x 0 and 1 overlap by 9, above the limit of 7.5, and share a column; at x
  // 0 and 3 they overlap by 7 and do not.
  const float overlap = std::min(p.X + p.Width, r.X + r.Width) - std::max(p.X, r.X);
  return overlap > (r.Width + p.Width) * 0.5f * 0.75f && p.Y > r.Y;
}

// Rebuilds the order on each call, so it follows components that were moved, added or removed. A
// null current starts at the first or last entry; a current that is not in the order gives null.
CInst* Step(const CModuleContents& contents, CInst* current, bool onlyEditFields, bool forward) {
  std::vector<CInst*> order;
  contents.CollectInReadingOrder(order, onlyEditFields);
  if (order.empty()) return nullptr;
  if (!current) return forward ? order.front() : order.back();
  const auto at = std::find(order.begin(), order.end(), current);
  if (at == order.end()) return nullptr;
  const size_t i = static_cast<size_t>(at - order.begin());
  const size_t n = order.size();
  // Wraps at both ends. Adding n before subtracting 1 keeps the unsigned index from underflowing:
  // with 3 entries, going back from 0 gives (0 + 3 - 1) % 3 = 2.
  return order[forward ? (i + 1) % n : (i + n - 1) % n];
}

// Collects the components beside c in one pass, then inserts them into out sorted outwards from c.
// Entries already in out stay and take part in the sorting, and they also make the result true
// when nothing new is found.
bool Neighbours(const std::vector<CInst*>& components, CInst* c, std::vector<CInst*>& out, float d, bool right) {
  if (!c) return false;
  const Gdiplus::RectF r = c->GetRect(1.0f);
  std::vector<CInst*> found;
  for (CInst* q : components) {
    if (!q || q == c) continue;
    const Gdiplus::RectF b = q->GetRect(1.0f);
    const bool beside = right ? b.X >= r.X + r.Width : r.X >= b.X + b.Width;
    const float gap = right ? b.X - (r.X + r.Width) : r.X - (b.X + b.Width);
    // Edges that just touch vertically count as overlapping, but the gap must be strictly below d:
    // a component 3 units away is found with d = 4 and not with d = 3.
    if (beside && r.Y <= b.Y + b.Height && b.Y <= r.Y + r.Height && gap < d) found.push_back(q);
  }
  for (CInst* q : found) {
    const Gdiplus::RectF b = q->GetRect(1.0f);
    // Finds the first entry farther out than q, or at the same x and lower down. Both directions
    // compare left edges, so on the left side a wide component can sort behind a narrow one with a
    // larger gap.
    const auto before = std::find_if(out.begin(), out.end(), [&](CInst* e) {
      const Gdiplus::RectF f = e->GetRect(1.0f);
      const bool nearer = right ? f.X > b.X : f.X < b.X;
      return nearer || (f.X == b.X && f.Y > b.Y);
    });
    out.insert(before, q);
  }
  return !out.empty();
}

}  // namespace

// Searches depth first in list order. A container is compared before its contents, so an outer
// match wins over one inside it.
CInst* CInstCustom::FindComponentByType(int typeId) const {
  for (CInst* component : m_contents->GetComponents()) {
    if (!component) continue;
    if (component->GetTypeId() == typeId) return component;
    if (CInstCustom* inner = AsContainer(component))
      if (CInst* found = inner->FindComponentByType(typeId)) return found;
  }
  return nullptr;
}

// Appends to found, and entries already there count towards the limit; 0 means no limit. A
// container that matches is taken itself and not searched. The check after each component also
// ends the outer levels once an inner one has reached the limit.
void CModuleContents::FindAllByType(std::vector<CInst*>& found, int typeId, size_t limit) const {
  for (CInst* component : m_components) {
    if (!component) continue;
    if (component->GetTypeId() == typeId)
      found.push_back(component);
    else if (CInstCustom* inner = AsContainer(component))
      inner->GetContents()->FindAllByType(found, typeId, limit);
    if (limit != 0 && found.size() >= limit) return;
  }
}

std::pair<float, float> CModuleContents::GetExtent() const {
  // Starting from zero makes an empty module measure 0 by 0 and keeps components at negative
  // positions from giving a negative extent.
  float right = 0.0f, bottom = 0.0f;
  for (CInst* component : m_components) {
    if (!component) continue;
    const Gdiplus::RectF r = component->GetRect(1.0f);
    right = std::max(right, r.X + r.Width);
    bottom = std::max(bottom, r.Y + r.Height);
  }
  return {right, bottom};
}

void CModuleContents::CountComponents(CModuleStats& s, bool countSynchronised) const {
  // Selects the editor or the ordinary counters for this whole level. A container counts as a
  // module, not as a component, and its contents are added by the recursion.
  const bool inEditor = s.editorDepth > 0;
  for (CInst* component : m_components) {
    if (!component) continue;
    if (CInstCustom* module = AsContainer(component)) {
      if (countSynchronised && module->IsSynced(nullptr)) ++s.synchronisedModules;
      ++(inEditor ? s.editorModules : s.modules);
      module->GetContents()->CountComponents(s, countSynchronised);
    } else if (inEditor) {
      ++s.editorComponents;
    } else {
      ++s.components;
      if (component->GetTypeId() == TypeIds::RubyEdit) ++s.rubyComponents;
      if (CInstWirelessIn* input = wb::AsWirelessInput(component))
        s.wirelessPartnerLinks += static_cast<int>(input->GetFeedingOutputs().size());
    }
    if (CInstCustom* editorModule = EditorModuleOf(component)) {
      // The depth is raised only around this call, so the next sibling is counted as before. A
      // depth rather than a flag lets editors nest. The editor module itself is not counted, only
      // what it contains.
      ++s.editorDepth;
      editorModule->GetContents()->CountComponents(s, countSynchronised);
      --s.editorDepth;
    }
  }
  (inEditor ? s.editorLinks : s.links) += static_cast<int>(m_links.size());
}

void CModuleContents::CollectInReadingOrder(std::vector<CInst*>& out, bool onlyEditFields) const {
  // Sorting by x first, with ties left in list order, makes columns come out left to right.
  std::vector<CInst*> byX;
  for (CInst* component : m_components) {
    if (!component || (onlyEditFields && !component->IsEditField())) continue;
    const float x = component->GetRect(1.0f).X;
    const auto at = std::find_if(byX.begin(), byX.end(), [&](CInst* placed) { return placed->GetRect(1.0f).X > x; });
    byX.insert(at, component);
  }
  for (CInst* r : byX) {
    const Gdiplus::RectF rr = r->GetRect(1.0f);
    // Moves r ahead of the first lower entry in its column, otherwise appends it. With equal
    // widths of 10, A at (0, 10), B at (1, 0) and C at (20, 0) arrive as A, B, C and end as B, A,
    // C.
    const auto at = std::find_if(out.begin(), out.end(), [&](CInst* p) { return GoesBefore(rr, p->GetRect(1.0f)); });
    out.insert(at, r);
  }
}

CInst* CModuleContents::GetNextOfKind(CInst* current, bool onlyEditFields) const {
  return Step(*this, current, onlyEditFields, true);
}

CInst* CModuleContents::GetPreviousOfKind(CInst* current, bool onlyEditFields) const {
  return Step(*this, current, onlyEditFields, false);
}

bool CModuleContents::FindNeighboursLeft(CInst* c, std::vector<CInst*>& out, float d) const {
  return Neighbours(m_components, c, out, d, false);
}

bool CModuleContents::FindNeighboursRight(CInst* c, std::vector<CInst*>& out, float d) const {
  return Neighbours(m_components, c, out, d, true);
}
