// The ZigBee components of the 32-bit build: a coordinator (the USB dongle) and four kinds of
// device, through the maker's library (components/x86only/ZigbeeLibrary.h). Every library call
// is made on the UI thread: the components' inputs post sync events (model/InstSync.h) carrying
// what they read, and the library's device notifications arrive from its own thread the same way.
//
// CInstNetvoxUSB (TypeIds::NetvoxUSB): input 0 opens the coordinator with the settings of inputs 1
// (0 or more) and 2 (above 0), closing an open one first; outputs 0 connected, 1 the status
// ("Not Connected", "Connected", "Netvox DLLs Missing", "Device Not Found"). The coordinator is
// one per process: every coordinator component shows it, and unregistering any closes it. Closing
// it drops every device's end point (its callback removed first) and tells the devices.
//
// The devices (CInstNetvoxAlarmSecurity, CInstNetvoxLightSensor, CInstNetvoxPowerOutlet,
// CInstNetvoxTempSensor): input 0 the IEEE address, 1 connect, 2 check (connect, then ask whether
// the device answers); output 0 the connection text ("Not Connected", "No Network Found",
// "Searching", "Connected", "Not Found", "Reconnecting", "Lost Connection"), 1 the power level,
// then the kind's readings. A device that the coordinator does not know yet is searched for once
// a second, 30 times at most after the first look ("Not Found" then). A device's callback is
// added once for the end point it holds and removed before the end point is dropped; the
// library's notifications name a context that is looked up among the live ones before anything
// is posted, so a late notification reaches no component that went.
#pragma once

#include <array>
#include <functional>

#include "components/devices/InstIOComponentBase.h"
#include "components/x86only/ZigbeeLibrary.h"
#include "model/TimedEvent.h"

// The delay token of a device's search: a timed event for the component's input 0 that carries
// a text (empty here) and a saved copy of it.
class CTimedEventString : public CTimedEventBase {
 public:
  CTimedEventString(CInst* target, double time) : CTimedEventBase(target, time) {}
  CString GetTypeName() const override { return "String"; }
  CString m_value, m_saved;
};

class CInstNetvoxUSB : public CInstIOComponentBase {
 public:
  CInstNetvoxUSB(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstNetvoxUSB() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  bool IsInputLinked(int i) override;
  DWORD GetRequiredLibraries() override;

 private:
  void Open();
};

class CInstNetvox : public CInstIOComponentBase {
 public:
  ~CInstNetvox() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;
  void T_Event(CTimedEventBase* event, WORD inIndex) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  bool IsInputLinked(int i) override;
  DWORD GetRequiredLibraries() override;

  // The coordinator closed: the end point is dropped and the device shows it has no network.
  void NetworkClosed();
  const CString& ConnectionText() const { return m_text; }

 protected:
  CInstNetvox(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  virtual void ClearValues() { m_power = 0; }
  virtual void UpdateValues();
  // An input from 3 on, read when it was triggered (UI thread).
  virtual void HandleInput(int, SyncEventBase*) {}
  // Inputs from 3 on: what is posted for them (null: nothing).
  virtual SyncEventBase* ReadInput(DWORD, WORD) { return nullptr; }
  // Sends one fresh trigger id from `count` outputs from `first` on.
  void SendOutputs(int first, int count);
  // The kind's values read from the end point by `read` (cleared by ClearValues while there is no
  // end point or no library), then sent as SendOutputs(first, count) does.
  void ReadValues(int first, int count, const std::function<void(const wb::zigbee::Api&)>& read);
  const wb::zigbee::Api* Library() const;

  int m_power = 0;
  wb::zigbee::EndPoint* m_endPoint = nullptr;

 private:
  void Connect();
  void Check();
  void SetConnectionText(const CString& text);
  void QueueRetry();
  // Takes the end point (null: none), moving the callback from the one held before.
  void SetEndPoint(wb::zigbee::EndPoint* endPoint);

  CString m_text = "Not Connected";
  short m_retries = 0;
  CSyncOwner* m_context = nullptr;  // the callback's context while one is added
};

class CInstNetvoxAlarmSecurity : public CInstNetvox {
 public:
  CInstNetvoxAlarmSecurity(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;

 protected:
  void ClearValues() override;
  void UpdateValues() override;
  SyncEventBase* ReadInput(DWORD triggerId, WORD inIndex) override;
  void HandleInput(int input, SyncEventBase* event) override;

 private:
  CString m_zoneType = "Unknown";
  int m_heartbeat = 0;
  bool m_flags[3] = {};
};

// The light and temperature sensors: inputs 3-5 configure the reporting of their cluster.
class CInstNetvoxSensor : public CInstNetvox {
 protected:
  CInstNetvoxSensor(int typeId, CInstCustom* parent, Gdiplus::PointF position, int cluster, int dataType);
  SyncEventBase* ReadInput(DWORD triggerId, WORD inIndex) override;
  void HandleInput(int input, SyncEventBase* event) override;

 private:
  int m_cluster, m_dataType;
};

class CInstNetvoxLightSensor : public CInstNetvoxSensor {
 public:
  CInstNetvoxLightSensor(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

 protected:
  void ClearValues() override;
  void UpdateValues() override;

 private:
  int m_brightness = 0;
};

class CInstNetvoxTempSensor : public CInstNetvoxSensor {
 public:
  CInstNetvoxTempSensor(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

 protected:
  void ClearValues() override;
  void UpdateValues() override;

 private:
  int m_ultraviolet = 0;
  float m_temperature = 0, m_humidity = 0;
};

class CInstNetvoxPowerOutlet : public CInstNetvox {
 public:
  CInstNetvoxPowerOutlet(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;

 protected:
  void ClearValues() override;
  void UpdateValues() override;
  SyncEventBase* ReadInput(DWORD triggerId, WORD inIndex) override;
  void HandleInput(int input, SyncEventBase* event) override;

 private:
  bool m_on = false;
  int m_current = 0, m_voltage = 0, m_powerUse = 0;
  float m_energy = 0;
};
