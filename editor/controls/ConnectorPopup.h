// The connector pop-up: a right press on a connector in the schematic window opens it at the
// press point. A column of command buttons (rename, add, delete, move up, move down: only
// those the item supports) and a grid of the connector types the connector may take, three a
// row, in groups split by separator lines. Choosing a type retypes the connector, a command
// runs it (ExecuteConnectorCommand); each is one action run by the schematic window, so it
// can be undone. The pop-up closes after a choice, on Tab, Return or Escape, or when the focus
// leaves it.
#pragma once

#include <memory>
#include <vector>

#include "editor/controls/IOModifierButtons.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "editor/items/ItemHandle.h"

class CSchematicWnd;

// The text commands a connector takes ("*Add", "*Delete", "*Name", "*MoveUp", "*MoveDn"; a "$"
// with "*Add" or "*Delete" suppresses the refresh); other texts and refused moves do nothing.
void ExecuteConnectorCommand(CSchematicWnd* wnd, const CItemHandle& item, int connector, const CString& command);
// Retypes a connector as one action of the window.
void ChangeConnectorType(CSchematicWnd* wnd, const CItemHandle& item, int connector, int type);

class CIOModifierWnd : public CGraphicsControlWnd {
 public:
  // Opens the pop-up for a connector at a screen point; null when the window cannot be made.
  // The pop-up owns itself.
  static CIOModifierWnd* Open(CSchematicWnd* parent, POINT screen, const CItemHandle& item, int connector);

  // The order of the type grid; 0 ends a group.
  static const std::vector<int>& GetTypeOrder();

  // Lays the buttons out for the item's connector (client pixels).
  void BuildButtons();
  void SetCheckedType(int type);

  const std::vector<std::unique_ptr<CGOIOModifierBtn>>& GetButtons() const { return m_buttons; }
  const std::vector<float>& GetSeparators() const { return m_separators; }
  bool HasCommandColumn() const { return m_hasCommandColumn; }
  int GetCurrentType() const { return m_currentType; }
  CIOModifierWnd(CSchematicWnd* owner, const CItemHandle& item, int connector);

  std::array<Gdiplus::ARGB, 4> GetPaddingColors() const override;
  std::array<int, 4> GetPadding() const override { return {1, 1, 1, 1}; }
  void DrawBackground(Gdiplus::Graphics* g, const CIntRect& rect) override;
  void OnMouseMoveAt(Gdiplus::PointF point, UINT flags) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnLButtonDown(POINT at);
  void OnLButtonUp(POINT at);
  CGOIOModifierBtn* ButtonAt(Gdiplus::PointF at) const;

  CSchematicWnd* m_schematic;
  CItemHandle m_item;
  int m_connector;
  int m_currentType = 20;
  bool m_hasCommandColumn = false;
  std::vector<std::unique_ptr<CGOIOModifierBtn>> m_buttons;
  std::vector<float> m_separators;
  CGOIOModifierBtn* m_pressed = nullptr;
  POINT m_pressPoint{-999, -999};
};
