// CInstRacing (TypeIds::Racing): racing-simulator telemetry as one text. The simulator has no
// Linux build, so a bridge beside it sends each telemetry row as a UDP datagram to 127.0.0.1 on
// the port of the device setting "Racing Telemetry Port" (9120 without it), little-endian:
// "WBRT", u32 version 1, u32 status (1 connected, 0 gone), u32 variable count n, u32 row length L,
// n variable headers of 44 bytes (i32 type 0 text, 1 boolean byte, 2 i32, 3 bit field, 4 float,
// 5 double; i32 offset; i32 count; char name[32]) and then the L row bytes. A datagram that
// does not hold exactly that, or whose variables reach past the row, is dropped.
//
// While input 0 is true a poll thread waits (16 ms at a time) for rows; every row posts the text
// of the last row formatted (empty for the first row after a start or a change of row length):
// "{\r\n", then per variable "\"NAME\"=>" and its value (several elements in "[...]" joined by
// ", "; text "%s" bounded by its count and the row, boolean "%d", integer "%d", bit field
// "0x%08x", float and double "%0.2f"), ",\r\n" between variables, "\r\n}\r\n" at the end. The
// simulator counts as gone on a status of 0, when no datagram came in the first second after a
// start, or for 30 s later: the thread ends and output 0 falls. Outputs: 0 connected (a row
// arrived since the start), 1 the text.
#pragma once

#include "model/InstSync.h"
#include "platform/WorkerThread.h"

class CInstRacing : public CInstSync {
 public:
  CInstRacing(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstRacing() override;

  void Unregister(CInst* component) override;
  bool IsInputLinked(int) override { return false; }
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 private:
  void Start();
  void Stop(unsigned waitMs);

  bool m_connected = false;
  int m_generation = 0;
  CString m_text;
  wb::CWorkerThread m_poll;
};

namespace wb::racing {
// The text of one datagram's row; false when the datagram is malformed. `rowLength` gets L.
bool FormatDatagram(const unsigned char* data, size_t size, CString& text, unsigned& rowLength, unsigned& status);
}  // namespace wb::racing
