// CInstVst3AuxChannels (TypeIds::Vst3AuxChannels): how many of the plug-in's last input and output channels
// are auxiliary (inputs 0 and 1) and which of them the host has activated (outputs 0 and 1, one
// entry per channel: 1 active, 0 not). The plug-in's bus set-up reads the counts and its bus
// activation sets the entries.
#pragma once

#include <vector>

#include "model/Inst.h"

class CInstVst3AuxChannels : public CInst {
 public:
  // A count above this is taken as this many channels: a bus set-up never has more.
  static constexpr int kMaxAuxChannels = 64;

  CInstVst3AuxChannels(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // Sizes both activity lists from the inputs and sends outputs 0 and 1 with one fresh id.
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;

  // Input 0 (input side) or 1 (output side) as a channel count: negative counts as 0.
  int GetAuxInputCount();
  int GetAuxOutputCount();
  // Stores the activity of a channel and sends that side's output; an index outside the list
  // changes nothing.
  void SetBusActive(bool outputSide, int channel, bool active);

 private:
  int PullCount(int input, DWORD triggerId);

  std::vector<int> m_inputActive;
  std::vector<int> m_outputActive;
};
