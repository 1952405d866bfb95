// CInstMidiPitchBend (TypeIds::MidiPitchBend): the 14-bit bend (0 to 16383, centre 8192) of the
// pitch-bend messages that arrive at input 0, on output 0 (fired when it changes). When a link
// to input 0 is added or removed the bend starts again, silently: at the centre while the input
// has links, at 0 without.
#pragma once

#include "components/media/midi/InstMidiValueBase.h"

class CInstMidiPitchBend : public CInstMidiValueBase {
 public:
  CInstMidiPitchBend(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInstMidiValueBase(typeId, parent, position, engine, 0xE0, 8192) {}

  void AdaptInputTypes(int inputIndex) override {
    CInstMidiValueBase::AdaptInputTypes(inputIndex);
    // Also called on relink passes from further up, which change no links of this input.
    CConnectorIn* in = inputIndex == 0 ? GetInput(0) : nullptr;
    if (!in || in->GetLinkCount() == m_links) return;
    m_links = in->GetLinkCount();
    SetValue(m_links > 0 ? 8192 : 0);
  }

 protected:
  int ValueOf(const CMidiMessage& message) const override { return message.GetData2() * 128 + message.GetData1(); }

 private:
  int m_links = 0;  // the links of input 0 when they last changed
};
