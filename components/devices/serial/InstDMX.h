// CInstDMX (TypeIds::DMX): a DMX512 universe through an FTDI USB interface, by libftdi1 loaded at
// run time (the presence check: components/devices/DeviceLibraries.h). Connect opens the n-th FTDI
// device (input 0) and sets it up: reset, 250,000 baud, 8 data bits, 2 stop bits, no parity, no
// flow control, RTS off, buffers purged; a sender thread then waits a second and sends packets
// over and over: a break (on, then off at once), the start code 0 and the 512 channels, then
// 30 ms of rest. Each packet is a copy of the channels taken at its start, so it never mixes
// two settings. Input 4 sets the channels from input 3's text (pairs of hexadecimal digits,
// channel 1 first, at most 512, the rest 0); channels set while not connected go out after the
// next connect. Output 0: "Not Connected", "Connected" or "Not found or In Use". Without the
// library a trigger shows the missing-library message once and does nothing else.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "model/Inst.h"
#include "platform/WorkerThread.h"

class DmxPort {
 public:
  static constexpr size_t kChannels = 512;
  DmxPort();
  ~DmxPort() { Close(); }
  DmxPort(const DmxPort&) = delete;
  DmxPort& operator=(const DmxPort&) = delete;

  // 1 when running; 0 not found, -1 .. -4 a set-up step refused.
  int Open(int index);
  void Close();
  void SetChannels(const std::array<unsigned char, kChannels>& channels);

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
  wb::CWorkerThread m_sender;
  bool m_running = false;
  int m_openResult = 0;
};

class CInstDMX : public CInst {
 public:
  CInstDMX(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void AfterLoad() override;
  void Unregister(CInst*) override { m_port.Close(); }
  bool IsInputLinked(int) override { return false; }
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  DWORD GetRequiredLibraries() override;

 private:
  CString m_status = "Not Connected";
  DmxPort m_port;
};
