// CInstMidiOutSelect (TypeIds::MidiOutSelect): holds the MIDI-out slot given at input 1 and sends
// the MIDI of input 0 to its device; nothing is sent while it holds none. Output 0 shows the slot
// held (-1 for none); output 1 fires when the slot cannot be claimed.
#pragma once

#include "components/media/midi/InstMidiSelectBase.h"

class CInstMidiOutSelect : public CInstMidiSelectBase<wb::midi::OutSide> {
 public:
  CInstMidiOutSelect(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInstMidiSelectBase(typeId, parent, position, engine, 1, 0, 1) {}
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
};
