// CGOButton: a drawn object with hover, checked and pressed flags, the base of the toolbox rows,
// their star and tag buttons, the navigator and bookmark badges and the connector pop-up buttons.
// Each setter answers whether the flag changed, which tells the owner that a redraw is due.
#pragma once

#include "look/GraphicsObj.h"

class CGOButton : public CGraphicsObj {
 public:
  CGOButton() = default;
  explicit CGOButton(const Gdiplus::RectF& rect) : CGraphicsObj(rect) {}
  CGOButton(const Gdiplus::RectF& rect, bool visible) : CGraphicsObj(rect) { m_visible = visible; }

  virtual bool SetHover(bool on) { return Store(m_hover, on); }
  virtual bool IsHover() const { return m_hover; }
  virtual bool SetChecked(bool on) { return Store(m_checked, on); }
  virtual bool IsChecked() const { return m_checked; }
  virtual bool SetPressed(bool on) { return Store(m_pressed, on); }
  virtual bool IsPressed() const { return m_pressed; }

  // The state index that picks a UI style entry: 2 pressed, else 1 hovered, else 0.
  int StateIndex() const { return m_pressed ? 2 : m_hover ? 1 : 0; }

 protected:
  static bool Store(bool& flag, bool on) {
    if (flag == on) return false;
    flag = on;
    return true;
  }
  bool m_hover = false;
  bool m_checked = false;
  bool m_pressed = false;
};
