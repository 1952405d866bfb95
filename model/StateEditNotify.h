// What a component's own editor reports to the schematic window when it closes (WM_NOTIFY, the
// code in wParam and a pointer to the record in lParam): 99000 from a property component's
// in-place editor (the record on the sender's stack, the states edit texts), 99001 from a code
// or text editor (the record made with new, the window deletes it; multi-line states). The
// window takes both states; a real change becomes one undoable edit.
#pragma once

#include "platform/WinTypes.h"

class CInst;
class CStateData;

constexpr UINT_PTR kNotifyStateEdited = 99000, kNotifyTextEdited = 99001, kNotifyTipShown = 99003;

struct CStateEditNotify {
  void* sender = nullptr;
  UINT senderId = 0;
  UINT code = 0;
  CInst* component = nullptr;
  bool next = false;    // left with Tab: on to the neighbouring editable component
  bool click = false;   // 99001: the change needs the engine to relink
  bool relink = false;  // 99000: the change needs the engine to relink
  CStateData* oldState = nullptr;
  CStateData* newState = nullptr;
};
