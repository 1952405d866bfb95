// MIDI values as streams: the decoding and the text.
#include "components/stream/InstStreamMidiValue.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

// Turns MIDI messages into a value held in four host lanes, which the compiled text copies to
// output 0 on every sample. The message handlers decode a message, ignore those of another kind
// and store the scaled result, so the last value holds until the next match. The controller kind
// also keeps the raw data byte, so that a change of its range can rescale it without a new
// message.
CString CInstStreamMidiValue::CodeText(int target) {
  const wb::streamtext::Host value(target, "rax", "p_address");
  return "__const p_address;" + value.Load() + "movaps xmm0," + value.At() + ";movaps out0,xmm0;";
}

CInstStreamMidiValue::CInstStreamMidiValue(int typeId, CInstCustom* parent, Gdiplus::PointF position, const char* key)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode(key, &CodeText);
  // The code reads m_value in place through this pointer, so the component must stay at its
  // address while the code can run.
  BindHost("p_address", m_value.lanes);
}

// On an empty message the three results are left unchanged, so callers test the return value
// before using them.
bool CInstStreamMidiValue::Decode(const CMidiMessage& message, int& kind, int& data1, int& data2) {
  if (message.IsEmpty()) return false;
  const BYTE status = message.GetByte(0);
  // Below 0xF0 the low four bits are the channel and are dropped, so 0xB3 becomes 0xB0 and
  // messages match on every channel. System messages use the whole byte.
  kind = status < 0xF0 ? (status & 0xF0) : status;
  data1 = message.GetLength() >= 2 ? message.GetByte(1) : 0;
  data2 = message.GetLength() >= 3 ? message.GetByte(2) : 0;
  return true;
}

// ---------------------------------------------------------------------------------------------

CInstStreamMidiCC::CInstStreamMidiCC(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamMidiValue(typeId, parent, position, "CInstStreamMidiCC") {
  WriteValue();
  QueueForAfterLoad();
}

void CInstStreamMidiCC::WriteValue() {
  // The default goes out unscaled until a message arrives. With a range of 0 to 1, a data byte of
  // 64 gives about 0.504; a minimum above the maximum reverses the direction.
  m_value.Set(m_nothingReceived ? m_default : m_minimum + (m_maximum - m_minimum) * (m_last / 127.0f));
}

void CInstStreamMidiCC::AfterLoad() {
  const DWORD id = NewTriggerId();
  CConnectorIn* controller = GetInput(1);
  m_controller = controller ? controller->GetInt(id) : 0;
  m_minimum = InFloat(2, id, 0.0f);
  m_maximum = InFloat(3, id, 1.0f);
  m_default = InFloat(4, id, 0.0f);
  WriteValue();
}

void CInstStreamMidiCC::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case 1:
      // A new controller number only affects later messages, so the output keeps its present
      // value.
      if (CConnectorIn* controller = GetInput(1)) m_controller = controller->GetInt(triggerId);
      return;
    case 2: m_minimum = InFloat(2, triggerId, 0.0f); break;
    case 3: m_maximum = InFloat(3, triggerId, 1.0f); break;
    case 4: m_default = InFloat(4, triggerId, 0.0f); break;
    default: return;
  }
  // A changed range rescales the last received byte at once; a changed default shows only while
  // nothing has been received.
  WriteValue();
}

void CInstStreamMidiCC::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  int kind = 0, data1 = 0, data2 = 0;
  if (!Decode(message, kind, data1, data2) || kind != MidiStatus::ControlChange || data1 != m_controller) return;
  m_nothingReceived = false;
  m_last = static_cast<float>(data2);
  WriteValue();
}

// ---------------------------------------------------------------------------------------------

CInstStreamMidiAftertouch::CInstStreamMidiAftertouch(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamMidiValue(typeId, parent, position, "CInstStreamMidiAftertouch") {}

void CInstStreamMidiAftertouch::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  int kind = 0, data1 = 0, data2 = 0;
  // Channel pressure carries its amount in the first data byte, so 127 gives 1.0.
  if (Decode(message, kind, data1, data2) && kind == MidiStatus::ChannelPressure) m_value.Set(static_cast<float>(data1) / 127.0f);
}

CInstStreamMidiPitchBend::CInstStreamMidiPitchBend(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamMidiValue(typeId, parent, position, "CInstStreamMidiPitchBend") {}

void CInstStreamMidiPitchBend::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  int kind = 0, data1 = 0, data2 = 0;
  // The second data byte is the upper seven bits: 0 and 64 make 8192, the centre, giving 0.0. The
  // lowest bend gives -1.0 and the highest, 16383, just under 1.0.
  if (Decode(message, kind, data1, data2) && kind == MidiStatus::PitchBend)
    m_value.Set(static_cast<float>(data2 * 128 + data1) / 8192.0f - 1.0f);
}
