// MIDI values as streams: the handler decodes the message on input 0 (channel ignored) into the
// host block p_address, which the code copies to the output every sample.
//
// CInstStreamMidiCC (TypeIds::StreamMidiCC): control changes of the controller number on input 1,
//   scaled into minimum..maximum (inputs 2 and 3; 0 and 1 without a link); until a value arrives
//   the output is the default (input 4) unscaled.
// CInstStreamMidiAftertouch (TypeIds::StreamMidiAftertouch): channel pressure / 127.
// CInstStreamMidiPitchBend (TypeIds::StreamMidiPitchBend): (second byte x 128 + first byte) / 8192
//   - 1, from -1 to 8191 / 8192.
#pragma once

#include "components/stream/InstStreamKind.h"

class CMidiMessage;

class CInstStreamMidiValue : public CInstStreamKind {
 public:
  static CString CodeText(int target);
  float GetValue() const { return m_value.Get(0); }

 protected:
  CInstStreamMidiValue(int typeId, CInstCustom* parent, Gdiplus::PointF position, const char* key);
  // The message's kind (status without channel bits below 0xF0) and data bytes (0 when absent);
  // false for an empty message.
  static bool Decode(const CMidiMessage& message, int& kind, int& data1, int& data2);
  HostLanes<float> m_value;
};

class CInstStreamMidiCC : public CInstStreamMidiValue {
 public:
  CInstStreamMidiCC(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;

 private:
  void WriteValue();
  int m_controller = 0;
  float m_minimum = 0.0f;
  float m_maximum = 1.0f;
  float m_default = 0.0f;
  float m_last = 0.0f;
  bool m_nothingReceived = true;
};

class CInstStreamMidiAftertouch : public CInstStreamMidiValue {
 public:
  CInstStreamMidiAftertouch(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
};

class CInstStreamMidiPitchBend : public CInstStreamMidiValue {
 public:
  CInstStreamMidiPitchBend(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
};
