// CInstMidiVstInput: the source of the MIDI that the plug-in host delivers. The engine makes one
// in the root module when it links a MIDI input of the top module (CHostLink::LinkHostMidiInput) and
// hands it every host message, which leaves output 0 as a timed event at the engine's current
// event time, so that it arrives sample-accurately while audio renders.
#pragma once

#include "engine/HostComponents.h"
#include "model/Inst.h"

class CInstMidiVstInput : public CInst, public IHostMidiInput {
 public:
  CInstMidiVstInput(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInst(typeId, parent, position, engine) {}
  ~CInstMidiVstInput() override;
  // --- IHostMidiInput ---
  CInst* GetComponent() override { return this; }
  // A host message (the host's audio thread): a copy goes to the engine's audio event queue,
  // aimed at output 0. Nothing without an engine.
  void ReceiveHostMidi(const CMidiMessage& message) override;
};
