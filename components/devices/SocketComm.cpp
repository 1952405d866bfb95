/*
 * Opens, serves and closes one IPv4 socket, with the slow waits done on worker threads. The
 * descriptor, peer list and sink live in a shared Core that each thread holds for itself, so a
 * thread never needs the socket object. The modes and the sink are copied into the Core when a
 * socket is opened, so they are set beforehand. Opening does not start receiving: StartWatchThread
 * does, and from then on messages and events go to the sink. SendData runs on the caller's thread,
 * and CloseSocket ends both threads before it lets the Core go.
 */
#include "components/devices/SocketComm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// The first 8 bytes of the record are family, port and address; the padding after them plays no
// part in who the peer is.
bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) { return std::memcmp(&a, &b, 8) == 0; }

// Waits for `events` on a descriptor, at most `timeoutMs`: true when ready.
bool PollFor(int fd, short events, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The end is fixed once, so a wait interrupted by a signal goes on with the time left instead of
  // starting again.
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    // An error or hang-up on the descriptor also counts as ready, so that the send that follows
    // meets it and reports it; only an invalid descriptor gives false.
    if (n > 0) return (p.revents & POLLNVAL) == 0;
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace

// The part the worker threads share with the socket object.
struct CSocketComm::Core {
  // Atomic because the watch thread replaces the listening descriptor with the accepted one while
  // other threads read it.
  std::atomic<int> fd{-1};
  std::atomic<bool> open{false};
  bool server = false;
  bool prefixed = false;
  std::mutex peerLock;
  std::deque<sockaddr_in> peers;
  std::shared_ptr<ISocketSink> sink;

  // Runs when the last holder lets go, be it the socket object or a thread, so the descriptor
  // number cannot be reused while a thread still works with it.
  ~Core() {
    const int s = fd.exchange(-1);
    if (s >= 0) close(s);
  }

  void Report(int code, const sockaddr_in* address) const {
    if (sink) sink->OnSocketEvent(code, address, server);
  }

  // One message into `buffer` (kReceiveSize bytes, kPrefixSize more in address-prefixed mode):
  // the count, with the sender's record ahead of the bytes in address-prefixed mode; -1 when
  // the socket is closed, failed or a stream ended.
  int Receive(BYTE* buffer, int size) {
    const int s = fd.load();
    if (!prefixed) {
      const ssize_t n = recv(s, buffer, static_cast<size_t>(size), 0);
      // On a stream a count of 0 means the other end has closed, so it is treated like a failure.
      return n < 1 ? -1 : static_cast<int>(n);
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(s, buffer + kPrefixSize, static_cast<size_t>(size - kPrefixSize), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    // Taken only after the blocking receive, so a send to all peers is not held up while this
    // thread waits for data.
    std::lock_guard lock(peerLock);
    if (n < 0) {
      // The peer's port answered that nobody listens: with one peer known, that was it.
      if ((errno == ECONNREFUSED || errno == ECONNRESET) && peers.size() == 1) peers.clear();
      return -1;
    }
    // Taking the sender out before adding it at the back keeps each peer once and the list in
    // order of latest datagram: A, B, C becomes B, C, A when A is heard again.
    std::erase_if(peers, [&](const sockaddr_in& p) { return SamePeer(p, from); });
    peers.push_back(from);
    while (peers.size() > kMaxPeers) peers.pop_front();  // the least recent goes
    std::memcpy(buffer, &from, kPrefixSize);
    return static_cast<int>(n) + kPrefixSize;
  }

  // Body of the watch thread. It returns when asked to stop, when the socket is closed, when
  // accepting fails or when a stream ends; an address-prefixed socket outlives a failed receive
  // and keeps waiting.
  void Watch(const wb::CStopSignal& stop) {
    if (server && !prefixed) {
      // A stream server socket serves the one client it accepts.
      if (wb::WaitReady(fd.load(), POLLIN, stop, -1) == wb::WaitResult::Stopped) return;
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int accepted = accept4(fd.load(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
      if (accepted < 0) {
        // A failure caused by closing the socket is not an event worth reporting, hence the check
        // of both flags.
        if (open.load() && !stop.Requested()) Report(AcceptFailed, nullptr);
        return;
      }
      // From here on the Core's descriptor is the client's, so sends, address queries and closing
      // act on the connection. The listening socket is closed, which means no second client can be
      // accepted.
      const int listening = fd.exchange(accepted);
      if (listening >= 0) {
        shutdown(listening, SHUT_RDWR);
        close(listening);
      }
      Report(Accepted, &peer);
    }
    // Room for the sender's record comes on top of the message size: 262144 bytes for a stream,
    // 262160 in address-prefixed mode.
    std::vector<BYTE> buffer(kReceiveSize + (prefixed ? kPrefixSize : 0));
    sockaddr_in last{};
    while (open.load()) {
      const wb::WaitResult ready = wb::WaitReady(fd.load(), POLLIN, stop, -1);
      if (ready == wb::WaitResult::Stopped) return;
      const int n = ready == wb::WaitResult::Ready ? Receive(buffer.data(), static_cast<int>(buffer.size())) : -1;
      // CloseSocket wakes the wait by shutting the socket down, which reads like a lost
      // connection; checking again here keeps a deliberate close from being reported as Dropped.
      if (stop.Requested() || !open.load()) return;
      if (n < 0) {
        if (prefixed) {
          // The sender of the last datagram is taken to have gone.
          {
            std::lock_guard lock(peerLock);
            std::erase_if(peers, [&](const sockaddr_in& p) { return SamePeer(p, last); });
          }
          Report(Dropped, &last);
          continue;
        }
        Report(Dropped, nullptr);
        return;
      }
      if (prefixed) std::memcpy(&last, buffer.data(), kPrefixSize);
      // An empty datagram arrives as the 16 bytes of the record alone, and is reported as an event
      // instead of being passed on as data.
      if (prefixed && n == kPrefixSize) {
        Report(TooSmall, &last);
      } else if (sink) {
        sink->OnData(buffer.data(), n, prefixed);
      }
    }
  }
};

CSocketComm::CSocketComm() = default;

CSocketComm::~CSocketComm() {
  CloseSocket();
  m_connectThread.Stop();
}

void CSocketComm::SetSink(std::shared_ptr<ISocketSink> sink) { m_sink = std::move(sink); }

bool CSocketComm::IsOpen() const { return m_core && m_core->open.load(); }

void CSocketComm::SetServerMode(bool server) {
  // A running watch thread works by the modes it was started with, so a change is ignored until
  // that thread is gone.
  if (!m_watchThread.Exists()) m_server = server;
}

void CSocketComm::SetAddressPrefixMode(bool prefixed) {
  if (!m_watchThread.Exists()) m_addressPrefix = prefixed;
}

size_t CSocketComm::GetPeerCount() const {
  if (!m_core) return 0;
  std::lock_guard lock(m_core->peerLock);
  return m_core->peers.size();
}

in_addr_t CSocketComm::ResolveHost(const char* host) {
  char name[256] = {};
  if (!host) {
    // One byte less than the buffer is offered, so the zeroed last byte ends the name even when it
    // is cut.
    if (gethostname(name, sizeof name - 1) != 0) return INADDR_NONE;
    host = name;
  }
  if (!*host) return htonl(INADDR_LOOPBACK);
  in_addr dotted{};
  // Dotted text is tried first, so a numeric address needs no name lookup.
  if (inet_aton(host, &dotted)) return dotted.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return INADDR_NONE;
  const in_addr_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

void CSocketComm::MakeAddress(sockaddr_in& record, const char* host, const char* port) {
  std::memset(&record, 0, sizeof record);
  record.sin_family = AF_INET;
  // A service's port is already in network order and is stored as it is, while a number has to be
  // converted. Null or empty text leaves port 0, which lets the system choose when the record is
  // used for binding.
  if (port && *port >= '0' && *port <= '9') {
    record.sin_port = htons(static_cast<uint16_t>(std::strtoul(port, nullptr, 10)));
  } else if (port && *port) {
    const servent* service = getservbyname(port, nullptr);
    record.sin_port = service ? static_cast<in_port_t>(service->s_port) : 0;
  }
  record.sin_addr.s_addr = ResolveHost(host);
}

bool CSocketComm::GetLocalHostName(CString& text) {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return false;
  text = name;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  // The full name is a refinement only: when the lookup fails, the plain host name stays and the
  // result is still true.
  if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
    if (found->ai_canonname) text = found->ai_canonname;
    freeaddrinfo(found);
  }
  return true;
}

bool CSocketComm::GetLocalIpText(CString& text) {
  const in_addr_t address = ResolveHost(nullptr);
  if (address == INADDR_NONE) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  text.Format("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return true;
}

bool CSocketComm::GetPeerAddress(sockaddr_in& record) const {
  if (!IsOpen()) return false;
  socklen_t length = sizeof record;
  return getpeername(m_core->fd.load(), reinterpret_cast<sockaddr*>(&record), &length) == 0;
}

bool CSocketComm::GetLocalAddress(sockaddr_in& record) const {
  if (!IsOpen()) return false;
  socklen_t length = sizeof record;
  return getsockname(m_core->fd.load(), reinterpret_cast<sockaddr*>(&record), &length) == 0;
}

// The descriptor is held by the Core before connecting, so every later failure closes it by
// dropping the Core. True means connected when BeginConnect connects at once, but only that the
// attempt has started when it uses the thread; the sink then hears the outcome.
bool CSocketComm::OpenClient(const CString& host, const CString& remotePort, const CString& localPort, int type) {
  if (IsOpen()) return false;
  m_connectThread.Stop();  // an earlier attempt can no longer deliver a result
  const int s = socket(AF_INET, (type == Datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in local{};
  MakeAddress(local, "0.0.0.0", localPort);
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(s);
    return false;
  }
  m_core = std::make_shared<Core>();
  m_core->fd = s;  // pending: open once connected
  m_core->server = m_server;
  m_core->prefixed = m_addressPrefix;
  m_core->sink = m_sink;
  m_remoteHost = host;
  m_remotePort = remotePort;
  return BeginConnect();
}

bool CSocketComm::BeginConnect() { return ConnectNow(); }

bool CSocketComm::ConnectNow() {
  sockaddr_in remote{};
  MakeAddress(remote, m_remoteHost, m_remotePort);
  if (connect(m_core->fd.load(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    // Dropping the only reference closes the descriptor, and a new attempt can start from nothing.
    m_core.reset();
    return false;
  }
  m_core->open = true;
  return true;
}

bool CSocketComm::StartConnectThread() {
  // The thread gets its own copies of the Core, host and port, so it reads no member of the socket
  // object, not even while the name is being looked up.
  std::shared_ptr<Core> core = m_core;
  const CString host = m_remoteHost, port = m_remotePort;
  return m_connectThread.Start([core, host, port](const wb::CStopSignal& stop) {
    if (core->sink) core->sink->OnConnecting();
    sockaddr_in remote{};
    MakeAddress(remote, host, port);
    const int s = core->fd.load();
    // A connect that can be stopped: non-blocking, then a wait for the result.
    const int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int result = connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
    if (result != 0 && errno == EINPROGRESS) {
      // A pending connect makes the socket writable once it is decided, for success and failure
      // alike; SO_ERROR then tells which. A stop leaves here without a report.
      if (wb::WaitReady(s, POLLOUT, stop, -1) != wb::WaitResult::Ready) return;
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
      result = error == 0 ? 0 : -1;
    }
    // Blocking mode is put back for the plain receives and sends that follow.
    fcntl(s, F_SETFL, flags);
    if (stop.Requested()) return;
    // Set before the sink is told, so whoever reacts to the report finds the socket open.
    if (result == 0) core->open = true;
    if (core->sink) core->sink->OnConnected(result == 0);
  });
}

bool CSocketComm::OpenServer(const CString& address, const CString& port, int type, DWORD options) {
  if (IsOpen()) return false;
  const int s = socket(AF_INET, (type == Datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const int on = 1;
  // Broadcasting was asked for, so failing to enable it fails the opening; a refusal of
  // SO_REUSEADDR below is let pass.
  if (type == Datagram && (options & kBroadcastOption) && setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    close(s);
    return false;
  }
  if (type != Datagram) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  MakeAddress(local, address, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || (type != Datagram && listen(s, SOMAXCONN) != 0)) {
    close(s);
    return false;
  }
  m_core = std::make_shared<Core>();
  m_core->fd = s;
  m_core->open = true;
  m_core->server = m_server;
  m_core->prefixed = m_addressPrefix;
  m_core->sink = m_sink;
  return true;
}

bool CSocketComm::StartWatchThread() {
  if (m_watchThread.Exists() || !IsOpen()) return false;
  std::shared_ptr<Core> core = m_core;
  // The modes are copied again because they may have been changed between opening and this call.
  core->server = m_server;
  core->prefixed = m_addressPrefix;
  return m_watchThread.Start([core](const wb::CStopSignal& stop) { core->Watch(stop); });
}

// The order matters. The connect thread ends first, so it cannot mark the socket open afterwards.
// Then the open flag falls before the shutdown, so the watch thread, once woken, sees a closed
// socket and leaves quietly. The descriptor is shut down but not closed here, as that thread may
// still be using it.
void CSocketComm::CloseSocket() {
  m_connectThread.Stop();
  if (m_core) {
    m_core->open = false;
    const int s = m_core->fd.load();
    if (s >= 0) shutdown(s, SHUT_RDWR);
  }
  m_watchThread.Stop();
  if (m_core) {
    std::lock_guard lock(m_core->peerLock);
    m_core->peers.clear();
  }
  m_core.reset();  // the descriptor closes with the last thread that holds it
}

int CSocketComm::SendData(const void* bytes, int count, int timeoutMs) {
  if (!IsOpen() || count <= 0 || !bytes) return 0;
  const int s = m_core->fd.load();
  const auto* data = static_cast<const BYTE*>(bytes);
  if (!m_addressPrefix) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole message, however many partial sends it takes.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int sent = 0;
    while (sent < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      // Running out of time after a partial send gives the count so far, so the caller can get
      // less than it asked for: 100000 of 200000 bytes, say.
      if (!PollFor(s, POLLOUT, left > 0 ? static_cast<int>(left) : 0)) return sent ? sent : 0;
      // MSG_DONTWAIT keeps a full buffer from blocking past the deadline, and MSG_NOSIGNAL turns a
      // broken connection into an error instead of a signal that ends the process.
      const ssize_t n = send(s, data + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return -1;
      }
      sent += static_cast<int>(n);
    }
    return sent;
  }
  if (count < kPrefixSize) {
    errno = EINVAL;
    return -1;
  }
  sockaddr_in to{};
  std::memcpy(&to, data, kPrefixSize);
  const BYTE* message = data + kPrefixSize;
  // The record is not sent: of 20 bytes given, 16 name the destination and 4 travel. The count
  // returned leaves the record out too.
  const size_t length = static_cast<size_t>(count - kPrefixSize);
  if (!PollFor(s, POLLOUT, timeoutMs)) return 0;
  if (to.sin_addr.s_addr != INADDR_BROADCAST) {
    const ssize_t n = sendto(s, message, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return n < 0 ? -1 : static_cast<int>(n);
  }
  // Every peer, in list order; a peer that cannot be sent to leaves the list. None reached: 0.
  std::lock_guard lock(m_core->peerLock);
  int reached = 0;
  std::erase_if(m_core->peers, [&](const sockaddr_in& peer) {
    const bool sent = sendto(s, message, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) >= 0;
    reached += sent;
    return !sent;
  });
  // The message length is given once, however many peers took it.
  return reached ? static_cast<int>(length) : 0;
}
