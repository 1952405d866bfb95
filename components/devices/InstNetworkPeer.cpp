/*
 * Holds the log, receive and send steps that client and server share, and reaches the real sockets
 * through the virtual Send, SetSocketsHex and Close. Pin numbers come from m_pins, so each derived
 * class keeps its own pin layout.
 */
#include "components/devices/InstNetworkPeer.h"

#include "components/devices/NetworkText.h"
#include "model/Connector.h"

CInstNetworkPeer::CInstNetworkPeer(int typeId, CInstCustom* parent, Gdiplus::PointF position, const Pins& pins)
    : CInstSync(typeId, parent, position), m_pins(pins) {}

// ReadHex calls a virtual of the derived class, which a base constructor could not do; hence this
// waits until after loading.
void CInstNetworkPeer::AfterLoad() {
  const DWORD id = NewTriggerId();
  ReadLogging(id);
  ReadHex(id);
  for (int output = 0; output < m_pins.loadedOuts; ++output) Trigger(output, NewTriggerId());
}

void CInstNetworkPeer::Unregister(CInst*) { Close(); }

void CInstNetworkPeer::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstNetworkPeer::ReadLogging(DWORD triggerId) { m_logging = InBool(m_pins.loggingIn, triggerId); }

void CInstNetworkPeer::ReadHex(DWORD triggerId) {
  m_hex = InBool(m_pins.hexIn, triggerId);
  SetSocketsHex(m_hex);
}

void CInstNetworkPeer::AppendLog(const CString& text, bool newLine) {
  // A line that comes while logging is off is lost, not kept for later.
  if (!m_logging) return;
  m_log += text;
  if (newLine) m_log += "\r\n";
  Trigger(m_pins.logOut, NewTriggerId());
}

void CInstNetworkPeer::Received(const CString& text) {
  // Stored before anything fires, so whoever reads the message on the log's trigger already gets
  // the new one.
  m_received = text;
  CString line;
  line.Format("Received %d bytes : \"%s\"", wb::network::ReceivedCount(m_received, m_hex), m_received.GetString());
  AppendLog(line);
  Trigger(m_pins.receivedOut, NewTriggerId());
}

void CInstNetworkPeer::SendInput(DWORD triggerId, bool connected) {
  if (!connected) {
    AppendLog("No connection - cannot send data");
    return;
  }
  const CString text = InString(m_pins.dataIn, triggerId);
  const std::vector<BYTE> bytes = wb::network::BytesOfText(text, m_hex);
  // Data that yields no bytes ends here without log line or trigger, so Send can count on at least
  // one byte.
  if (bytes.empty()) return;
  if (const char* failure = Send(bytes)) {
    AppendLog(failure);
    return;
  }
  Trigger(m_pins.sentOut, NewTriggerId());
  CString line;
  // The count is of bytes, the text as typed: in hex mode "4142" logs as 2 bytes.
  line.Format("Sent %d bytes : \"%s\"", static_cast<int>(bytes.size()), text.GetString());
  AppendLog(line);
}
