/*
 * Runs a pool of sockets in which m_current is the one that listens (TCP) or serves everybody
 * (UDP). Start opens m_current; when a TCP client is accepted, FindFreeSocket moves m_current to a
 * closed socket and Start runs again to listen there. With the pool full m_current is null, until
 * a client that drops makes room. Data from the input and the running announcements both go out
 * through SendToAll.
 */
#include "components/devices/InstNetworkServer.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"

namespace {
// Compared with the whole message, so a text that merely contains it is ordinary data.
constexpr char kHandshake[] = "@WB:HANDSHAKE@";
constexpr char kRunning[] = "@WB:RUNNING@";
constexpr char kNotRunning[] = "@WB:NOTRUNNING@";

}  // namespace

// kSentOut + 1 = 4 makes outputs 0 to 3 fire after loading; the log output, number 4, stays quiet.
CInstNetworkServer::CInstNetworkServer(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstNetworkPeer(TypeIds::NetworkServer, parent, position,
                       {kData, kHex, kLogging, kReceivedOut, kSentOut, kLogOut, kSentOut + 1}) {
  for (CSyncSocket& socket : m_sockets) {
    socket.SetOwner(this);
    socket.SetServerMode(true);
  }
  m_current = &m_sockets[0];
  QueueForAfterLoad();
}

// The sockets' threads stop before the owner record goes.
CInstNetworkServer::~CInstNetworkServer() {
  for (CSyncSocket& socket : m_sockets) socket.CloseSocket();
}

void CInstNetworkServer::SetSocketsHex(bool hex) {
  for (CSyncSocket& socket : m_sockets) socket.SetHex(hex);
}

bool CInstNetworkServer::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return (i == kData || i == kSend) && in && in->HasLinks();
}

bool CInstNetworkServer::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == kRunningOut && m_running; }

CString CInstNetworkServer::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex == kAddressOut) return m_address;
  if (outIndex == kReceivedOut) return m_received;
  // Turning logging off hides the log but does not empty it; the text shows again once logging is
  // back on.
  if (outIndex == kLogOut && m_logging) return m_log;
  return CString();
}

void CInstNetworkServer::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case kStart:
      ReadLogging(triggerId);
      Start();
      break;
    case kStop: Stop(); break;
    case kHex: ReadHex(triggerId); break;
    case kSend: SendInput(triggerId, m_running); break;
    case kLogging: ReadLogging(triggerId); break;
    case kClear:
      m_log.Empty();
      m_received.Empty();
      Trigger(kReceivedOut, triggerId);
      Trigger(kLogOut, triggerId);
      break;
    default: break;
  }
}

void CInstNetworkServer::Start() {
  // Null when all ten sockets are taken: there is nothing to listen on, and the running state
  // stays as it is.
  if (!m_current) return;
  const DWORD id = NewTriggerId();
  const CString address = InString(kAddress, id);
  m_port.Format("%d", InInt(kPort, id));
  CString protocol = InString(kProtocol, id);
  m_tcp = protocol.MakeLower() != "udp";
  m_current->SetAddressPrefixMode(!m_tcp);
  // Start also runs after each accepted client, with the server already running. The old state
  // keeps the "now running" line and the announcement from being repeated each time.
  const bool wasRunning = m_running;
  if (m_current->OpenServer(address, m_port, m_tcp ? CSocketComm::Stream : CSocketComm::Datagram,
                            m_tcp ? 0 : CSocketComm::kBroadcastOption))
    m_running = m_current->StartWatchThread();
  else
    m_running = false;
  Trigger(kRunningOut, NewTriggerId());
  if (m_running && !wasRunning) {
    CSocketComm::GetLocalIpText(m_address);
    CString host;
    CSocketComm::GetLocalHostName(host);
    AppendLog("Server now running on: " + host + ", IP: " + m_address + " Port: " + m_port);
  }
  if (!m_running) AppendLog("Could not start server, port may already be in use");
  if (m_running != wasRunning) BroadcastText(m_running ? kRunning : kNotRunning);
  Trigger(kAddressOut, NewTriggerId());
}

void CInstNetworkServer::Stop() {
  if (!m_running) return;
  // Must come before the sockets close and before m_running falls, since BroadcastText refuses to
  // send when the server is not running.
  BroadcastText(kNotRunning);
  for (CSyncSocket& socket : m_sockets) socket.CloseSocket();
  m_running = false;
  Trigger(kRunningOut, NewTriggerId());
  m_address.Empty();
  Trigger(kAddressOut, NewTriggerId());
  AppendLog("Server stopped running");
  // A full pool left this null. Without a socket here the next Start would return at once.
  if (!m_current) m_current = &m_sockets[0];
}

int CInstNetworkServer::SendToAll(const BYTE* bytes, int count) {
  if (!m_tcp) {
    // To every peer through the serving socket: a record for all peers, then the bytes.
    std::vector<BYTE> framed(CSocketComm::kPrefixSize + static_cast<size_t>(count));
    sockaddr_in all{};
    all.sin_family = AF_INET;
    all.sin_port = htons(static_cast<uint16_t>(std::strtoul(m_port, nullptr, 10)));
    // INADDR_BROADCAST is all one bits, the same in either byte order, so it needs no htonl as the
    // port needs htons.
    all.sin_addr.s_addr = INADDR_BROADCAST;
    std::memcpy(framed.data(), &all, sizeof all);
    std::memcpy(framed.data() + CSocketComm::kPrefixSize, bytes, static_cast<size_t>(count));
    const int sent = m_current ? m_current->SendData(framed.data(), static_cast<int>(framed.size())) : 0;
    // One datagram goes to all peers and their number is not known, so any success counts as 1;
    // zero and negative results pass through.
    return sent > 0 ? 1 : sent;
  }
  int reached = 0;
  bool failed = false;
  for (CSyncSocket& socket : m_sockets) {
    // The listening socket has no client, and closed ones have nobody to reach.
    if (&socket == m_current || !socket.IsOpen()) continue;
    if (socket.SendData(bytes, count) == count)
      ++reached;
    else
      failed = true;
  }
  // One client reached is enough for success: two reached and one failed gives 2. Only failures
  // give -1, and no clients at all gives 0, which Send reports in different words.
  return reached == 0 && failed ? -1 : reached;
}

void CInstNetworkServer::BroadcastText(const char* text) {
  if (!m_running) {
    AppendLog("No connection - cannot send data");
    return;
  }
  // strlen leaves out the closing zero, so peers get the bare text.
  SendToAll(reinterpret_cast<const BYTE*>(text), static_cast<int>(std::strlen(text)));
}

const char* CInstNetworkServer::Send(const std::vector<BYTE>& bytes) {
  const int reached = SendToAll(bytes.data(), static_cast<int>(bytes.size()));
  if (reached > 0) return nullptr;
  return reached < 0 ? "Send failed - data not sent" : (m_tcp ? "No client - data not sent" : "No peer - data not sent");
}

void CInstNetworkServer::FindFreeSocket() {
  // Cleared first, so that a full pool leaves it null, which Start and the drop handling test for.
  m_current = nullptr;
  for (CSyncSocket& socket : m_sockets) {
    if (!socket.IsOpen()) {
      m_current = &socket;
      return;
    }
  }
  CString line;
  line.Format("Exceeded max number of sockets (%d)", kSocketCount);
  AppendLog(line);
}

void CInstNetworkServer::OnSyncEvent(SyncEventBase* event) {
  switch (event->GetTypeCode()) {
    case CSyncSocket::kReceived: {
      const CString& text = static_cast<SyncEvent<CString>*>(event)->GetValue();
      // A handshake is answered and goes no further: the last message, its output and the log do
      // not change.
      if (text == kHandshake) {
        BroadcastText(kRunning);
        return;
      }
      Received(text);
      break;
    }
    case CSyncSocket::kStatus: AppendLog(static_cast<SyncEvent<CString>*>(event)->GetValue()); break;
    // Logged without a line break, so the next line logged continues on the same one.
    case CSyncSocket::kTrying: AppendLog(static_cast<SyncEvent<CString>*>(event)->GetValue(), false); break;
    case CSyncSocket::kSocketEvent: {
      if (!m_tcp) break;
      const CSyncSocket::EventData data = static_cast<SyncEvent<CSyncSocket::EventData>*>(event)->GetValue();
      if (data.code == CSocketComm::Accepted) {
        FindFreeSocket();
        Start();
      } else if (data.code == CSocketComm::AcceptFailed || data.code == CSocketComm::Dropped) {
        // Closing comes first: if the pool was full, this is the socket that FindFreeSocket can
        // then pick and Start can listen on.
        data.socket->CloseSocket();
        if (!m_current) {
          FindFreeSocket();
          Start();
        }
      }
      break;
    }
    default: break;
  }
}
