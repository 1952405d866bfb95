// CInstHID (TypeIds::HID): any HID device that exchanges 64-byte reports (CHidDevice). On a
// trigger it lists the devices (products, manufacturers, hardware ids), connects to the one at a
// list position and sends output reports given as hexadecimal text; a worker reads input reports,
// and the 10 ms tick delivers each report whose text differs from the last one delivered and
// notices a link that closed (a failed read closes it).
//
// Inputs: 0 list position, 1 connect, 2 disconnect, 3 report to send (hexadecimal), 4 send,
// 5 refresh the lists. Outputs: 0 connected, 1 products, 2 manufacturers, 3 hardware ids, 4 the
// last input report (hexadecimal).
//
// The board components derive from it and answer its own operations (Disconnect ..
// OnPoll) their way.
#pragma once

#include <vector>

#include "components/devices/InstIOComponentBase.h"
#include "components/devices/boards/HidDevice.h"
#include "model/values/InstTypes.h"

class CInstHID : public CInstIOComponentTickerBase {
 public:
  CInstHID(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstHID() override;

  void Unregister(CInst* component) override;
  void AfterLoad() override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void Tick() override;

  virtual void Disconnect();
  virtual void OnDataReceived();
  virtual bool QueueMessage(const CString& text);
  virtual void OnConnectionLost() {}
  virtual void RemoveQueuedMessages(const CString& text) { m_device.RemoveQueued(text); }
  virtual bool IsDeviceOpen() { return m_device.IsOpen(); }
  virtual CString GetReceivedData() { return m_device.GetReceived(); }
  virtual void OnPoll() {}

 protected:
  void Trigger(int output, DWORD triggerId);
  CHidDevice m_device;
  bool m_connected = false;
  CString m_delivered;
  wb::StringArray m_products, m_manufacturers, m_ids;

 private:
  enum HIDIn { kPositionIn, kConnectIn, kDisconnectIn, kReportIn, kSendIn, kRefreshIn };
  enum HIDOut { kConnectedOut, kProductsOut, kManufacturersOut, kIdsOut, kReceivedOut };
};
