// Component suggestions while a new link is dragged: a quick-shortcut key names components, the
// one shown hangs translucent on the link end at one of its inputs that can take the link, and a
// release on empty space makes it there and links it.
#include <algorithm>
#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "editor/actions/Actions.h"
#include "editor/window/SchematicWnd.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A key counts as a module either because it names a module file or because its type is the custom
// one; MakeSuggestion places both kinds alike.
bool IsModuleKey(const CToolboxItemKey& key) { return key.IsModuleFile() || key.typeId == TypeIds::Custom; }

}  // namespace

// Without the image, GetSuggestionRect is empty and MakeSuggestion returns -1, so dropping it also
// switches the suggestion off.
void CSchematicWnd::ResetSuggestion() {
  m_suggestionKey = CShortcutKey();
  m_suggestions.clear();
  m_suggestionIndex = m_suggestionConnector = 0;
  m_suggestionImage.reset();
}

RectF CSchematicWnd::GetSuggestionRect() const {
  if (!m_suggestionImage) return RectF();
  // Places the picture so that the chosen input lies on the link end. With the anchor at X 12, the
  // bounds at X 2 and the link end at 300, the left side is 300 - (12 - 2) = 290.
  return RectF(m_linkEnd.X - (m_suggestionAnchor.X - m_suggestionBounds.X), m_linkEnd.Y - (m_suggestionAnchor.Y - m_suggestionBounds.Y),
               static_cast<float>(m_suggestionImage->GetWidth()), static_cast<float>(m_suggestionImage->GetHeight()));
}

// Tab and Space go to the next input, the same stroke again goes to the next component, and
// another stroke looks up a new list. The counters may run past the end here, as UpdateSuggestion
// wraps them to 0.
void CSchematicWnd::SuggestionKey(UINT vk) {
  if (vk == VK_TAB || vk == VK_SPACE) {
    ++m_suggestionConnector;
  } else {
    CShortcutKey stroke;
    stroke.key = static_cast<int>(vk);
    stroke.shift = IsKeyDown(VK_SHIFT);
    stroke.ctrl = IsKeyDown(VK_CONTROL);
    stroke.alt = IsKeyDown(VK_MENU);
    if (stroke == m_suggestionKey) {
      ++m_suggestionIndex;
    } else {
      m_suggestions = FindQuickShortcuts(stroke);
      m_suggestionKey = stroke;
      m_suggestionIndex = m_suggestionConnector = 0;
    }
  }
  UpdateSuggestion();
}

// Returns input numbers, while m_suggestionConnector is a position in this list. If inputs 0 and 2
// can take the link, position 1 means input 2. The link's starting connector is found again from
// m_linkStart; without a hit there the list is empty.
std::vector<int> CSchematicWnd::UsableInputs(const CItemHandle& item) const {
  std::vector<int> usable;
  CItemHandle start;
  int output = -1;
  if (!m_view.HitTestConnector(m_view.ClientToView(m_linkStart), start, output)) return usable;
  for (int i = 0; i < item.Connectors().GetInputCount(); ++i)
    if (CLinkRecord(start, output, item, i).CanLink()) usable.push_back(i);
  return usable;
}

void CSchematicWnd::UpdateSuggestion() {
  // Must be read before the image is dropped, since the rectangle's size comes from it.
  const RectF before = GetSuggestionRect();
  m_suggestionImage.reset();
  const float z = m_view.GetZoom();
  // Trial components live in a module of no schematic.
  CInstCustom scratch(TypeIds::Custom, nullptr, PointF(0, 0));
  // Each pass either draws a suggestion and leaves or erases one entry, so the loop ends. After an
  // erase the next entry has moved to the same index, which wraps to 0 at the end of the list.
  while (!m_suggestions.empty()) {
    if (m_suggestionIndex >= m_suggestions.size()) m_suggestionIndex = 0;
    const CToolboxItemKey& key = m_suggestions[m_suggestionIndex];
    CItemHandle trial;
    const int allowed = m_view.Edits().CanInsertItem(key.IsModuleFile() ? TypeIds::Custom : key.typeId);
    // -1 and positive answers let the component be tried; 0 leaves the trial empty, and the entry
    // is erased below.
    if (allowed == -1 || allowed > 0) {
      if (key.IsModuleFile() || key.location.GetKind() != CModuleFileLocation::kNone)
        trial = CItemHandle(m_toolbox ? m_toolbox->InstantiateItem(key, &scratch, 0, 0, z) : nullptr);
      else
        trial = m_view.Edits().CreateItem(PointF(0, 0), key.typeId, &scratch);
    }
    const std::vector<int> usable = trial.IsEmpty() ? std::vector<int>() : UsableInputs(trial);
    if (!usable.empty()) {
      if (m_suggestionConnector >= usable.size()) m_suggestionConnector = 0;
      const RectF r = trial.GetRect(z);
      // The corner is rounded to whole pixels and subtracted again when drawing, so the component
      // starts at the image's own corner.
      m_suggestionBounds = PointF(std::round(r.X), std::round(r.Y));
      m_suggestionAnchor = trial.Connectors().GetConnectorPosition(usable[m_suggestionConnector], z);
      m_suggestionImage = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(r.Width) + 2, static_cast<INT>(r.Height) + 2,
                                                            Gdiplus::PixelFormat32bppPARGB);
      Gdiplus::Graphics g(m_suggestionImage.get());
      trial.DrawAt(&g, PointF(-m_suggestionBounds.X, -m_suggestionBounds.Y), z, nullptr, 0);
      break;
    }
    // Not allowed, not made, or nothing that can take the link: the next one.
    m_suggestions.erase(m_suggestions.begin() + static_cast<std::ptrdiff_t>(m_suggestionIndex));
  }
  // The old and new places are redrawn together, with a margin of 2 * z on each side, which adds 4
  // * z to width and height.
  RectF area = UnionOfAreas(before, GetSuggestionRect());
  if (area.Width > 0 && area.Height > 0) RedrawClientArea(RectF(area.X - 2 * z, area.Y - 2 * z, area.Width + 4 * z, area.Height + 4 * z));
}

int CSchematicWnd::MakeSuggestion(POINT release, CItemHandle& made) {
  if (!m_suggestionImage || m_suggestionIndex >= m_suggestions.size()) return -1;
  // A copy, so that the key stays usable whatever the insertion does to the list.
  const CToolboxItemKey key = m_suggestions[m_suggestionIndex];
  const float z = m_view.GetZoom();
  const float d = IsModuleKey(key) ? 2 * z : z;
  const PointF at = m_view.ClientToView(PointF(static_cast<float>(release.x) - m_suggestionAnchor.X + d,
                                               static_cast<float>(release.y) - m_suggestionAnchor.Y));
  // The new component is picked up through the selection, so the insertion has to leave it as the
  // single selected item.
  if (!InsertToolboxItemAt(key, at) || m_view.GetSelection().size() != 1) return -1;
  made = m_view.GetSelection().front();
  m_view.Navigation().RefreshPanels(1, true);
  if (m_toolbox) m_toolbox->RedrawItems();
  // The inputs are tested again on the real component, since the earlier list belonged to a trial
  // one. The result is an input number, or -1 when the chosen position no longer exists; made is
  // set in both cases.
  const std::vector<int> usable = UsableInputs(made);
  return m_suggestionConnector < usable.size() ? usable[m_suggestionConnector] : -1;
}
