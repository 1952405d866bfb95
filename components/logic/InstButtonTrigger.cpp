/*
 * Turns a left press on the component, or a press reported by its editor module, into a trigger on
 * output 0. GetItemAt does the hit test against the button's rectangle; OnMouse looks at the kind
 * of event and not at its position.
 */
#include "components/logic/InstButtonTrigger.h"

#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"

Gdiplus::RectF CInstButtonTrigger::ButtonRect() const {
  const auto* button = m_symbol ? wb::FindSymbolItem(*m_symbol, kTriggerButtonId) : nullptr;
  return button ? button->GetRect() : Gdiplus::RectF();
}

CMousePositionInfo* CInstButtonTrigger::GetItemAt(Gdiplus::PointF point) {
  const Gdiplus::RectF r = ButtonRect();
  // Without a symbol or button part the rectangle is empty, and no point hits.
  if (r.Width <= 0 || r.Height <= 0 || point.X < r.X || point.X >= r.X + r.Width || point.Y < r.Y ||
      point.Y >= r.Y + r.Height)
    return nullptr;
  m_itemAt.m_cursor = -1;
  m_itemAt.m_hint = CString();
  // Points to a member, so the next hit reuses the same object.
  return &m_itemAt;
}

void CInstButtonTrigger::OnMouse(CGuiMouseEvent* event) {
  if (!event || event->m_kind != CGuiMouseEvent::LeftDown) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstButtonTrigger::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
