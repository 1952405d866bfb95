/*
 * Lets the user pick, select, move and inspect the items on a module's front panel, and draws the
 * editing marks over it. SetModule sets the root module and SetFocus the module being edited,
 * which may be nested inside the root; SetFocus also collects the items and groups that the rest
 * works on. Item rectangles are in panel units: times the zoom z they become pixels, and adding
 * GetPanelOrigin places them in the schematic, while hit tests go the opposite way. Hits search
 * the item list from its end, so later items lie on top. Selected entries are matched by owner and
 * transforms, which lets a selection survive a fresh collection.
 */
#include "editor/controls/GuiEditLayer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/items/PanelReferences.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/SchematicStyleIds.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/values/InstTypes.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A zoom at or below this counts as zero; methods that divide by z test it first.
constexpr float kGuiEditLayerEpsilon = 1.19e-7f;
constexpr unsigned kCoordinatesFontRole = 36;

// Both parts must agree: the same owner reached through different transforms is a different item.
bool SameItem(const COwnerItemList& a, const COwnerItemList& b) {
  return a.owner == b.owner && a.transforms == b.transforms;
}

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to one of them, and an empty rectangle contains nothing. X 10 with width 5 holds 10 but
// not 15.
bool GuiEditLayerContains(const RectF& r, PointF p) { return p.X >= r.X && p.X < r.X + r.Width && p.Y >= r.Y && p.Y < r.Y + r.Height; }

RectF GuiEditLayerScaled(const RectF& r, float z) { return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z); }

bool IsEmptyRect(const RectF& r) { return r.Width <= 0 || r.Height <= 0; }

Gdiplus::ARGB GuiEditLayerColour(int id) { return GetSchematicStyle(id).GetColour(); }
float GuiEditLayerNumber(int id) { return GetSchematicStyle(id).GetNumber(); }

// Null both for a handle that is no module and for a module without a front panel.
CInstModuleGui* PanelOfModule(const CItemHandle& module) {
  CInstCustom* m = module.AsModule();
  return m ? m->GetFrontPanel() : nullptr;
}

// Two decimals, halves away from zero.
double Round2(double v) { return std::round(v * 100) / 100; }

}  // namespace

// --- item groups ---

bool CGuiItemGroup::HitTest(PointF point) const {
  // Tests each linked panel and not their common bounds, so the gap between two panels is no hit.
  // The point is in panel units.
  if (!m_group) return false;
  const std::vector<RectF> rects = m_group->GetLinkedPanelRects();
  return std::any_of(rects.begin(), rects.end(), [point](const RectF& r) { return ::GuiEditLayerContains(r, point); });
}

RectF CGuiItemGroup::GetBounds() const { return m_group ? m_group->GetLinkedPanelsBounds() : RectF(); }

bool CGuiItemGroup::Contains(const COwnerItemList& item) const { return m_group && m_group->FeedsPanel(item.owner); }

bool CGuiItemGroup::HasSeveralPanels() const { return m_group && m_group->GetLinkedPanelRects().size() >= 2; }

CGuiEditLayer::CGuiEditLayer(const CItemHandle& module) {
  if (!module.AsModule()) return;
  // The root has to be set before SetFocus, which compares against it to decide whether the stack
  // is cleared.
  m_root = module;
  SetFocus(module);
}

// --- focus ---

void CGuiEditLayer::SetModule(const CItemHandle& module) {
  if (module.IsEmpty()) {
    SetFocus(CItemHandle());
    m_root = module;
    return;
  }
  // When the same module comes again, only the handle is renewed below: the nested focus, the
  // selection and m_hidden stay as they are.
  if (module.GetItem() != m_root.GetItem() || m_focus.IsEmpty()) {
    m_root = module;
    SetFocus(module);
    m_hidden = false;
    return;
  }
  m_root = module;
}

void CGuiEditLayer::SetFocus(const CItemHandle& module) {
  if (module.IsEmpty()) {
    m_focus = module;
    m_items.clear();
    m_groups.clear();
    m_activeGroup = nullptr;
    m_stack.clear();
    return;
  }
  // A handle that is not a module is ignored and leaves the current focus and lists in place.
  if (!module.AsModule()) return;
  // The lists are rebuilt even when the focus does not change; PaintActive relies on this to pick
  // up moved panels.
  m_items.clear();
  m_groups.clear();
  if (CInstModuleGui* panel = PanelOfModule(module)) {
    panel->CollectGuiItems(m_items);
    std::vector<CInstWirelessIn*> groups;
    CInstWirelessOut* owner = nullptr;
    panel->CollectGuiItemsTo(groups, owner);
    for (CInstWirelessIn* group : groups) m_groups.emplace_back(group, owner);
  }
  // Has to follow the refill: GetActiveGroup searches the fresh groups, and a group that is no
  // longer among them stops being active.
  if (!GetActiveGroup()) m_activeGroup = nullptr;
  if (module.GetItem() == m_focus.GetItem()) {
    // The selection is kept by identity with the fresh items.
    const std::vector<COwnerItemList> kept = m_selection;
    m_selection.clear();
    for (const COwnerItemList& entry : kept)
      if (const int i = IndexOf(entry); i >= 0) m_selection.push_back(m_items[static_cast<size_t>(i)]);
  } else {
    m_selection.clear();
    // The stack holds the path of nested modules, innermost last, without the root. From root R,
    // focusing A and then B gives [A, B]; focusing R empties it.
    m_stack.push_back(module);
  }
  if (module.GetItem() == m_root.GetItem()) m_stack.clear();
  // Set last, because the test above needs the previous focus to tell a refresh from a change.
  m_focus = module;
}

void CGuiEditLayer::FocusBack() {
  // With one nested module or none, the way back leads to the root.
  if (m_stack.size() < 2) {
    SetFocus(m_root);
    return;
  }
  m_stack.pop_back();
  // A copy, since the entry is popped before it is used. SetFocus pushes it again: [A, B] shrinks
  // to nothing and ends as [A].
  const CItemHandle previous = m_stack.back();
  m_stack.pop_back();
  SetFocus(previous);
}

// --- geometry ---

RectF CGuiEditLayer::GetPanelRect(const CItemHandle& module, float z, bool inSchematic) const {
  CInstModuleGui* panel = PanelOfModule(module);
  if (!panel) return RectF();
  RectF r = GuiEditLayerScaled(panel->GetViewRect(), z);
  // The view rectangle is relative to its module, so the module's place is added, with 2 more
  // units in X. At zoom 8, a module at (10, 4) with its view at (1, 3) gives X 8 + 96 = 104 and Y
  // 24 + 32 = 56.
  if (inSchematic) {
    const RectF at = module.GetRect(1);
    r.X += (at.X + 2) * z;
    r.Y += at.Y * z;
  }
  return r;
}

// Sums the view positions of the stacked modules in unscaled units. The root is skipped because
// GetPanelOrigin already takes its position from GetPanelRect.
PointF CGuiEditLayer::GetNestedOffset() const {
  PointF offset(0, 0);
  for (const CItemHandle& m : m_stack) {
    if (m.GetItem() == m_root.GetItem()) continue;
    if (CInstModuleGui* panel = PanelOfModule(m)) {
      const RectF v = panel->GetViewRect();
      offset.X += v.X;
      offset.Y += v.Y;
    }
  }
  return offset;
}

// The top left corner of the focused panel in schematic pixels. Methods that take a point subtract
// it first; drawing translates by it.
PointF CGuiEditLayer::GetPanelOrigin(float z) const {
  const RectF root = GetPanelRect(m_root, z, true);
  const PointF nested = GetNestedOffset();
  return PointF(root.X + nested.X * z, root.Y + nested.Y * z);
}

// In pixels from the focused panel's corner, not yet in schematic position.
RectF CGuiEditLayer::ItemRect(const COwnerItemList& item, float z) { return GuiEditLayerScaled(wb::GetPanelRect(item), z); }

RectF CGuiEditLayer::GetSelectionRect(float z) const {
  RectF u;
  for (const COwnerItemList& item : m_selection) u = UnionRectF(u, ItemRect(item, z));
  return u;
}

RectF CGuiEditLayer::GetSelectionScreenRect(float z) const {
  RectF r = GetSelectionRect(z);
  const PointF origin = GetPanelOrigin(z);
  r.X += origin.X;
  r.Y += origin.Y;
  return r;
}

// Places the text line above the selection if it fits there, else below. At zoom 10 the line is 14
// high: a selection at Y 30 puts it at 30 - 14 - 5 = 11, while one at Y 10 puts it 5 under the
// selection's lower edge.
RectF CGuiEditLayer::GetCoordinatesRect(float z) const {
  if (m_selection.empty()) return RectF();
  const RectF s = GetSelectionRect(z);
  const float h = 1.4f * z;
  const float y = s.Y >= h ? s.Y - h - 0.5f * z : s.Y + s.Height + 0.5f * z;
  return RectF(s.X, y, 20 * z, h);
}

// Starts at (0, 0) because the view position is already part of GetPanelOrigin.
RectF CGuiEditLayer::GetFocusPanelRect(float z) const {
  CInstModuleGui* panel = PanelOfModule(m_focus);
  if (!panel) return RectF();
  const RectF v = panel->GetViewRect();
  return RectF(0, 0, v.Width * z, v.Height * z);
}

// --- selection ---

void CGuiEditLayer::SetItems(std::vector<COwnerItemList> items) {
  m_items = std::move(items);
  const std::vector<COwnerItemList> kept = m_selection;
  // Entries that the new items no longer contain drop out; the others keep their order.
  m_selection.clear();
  for (const COwnerItemList& entry : kept)
    if (IndexOf(entry) >= 0) m_selection.push_back(entry);
}

int CGuiEditLayer::IndexOf(const COwnerItemList& item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (SameItem(m_items[i], item)) return static_cast<int>(i);
  return -1;
}

bool CGuiEditLayer::IsSelected(const COwnerItemList& item) const {
  return std::any_of(m_selection.begin(), m_selection.end(), [&](const COwnerItemList& s) { return SameItem(s, item); });
}

void CGuiEditLayer::Select(const COwnerItemList& item) {
  // Duplicates must stay out, as the size of the selection decides between single and multiple
  // handling in the hit tests and the drawing.
  if (!IsSelected(item)) m_selection.push_back(item);
}

void CGuiEditLayer::Deselect(const COwnerItemList& item) {
  m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                   [&](const COwnerItemList& s) { return SameItem(s, item); }),
                    m_selection.end());
}

// Walks down from the index before `from`; a negative `from` means the whole list. With five
// items, -1 starts at index 4, 3 starts at 2, and 0 finds nothing. The point is in schematic
// pixels and is turned into panel units first.
int CGuiEditLayer::ItemAt(PointF point, float z, int from) const {
  if (z <= kGuiEditLayerEpsilon) return -1;
  const PointF origin = GetPanelOrigin(z);
  const PointF p((point.X - origin.X) / z, (point.Y - origin.Y) / z);
  for (int i = (from < 0 ? static_cast<int>(m_items.size()) : from) - 1; i >= 0; --i)
    if (GuiEditLayerContains(wb::GetPanelRect(m_items[static_cast<size_t>(i)]), p)) return i;
  return -1;
}

// Makes the layer visible again even on a miss. A hit on an item that is already selected leaves a
// multiple selection whole; a miss clears it.
bool CGuiEditLayer::SelectOnlyAt(PointF point, float z) {
  m_hidden = false;
  const int i = ItemAt(point, z);
  if (i < 0) {
    m_selection.clear();
    return false;
  }
  const COwnerItemList& item = m_items[static_cast<size_t>(i)];
  if (!IsSelected(item)) m_selection.assign(1, item);
  return true;
}

// Shift is tested first and toggles the item. A plain click replaces the selection only when the
// item was not selected, and Ctrl matters only when it was. A miss changes nothing, unlike in
// SelectOnlyAt.
bool CGuiEditLayer::ClickSelect(PointF point, float z) {
  const int i = ItemAt(point, z);
  if (i < 0) return false;
  const COwnerItemList item = m_items[static_cast<size_t>(i)];
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (shift) {
    if (IsSelected(item))
      Deselect(item);
    else
      m_selection.push_back(item);
  } else if (!IsSelected(item)) {
    m_selection.assign(1, item);
  } else if (ctrl) {
    // The item beneath the selected one under the point; past the lowest, the topmost again.
    int below = ItemAt(point, z, i);
    if (below < 0) below = i;
    m_selection.assign(1, m_items[static_cast<size_t>(below)]);
  }
  return true;
}

void CGuiEditLayer::SelectIn(RectF rect, float z, bool add, bool inside) {
  if (z <= kGuiEditLayerEpsilon) return;
  // A rectangle dragged up or to the left has negative sizes, which the comparisons below could
  // not handle.
  rect = NormalizeRectF(rect);
  const PointF origin = GetPanelOrigin(z);
  const RectF r((rect.X - origin.X) / z, (rect.Y - origin.Y) / z, rect.Width / z, rect.Height / z);
  if (!add) m_selection.clear();
  for (const COwnerItemList& item : m_items) {
    const RectF i = wb::GetPanelRect(item);
    // Inside allows shared edges, while touching needs a real overlap: an item that only meets the
    // rectangle's edge is not taken.
    const bool taken = inside ? i.X >= r.X && i.Y >= r.Y && i.X + i.Width <= r.X + r.Width && i.Y + i.Height <= r.Y + r.Height
                              : i.X < r.X + r.Width && r.X < i.X + i.Width && i.Y < r.Y + r.Height && r.Y < i.Y + i.Height;
    if (!taken) continue;
    // With `add` the hits are toggled, so a selected item inside the rectangle is deselected;
    // otherwise the selection was just cleared and the hits are added.
    if (IsSelected(item))
      Deselect(item);
    else
      m_selection.push_back(item);
  }
}

bool CGuiEditLayer::SelectGroupAt(PointF point, float z) {
  if (z <= kGuiEditLayerEpsilon) return false;
  const PointF origin = GetPanelOrigin(z);
  const PointF at((point.X - origin.X) / z, (point.Y - origin.Y) / z);
  // Goes backwards, so the last group wins where several overlap.
  for (auto group = m_groups.rbegin(); group != m_groups.rend(); ++group) {
    if (!group->HitTest(at)) continue;
    m_activeGroup = group->GetGroup();
    m_selection.clear();
    for (const COwnerItemList& item : m_items)
      if (group->Contains(item)) Select(item);
    return true;
  }
  // A miss ends the active group but leaves the selected items alone.
  m_activeGroup = nullptr;
  return false;
}

// The pointer leads into m_groups and is good only until SetFocus fills that list again.
const CGuiItemGroup* CGuiEditLayer::GetActiveGroup() const {
  for (const CGuiItemGroup& group : m_groups)
    if (m_activeGroup && group.GetGroup() == m_activeGroup) return &group;
  return nullptr;
}

bool CGuiEditLayer::SelectInside(const RectF& rect, float z, bool add) {
  SelectIn(rect, z, add, true);
  // Tells whether anything is selected now, so with `add` it can be true although the rectangle
  // took nothing.
  return !m_selection.empty();
}

bool CGuiEditLayer::SelectTouching(const RectF& rect, float z, bool add) {
  SelectIn(rect, z, add, false);
  return !m_selection.empty();
}

// Entries that are not among the current items, and repeated ones, are dropped.
void CGuiEditLayer::SetSelection(const std::vector<COwnerItemList>& selection) {
  m_selection.clear();
  for (const COwnerItemList& entry : selection)
    if (const int i = IndexOf(entry); i >= 0 && !IsSelected(entry)) m_selection.push_back(m_items[static_cast<size_t>(i)]);
}

void CGuiEditLayer::MoveSelection(PointF delta, float z) {
  if (z <= kGuiEditLayerEpsilon) return;
  // Pixels become panel units: 16 pixels at zoom 8 move the items by 2.
  wb::MovePanels(m_selection, PointF(delta.X / z, delta.Y / z));
}

CItemHandle CGuiEditLayer::GetSingleSelectedItemHandle() const {
  if (m_selection.size() != 1) return CItemHandle();
  CInstModuleGui* panel = wb::PanelOf(m_selection.front());
  if (!panel) return CItemHandle();
  const CItemHandle module(panel->GetParent());
  CInstCustom* owner = module.AsModule();
  // The module is given only if the item's panel is that module's own front panel; otherwise the
  // handle is empty.
  return owner && owner->GetFrontPanel() == panel ? module : CItemHandle();
}

// --- hit tests ---

bool CGuiEditLayer::HitItem(PointF point, float z) const { return ItemAt(point, z) >= 0; }

// Finds the next hit under `start` and wraps to the topmost. With items 1, 3 and 5 under the
// point, starting at 3 finds 1 and starting at 1 finds 5. A `start` that is not in the list gives
// the topmost as well.
bool CGuiEditLayer::HitItemBelow(PointF point, float z, const COwnerItemList& start, COwnerItemList& found) const {
  const int top = ItemAt(point, z);
  if (top < 0) return false;
  const int from = IndexOf(start);
  int below = from >= 0 ? ItemAt(point, z, from) : -1;
  if (below < 0) below = top;
  found = m_items[static_cast<size_t>(below)];
  return true;
}

bool CGuiEditLayer::HitPanel(PointF point, float z) const {
  const PointF origin = GetPanelOrigin(z);
  if (GuiEditLayerContains(GetFocusPanelRect(z), PointF(point.X - origin.X, point.Y - origin.Y))) return true;
  return HitPanelEdge(point, z) != 0;
}

// Answers which side of the band around the root panel is hit: 1 left, 2 top, 4 right, 8 bottom,
// and 0 for none or while a nested panel has the focus. The band is at least 3 pixels wide however
// small the zoom.
int CGuiEditLayer::HitPanelEdge(PointF point, float z) const {
  if (m_focus.GetItem() != m_root.GetItem() || m_focus.IsEmpty()) return 0;
  const float t = std::max(z * GuiEditLayerNumber(StyleIds::FloatGuiEditorEdge), 3.0f);
  const PointF origin = GetPanelOrigin(z);
  const PointF p(point.X - origin.X, point.Y - origin.Y);
  const RectF panel = GetFocusPanelRect(z);
  const RectF area = GrownRectF(panel, t);
  if (p.X < area.X || p.X > area.X + area.Width || p.Y < area.Y || p.Y > area.Y + area.Height) return 0;
  // Top and bottom are tested before the sides, so they own the corners: with a band of 3, (-2,
  // -2) gives 2 and (-2, 20) gives 1.
  if (p.Y <= panel.Y) return 2;
  if (p.Y >= panel.Y + panel.Height) return 8;
  if (p.X <= panel.X) return 1;
  if (p.X >= panel.X + panel.Width) return 4;
  return 0;
}

std::vector<std::pair<int, RectF>> CGuiEditLayer::GetAlignHandles(float z) const {
  std::vector<std::pair<int, RectF>> handles;
  if (m_selection.size() != 1) return handles;
  const RectF r = ItemRect(m_selection.front(), z);
  // A side must be longer than 2 units to get its handle; a shorter one keeps its entry with an
  // empty rectangle, which hit tests and drawing skip. Each square is one unit wide and centred on
  // its side: at zoom 8, an item of 40 by 24 pixels at (0, 0) has its left handle at (-4, 8).
  const bool tall = r.Height > 2 * z, wide = r.Width > 2 * z;
  const float h = z / 2;
  handles.emplace_back(1, tall ? RectF(r.X - h, r.Y + (r.Height - z) / 2, z, z) : RectF());
  handles.emplace_back(2, wide ? RectF(r.X + (r.Width - z) / 2, r.Y - h, z, z) : RectF());
  handles.emplace_back(4, tall ? RectF(r.X + r.Width - h, r.Y + (r.Height - z) / 2, z, z) : RectF());
  handles.emplace_back(8, wide ? RectF(r.X + (r.Width - z) / 2, r.Y + r.Height - h, z, z) : RectF());
  return handles;
}

int CGuiEditLayer::HitAlignHandle(PointF point, float z) const {
  if (m_selection.size() != 1) return 0;
  // Handles can stick out of the module; the part beyond the root module's rectangle does not
  // react.
  const RectF root = GuiEditLayerScaled(m_root.GetRect(1), z);
  if (!GuiEditLayerContains(root, point)) return 0;
  const PointF origin = GetPanelOrigin(z);
  const PointF p(point.X - origin.X, point.Y - origin.Y);
  for (const auto& [bit, square] : GetAlignHandles(z))
    if (!IsEmptyRect(square) && GuiEditLayerContains(square, p)) return bit;
  return 0;
}

// The answer is 1 top left, 2 top right, 4 bottom left or 8 bottom right, which are not the side
// bits of HitPanelEdge. The reach is a quarter unit, so 2 pixels at zoom 8. Right and bottom are
// tested first and win on a very small item.
int CGuiEditLayer::HitSelectionCorner(PointF point, float z) const {
  if (m_selection.size() != 1) return 0;
  const RectF s = GetSelectionScreenRect(z);
  const float t = z / 4;
  const auto near = [t](float a, float b) { return std::fabs(a - b) <= t; };
  const bool top = near(point.Y, s.Y), bottom = near(point.Y, s.Y + s.Height);
  if (near(point.X, s.X + s.Width)) return bottom ? 8 : top ? 2 : 0;
  if (near(point.X, s.X)) return bottom ? 4 : top ? 1 : 0;
  return 0;
}

bool CGuiEditLayer::HitCoordinates(PointF point, float z, Gdiplus::Graphics* measuring) const {
  if (m_selection.empty() || !measuring) return false;
  const std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCoordinatesFontRole, 1.2f * z));
  // The measured text counts and not the fixed width of GetCoordinatesRect, so empty space after a
  // short text is no hit.
  const RectF box = MeasureTextInWidth(measuring, FormatCoordinates(z, false), font.get(), 1000);
  const RectF c = GetCoordinatesRect(z);
  const PointF origin = GetPanelOrigin(z);
  return GuiEditLayerContains(RectF(c.X + origin.X, c.Y + origin.Y, box.Width, box.Height), point);
}

// --- text and repaint ---

CString CGuiEditLayer::FormatCoordinates(float z, bool pixels) const {
  if (m_selection.empty() || z <= kGuiEditLayerEpsilon) return CString();
  CString text;
  std::vector<CString> labels;
  for (const COwnerItemList& item : m_selection) {
    const CString label = wb::GetPanelModuleLabel(item);
    if (!label.IsEmpty()) labels.push_back(label);
  }
  // Labels are joined by commas and the last is followed by a space; empty ones were left out
  // above, so no stray comma appears.
  for (size_t i = 0; i < labels.size(); ++i) {
    text += labels[i];
    text += i + 1 < labels.size() ? ", " : " ";
  }
  const RectF s = GetSelectionRect(z);
  // Dividing by z gives panel units again, and pixels are 8 to the unit: a selection at (3.5, 2)
  // reads "(3.5,2) sqr" or "(28,16) pxl".
  const double scale = pixels ? 8.0 : 1.0;
  CString origin;
  origin.Format("(%.6g,%.6g) %s", Round2(scale * s.X / z), Round2(scale * s.Y / z), pixels ? "pxl" : "sqr");
  text += origin;
  return text;
}

RectF CGuiEditLayer::GetSelectionRepaintRect(PointF origin, float z) const {
  RectF u = UnionRectF(GetSelectionRect(z), GetCoordinatesRect(z));
  // The outline of a shown group around a selected item is repainted with it.
  for (const CGuiItemGroup& group : m_groups)
    if (group.HasSeveralPanels() &&
        std::any_of(m_selection.begin(), m_selection.end(), [&](const COwnerItemList& s) { return group.Contains(s); }))
      u = UnionRectF(u, GuiEditLayerScaled(group.GetBounds(), z));
  const RectF panel = GetFocusPanelRect(z);
  const float pw = panel.Width, ph = panel.Height;
  if (u.X >= pw - z || u.Y >= ph - z || u.X + u.Width <= z || u.Y + u.Height <= z) {
    // A selection beyond an edge repaints the band beside that edge.
    const float x = std::min(u.X, pw), right = std::max(x + u.Width, 0.0f);
    const float y = std::min(u.Y, ph), bottom = std::max(y + u.Height, 0.0f);
    u = RectF(x, y, right - x, bottom - y);
  }
  // Tested before the growth below, which would turn an empty rectangle into a small area to
  // repaint.
  if (u.Width <= kGuiEditLayerEpsilon || u.Height <= kGuiEditLayerEpsilon) return RectF();
  const PointF panelOrigin = GetPanelOrigin(z);
  u.X += panelOrigin.X - origin.X;
  u.Y += panelOrigin.Y - origin.Y;
  return GrownRectF(u, std::max(z, 2.0f));
}

// --- drawing ---

void CGuiEditLayer::Draw(Gdiplus::Graphics* g, float z, PointF viewOrigin, bool pixels) const {
  if (!g || !m_focus.AsModule() || m_hidden || z <= kGuiEditLayerEpsilon) return;
  CSmoothingOnScope smoothing(g, false);
  const PointF origin = GetPanelOrigin(z);
  // From here on all drawing is relative to the focused panel. The last line of the method moves
  // back by the same amount, so a return in between would leave the caller's graphics shifted.
  g->TranslateTransform(origin.X - viewOrigin.X, origin.Y - viewOrigin.Y);
  const RectF panel = GetFocusPanelRect(z);
  if (m_focus.GetItem() != m_root.GetItem()) {
    // Outside the edited sub-panel, root's panel is greyed out.
    RectF root = GetPanelRect(m_root, z, true);
    root.X -= origin.X;
    root.Y -= origin.Y;
    Gdiplus::GraphicsPath path;
    path.AddRectangle(root);
    // The path fills by the alternate rule, its default, so the second shape cuts a hole and the
    // edited panel stays clear.
    AddRoundRectToPath(&path, panel, z);
    Gdiplus::SolidBrush grey(GuiEditLayerColour(StyleIds::ColorGuiEditorFocusGrayOut));
    g->FillPath(&grey, &path);
  }
  {
    // Ends with this block: the edge bands, marks and handles that follow reach beyond the panel
    // and must not be clipped.
    CClipScope clip(g, panel);
    DrawItemOutlines(g, z);
    if (m_selection.size() > 1) {
      Gdiplus::Pen pen(GuiEditLayerColour(StyleIds::ColorGuiEditorSelectionRect), GuiEditLayerNumber(StyleIds::FloatGuiEditorSelectionRect));
      pen.SetDashStyle(Gdiplus::DashStyleDash);
      DrawRoundRect(g, &pen, GetSelectionRect(z), z);
    }
    DrawCoordinates(g, z, pixels);
  }
  // The edges are drawn under the same condition under which HitPanelEdge answers.
  if (m_focus.GetItem() == m_root.GetItem()) {
    CSmoothingOffScope off(g, false);
    DrawPanelEdges(g, z);
    Gdiplus::SolidBrush outside(GuiEditLayerColour(StyleIds::ColorGuiEditorEdgeItemOutOfBound));
    for (const RectF& mark : GetOutOfBoundMarks(z)) g->FillRectangle(&outside, mark);
  }
  DrawAlignHandles(g, z);
  g->TranslateTransform(viewOrigin.X - origin.X, viewOrigin.Y - origin.Y);
}

void CGuiEditLayer::DrawItemOutlines(Gdiplus::Graphics* g, float z) const {
  Gdiplus::Pen unselected(GuiEditLayerColour(StyleIds::ColorGuiEditorUnselected), GuiEditLayerNumber(StyleIds::FloatGuiEditorUnselected));
  unselected.SetDashStyle(Gdiplus::DashStyleDash);
  const float selectedWidth = GuiEditLayerNumber(StyleIds::FloatGuiEditorSelected);
  Gdiplus::Pen selected(GuiEditLayerColour(StyleIds::ColorGuiEditorSelected), selectedWidth);
  Gdiplus::Pen single(GuiEditLayerColour(StyleIds::ColorGuiEditorSingleSelected), selectedWidth);
  Gdiplus::Pen corner(GuiEditLayerColour(StyleIds::ColorGuiEditorSingleSelectedCorner), selectedWidth);
  Gdiplus::Pen grouped(GuiEditLayerColour(StyleIds::ColorGuiEditorItemGroup), GuiEditLayerNumber(StyleIds::FloatGuiEditorItemGroup));
  grouped.SetDashStyle(Gdiplus::DashStyleDot);
  // Group outlines come first, so the item outlines lie over them.
  for (const CGuiItemGroup& group : m_groups)
    if (group.HasSeveralPanels()) DrawRoundRect(g, &grouped, GuiEditLayerScaled(group.GetBounds(), z), z);
  for (const COwnerItemList& item : m_items) {
    if (!item.owner) continue;
    const RectF r = ItemRect(item, z);
    if (!IsSelected(item)) {
      DrawRoundRect(g, &unselected, r, z);
    } else if (m_selection.size() > 1) {
      DrawRoundRect(g, &selected, r, z);
    } else {
      DrawRoundRect(g, &single, r, z);
      // Each arc is a quarter circle in a square of one unit at a corner. Angles run clockwise
      // from the right, so 180 to 270 is the top left.
      g->DrawArc(&corner, RectF(r.X, r.Y, z, z), 180, 90);
      g->DrawArc(&corner, RectF(r.X + r.Width - z, r.Y, z, z), 270, 90);
      g->DrawArc(&corner, RectF(r.X + r.Width - z, r.Y + r.Height - z, z, z), 0, 90);
      g->DrawArc(&corner, RectF(r.X, r.Y + r.Height - z, z, z), 90, 90);
    }
  }
}

void CGuiEditLayer::DrawPanelEdges(Gdiplus::Graphics* g, float z) const {
  const float w = z * GuiEditLayerNumber(StyleIds::FloatGuiEditorEdge);
  if (w <= 0) return;
  const RectF p = GetFocusPanelRect(z);
  // The order left, top, right, bottom matters: index k stands for the panel flag 1 << k below.
  const RectF strips[4] = {RectF(p.X - w, p.Y - w, w, p.Height + 2 * w), RectF(p.X - w, p.Y - w, p.Width + 2 * w, w),
                           RectF(p.X + p.Width, p.Y - w, w, p.Height + 2 * w), RectF(p.X - w, p.Y + p.Height, p.Width + 2 * w, w)};
  Gdiplus::SolidBrush snapped(GuiEditLayerColour(StyleIds::ColorGuiEditorEdgeSnapped)), moved(GuiEditLayerColour(StyleIds::ColorGuiEditorEdgeMoved));
  for (int k = 0; k < 4; ++k) g->FillRectangle(m_focus.Panels().HasPanelFlag(1 << k) ? &snapped : &moved, strips[k]);
  // The grips: four short ticks in the middle of each edge band.
  const RectF e = GrownRectF(p, w);
  Gdiplus::Pen grip(GuiEditLayerColour(StyleIds::ColorGuiEditorEdgeHandle), w / 2);
  const PointF c(e.X + e.Width / 2, e.Y + e.Height / 2);
  // Steps of w with a pen of w / 2 leave gaps as wide as the ticks: for w 4 they sit at -6, -2, 2
  // and 6 from the middle.
  for (const int k : {-3, -1, 1, 3}) {
    const float d = k * w / 2;
    g->DrawLine(&grip, PointF(e.X, c.Y + d), PointF(e.X + w, c.Y + d));
    g->DrawLine(&grip, PointF(e.X + e.Width - w, c.Y + d), PointF(e.X + e.Width, c.Y + d));
    g->DrawLine(&grip, PointF(c.X + d, e.Y), PointF(c.X + d, e.Y + w));
    g->DrawLine(&grip, PointF(c.X + d, e.Y + e.Height - w), PointF(c.X + d, e.Y + e.Height));
  }
}

// Gives each item outside the panel a mark in the edge band on its side, in pixels from the
// panel's corner. An item beyond a corner gets two marks, one per side.
std::vector<RectF> CGuiEditLayer::GetOutOfBoundMarks(float z) const {
  std::vector<RectF> marks;
  const float w = z * GuiEditLayerNumber(StyleIds::FloatGuiEditorEdge);
  const RectF p = GetFocusPanelRect(z);
  const float bl = p.X - w, bt = p.Y - w, br = p.X + p.Width + w, bb = p.Y + p.Height + w;
  for (const COwnerItemList& item : m_items) {
    const RectF r = ItemRect(item, z);
    // Touching an edge counts as outside: only a strict overlap keeps an item inside.
    const bool overlaps = r.X < p.X + p.Width && p.X < r.X + r.Width && r.Y < p.Y + p.Height && p.Y < r.Y + r.Height;
    if (overlaps || !item.owner) continue;
    const bool left = r.X + r.Width <= p.X, right = r.X >= p.X + p.Width;
    const bool above = r.Y + r.Height <= p.Y, below = r.Y >= p.Y + p.Height;
    if (left || right) {
      // The mark keeps within the band and is at least one unit long. With zoom 10, a band of 5
      // and a panel 100 high, an item from -50 to -30 is marked from -5 to 5.
      const float top = std::clamp(r.Y, bt, bb - z), bottom = std::clamp(r.Y + r.Height, bt + z, bb);
      marks.emplace_back(left ? bl : p.X + p.Width, top, w, bottom - top);
    }
    if (above || below) {
      const float l = std::clamp(r.X, bl, br - z), rr = std::clamp(r.X + r.Width, bl + z, br);
      marks.emplace_back(l, above ? bt : p.Y + p.Height, rr - l, w);
    }
  }
  return marks;
}

void CGuiEditLayer::DrawCoordinates(Gdiplus::Graphics* g, float z, bool pixels) const {
  if (m_selection.empty()) return;
  const CString text = FormatCoordinates(z, pixels);
  const std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kCoordinatesFontRole, 1.2f * z));
  const RectF r = GetCoordinatesRect(z);
  const Gdiplus::ARGB outline = GuiEditLayerColour(StyleIds::ColorGuiEditorItemCoordsOutline);
  // Four copies, each shifted by one pixel, form the outline; the text itself must come last to
  // lie over them.
  for (const PointF d : {PointF(1, 0), PointF(-1, 0), PointF(0, 1), PointF(0, -1)})
    DrawTextInRect(g, RectF(r.X + d.X, r.Y + d.Y, r.Width, r.Height), text, font.get(), outline,
                   Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, true);
  DrawTextInRect(g, r, text, font.get(), GuiEditLayerColour(StyleIds::ColorGuiEditorItemCoords), Gdiplus::StringAlignmentNear,
                 Gdiplus::StringAlignmentCenter, true);
}

void CGuiEditLayer::DrawAlignHandles(Gdiplus::Graphics* g, float z) const {
  if (m_selection.size() != 1 || z <= kGuiEditLayerEpsilon) return;
  for (const auto& [bit, square] : GetAlignHandles(z)) {
    if (IsEmptyRect(square)) continue;
    // The handle's bit is also the item's panel flag, so a set flag shows the handle in the active
    // colours.
    const bool on = wb::HasPanelFlag(m_selection.front(), bit);
    Gdiplus::SolidBrush back(GuiEditLayerColour(on ? StyleIds::ColorGuiEditorAlignActiveBackground : StyleIds::ColorGuiEditorAlignBackground));
    // The disc reaches a quarter unit beyond the square on each side, while HitAlignHandle reacts
    // to the square only.
    g->FillEllipse(&back, GrownRectF(square, z / 4));
    Gdiplus::SolidBrush icon(GuiEditLayerColour(on ? StyleIds::ColorGuiEditorAlignActiveIcon : StyleIds::ColorGuiEditorAlignIcon));
    const bool sideways = bit == 1 || bit == 4;
    FillArrow(g, &icon, square, sideways ? (on ? 4 : 1) : (on ? 8 : 2), 0.65f, 0.35f);
  }
}

// ============================================================================================
// The view's layers
// ============================================================================================

void CPanelEditLayers::PaintActive(Gdiplus::Graphics* g) {
  // Fresh items before drawing: the panels may have moved since.
  if (!m_layer.GetFocus().IsEmpty()) m_layer.SetFocus(m_layer.GetFocus());
  m_layer.Draw(g, m_view.GetZoom(), m_view.GetScroll(), GetPixels());
}

void CPanelEditLayers::ResetActive() {
  // Drops the focus, items, groups and stack, then the root; Draw returns at once while no module
  // has the focus.
  m_layer.SetFocus(CItemHandle());
  m_layer.SetModule(CItemHandle());
}

void CPanelEditLayers::PaintTemporary(Gdiplus::Graphics* g, CInstCustom* module) {
  // A separate layer with the module as both root and focus and nothing selected, so the state of
  // m_layer is not touched.
  const CGuiEditLayer temporary{CItemHandle(module)};
  temporary.Draw(g, m_view.GetZoom(), m_view.GetScroll(), GetPixels());
}
