// Drawn buttons: CGOButton keeps the hover, checked and pressed flags and draws itself by them;
// the connector pop-up's buttons (CGOIOModifierBtn and its kinds) draw a frame by state and
// then their icon: a connector type's symbol, or the rename, add, delete, move-up and
// move-down marks.
#pragma once

#include "look/GraphicsObj.h"

class CGOButton : public CGraphicsObj {
 public:
  using CGraphicsObj::CGraphicsObj;
  // A setter stores the flag and answers true only when the value changed.
  virtual bool SetHover(bool hover) { return Store(m_hover, hover); }
  virtual bool IsHover() const { return m_hover; }
  virtual bool SetChecked(bool checked) { return Store(m_checked, checked); }
  virtual bool IsChecked() const { return m_checked; }
  virtual bool SetPressed(bool pressed) { return Store(m_pressed, pressed); }
  virtual bool IsPressed() const { return m_pressed; }

 private:
  static bool Store(bool& flag, bool value) {
    const bool changed = flag != value;
    flag = value;
    return changed;
  }
  bool m_hover = false, m_checked = false, m_pressed = false;
};

// The class ids of the connector pop-up's buttons.
constexpr int kConnectorTypeButtonId = 800, kAddConnectorButtonId = 801, kRemoveConnectorButtonId = 802,
              kRenameConnectorButtonId = 803, kMoveConnectorUpButtonId = 804, kMoveConnectorDownButtonId = 805;

class CGOIOModifierBtn : public CGOButton {
 public:
  CGOIOModifierBtn(const Gdiplus::RectF& rect, bool visible) : CGOButton(rect) { m_visible = visible; }
  // The frame by state, then the icon.
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;

 protected:
  // The icon inside the button's rectangle (pixels), in the colour for the state.
  virtual void DrawIcon(Gdiplus::Graphics* graphics, const Gdiplus::RectF& area, Gdiplus::ARGB colour) = 0;
};

class CGOIOModifierConnectorBtn : public CGOIOModifierBtn {
 public:
  CGOIOModifierConnectorBtn(int type, const Gdiplus::RectF& rect, bool visible) : CGOIOModifierBtn(rect, visible), m_type(type) {}
  int GetId() const override { return kConnectorTypeButtonId; }
  int GetType() const { return m_type; }

 protected:
  void DrawIcon(Gdiplus::Graphics* graphics, const Gdiplus::RectF& area, Gdiplus::ARGB colour) override;

 private:
  int m_type;
};

// The command buttons: one mark each.
template <int Id>
class CGOIOModifierCommandBtn : public CGOIOModifierBtn {
 public:
  using CGOIOModifierBtn::CGOIOModifierBtn;
  int GetId() const override { return Id; }

 protected:
  void DrawIcon(Gdiplus::Graphics* graphics, const Gdiplus::RectF& area, Gdiplus::ARGB colour) override;
};

using CGOIOModifierAddBtn = CGOIOModifierCommandBtn<kAddConnectorButtonId>;
using CGOIOModifierRemoveBtn = CGOIOModifierCommandBtn<kRemoveConnectorButtonId>;
using CGOIOModifierRenameBtn = CGOIOModifierCommandBtn<kRenameConnectorButtonId>;
using CGOIOModifierMoveUpBtn = CGOIOModifierCommandBtn<kMoveConnectorUpButtonId>;
using CGOIOModifierMoveDownBtn = CGOIOModifierCommandBtn<kMoveConnectorDownButtonId>;
