/*
 * Lists HID devices, links to the chosen one and passes its input reports on to the connected
 * components. Triggers at the inputs run the commands in L2R_TriggerId, while Tick polls the link
 * for a failure or a changed report. Each state change is stored before its output is triggered,
 * so a component that answers the trigger by pulling the value through an R2L method reads the new
 * one.
 */
#include "components/devices/boards/InstHID.h"

#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"

CInstHID::CInstHID(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstIOComponentTickerBase(typeId, parent, position) {
  QueueForAfterLoad();
}

CInstHID::~CInstHID() { m_device.Close(); }

void CInstHID::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstHID::Unregister(CInst* component) {
  CInstIOComponentTickerBase::Unregister(component);
  // Closes and clears without triggering any output, unlike Disconnect, which announces the change
  // at output 0.
  m_device.Close();
  m_connected = false;
  m_delivered.Empty();
}

void CInstHID::AfterLoad() {
  m_device.Enumerate(m_products, m_manufacturers, m_ids);
  const DWORD id = NewTriggerId();
  // The output numbers are consecutive, so the loop covers 0 to 4, all under one trigger id.
  for (int output = kConnectedOut; output <= kReceivedOut; ++output) Trigger(output, id);
}

bool CInstHID::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == kConnectedOut && m_connected; }

CString CInstHID::R2L_GetString(DWORD, WORD outIndex) { return outIndex == kReceivedOut ? m_delivered : CString(); }

wb::StringArray* CInstHID::R2L_GetStringArray(DWORD, WORD outIndex) {
  switch (outIndex) {
    case kProductsOut: return &m_products;
    case kManufacturersOut: return &m_manufacturers;
    case kIdsOut: return &m_ids;
    default: return nullptr;
  }
}

void CInstHID::Disconnect() {
  if (!m_device.IsOpen()) return;
  m_device.Close();
  m_connected = false;
  m_delivered.Empty();
  Trigger(kConnectedOut, NewTriggerId());
}

void CInstHID::OnDataReceived() { Trigger(kReceivedOut, NewTriggerId()); }

bool CInstHID::QueueMessage(const CString& text) {
  if (!m_device.IsOpen()) return false;
  m_device.Enqueue(text);
  return true;
}

void CInstHID::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case kConnectIn: {
      const DWORD t = NewTriggerId();
      // The old link goes first, so a position outside the list, say 3 with three devices listed,
      // leaves the component disconnected.
      Disconnect();
      CConnectorIn* in = GetInput(kPositionIn);
      const int position = in ? in->GetInt(t) : 0;
      if (position >= 0 && position < m_device.GetListSize()) {
        m_device.StartReading(position);
        if (IsDeviceOpen()) {
          m_connected = true;
          Trigger(kConnectedOut, t);
        }
      }
      break;
    }
    case kDisconnectIn:
      Disconnect();
      // Sent even when no link was open, where CInstHID::Disconnect returns without triggering
      // anything.
      Trigger(kReceivedOut, triggerId);
      break;
    case kSendIn:
      if (IsDeviceOpen()) {
        CConnectorIn* in = GetInput(kReportIn);
        m_device.WriteNow(in ? in->GetString(triggerId) : CString());
      }
      break;
    case kRefreshIn:
      m_device.Enumerate(m_products, m_manufacturers, m_ids);
      Trigger(kProductsOut, triggerId);
      Trigger(kManufacturersOut, triggerId);
      Trigger(kIdsOut, triggerId);
      break;
    default: break;
  }
}

void CInstHID::Tick() {
  m_device.CheckReadError();
  // Disconnect clears m_connected itself, so a set flag with a closed link means the link ended on
  // its own; clearing it here makes OnConnectionLost run once per loss.
  if (m_connected && !IsDeviceOpen()) {
    m_connected = false;
    Trigger(kConnectedOut, NewTriggerId());
    OnConnectionLost();
  }
  if (IsDeviceOpen()) {
    const CString received = GetReceivedData();
    if (received != m_delivered) {
      m_delivered = received;
      OnDataReceived();
    }
    OnPoll();
  }
}
