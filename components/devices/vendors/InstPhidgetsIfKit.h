// The interface kits of the Phidgets family (CInstPhidgetsIfKit, on CInstPhidgets) and the text
// display.
//
// An interface kit's Boolean inputs from index 2 on set the board's digital outputs while it is
// attached; its sensor values (Int) and digital input states (Boolean) arrive as sync events whose
// type is the output that reports them. The kinds differ in their counts and accepted board ids:
//   CInstPhidgets0_0_4 (TypeIds::Phidgets0_0_4)    4 outputs                      board 64
//   CInstPhidgets0_0_8 (TypeIds::Phidgets0_0_8)    8 outputs                      board 129
//   CInstPhidgets0_16_16 (TypeIds::Phidgets0_16_16) 16 outputs, inputs on 1-16    board 68
//   CInstPhidgets2_2_2 (TypeIds::Phidgets2_2_2)    2 outputs, sensors 1-2, inputs 3-4   board 54
//   CInstPhidgets8_8_8 (TypeIds::Phidgets8_8_8)    8 outputs, sensors 1-8, inputs 9-16  boards 69, 125
//   CInstPhidgetsTouch (TypeIds::PhidgetsTouch)    inputs 1-2, sensor 0 on output 3     boards 118, 119
// Kinds with sensors set every sensor's change trigger to 1 on attach.
//
// CInstPhidgets8_8_8LCD (TypeIds::Phidgets8_8_8LCD): the text display, any board id. Inputs 2 text,
// 3 position (travels with the text; unlinked 0 means the whole text), 4 cursor (0 off, 1 on, 2 or
// more blinking), 5 backlight, 6 contrast (sent as 255 - v, clamped), 7 brightness (clamped
// 0-255), 8 screen, 9 screen size "RxC" (a size the board knows, else nothing). On attach the
// screen and its size are applied first, then every linked value input.
#pragma once

#include <initializer_list>
#include <vector>

#include "components/devices/vendors/InstPhidgets.h"

namespace wb::phidgets {
struct IfKitLayout {
  int outputs;          // board outputs, on inputs 2 ..
  int sensors;          // sensor values, on outputs sensorOut ..
  int sensorOut;
  int inputs;           // digital inputs, on outputs inputOut ..
  int inputOut;
  std::initializer_list<int> boardIds;
};

// The screen-size code of a "rows x columns" text (0 when the board knows no such size), and the
// rows and columns of a code (codes outside 2-12 count as 2 x 20).
int ScreenSizeCode(const CString& text);
int ScreenRows(int code);
int ScreenColumns(int code);
// The rows a text is written to on a display of `rows` x `columns` (the whole text, position -1).
std::vector<CString> ScreenLines(CString text, int rows, int columns);
}  // namespace wb::phidgets

class CInstPhidgetsIfKit : public CInstPhidgets {
 public:
  CInstPhidgetsIfKit(int typeId, CInstCustom* parent, Gdiplus::PointF position, const wb::phidgets::IfKitLayout& layout);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 protected:
  CreateEntry Creator() const override { return &wb::phidgets::Api::CPhidgetInterfaceKit_create; }
  void SetHandlers(const wb::phidgets::Api& api) override;
  void OnAttach() override;
  bool IsDeviceId(int id) override;
  virtual void OnSensorChange(int index, int value);
  virtual void OnInputChange(int index, int state);

 private:
  const wb::phidgets::IfKitLayout& m_layout;
  std::vector<int> m_sensors;
  std::vector<bool> m_states;
};

// The kinds, each a class CInstPhidgets<Name> on the layout wb::phidgets::k<Name>.
#define WB_PHIDGETS_IFKIT_KINDS(X) X(0_0_4) X(0_0_8) X(0_16_16) X(2_2_2) X(8_8_8) X(Touch)

#define WB_PHIDGETS_IFKIT(Name)                                                            \
  class CInstPhidgets##Name : public CInstPhidgetsIfKit {                                  \
   public:                                                                                 \
    CInstPhidgets##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position);       \
  };
WB_PHIDGETS_IFKIT_KINDS(WB_PHIDGETS_IFKIT)
#undef WB_PHIDGETS_IFKIT

class CInstPhidgets8_8_8LCD : public CInstPhidgets {
 public:
  CInstPhidgets8_8_8LCD(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 protected:
  CreateEntry Creator() const override { return &wb::phidgets::Api::CPhidgetTextLCD_create; }
  bool IsDeviceId(int) override { return true; }

 private:
  void WriteText(const CString& text, int position);
  int m_screenSize = 7;
};
