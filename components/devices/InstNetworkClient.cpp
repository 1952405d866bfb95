/*
 * Turns input triggers into socket calls, and the socket's sync events into outputs and log lines.
 * Connecting takes two steps: Connect opens the socket, and only when the kConnected event reaches
 * OnSyncEvent does OnConnected start the watch thread and set m_connected. Sending and receiving
 * run through the base's SendInput and Received, with Send here doing the socket write. m_tcp,
 * read at each connect, decides which socket events count.
 */
#include "components/devices/InstNetworkClient.h"

#include <vector>

#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"

namespace {
CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}
}  // namespace

// The type id passed in is ignored in favour of the fixed one. The last pin value, kLogOut + 1 =
// 4, makes outputs 0 to 3 fire after loading.
CInstNetworkClient::CInstNetworkClient(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstNetworkPeer(TypeIds::NetworkClient, parent, position,
                       {kData, kHex, kLogging, kReceivedOut, kSentOut, kLogOut, kLogOut + 1}) {
  m_socket.SetOwner(this);
  QueueForAfterLoad();
}

// The socket's threads stop before the owner record goes.
CInstNetworkClient::~CInstNetworkClient() { m_socket.CloseSocket(); }

// Only address, data and send report their links; every other input answers false even when wired.
bool CInstNetworkClient::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return (i == kAddress || i == kData || i == kSend) && in && in->HasLinks();
}

bool CInstNetworkClient::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == kConnectedOut && m_connected; }

CString CInstNetworkClient::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex == kReceivedOut) return m_received;
  if (outIndex == kLogOut) return m_log;
  return CString();
}

void CInstNetworkClient::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Read on every trigger, whichever input it came from, so the logging input needs no case below
  // and the lines this trigger causes follow the current setting.
  ReadLogging(triggerId);
  switch (inIndex) {
    case kConnect: Connect(triggerId); break;
    case kDisconnect: Disconnect(); break;
    case kHex: ReadHex(triggerId); break;
    case kSend: SendInput(triggerId, m_connected); break;
    case kClearLog:
      m_log.Empty();
      Trigger(kLogOut, triggerId);
      break;
    default: break;
  }
}

void CInstNetworkClient::Connect(DWORD triggerId) {
  const CString address = InString(kAddress, triggerId);
  m_remotePort = Decimal(InInt(kRemotePort, triggerId));
  const CString localPort = Decimal(InInt(kLocalPort, triggerId));
  CString protocol = InString(kProtocol, triggerId);
  m_tcp = protocol.MakeLower() != "udp";
  // An open socket makes this do nothing; a socket that cannot be made or bound leaves the
  // component as it was.
  m_socket.OpenClient(address, m_remotePort, localPort, m_tcp ? CSocketComm::Stream : CSocketComm::Datagram);
}

void CInstNetworkClient::OnConnected() {
  const DWORD id = NewTriggerId();
  const CString address = InString(kAddress, id);
  const CString port = Decimal(InInt(kRemotePort, id));
  // The state follows the watch thread, not the event alone: without the thread nothing counts as
  // connected. The output fires in both cases.
  m_connected = m_socket.StartWatchThread();
  Trigger(kConnectedOut, NewTriggerId());
  if (!m_connected) {
    AppendLog("Couldn't find server - no connection made");
  } else if (m_tcp) {
    AppendLog("Connection established with server: " + address + " on port " + port);
  } else {
    // UDP has no server to name, so the line gives the socket's own address. sin_addr is in
    // network order, so its bytes read left to right as the dotted form; the port needs ntohs.
    sockaddr_in local{};
    m_socket.GetLocalAddress(local);
    const auto* b = reinterpret_cast<const unsigned char*>(&local.sin_addr);
    CString line;
    line.Format("Socket created IP: %u.%u.%u.%u, Port: %d", b[0], b[1], b[2], b[3], ntohs(local.sin_port));
    AppendLog(line);
  }
}

void CInstNetworkClient::Disconnect() {
  // The input, a dropped connection and leaving the schematic all end here, so a second call must
  // fire and log nothing.
  if (!m_connected) return;
  m_socket.CloseSocket();
  m_connected = m_socket.IsOpen();
  Trigger(kConnectedOut, NewTriggerId());
  AppendLog("Socket closed");
}

const char* CInstNetworkClient::Send(const std::vector<BYTE>& bytes) {
  const int sent = m_socket.SendData(bytes.data(), static_cast<int>(bytes.size()));
  // A negative count is a failure, and one short of the size a timeout: 3 of 10 bytes gives "Send
  // timed out".
  if (sent >= static_cast<int>(bytes.size())) return nullptr;
  return sent < 0 ? "Send failed - data not sent" : "Send timed out - data not sent";
}

void CInstNetworkClient::OnSyncEvent(SyncEventBase* event) {
  // The type code alone tells which value the event carries, so each cast must match its code: an
  // EventData for kSocketEvent, a CString for the other codes that are cast.
  switch (event->GetTypeCode()) {
    case CSyncSocket::kConnected: OnConnected(); break;
    case CSyncSocket::kReceived: Received(static_cast<SyncEvent<CString>*>(event)->GetValue()); break;
    case CSyncSocket::kStatus: AppendLog(static_cast<SyncEvent<CString>*>(event)->GetValue()); break;
    case CSyncSocket::kSocketEvent:
      if (m_tcp && static_cast<SyncEvent<CSyncSocket::EventData>*>(event)->GetValue().code == CSocketComm::Dropped)
        Disconnect();
      break;
    case CSyncSocket::kTrying:
      if (m_tcp) AppendLog(static_cast<SyncEvent<CString>*>(event)->GetValue());
      break;
    default: break;
  }
}
