// The keyboard in a schematic:
//   CInstIsKeyPressed (TypeIds::IsKeyPressed): whether a named key is down when output 0 is
//   pulled; a trigger at any input makes the receivers pull again.
//   CInstKeyDown (TypeIds::KeyDown) and CInstKeyUp (TypeIds::KeyUp): while input 0 is true, every
//   key the engine reports going down (up) that passes the key filter of input 1 (all keys when
//   empty) fires the key code, repeat count, flags and character, and counts as used.
#pragma once

#include "components/generic/InstListening.h"

class CInstIsKeyPressed : public CInst {
 public:
  using CInst::CInst;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // The virtual key a name stands for: a leading number (none below 1), a name holding "CTRL",
  // "CONTROL", "SHIFT" or "ALT", else the key that types the first character with Shift held;
  // 0 for none.
  static int KeyOfName(const CString& name);
};

class CInstKeyEvent : public wb::CInstListening<IKeyboardListener> {
 public:
  CInstKeyEvent(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override { ReadInputs(NewTriggerId()); }
  void L2R_TriggerId(DWORD triggerId, WORD) override { ReadInputs(triggerId); }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 protected:
  // Takes a key the inputs let through and fires the outputs; false for a key not taken.
  bool Take(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags);

 private:
  void ReadInputs(DWORD triggerId);

  bool m_enabled = false;
  int m_key = 0;
  int m_repeat = 0;
  int m_flags = 0;
  CString m_character;
  wb::IntArray m_filter;
};

class CInstKeyDown : public CInstKeyEvent {
 public:
  using CInstKeyEvent::CInstKeyEvent;
  bool OnKeyDown(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) override {
    return Take(character, virtualKey, repeatCount, flags);
  }
};

class CInstKeyUp : public CInstKeyEvent {
 public:
  using CInstKeyEvent::CInstKeyEvent;
  bool OnKeyUp(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) override {
    return Take(character, virtualKey, repeatCount, flags);
  }
};
