// The buttons of the connector pop-up (the pop-up that retypes, renames, adds, removes and moves
// the connectors of a module input or output): a flat framed square whose colours follow its state
// (checked first, then pressed, then hovered), with one icon centred inside: a connector type's
// symbol (faded by state) or the add, remove, rename, move-up and move-down marks. Hit tests find
// the button, never its icon. The pop-up places them, tracks their states and acts by GetId.
#pragma once

#include "editor/controls/EditorIcons.h"
#include "editor/controls/GOButton.h"

// The ids of the six kinds.
constexpr int kConnectorTypeButtonId = 800, kAddConnectorButtonId = 801, kRemoveConnectorButtonId = 802,
              kRenameConnectorButtonId = 803, kMoveConnectorUpButtonId = 804, kMoveConnectorDownButtonId = 805;

class CGOIOModifierBtn : public CGOButton {
 public:
  CGOIOModifierBtn(const Gdiplus::RectF& rect, bool visible) : CGOButton(rect, visible) {}
  void Draw(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  // The fill, border and icon colours of the current state.
  struct Colors {
    Gdiplus::ARGB fill = 0xFF000000, border = 0xFF000000, icon = 0xFF000000;
  };
  Colors GetColors() const;
  virtual void DrawFrame(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset);
  virtual void DrawIcon(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) = 0;
  // The icon's rectangle for a button rectangle (icon placement of the kind).
  virtual Gdiplus::RectF IconRect(const Gdiplus::RectF& r) const = 0;
};

class CGOIOModifierConnectorBtn : public CGOIOModifierBtn {
 public:
  CGOIOModifierConnectorBtn(int type, const Gdiplus::RectF& rect, bool visible);
  int GetId() const override { return kConnectorTypeButtonId; }
  int GetType() const { return m_icon.GetType(); }
  bool SetRect(const Gdiplus::RectF& rect) override;
  void DrawIcon(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::RectF IconRect(const Gdiplus::RectF& r) const override;
  CGOIconConnector& GetIcon() { return m_icon; }

 private:
  CGOIconConnector m_icon;
};

// The command buttons: one mark each, in the state's icon colour.
template <int Id, typename Icon>
class CGOIOModifierCommandBtn : public CGOIOModifierBtn {
 public:
  CGOIOModifierCommandBtn(const Gdiplus::RectF& rect, bool visible);
  int GetId() const override { return Id; }
  bool SetRect(const Gdiplus::RectF& rect) override;
  void DrawIcon(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF offset) override;
  Gdiplus::RectF IconRect(const Gdiplus::RectF& r) const override;
  Icon& GetIcon() { return m_icon; }

 private:
  Icon m_icon;
};

using CGOIOModifierAddBtn = CGOIOModifierCommandBtn<kAddConnectorButtonId, CGOIconAddConnector>;
using CGOIOModifierRemoveBtn = CGOIOModifierCommandBtn<kRemoveConnectorButtonId, CGOIconRemoveConnector>;
using CGOIOModifierRenameBtn = CGOIOModifierCommandBtn<kRenameConnectorButtonId, CGOIconRenameConnector>;
using CGOIOModifierMoveUpBtn = CGOIOModifierCommandBtn<kMoveConnectorUpButtonId, CGOIconMoveConnector>;
using CGOIOModifierMoveDownBtn = CGOIOModifierCommandBtn<kMoveConnectorDownButtonId, CGOIconMoveConnector>;
