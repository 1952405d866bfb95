// CGuiMouseEvent: one mouse event as it travels down a view chain (L2R_TriggerIdMouse) and into
// components (OnMouse). Receivers may move the position while passing it on and restore it.
#pragma once

#include <vector>

#include "platform/CString.h"

class CGuiMouseEvent {
 public:
  enum Kind : int {
    LeftDown = 0, LeftUp = 1, LeftUpCaptured = 2, Move = 3, MoveCaptured = 4, RightDown = 5,
    RightUp = 6, LeftDoubleClick = 7, RightDoubleClick = 8, Wheel = 9, WheelCaptured = 10,
    DragOver = 11, DragLeave = 12, Drop = 13,
  };

  int m_kind = LeftDown;
  float m_x = 0.0f;           // grid units of the receiver's view
  float m_y = 0.0f;
  float m_zoom = 8.0f;        // pixels per grid unit of the sender
  float m_wheel = 0.0f;       // notches, wheel kinds only
  bool m_ctrl = false;        // the Ctrl and Shift keys held when the event happened
  bool m_shift = false;
  std::vector<CString> m_files;
  bool m_handled = false;     // set by a component that used the event
  bool m_stop = false;        // the output passing the event serves no further links
};
