// CInstComPort (TypeIds::ComPort): one serial port, found by number through the device settings
// (components/devices/DeviceSettings.h) and driven by termios in raw mode. An open runs on a
// thread of its own; once configured from the inputs (baud rate, stop bits, parity and data bits
// as the Windows codes: stop bits 0 one, 1 one and a half (two on Linux), 2 two; parity 0 none,
// 1 odd, 2 even, 3 mark, 4 space), a worker thread reads one byte per pass (waiting at most
// 10 ms) and writes at most one queued message per pass. Received bytes become text (characters,
// or "%02X" in hex mode; a zero byte in text mode is an empty text), reported byte by byte or as
// messages ended by the end character (not reported itself). Sent texts are followed by a zero
// byte unless input 13 says otherwise; in hex mode each pair of characters is one byte.
// Threads report by sync events only; every log line ends in CR LF and is kept while logging is
// on. A close supersedes an open still running: that open's port is closed and only an
// "Ignored: ..." line remains. Workers are asked to stop and waited for a bounded time, never
// killed; what a worker still touches (the port, the queue) is shared with it.
//
// Inputs: 0 port number, 1 baud rate, 2 stop bits, 3 parity, 4 data bits, 5 open, 6 close,
// 7 data, 8 end character (-1 none), 9 send, 10 hex mode, 11 logging on, 12 clear the log,
// 13 no zero byte after texts, 14 refresh the port list, 15 empty the send queue.
// Outputs: 0 open, 1 last text received, 2 a message was written, 3 the log, 4 the ports present
// (read afresh on every pull), 5 an open is in progress, 6 bytes waiting to be sent.
//
// An embedding component (the Kestrix board) drives one unlinked through Connect, QueueText,
// ClearSendQueue and Close, and takes each received text through IComPortReceiver.
//
// CInstComPortList (TypeIds::ComPortList): the numbers of the serial ports present; any trigger
// refreshes the list and sends from output 0.
#pragma once

#include <memory>

#include "components/devices/InstIOComponentBase.h"
#include "model/values/InstTypes.h"
#include "platform/WorkerThread.h"

class IComPortReceiver {
 public:
  virtual void OnComPortText(const CString& text) = 0;

 protected:
  ~IComPortReceiver() = default;
};

class CInstComPort : public CInstComPortBase {
 public:
  CInstComPort(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstComPort() override;

  void AfterLoad() override;
  void Unregister(CInst* component) override;
  bool IsInputLinked(int i) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

  // For an embedding component.
  void Connect(int port);
  void QueueText(const CString& text);
  void ClearSendQueue();
  void Close(bool shortWait);
  void ReadLoggingFlag();
  void SetDefaultBaudRate(int baud) { m_defaultBaud = baud; }
  void SetSendWithoutZero(bool on);
  void SetHex(bool on);
  void SetReceiver(IComPortReceiver* receiver) { m_receiver = receiver; }
  bool IsOpen() const { return m_open; }
  bool IsOpening() const { return m_opening; }
  const CString& GetLog() const { return m_log; }

  struct Shared;

 private:
  enum ComPortIn {
    kPortIn, kBaudIn, kStopBitsIn, kParityIn, kDataBitsIn, kOpenIn, kCloseIn, kDataIn, kEndCharIn, kSendIn, kHexIn,
    kLoggingIn, kClearLogIn, kNoZeroIn, kRefreshIn, kClearQueueIn
  };
  enum ComPortOut { kOpenOut, kReceivedOut, kWrittenOut, kLogOut, kPortsOut, kOpeningOut, kQueuedOut };

  void Configure();
  void AppendLog(const CString& line);
  void ClearLog();
  void Trigger(int output, DWORD triggerId);
  void Trigger(int output) { Trigger(output, NewTriggerId()); }
  void ReadEndCharacter(DWORD triggerId);
  void SetOpen(bool open);

  std::shared_ptr<Shared> m_shared;
  wb::CWorkerThread m_worker;
  int m_port = -1;
  bool m_open = false;
  bool m_opening = false;
  int m_defaultBaud = 9600;
  CString m_received;
  CString m_log;
  wb::IntArray m_ports;
  IComPortReceiver* m_receiver = nullptr;
};

class CInstComPortList : public CInst {
 public:
  CInstComPortList(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD, WORD) override { return &m_ports; }
  bool IsInputLinked(int) override { return false; }

 private:
  wb::IntArray m_ports;
};
