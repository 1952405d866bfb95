// The sprocklets: modules plugged into the sockets of a Kestrix board (InstKestrix.h), each a
// component whose input 0 takes a socket id from the board's socket outputs. Through it the
// sprocklet finds its board by number, announces its module kind ("#X"), decodes the payload the
// board keeps for its socket and sends its commands as "#C" records (socket, kind, bytes). Output
// 0 tells whether it is attached (the buzzer: whether it sounds; the capacitive sensor: false).
// A refused socket (two I2C modules on one side, an I2C module on socket 5, a second buzzer, a
// buzzer off sockets 3 and 4 of a revision-0 board) leaves it detached with the board's "! Click"
// badge, a click on which says why; taking the link from input 0 clears it.
//
// Kinds and pins (inputs after the socket id; outputs after output 0):
//   KestrDigitalIO (8)  in 1..4 Boolean (the output mask)  out 1..3 Boolean (byte 0 bits 0..2)
//   KestrTempIR (5)     out 1, 2 Float (bytes 2-3 and 0-1 as 16-bit values x 0.01)
//   KestrCapSense (2)   out 1, 2 Boolean (byte 0 bits 0, 1), 3 Int (byte 1)
//   KestrRelay (6)      in 1, 2 Boolean (the relay mask)
//   Kestr7SegLED (0)    in 1 Int value, 2 Boolean flag
//   KestrBuzzer (1)     in 1 Int (50 and up: on, that value), 2 Int (a tone below 50), 3 Trigger
//   Kestr8x8LED (3)     in 1 Int mode, 2 String text, 3 Trigger
//   KestrProximity (4)  out 1 Float: log10 (v + 1) x 0.2 of bytes 0-1
//   KestrAccel (7)      out 1..3 Float: (b - 128) / 128 up to 128, (b - 128) / 127 above
//   KestrSpeakup (9)    out 1 Int: the 16-bit code, every time (-1 before any)
//   KestrGyro (10)      out 1..3 Int: r XOR 0x8000, less 0xFFFF above 0x7FFF
//   KestrRFID (11)      out 1 String: the 8 hexadecimal digits of bytes 0-3, every time
//   KestrSegway (12)    in 1..10 stored (8 speed 0..1, 10 a byte), 11..13 send; out 1 Float
//   KestrLEDStrip (13)  in 1..5 Int, 6 Trigger
// The digital I/O and relay masks start clear; each input's trigger sets or clears its own bit
// and leaves the others as they were.
#pragma once

#include <vector>

#include "components/devices/boards/InstKestrix.h"
#include "model/Inst.h"

class CInstKestrBase : public CInst {
 public:
  CInstKestrBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, int outputs);

  void AfterLoad() override;
  bool HasError() override { return m_socketError; }
  bool IsInputLinked(int i) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  virtual int GetModuleKind() = 0;
  virtual void ProcessBoardData(DWORD triggerId);
  virtual void OnDetached();
  virtual void OnAttached();
  virtual void ResetValues();
  virtual void OnLeaveBoard(int oldBoard, int oldSocketIndex) {}
  virtual bool CanAttach(CInstKestrix& board, int socket) { return true; }
  // Says why the socket was refused (a click on a refused sprocklet).
  virtual void ShowSocketError();
  void OnMouse(CGuiMouseEvent* event) override;
  void DrawErrorOutline(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  // A new link (or none) at input 0 resolves the board again; without a link the error goes.
  void OnLinksChanged(int inIndex) override;
  // A module's own input, while attached.
  virtual void OnInput(DWORD triggerId, int inIndex) {}

  // The inputs that attaching runs again: 1 to this one.
  virtual int LastAttachInput() { return GetInputCount() - 1; }

  bool IsAttached() const;
  int GetSocket() const { return m_socketIndex + 1; }

 protected:
  CInstKestrix* Board() const;
  CString SocketPrefix() const;
  bool SendBytes(const CString& hexBytes);
  // The socket's payload bytes when it holds at least `count` of them.
  bool PayloadBytes(size_t count, std::vector<int>& bytes) const;
  // Stores decoded values of outputs 1.., triggering those that changed (all with `always`).
  void Update(const std::vector<double>& values, DWORD triggerId, bool always = false);
  void TriggerAll();
  // The command mask of the Boolean inputs 1..: the bit of the input that fired takes its value,
  // the other bits keep theirs (all clear at first). Answers the new mask.
  int TakeMaskBit(DWORD triggerId, int inIndex);

  std::vector<double> m_values;  // outputs 1..
  int m_mask = 0;
  double m_resetValue = 0;

 private:
  void ResolveBoard();
  void Announce();

  int m_boardNumber = 0;
  int m_socketIndex = 0;
  bool m_announced = false;
  bool m_socketError = false;
  wb::kestrix::CClickBadge m_badge;
};

// A module kind of the table above; after its outputs, the overrides it has: WB_KESTR_READS
// decodes the board's payload, WB_KESTR_WRITES sends its inputs, WB_KESTR_I2C claims an I2C side
// of its socket's board.
#define WB_KESTR_KIND(Name, Kind, Outputs, ...)                                       \
  class CInstKestr##Name : public CInstKestrBase {                                   \
   public:                                                                            \
    CInstKestr##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position);      \
    int GetModuleKind() override { return Kind; }                                     \
    __VA_ARGS__                                                                       \
  };
#define WB_KESTR_READS void ProcessBoardData(DWORD triggerId) override;
#define WB_KESTR_WRITES void OnInput(DWORD triggerId, int inIndex) override;
#define WB_KESTR_I2C bool CanAttach(CInstKestrix& board, int socket) override;

WB_KESTR_KIND(DigitalIO, 8, 3, WB_KESTR_READS WB_KESTR_WRITES)
WB_KESTR_KIND(TempIR, 5, 2, WB_KESTR_READS WB_KESTR_I2C)
WB_KESTR_KIND(Relay, 6, 0, WB_KESTR_WRITES)
WB_KESTR_KIND(7SegLED, 0, 0, WB_KESTR_WRITES)
WB_KESTR_KIND(8x8LED, 3, 0, WB_KESTR_WRITES)
WB_KESTR_KIND(Proximity, 4, 1, WB_KESTR_READS WB_KESTR_I2C)
WB_KESTR_KIND(Accel, 7, 3, WB_KESTR_READS WB_KESTR_I2C)
WB_KESTR_KIND(Gyro, 10, 3, WB_KESTR_READS WB_KESTR_I2C)
WB_KESTR_KIND(LEDStrip, 13, 0, WB_KESTR_WRITES)
#undef WB_KESTR_KIND
#undef WB_KESTR_READS
#undef WB_KESTR_WRITES
#undef WB_KESTR_I2C

class CInstKestrSegway : public CInstKestrBase {
 public:
  CInstKestrSegway(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int GetModuleKind() override { return 12; }
  int LastAttachInput() override { return 10; }
  void ProcessBoardData(DWORD triggerId) override;
  void OnInput(DWORD triggerId, int inIndex) override;

 private:
  float m_speed = 0;
  int m_byte = 0;
};

class CInstKestrCapSense : public CInstKestrBase {
 public:
  CInstKestrCapSense(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int GetModuleKind() override { return 2; }
  void ProcessBoardData(DWORD triggerId) override;
  bool CanAttach(CInstKestrix& board, int socket) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
};

class CInstKestrSpeakup : public CInstKestrBase {
 public:
  CInstKestrSpeakup(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int GetModuleKind() override { return 9; }
  void ProcessBoardData(DWORD triggerId) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

class CInstKestrRFID : public CInstKestrBase {
 public:
  CInstKestrRFID(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int GetModuleKind() override { return 11; }
  void ProcessBoardData(DWORD triggerId) override;
  void ResetValues() override { m_tag.Empty(); }
  CString R2L_GetString(DWORD, WORD outIndex) override { return outIndex == 1 ? m_tag : CString(); }

 private:
  CString m_tag;
};

class CInstKestrBuzzer : public CInstKestrBase {
 public:
  CInstKestrBuzzer(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int GetModuleKind() override { return 1; }
  void ProcessBoardData(DWORD triggerId) override;
  void OnInput(DWORD triggerId, int inIndex) override;
  void OnAttached() override;
  void OnLeaveBoard(int oldBoard, int oldSocketIndex) override;
  void ResetValues() override { m_on = false; }
  bool CanAttach(CInstKestrix& board, int socket) override;
  bool R2L_GetBoolean(DWORD, WORD outIndex) override { return outIndex == 0 && m_on; }
  bool RefusedByCount() const { return m_refusedByCount; }
  void ShowSocketError() override;

 private:
  void SetOn(bool on, DWORD triggerId);
  bool m_on = false;
  bool m_refusedByCount = false;
};
