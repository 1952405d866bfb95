// The schematic view's follow steps through wireless partners, the marks around the followed
// wireless partner and synchronised copy, and the count badge of a selected synchronised module.
#include <algorithm>
#include <memory>

#include "editor/view/SchematicView.h"
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EngineSchematic.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/InstWireless.h"

using namespace Gdiplus;

// The int members are ids into the style table, looked up again at each paint, except fontRole,
// which goes straight to CreateEditorFont. The two width entries are numbers in schematic units,
// multiplied by the zoom before use as pen widths.
struct CSchematicView::FollowMarkStyle {
  int disc, border, borderWidth, captionFill, captionBorder, captionBorderWidth, captionText, fontRole;
};

namespace {
ARGB FollowMarksColour(int id) { return GetSchematicStyle(id).GetColour(); }
float Number(int id) { return GetSchematicStyle(id).GetNumber(); }
bool FollowMarksIsExtOutput(CInst* item) { return item && wb::IsExtWirelessOutputKind(item->GetWirelessKind()); }
}  // namespace

// Finds what stands for the item on the open schematic: the item itself when it lies directly in
// the open module, or its enclosing module when it is an Ext output one level further down. The
// empty handle means that nothing there can carry a mark, which is also the answer for a null
// item.
CItemHandle CSchematicView::ShownInOpenModule(CInst* item) const {
  CInstCustom* open = GetOpenModule();
  if (!item || !open) return CItemHandle();
  if (item->GetParent() == open) return CItemHandle(item);
  // An Ext output in module M, with M lying in the open module, answers with M, because the wire
  // end is not itself on the open schematic.
  if (FollowMarksIsExtOutput(item) && item->GetParent() && item->GetParent()->GetParent() == open)
    return CItemHandle(item->GetParent());
  return CItemHandle();
}

// A wireless item passed in restarts the cycle with itself as both source and target. An empty
// handle or an item of another kind carries on from the stored pair, so repeated calls walk on
// through the partners of the same source.
void CSchematicView::FollowWireless(const CItemHandle& item, bool reverse) {
  if (!m_synth) return;
  CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  if (item.GetItem() && (item.GetItem()->GetWirelessKind() & wb::kWireless))
    follow.wirelessSource = follow.wirelessTarget = item.GetItem();
  // Reached with an empty pair when nothing is being followed and the item passed in is not
  // wireless.
  if (!follow.wirelessSource || !follow.wirelessTarget) return;
  const CItemHandle source(follow.wirelessSource);
  CItemHandle next = source.Wireless().GetNextWirelessPartner(CItemHandle(follow.wirelessTarget), reverse);
  // When there is no next partner the step lands on the source itself, so the target stays set and
  // a later call can go on from there.
  if (next.IsEmpty()) next = source;
  follow.wirelessTarget = next.GetItem();
  CInst* partner = next.GetItem();
  CInstCustom* module = partner->GetParent();
  // The new target is already stored here, so a partner without a parent module still moves the
  // cycle on although the view stays where it is.
  if (!module) return;
  // An Ext output is shown at its enclosing module, one level up; so is a partner taken out of
  // the schematic (locked), whose module is then selected.
  if ((FollowMarksIsExtOutput(partner) || partner->IsLocked(false)) && OpenParentOf(CItemHandle(module), true)) return;
  OpenModule(module, true);
}

namespace {

// The modules synchronised with `group`, depth first in contents order: a module of the group
// is listed and not searched further, any other module is searched.
void CollectSyncCopies(CInstCustom* module, const CItemHandle& group, std::vector<CInstCustom*>& out) {
  for (CInst* component : module->GetContents()->GetComponents()) {
    const CItemHandle h(component);
    if (!h.IsModule()) continue;
    if (h.Sync().IsSyncedWith(group))
      out.push_back(h.AsModule());
    else
      CollectSyncCopies(h.AsModule(), group, out);
  }
}

}  // namespace

// Steps in one of two cycles. With no item given and exactly one synchronised module selected, it
// goes to the next copy in that module's group; otherwise it goes to the next component with an
// in-place editor in the open module.
void CSchematicView::FollowStep(const CItemHandle& item, bool reverse) {
  if (!m_synth) return;
  CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  if (item.IsEmpty() && m_selection.size() == 1 && m_selection.front().Sync().IsSynced()) {
    const CItemHandle selected = m_selection.front();
    std::vector<CInstCustom*> copies;
    if (CInstCustom* root = RootModuleOf(*m_synth)) CollectSyncCopies(root, selected, copies);
    // The step starts from the place of the selected module in the list, so nothing changes when
    // it is not found there.
    const auto at = std::find(copies.begin(), copies.end(), selected.AsModule());
    if (at == copies.end()) return;
    const int n = static_cast<int>(copies.size()), q = static_cast<int>(at - copies.begin());
    // Set only while empty, so the source stays the module at which the cycle began while the
    // selection moves from copy to copy.
    if (!follow.syncSource) follow.syncSource = selected.AsModule();
    // syncIndex counts steps from the source, whereas q below is a place in the contents order.
    // Adding n before the modulo keeps a reverse step from going negative: with n = 3, index 0
    // becomes (0 - 1 + 3) % 3 = 2.
    if (follow.syncTarget)
      follow.syncIndex = reverse ? (follow.syncIndex - 1 + n) % n : (follow.syncIndex + 1) % n;
    else
      follow.syncIndex = 1;
    // Wraps at both ends: with three copies, a forward step from q = 2 goes to (2 + 1) % 3 = 0.
    follow.syncTarget = copies[static_cast<size_t>(reverse ? (q - 1 + n) % n : (q + 1) % n)];
    follow.syncCount = n;
    // Compared with the source, not with the copy visited before, and kept in the follow state for
    // PaintSyncFollowMark to choose its style.
    follow.outOfSync = !CItemHandle(follow.syncTarget).Sync().CanSyncWith(CItemHandle(follow.syncSource));
    if (CInstCustom* module = follow.syncTarget->GetParent()) OpenModule(module, true);
    if (m_owner) m_owner->Repaint(0);
    RefreshPanels(0, false);
    return;
  }
  // The cycle through the components with an in-place editor.
  CInstCustom* open = GetOpenModule();
  if (!open) return;
  CItemHandle answer;
  if (item.IsEmpty()) {
    // Without a starting item, a selected component that has an editor is opened directly, the
    // earliest selected first, and no step is made.
    for (const CItemHandle& h : m_selection)
      if (h.HasInPlaceEditor()) {
        answer = h;
        break;
      }
  }
  if (answer.IsEmpty()) {
    // In reading order: by columns left to right, each top to bottom.
    std::vector<CInst*> found;
    open->GetContents()->CollectInReadingOrder(found, true);
    std::vector<CItemHandle> editors(found.begin(), found.end());
    if (reverse) std::reverse(editors.begin(), editors.end());
    if (editors.empty()) return;
    // For editors A, B, C, item B gives C and item C wraps to A; on the reversed list C, B, A,
    // item B gives A. An item not in the list, the empty one included, gives the front.
    const auto at = std::find(editors.begin(), editors.end(), item);
    answer = at == editors.end() || at + 1 == editors.end() ? editors.front() : *(at + 1);
  }
  // The only editor in the module leads back to itself, so there is nothing new to open and a
  // repaint is enough.
  if (answer == item) {
    if (m_owner) m_owner->Repaint(0);
    RefreshPanels(0, false);
    return;
  }
  // A selection that already holds the answer is kept whole, so a multiple selection survives the
  // step.
  if (!IsSelected(answer)) {
    ClearSelection();
    SetSelected(answer, true);
  }
  if (item.IsEmpty()) {
    if (m_owner) m_owner->Repaint(0);
    RefreshPanels(0, false);
  }
  answer.OpenInPlaceEditor();
}

void CSchematicView::StopFollowWireless() {
  if (m_synth) EditorSessionOf(*m_synth).GetFollowState().StopWireless();
}

bool CSchematicView::IsFollowingWireless() const {
  if (!m_synth) return false;
  const CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  return follow.wirelessSource && follow.wirelessTarget;
}

// The outputs are cleared before the first return, so a caller that gets -1 reads a count of 0 and
// a side of false. Either pointer may be null.
int CSchematicView::GetFollowWirelessIndex(int* count, bool* side) const {
  if (count) *count = 0;
  if (side) *side = false;
  if (!IsFollowingWireless()) return -1;
  const CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  return CItemHandle(follow.wirelessSource)
      .Wireless()
      .GetWirelessPartnerPosition(CItemHandle(follow.wirelessTarget), count, side);
}

void CSchematicView::StopFollowSync() {
  if (m_synth) EditorSessionOf(*m_synth).GetFollowState().StopSync();
}

// Adds the followed item to the selection without clearing it. While a wireless pair is followed
// the synchronised pair is not tried, even if neither wireless end can be shown.
bool CSchematicView::SelectFollowedItem() {
  if (!m_synth) return false;
  const CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  if (follow.wirelessSource && follow.wirelessTarget) {
    // The source comes first, so it is the one selected when both ends are on the open schematic.
    for (CInst* item : {follow.wirelessSource, follow.wirelessTarget}) {
      const CItemHandle shown = ShownInOpenModule(item);
      if (shown.IsEmpty()) continue;
      SetSelected(shown, true);
      return true;
    }
    return false;
  }
  if (follow.syncSource && follow.syncTarget) {
    CInstCustom* open = GetOpenModule();
    CInstCustom* shown = follow.syncTarget->GetParent() == open   ? follow.syncTarget
                         : follow.syncSource->GetParent() == open ? follow.syncSource
                                                                  : nullptr;
    if (!shown) return false;
    SetSelected(CItemHandle(shown), true);
    return true;
  }
  return false;
}

// Paints the disc, its ring and then the caption pill, each over the one before. A null caption
// stops after the ring.
void CSchematicView::PaintFollowMark(Graphics* g, const CItemHandle& item, const CString* caption,
                                     const FollowMarkStyle& style) {
  const float z = GetZoom();
  const RectF r = ViewToClientRect(item.GetRect(z));
  const PointF c(r.X + r.Width / 2, r.Y + r.Height / 2);
  // The circle reaches five units beyond half the longer side: at zoom 8 an item of 32 by 24
  // pixels gets 16 + 40 = 56. GetSelectionRedrawRect and the error text of PaintSyncFollowMark
  // repeat this sum and must change with it.
  const float radius = std::max(r.Width, r.Height) / 2 + 5 * z;
  CSmoothingOnScope smoothing(g, true);
  SolidBrush disc(FollowMarksColour(style.disc));
  g->FillEllipse(&disc, c.X - radius, c.Y - radius, 2 * radius, 2 * radius);
  const float pw = z * Number(style.borderWidth);
  Pen circle(FollowMarksColour(style.border), pw);
  g->DrawEllipse(&circle, RectF(c.X - radius, c.Y - radius, 2 * radius, 2 * radius));
  if (!caption) return;
  const std::unique_ptr<Font> font(CreateEditorFont(static_cast<unsigned>(style.fontRole), 1.1f * z));
  const RectF text = MeasureTextInWidth(g, *caption, font.get(), 1000);
  // The pill straddles the bottom of the circle.
  const float width = text.Width + 2 * z, height = text.Height + z / 2;
  // Leaving out the small text.Y and pen offsets, at zoom 8 a text 10 pixels high gives a pill 14
  // high that starts 12 above the lowest point of the circle and ends 2 below it.
  const RectF box(c.X - width / 2, (c.Y + radius) - text.Height + text.Y - z / 4 + pw, width, height);
  SolidBrush fill(FollowMarksColour(style.captionFill));
  FillRoundRect(g, &fill, box, box.Height);
  Pen outline(FollowMarksColour(style.captionBorder), z * Number(style.captionBorderWidth));
  DrawRoundRect(g, &outline, box, box.Height);
  DrawTextInRect(g, RectF(box.X, box.Y + z / 8, box.Width, box.Height), *caption, font.get(), FollowMarksColour(style.captionText),
                 StringAlignmentCenter, StringAlignmentCenter, false);
}

void CSchematicView::PaintWirelessFollowMark(Graphics* g) {
  if (!m_synth) return;
  const CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  if (!follow.wirelessTarget) return;
  // The target carries the caption; the source, shown when the target is not, goes without.
  CItemHandle marked = ShownInOpenModule(follow.wirelessTarget);
  // Must be read before the fallback to the source, as it records which of the two ends is being
  // marked.
  const bool withCaption = !marked.IsEmpty();
  if (marked.IsEmpty()) marked = ShownInOpenModule(follow.wirelessSource);
  if (marked.IsEmpty()) return;
  CString caption("SOURCE");
  int count = 0;
  const int position = GetFollowWirelessIndex(&count, nullptr);
  // Partner positions count from 1, so a position of 0 or -1 leaves the caption at SOURCE.
  if (position >= 1) caption.Format("%d OF %d", position, count);
  static const FollowMarkStyle style{
      StyleIds::ColorFollowWirelessBackground,        StyleIds::ColorFollowWirelessBorder,
      StyleIds::FloatFollowWirelessBorder,            StyleIds::ColorFollowWirelessCaptionBackground,
      StyleIds::ColorFollowWirelessCaptionBorder,     StyleIds::FloatFollowWirelessCaptionBorder,
      StyleIds::ColorFollowWirelessCaptionText,       16};
  PaintFollowMark(g, marked, withCaption ? &caption : nullptr, style);
}

void CSchematicView::PaintSyncFollowMark(Graphics* g) {
  if (!m_synth) return;
  const CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
  // Only the target is marked here; unlike the wireless mark, there is no fallback to the source.
  if (!follow.syncTarget || follow.syncTarget->GetParent() != GetOpenModule()) return;
  static const FollowMarkStyle inSync{
      StyleIds::ColorFollowSyncBackground,        StyleIds::ColorFollowSyncBorder,
      StyleIds::FloatFollowSyncBorder,            StyleIds::ColorFollowSyncCaptionBackground,
      StyleIds::ColorFollowSyncCaptionBorder,     StyleIds::FloatFollowSyncCaptionBorder,
      StyleIds::ColorFollowSyncCaptionText,       17};
  static const FollowMarkStyle outOfSync{
      StyleIds::ColorFollowSyncErrorBackground,    StyleIds::ColorFollowSyncErrorBorder,
      StyleIds::FloatFollowSyncErrorBorder,        StyleIds::ColorFollowSyncErrorCaptionBackground,
      StyleIds::ColorFollowSyncErrorCaptionBorder, StyleIds::FloatFollowSyncErrorCaptionBorder,
      StyleIds::ColorFollowSyncErrorCaptionText,   17};
  CString caption;
  // syncIndex is 0 at the source, so index 1 in a group of three reads "2 OF 3".
  caption.Format("%d OF %d", follow.syncIndex + 1, follow.syncCount);
  const CItemHandle target(follow.syncTarget);
  PaintFollowMark(g, target, &caption, follow.outOfSync ? outOfSync : inSync);
  if (!follow.outOfSync) return;
  const float z = GetZoom();
  const RectF r = ViewToClientRect(target.GetRect(z));
  // The radius of PaintFollowMark again, which puts the error text two units below the top of the
  // circle.
  const float radius = std::max(r.Width, r.Height) / 2 + 5 * z;
  const std::unique_ptr<Font> font(CreateEditorFont(18, z));
  CSmoothingOnScope smoothing(g, true);
  DrawTextAt(g, PointF(r.X + r.Width / 2, r.Y + r.Height / 2 - radius + 2 * z), CString("OUT OF SYNC"), font.get(),
             FollowMarksColour(StyleIds::ColorFollowSyncErrorMessageText), StringAlignmentCenter, StringAlignmentNear);
}

void CSchematicView::PaintSyncCountBadge(Graphics* g, const CItemHandle& item) {
  const int n = item.Sync().GetSyncGroupSize();
  if (n <= 1) return;
  // The error mark takes the badge's place on a module without a front panel.
  const float b = item.HasError() && !item.Panels().HasFrontPanel() ? 5.0f : 3.0f;
  const RectF r = item.GetRect(1);
  // Sizes here are in units, from GetRect(1): a module must be wider than 4 units to get a badge,
  // or wider than 6 when the error mark pushes it right.
  if (r.Width - (b + 1) <= 0) return;
  const float z = GetZoom();
  const RectF box = ViewToClientRect(RectF((r.X + b) * z, r.Y * z, (r.Width - b + 1) * z, r.Height * z));
  CString text;
  text.Format("x%d ", n);
  const std::unique_ptr<Font> font(CreateEditorFont(14, z));
  CSmoothingOnScope smoothing(g, true);
  DrawTextInRect(g, box, text, font.get(), FollowMarksColour(StyleIds::ColorModuleSyncCount), StringAlignmentNear,
                 StringAlignmentFar, false);
}
