// CInstPhidgetsIR (TypeIds::PhidgetsIR): the Phidgets infrared transceiver (board 77). Every
// received code shows on output 1 as hexadecimal text ("%02x" per byte) and counts its repeats on
// output 3; a learned code shows on output 2 as one line: the code's hexadecimal text, then its
// description (eleven numbers, the repeat sequence ended by "|" when shorter than 26, the minimum
// repeat, the toggle mask, the carrier frequency and the duty cycle), comma-separated. The same
// line on input 2 is sent by a trigger at input 3 while a board is attached.
//
// The toggle mask is written as 32 hexadecimal digits (its 16 bytes), so mask bytes after a zero
// and bytes that are no printable text survive the round trip. A line whose mask part is not 32
// hexadecimal digits is read as older lines were: its first 16 characters as the bytes.
#pragma once

#include <optional>

#include "components/devices/vendors/InstPhidgets.h"

namespace wb::phidgets {
// The hexadecimal text of the code bytes.
CString CodeText(const unsigned char* data, int length);
// The learned line of a code and its description.
CString LearnedLine(const CString& code, const IRCodeInfo& info);
// A line of input 2 as code bytes and description; nothing when it does not parse.
struct IRCode {
  std::vector<unsigned char> bytes;
  IRCodeInfo info{};
};
std::optional<IRCode> ParseCodeLine(const CString& line);
}  // namespace wb::phidgets

class CInstPhidgetsIR : public CInstPhidgets {
 public:
  CInstPhidgetsIR(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstPhidgets(typeId, parent, position) {}
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 protected:
  CreateEntry Creator() const override { return &wb::phidgets::Api::CPhidgetIR_create; }
  void SetHandlers(const wb::phidgets::Api& api) override;
  bool IsDeviceId(int id) override { return id == 77; }
  virtual void OnCode(const unsigned char* data, int length, int repeat, const wb::phidgets::IRCodeInfo* info);

 private:
  void Transmit(DWORD triggerId);
  CString m_code;
  CString m_learned;
  int m_repeats = 0;
};
