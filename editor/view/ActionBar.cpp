// The action bar: the row of icon buttons hung under the selection area. Which buttons show
// follows the selection (computed anew on every paint and hit test), the geometry follows the
// selection area, and the group toggles of two buttons act on every selected item at once.
#include <algorithm>
#include <memory>

#include "editor/view/SchematicView.h"
#include "editor/window/SchematicWnd.h"
#include "look/DrawingHelpers.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "util/Folders.h"

using namespace Gdiplus;

namespace {

struct ButtonText {
  const char* name;
  int hint;
};
constexpr ButtonText kButtons[] = {
#define WB_ACTION_BAR_BUTTON(Kind, Name, Hint) {Name, Hint},
#include "editor/view/ActionBarButtons.def"
#undef WB_ACTION_BAR_BUTTON
};
constexpr int kButtonKinds = static_cast<int>(sizeof(kButtons) / sizeof(kButtons[0]));

ARGB ActionBarColour(int id) { return GetSchematicStyle(id).GetColour(); }


}  // namespace

CString GetActionBarButtonName(int kind) {
  return kind >= 0 && kind < kButtonKinds ? CString(kButtons[kind].name) : CString();
}

int GetActionBarButtonHintId(int kind) { return kind >= 0 && kind < kButtonKinds ? kButtons[kind].hint : 0; }

std::vector<int> CSchematicView::GetActionBarButtons() const {
  const size_t n = m_selection.size();
  const bool one = n == 1;
  const CItemHandle item = one ? m_selection.front() : CItemHandle();
  auto any = [&](auto rule) { return std::any_of(m_selection.begin(), m_selection.end(), rule); };
  std::vector<int> kinds{kActionDelete};
  if (one) kinds.push_back(kActionSetName);
  if (one && item.IsModule()) kinds.push_back(kActionMoveIntoModule);
  if (n > 0) kinds.push_back(kActionMakeModule);
  if (n >= 2) kinds.push_back(kActionLinkSelected);
  if (any([](const CItemHandle& h) { return h.IsModule(); })) kinds.push_back(kActionAddToToolbox);
  if (one && (item.Panels().LacksSupersededPanel() || item.CanBeProperty())) kinds.push_back(kActionEnableProperty);
  if (one && item.Panels().LacksRegularPanel()) kinds.push_back(kActionToggleFrontPanel);
  if (one && item.IsModule() && item.Panels().HasRegularPanel()) kinds.push_back(kActionToggleMinimize);
  if (any([](const CItemHandle& h) { return h.Panels().HasRegularPanel(); }))
    kinds.push_back(kActionToggleShowInParent);
  if (any([](const CItemHandle& h) { return h.IsModule() && h.Panels().HasFrontPanel(); }))
    kinds.push_back(kActionToggleEditPanel);
  if (one && item.IsPluginCandidate()) kinds.push_back(kActionCreatePlugin);
  if (ExecutableTemplatePresent() && one && item.IsModule()) kinds.push_back(kActionCreateStandalone);
  if (one && item.IsModule() && item.Panels().HasRegularPanel()) kinds.push_back(kActionFocusMode);
  return kinds;
}

int CSchematicView::GetActionBarButton(int index) const {
  const std::vector<int> kinds = GetActionBarButtons();
  return index >= 0 && index < static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(index)] : -1;
}

RectF CSchematicView::GetActionBarRect(const RectF* area) const {
  const RectF a = area ? *area : GetItemsBounds(m_selection, true, false, false);
  const float z = GetZoom();
  const float n = static_cast<float>(GetActionBarButtonCount());
  return RectF(a.X, a.Y + a.Height, 2 * z * n + 2.5f * z, 2 * z + 2);
}

RectF CSchematicView::GetActionBarButtonRect(int index, const RectF* area) const {
  const RectF a = area ? *area : GetItemsBounds(m_selection, true, false, false);
  const float z = GetZoom();
  return RectF(a.X + static_cast<float>(index) * 2 * z + z / 2, a.Y + a.Height + 1, 2 * z, 2 * z);
}

int CSchematicView::HitTestActionBar(PointF view) const {
  if (m_selection.empty()) return -1;
  const RectF a = GetItemsBounds(m_selection, true, false, false);
  if (a.Width <= 1.1920929e-7f || a.Height <= 1.1920929e-7f) return -1;
  const int n = GetActionBarButtonCount();
  for (int i = 0; i < n; ++i)
    if (GetActionBarButtonRect(i, &a).Contains(view)) return i;
  return -1;
}

void CSchematicView::PaintActionBar(Graphics* g, const RectF& a) {
  if (m_selection.empty()) return;
  const std::vector<int> kinds = GetActionBarButtons();
  const float z = GetZoom();
  const int n = static_cast<int>(kinds.size());
  const float w = 2 * z * static_cast<float>(n) + 2.5f * z, h = 2 * z + 2;
  const float top = a.Y + a.Height, bottom = top + h, right = a.X + w - z;
  GraphicsPath outline;
  if (a.Width >= w - z) {
    // Under a wide area the bar ends in one quarter round from its top edge to its bottom.
    outline.AddLine(a.X, top, right, top);
    outline.AddArc(right - 2 * h, top - h, 2 * h, 2 * h, 0, 90);
    if (n > 1 && a.X <= right - 2 * h) outline.AddLine(right - h, bottom, a.X + 2 * z, bottom);
  } else {
    outline.AddLine(a.X, top, right - 2 * z, top);
    outline.AddArc(right - 3 * z, top, 2 * z, 2 * z, 270, 90);
    outline.AddArc(right - 3 * z, bottom - 2 * z, 2 * z, 2 * z, 0, 90);
    if (n > 1) outline.AddLine(right - 2 * z, bottom, a.X + 2 * z, bottom);
  }
  outline.AddArc(a.X, bottom - 2 * z, 2 * z, 2 * z, 90, 90);
  outline.AddLine(a.X, bottom - z, a.X, top);
  outline.CloseFigure();
  CSmoothingOnScope smoothing(g, false);
  SolidBrush fill(ActionBarColour(StyleIds::ColorActiveSelectionPanelBackground));
  g->FillPath(&fill, &outline);
  {
    CClipScope clip(g, &outline);
    for (int i = 0; i < n; ++i)
      PaintActionBarIcon(g, kinds[static_cast<size_t>(i)], GetActionBarButtonRect(i, &a), i == m_hoveredActionBarButton);
  }
  const bool flash = m_selection.front().m_flag != 0;
  Pen border(ActionBarColour(flash ? StyleIds::ColorActiveSelectionFlashBorder : StyleIds::ColorActiveSelectionBorder),
             z * GetSchematicStyle(StyleIds::FloatActiveSelectionPanelBorder).GetNumber());
  g->DrawPath(&border, &outline);
}

void CSchematicView::PaintActionBarIcon(Graphics* g, int kind, const RectF& rect, bool hovered) {
  const float z = GetZoom();
  const bool one = m_selection.size() == 1;
  const CItemHandle item = one ? m_selection.front() : CItemHandle();
  const bool active =
      (kind == kActionEnableProperty && one && (item.Panels().ListHasSupersededGui() || item.IsProperty())) ||
      (kind == kActionToggleFrontPanel && one && item.Panels().HasRegularPanel());
  ARGB icon = ActionBarColour(StyleIds::ColorActiveSelectionBtnIcon), back = 0;
  if (hovered) {
    icon = ActionBarColour(StyleIds::ColorActiveSelectionBtnHoverIcon);
    back = ActionBarColour(StyleIds::ColorActiveSelectionBtnHoverBackground);
  } else if (active) {
    icon = ActionBarColour(StyleIds::ColorActiveSelectionBtnActiveIcon);
    back = ActionBarColour(StyleIds::ColorActiveSelectionBtnActiveBackground);
  }
  if (back > 0x00FFFFFFu) {
    SolidBrush fill(back);
    g->FillRectangle(&fill, rect);
  }
  const float w = rect.Width, h = rect.Height;
  auto inset = [&](float dx, float dy) { return RectF(rect.X + dx, rect.Y + dy, w - 2 * dx, h - 2 * dy); };
  Pen pen(icon, 0.2f * z);
  pen.SetLineCap(LineCapRound, LineCapRound, DashCapRound);
  pen.SetLineJoin(LineJoinRound);
  SolidBrush brush(icon);
  switch (kind) {
    case kActionDelete: {
      const RectF r = inset(w / 4, w / 4);
      g->DrawLine(&pen, r.X, r.Y, r.GetRight(), r.GetBottom());
      g->DrawLine(&pen, r.X, r.GetBottom(), r.GetRight(), r.Y);
      break;
    }
    case kActionSetName: {
      const RectF r = inset(w / 3.3f, w / 3.8f);
      const PointF n[] = {{r.X, r.GetBottom()}, {r.X, r.Y}, {r.GetRight(), r.GetBottom()}, {r.GetRight(), r.Y}};
      g->DrawLines(&pen, n, 4);
      break;
    }
    case kActionMoveIntoModule: {
      const RectF r = inset(w / 3.5f, w / 3.5f);
      const PointF arrow[] = {{r.X, r.Y}, {r.GetRight(), r.Y}, {r.X + r.Width / 2, r.GetBottom()}};
      g->DrawPolygon(&pen, arrow, 3);
      break;
    }
    case kActionMakeModule: {
      const RectF r = inset(w / 4, w / 3.8f);
      DrawRoundRect(g, &pen, r, r.Width / 2);
      break;
    }
    case kActionLinkSelected: {
      const RectF r = inset(w / 4, w / 4);
      const float d = r.Width / 2.2f, e = d - r.Width / 20;
      g->DrawEllipse(&pen, RectF(r.X, r.GetBottom() - d, d, d));
      g->DrawEllipse(&pen, RectF(r.GetRight() - d, r.Y, d, d));
      g->DrawLine(&pen, r.X + e, r.GetBottom() - e, r.GetRight() - e, r.Y + e);
      break;
    }
    case kActionAddToToolbox: {
      const RectF r = inset(w / 5, w / 5);
      g->DrawLine(&pen, r.X + r.Width / 2, r.Y, r.X + r.Width / 2, r.GetBottom());
      g->DrawLine(&pen, r.X, r.Y + r.Height / 2, r.GetRight(), r.Y + r.Height / 2);
      break;
    }
    case kActionEnableProperty: {
      const RectF r = inset(w / 3.2f, w / 3.8f);
      GraphicsPath p;
      p.AddLine(r.X, r.GetBottom(), r.X, r.Y);
      p.AddLine(r.X, r.Y, r.X + 0.75f * r.Width, r.Y);
      p.AddArc(r.X + 0.5f * r.Width, r.Y, 0.5f * r.Width, r.Height / 2, -90, 180);
      p.AddLine(r.X + 0.75f * r.Width, r.Y + r.Height / 2, r.X, r.Y + r.Height / 2);
      g->DrawPath(&pen, &p);
      break;
    }
    case kActionToggleFrontPanel: {
      const RectF r = inset(w / 4, w / 3.8f);
      g->DrawLine(&pen, r.X + r.Width / 2, r.Y + r.Height / 2, r.GetRight(), r.Y + r.Height / 2);
      g->DrawArc(&pen, r, 0, 310);
      break;
    }
    case kActionToggleMinimize:
    case kActionToggleEditPanel: {
      const RectF r = inset(w / 3.8f, w / 4);
      const float bw = r.Width * 7 / 8;
      const RectF body(r.X, r.Y + r.Height / 2.2f, bw, 0.6f * r.Height);
      g->DrawRectangle(&pen, body);
      if (kind == kActionToggleEditPanel) {
        const float sw = bw * 2 / 3, sh = body.Height * (2.0f / 3 + 0.2f);
        const float sy = r.Y - r.Height / 20;
        if (AnyEditPanelLocked())
          g->DrawArc(&pen, body.X + (bw - sw) / 2, sy, sw, sh, 180, 180);
        else
          g->DrawArc(&pen, body.GetRight() - sw / 2, sy, sw, sh, 180, 140);
      } else if (item.Panels().LacksModuleGui()) {
        // An arrow out of the window's top-right corner: the panel may be restored.
        const PointF from(body.GetRight(), body.Y), to(from.X + bw / 2 * 0.7071f, from.Y - bw / 2 * 0.7071f);
        g->DrawLine(&pen, from, to);
        const float head = bw / 5;
        const PointF tip[] = {to, {to.X - head, to.Y}, {to.X, to.Y + head}};
        g->FillPolygon(&brush, tip, 3);
      } else {
        const RectF behind(body.X + bw / 2, body.Y - 0.7f * body.Height, body.Width, body.Height);
        CClipScope clip(g, body, CombineModeExclude);
        g->DrawRectangle(&pen, behind);
      }
      break;
    }
    case kActionToggleShowInParent: {
      const RectF r = inset(w / 4, w / 5);
      g->DrawEllipse(&pen, RectF(r.X - w / 8, r.Y, r.Width + w / 4, r.Height));
      const float pupil = r.Height / 2.5f;
      Pen thin(icon, 0.1f * z);
      const PointF c(r.X + r.Width / 2, r.Y + r.Height / 2);
      g->DrawEllipse(&thin, RectF(c.X - pupil / 2, c.Y - pupil / 2, pupil, pupil));
      if (!AnyShowInParent()) {
        Pen strike(icon, 0.125f * z);
        const float s = 1.5f * pupil;
        g->DrawLine(&strike, c.X - s, c.Y + s, c.X + s, c.Y - s);
      }
      break;
    }
    case kActionCreatePlugin:
    case kActionCreateStandalone: {
      // Three small letters a little left of the button's centre: the bar's round end around the
      // last button leaves them room on the right.
      const char* letters = kind == kActionCreatePlugin ? "VST" : "EXE";
      const float size = 0.9f * z;
      const PointF c(rect.X + w / 2 - z / 8, rect.Y + h / 2 - size / 10);
      for (int i = 0; i < 3; ++i) {
        const char letter[2] = {letters[i], 0};
        DrawTextWithFontNameW(g, PointF(c.X + static_cast<float>(i - 1) * w / 4.4f, c.Y), CString(letter), u"Arial", size,
                              FontStyleRegular, icon, StringAlignmentCenter, StringAlignmentCenter);
      }
      break;
    }
    case kActionFocusMode: {
      const RectF r = inset(w / 4.5f, w / 4.5f);
      const float d = 0.7f * r.Width;
      g->DrawEllipse(&pen, RectF(r.X, r.Y, d, d));
      g->DrawLine(&pen, r.X + 0.6f * r.Width, r.Y + 0.6f * r.Height, r.X + 0.95f * r.Width, r.Y + 0.95f * r.Height);
      break;
    }
    default:
      break;
  }
}

bool CSchematicView::AnyEditPanelLocked() const {
  return std::any_of(m_selection.begin(), m_selection.end(), [](const CItemHandle& h) {
    return h.IsModule() && h.Panels().HasFrontPanel() && h.Panels().IsPanelShown();
  });
}

bool CSchematicView::AnyShowInParent() const {
  return std::any_of(m_selection.begin(), m_selection.end(),
                     [](const CItemHandle& h) { return h.Panels().IsPanelEnabled(); });
}

void CSchematicView::CreatePluginFromSelection() {
  if (m_selection.size() != 1 || !m_selection.front().IsPluginCandidate()) return;
  m_selection.front().ExportPlugin(m_owner ? m_owner->Commands().GetClientScreenRect() : RECT{});
}

void CSchematicView::ToggleEditPanelLock() {
  const bool locked = AnyEditPanelLocked();
  for (const CItemHandle& h : m_selection)
    if (h.IsModule() && h.Panels().HasFrontPanel() && h.Panels().IsPanelShown() == locked)
      h.Panels().TogglePanelShown();
}
