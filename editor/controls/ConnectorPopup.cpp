/*
 * Runs the connector commands and the small window that offers them. A press in the schematic
 * window is resolved to an item and a connector, buttons are laid out from what that connector
 * supports, and the window is sized to fit them. Pointer messages then move the hover and pressed
 * flags, and a release on the pressed button becomes a text command or a type change. Both go
 * through the schematic window's ExecuteAction, except renaming, which starts an edit there
 * instead. Buttons belong to m_buttons; m_pressed only borrows one of them.
 */
#include "editor/controls/ConnectorPopup.h"

#include <algorithm>
#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "editor/actions/Actions.h"
#include "editor/controls/PopupStyle.h"
#include "editor/window/SchematicWnd.h"
#include "look/DrawingHelpers.h"
#include "look/UiStyleIds.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The step is one pixel more than the side, which leaves a one-pixel gap between neighbours.
constexpr int kTypeButtonSide = 22, kTypeButtonStep = 23;

// The texts are those ExecuteConnectorCommand reads; an id without a command gives an empty text,
// which falls through to its do-nothing branch.
const char* CommandOf(int id) {
  switch (id) {
    case kAddConnectorButtonId: return "*Add";
    case kRemoveConnectorButtonId: return "*Delete";
    case kRenameConnectorButtonId: return "*Name";
    case kMoveConnectorUpButtonId: return "*MoveUp";
    case kMoveConnectorDownButtonId: return "*MoveDn";
    default: return "";
  }
}

const char* TipOf(int id) {
  switch (id) {
    case kAddConnectorButtonId: return "Add connector";
    case kRemoveConnectorButtonId: return "Delete connector";
    case kRenameConnectorButtonId: return "Rename connector";
    case kMoveConnectorUpButtonId: return "Move connector up";
    case kMoveConnectorDownButtonId: return "Move connector down";
    default: return "";
  }
}

}  // namespace

// ============================================================================================
// Text commands
// ============================================================================================

void ExecuteConnectorCommand(CSchematicWnd* wnd, const CItemHandle& item, int connector, const CString& command) {
  if (!wnd) return;
  CSchematicView* view = &wnd->GetView();
  CSchematicAction* action = nullptr;
  // These two are searched for inside the text, so that a "$" may stand beside them; the other
  // commands must match as a whole. A text holding both counts as a delete.
  if (command.Find("*Delete") >= 0 || command.Find("*Add") >= 0) {
    if (command.Find("*Delete") >= 0)
      action = new CSchematicActionDeleteConnector(view, item, connector);
    else
      action = new CSchematicActionAddConnector(view, item, connector);
    action->SetSuppressRefresh(command.Find('$') >= 0);
  } else if (command == "*Name") {
    // Renaming creates no action at this point: the connector is marked as being edited and the
    // window's rename gesture takes over.
    wnd->Overlays().SetEditMark(item, connector, true);
    wnd->Gestures().BeginRename();
    return;
  } else if (command == "*MoveUp" || command == "*MoveDn") {
    const bool up = command == "*MoveUp";
    // A refused move leaves before the action is created, so nothing is allocated and nothing
    // reaches the history.
    if (!item.Connectors().CanMoveConnector(connector, up)) return;
    action = new CSchematicActionMoveConnector(view, item, connector, up);
  } else {
    return;
  }
  wnd->Commands().ExecuteAction(action);
}

void ChangeConnectorType(CSchematicWnd* wnd, const CItemHandle& item, int connector, int type) {
  if (!wnd) return;
  wnd->Commands().ExecuteAction(new CSchematicActionChangeConnectorType(&wnd->GetView(), item, connector, type));
}

// The hit tests run in view coordinates, first for the item and then for its connector. A press
// that misses either, or a connector that cannot be retyped, opens nothing, even if the item would
// support some of the commands. The pop-up is placed in screen coordinates, hence the second
// conversion of the same client point.
bool CSchematicWnd::OpenConnectorPopupAt(POINT client) {
  if (RunMode() != 0 || m_dragMode != kIdle || !GetSafeHwnd()) return false;
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(client.x), static_cast<float>(client.y)));
  CItemHandle item;
  if (!m_view.HitTestItem(view, item)) return false;
  const int connector = item.Connectors().HitTestConnector(view, m_view.GetZoom());
  if (connector < 0 || !item.Connectors().CanRetypeConnector(connector)) return false;
  SetCursor(IDC_ARROW);
  POINT screen = client;
  ClientToScreen(&screen);
  return CIOModifierWnd::Open(this, screen, item, connector) != nullptr;
}

// ============================================================================================
// The pop-up
// ============================================================================================

const std::vector<int>& CIOModifierWnd::GetTypeOrder() {
  static const std::vector<int> order = {20, 51, 21, 0,  9,  15, 2,  3,  1,  52, 0,  23, 24, 33, 29, 0, 39,
                                         45, 44, 0,  5,  46, 25, 0,  6,  47, 31, 0,  28, 48, 0,  4,  42, 0,
                                         7,  8,  12, 13, 14, 16, 43, 17, 18, 0,  32, 0,  35, 36, 0,  27, 30};
  return order;
}

CIOModifierWnd::CIOModifierWnd(CSchematicWnd* owner, const CItemHandle& item, int connector)
    : m_schematic(owner), m_item(item), m_connector(connector) {
  m_twoLayers = false;
}

CIOModifierWnd* CIOModifierWnd::Open(CSchematicWnd* parent, POINT screen, const CItemHandle& item, int connector) {
  // The buttons are laid out before the window exists, because the window's size comes from their
  // furthest right and bottom edges. Until ShowPopup succeeds the object is owned here, so a
  // failure deletes it.
  auto* wnd = new CIOModifierWnd(parent, item, connector);
  wnd->BuildButtons();
  wnd->SetCheckedType(item.Connectors().GetConnectorType(connector));
  float right = 0, bottom = 0;
  for (const auto& b : wnd->m_buttons) {
    const RectF r = b->GetRect();
    right = std::max(right, r.X + r.Width);
    bottom = std::max(bottom, r.Y + r.Height);
  }
  // The 5 extra pixels are the one-pixel padding on both sides plus a 3-pixel margin after the
  // last button, matching the 3 pixels before the first.
  const RECT rect{screen.x, screen.y, screen.x + static_cast<LONG>(right) + 5, screen.y + static_cast<LONG>(bottom) + 5};
  if (!wnd->ShowPopup(parent, rect)) {
    delete wnd;
    return nullptr;
  }
  return wnd;
}

void CIOModifierWnd::BuildButtons() {
  m_buttons.clear();
  m_separators.clear();
  m_hasCommandColumn = false;
  const float s = static_cast<float>(ConnectorPopupButtonSize());
  RectF command(3, 3, s, s);
  const auto addCommand = [&](CGOIOModifierBtn* button) {
    // Each button was constructed with the rectangle as it stood before this moves it down, so the
    // order of the calls is the order on screen.
    m_buttons.emplace_back(button);
    command.Y += s + 4;
  };
  if (m_item.Connectors().CanRenameConnector(m_connector)) {
    m_hasCommandColumn = true;
    addCommand(new CGOIOModifierRenameBtn(command, true));
  }
  if (m_item.Connectors().HasEditableConnectors()) {
    m_hasCommandColumn = true;
    addCommand(new CGOIOModifierAddBtn(command, true));
    addCommand(new CGOIOModifierRemoveBtn(command, true));
    addCommand(new CGOIOModifierMoveUpBtn(command, true));
    addCommand(new CGOIOModifierMoveDownBtn(command, true));
  }
  std::vector<int> allowed = m_item.Connectors().GetConnectorTypes(m_connector);
  if (allowed.empty()) return;
  // The command column takes s + 6 pixels and its border line one more; the grid starts 3 pixels
  // after that. With s = 22 the first type button lies at x = 32, and without a column at 3.
  const float left = (m_hasCommandColumn ? s + 7 : 0) + 3;
  int c = 0;
  float y = 0;
  bool group = false;
  for (const int type : GetTypeOrder()) {
    // A 0 closes a group only if the group has buttons. Otherwise it comes in here, finds nothing
    // and is skipped, so groups with no allowed type leave no doubled separators.
    if (type != 0 || !group) {
      const auto found = type == 0 ? allowed.end() : std::find(allowed.begin(), allowed.end(), type);
      if (found == allowed.end()) continue;
      m_buttons.emplace_back(new CGOIOModifierConnectorBtn(
          type, RectF(left + static_cast<float>(c), y + 3, kTypeButtonSide, kTypeButtonSide), true));
      allowed.erase(found);
      // Found types are erased, so an empty list means that every allowed type has its button;
      // stopping here keeps a separator from trailing the last group.
      if (allowed.empty()) break;
      group = true;
      // The offsets run 0, 23, 46; after the third button the row wraps.
      if (c == 2 * kTypeButtonStep) {
        c = 0;
        y += kTypeButtonStep;
      } else {
        c += kTypeButtonStep;
      }
    } else {
      // The separator lies 3 pixels below the group's last row; the next row begins 4 below it.
      const float h = c > 0 ? y + kTypeButtonSide : y - 1;
      // h is the last row's bottom before the 3-pixel margin. After a wrap y has already moved on,
      // so y - 1 gives the same value: two or three buttons in the first row both give h = 22, a
      // separator at 28 and the next buttons at 32.
      m_separators.push_back(h + 6);
      y = h + 7;
      c = 0;
      group = false;
    }
  }
}

void CIOModifierWnd::SetCheckedType(int type) {
  for (const auto& b : m_buttons)
    if (b->GetId() == kConnectorTypeButtonId)
      b->SetChecked(static_cast<CGOIOModifierConnectorBtn*>(b.get())->GetType() == type);
  // The type is kept even when no button carries it; then no type button is checked.
  m_currentType = type;
}

std::array<Gdiplus::ARGB, 4> CIOModifierWnd::GetPaddingColors() const {
  const Gdiplus::ARGB border = ConnectorPopupColour(UiStyleIds::ColorIOModifierBorder);
  return {border, border, border, border};
}

void CIOModifierWnd::DrawBackground(Gdiplus::Graphics* g, const CIntRect&) {
  const RECT inner = GetInnerRect();
  const float w = static_cast<float>(inner.right), h = static_cast<float>(inner.bottom);
  Gdiplus::SolidBrush back(ConnectorPopupColour(UiStyleIds::ColorIOModifierBackground));
  g->FillRectangle(&back, RectF(0, 0, w, h));
  float x = 0;
  if (m_hasCommandColumn) {
    const float s = static_cast<float>(ConnectorPopupButtonSize());
    // Both widths are clamped to the inner width, so a very narrow window never gets a rectangle
    // of negative width.
    const float strip = std::min(w, s + 6);
    Gdiplus::SolidBrush column(ConnectorPopupColour(UiStyleIds::ColorIOModifierModifierBackground));
    g->FillRectangle(&column, RectF(0, 0, strip, h));
    const float line = std::min(w - strip, 1.0f);
    Gdiplus::SolidBrush border(ConnectorPopupColour(UiStyleIds::ColorIOModifierModifierBorder));
    g->FillRectangle(&border, RectF(strip, 0, line, h));
    // Separators start right of the command column and its line, or at 0 when there is no column.
    x = strip + line;
  }
  Gdiplus::SolidBrush separator(ConnectorPopupColour(UiStyleIds::ColorIOModifierSeparator));
  for (const float y : m_separators) g->FillRectangle(&separator, RectF(x, y, w - x, 1));
  CSmoothingOnScope smoothing(g, false);
  for (const auto& b : m_buttons)
    if (b->IsVisible()) b->Draw(g, 1, PointF(0, 0));
}

CGOIOModifierBtn* CIOModifierWnd::ButtonAt(PointF at) const {
  for (const auto& b : m_buttons)
    if (b->HitTest(at)) return b.get();
  return nullptr;
}

void CIOModifierWnd::OnMouseMoveAt(PointF point, UINT) {
  CGOIOModifierBtn* hovered = ButtonAt(point);
  // SetHover answers true only on a change, so just the button left and the button entered are
  // marked for redrawing, each grown by a pixel.
  for (const auto& b : m_buttons)
    if (b->SetHover(b.get() == hovered)) AddDirtyRect(GrownRectF(b->GetRect(), 1));
  const int id = hovered ? hovered->GetId() : 0;
  if (id == kConnectorTypeButtonId) {
    const CString name = GetConnectorTypeName(static_cast<CGOIOModifierConnectorBtn*>(hovered)->GetType());
    CString status;
    status.Format("Change connector to \"%s\"", name.GetString());
    // The hint belongs to the hovered button. The command branch below relies on the command ids
    // being consecutive, so a new command id has to stay within that range to get its tip.
    ShowHint(IDC_ARROW, hovered, name, status);
  } else if (id >= kAddConnectorButtonId && id <= kMoveConnectorDownButtonId) {
    ShowHint(IDC_ARROW, hovered, TipOf(id), CString());
  } else {
    ShowHintRect(IDC_ARROW, RECT{}, CString(), CString());
  }
  RedrawNow();
}

void CIOModifierWnd::OnLButtonDown(POINT at) {
  m_pressPoint = at;
  bool redraw = !m_pressed;
  // SetPressed stands before the || so that it runs even when redraw is already true.
  if (m_pressed) redraw = m_pressed->SetPressed(false) || redraw;
  m_pressed = ButtonAt(PointF(static_cast<float>(at.x), static_cast<float>(at.y)));
  if (m_pressed) redraw = m_pressed->SetPressed(true) || redraw;
  if (redraw) InvalidateBuffers();
}

void CIOModifierWnd::OnLButtonUp(POINT at) {
  m_pressPoint = POINT{-999, -999};
  if (m_pressed) {
    const PointF p(static_cast<float>(at.x), static_cast<float>(at.y));
    if (m_pressed->HitTest(p)) {
      // The target is copied to locals first, so that running the command does not depend on this
      // pop-up's members while focus and windows change.
      CSchematicWnd* owner = m_schematic;
      const CItemHandle item = m_item;
      const int connector = m_connector;
      const int id = m_pressed->GetId();
      if (owner) owner->EnableWindow(true);
      if (id == kConnectorTypeButtonId) {
        const int type = static_cast<CGOIOModifierConnectorBtn*>(m_pressed)->GetType();
        // SetCheckedType also stores the type in m_currentType, which is what the next call sends.
        if (type != 0) SetCheckedType(type);
        ChangeConnectorType(owner, item, connector, m_currentType);
      } else {
        ExecuteConnectorCommand(owner, item, connector, CommandOf(id));
      }
      if (owner && id != kRenameConnectorButtonId) owner->Repaint(0);
      // After "*Name" the rename edit holds the focus: closing must not take it back.
      DestroyWindow();
      return;
    }
    // A release away from the pressed button cancels the choice: the button is drawn unpressed
    // again and the pop-up stays open.
    m_pressed->SetPressed(false);
    AddDirtyRect(GrownRectF(m_pressed->GetRect(), 1));
    m_pressed = nullptr;
  }
  RefreshHover();
}

LRESULT CIOModifierWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    // Inside the padding, as the other pointer messages arrive.
    const auto padding = GetPadding();
    // Buttons are laid out inside the padding, so its left (index 0) and top (index 2) widths are
    // taken off the client point before any hit test.
    const POINT at{GET_X_LPARAM(lParam) - padding[0], GET_Y_LPARAM(lParam) - padding[2]};
    if (message == WM_LBUTTONDOWN)
      OnLButtonDown(at);
    else
      OnLButtonUp(at);
    return 0;
  }
  return CGraphicsControlWnd::WindowProc(message, wParam, lParam);
}
