// CSocketComm: one IPv4 socket (TCP or UDP) on BSD sockets, in one of three roles: a client that
// connects to a server, a stream server socket that listens and then serves the one client it
// accepts, or a datagram server socket that talks to any number of peers. It owns up to two
// worker threads: the connect thread (a connect that can be stopped) and the watch thread, which
// waits for incoming data. Both are stopped by asking (platform/WorkerThread.h), never killed.
//
// What the threads learn goes to the socket's sink (ISocketSink), shared between the socket and
// its threads, so a thread that outlives its stop touches nothing of the socket object. CSyncSocket
// gives its sink the component's owner record, and the sink posts sync events to the component.
//
// Datagram server sockets are "address-prefixed": between this layer and its user a 16-byte
// address record (a sockaddr_in: family 2 little-endian, port and address in network order, 8
// zero bytes) heads every message; on the network the datagrams carry the message alone. The
// peer list holds the senders heard from, each once, in order of their latest datagram, at most
// kMaxPeers (the least recent is dropped). A destination of 255.255.255.255 sends to every peer.
// Streams carry the bytes with no framing: each receive is one message.
//
// Safety: a server bound to an empty address listens on the loopback interface only; a listening
// socket sets SO_REUSEADDR, so a server listens again on a port its accepted connections hold,
// while a port another socket listens on stays refused. Sends wait a bounded time for the
// socket to take the data.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WorkerThread.h"

static_assert(sizeof(sockaddr_in) == 16, "the address record is 16 bytes");

// What the worker threads report; called on those threads.
class ISocketSink {
 public:
  virtual ~ISocketSink() = default;
  // The connect thread starts; it connected (`connected`) or failed.
  virtual void OnConnecting() {}
  virtual void OnConnected(bool connected) {}
  // One received message (in address-prefixed mode, `prefixed`, headed by the sender's record).
  virtual void OnData(const BYTE* bytes, int count, bool prefixed) {}
  // A socket event (CSocketComm::Event) of a server or client socket with the address it
  // concerns, when there is one.
  virtual void OnSocketEvent(int code, const sockaddr_in* address, bool server) {}
};

class CSocketComm {
 public:
  enum Type { Stream = 1, Datagram = 2 };
  // Socket events.
  enum Event { Accepted = 0, AcceptFailed = 1, Dropped = 2, TooSmall = 3 };
  static constexpr int kPrefixSize = 16;
  static constexpr int kReceiveSize = 262144;
  static constexpr size_t kMaxPeers = 64;
  static constexpr DWORD kBroadcastOption = 0x20;
  static constexpr int kSendTimeoutMs = 1000;

  CSocketComm();
  virtual ~CSocketComm();
  CSocketComm(const CSocketComm&) = delete;
  CSocketComm& operator=(const CSocketComm&) = delete;

  // A client socket bound to the local port on any local address; the connect is begun by
  // BeginConnect. False when the socket is open already, or creating or binding fails. A connect
  // still running from an earlier attempt is stopped first.
  bool OpenClient(const CString& host, const CString& remotePort, const CString& localPort, int type);
  // A server socket bound to the address and port; a stream socket then listens. Option
  // kBroadcastOption lets a datagram socket broadcast. False when open already or a step fails.
  bool OpenServer(const CString& address, const CString& port, int type, DWORD options);
  // False when a watch thread exists already or no socket is open.
  bool StartWatchThread();
  // Shuts the socket down, stops its threads (a bounded wait) and empties the peer list.
  void CloseSocket();
  // Sends the bytes, waiting at most `timeoutMs` for the socket to take them: the count sent, 0
  // when the socket is closed, there are no bytes, the time ran out or (a send to all peers) no
  // peer took them, -1 on an error.
  int SendData(const void* bytes, int count, int timeoutMs = kSendTimeoutMs);

  // The record of a host and port text: the port a decimal number when the text starts with a
  // digit, else a service name (unknown: 0); the host as ResolveHost reads it.
  static void MakeAddress(sockaddr_in& record, const char* host, const char* port);
  // A dotted address (network order); a null text is the local host's name; an empty text
  // is the loopback address; a name is looked up (its first IPv4 address); 255.255.255.255 for
  // a name that does not resolve.
  static in_addr_t ResolveHost(const char* host);
  static bool GetLocalIpText(CString& text);
  static bool GetLocalHostName(CString& text);

  bool GetPeerAddress(sockaddr_in& record) const;
  bool GetLocalAddress(sockaddr_in& record) const;
  bool IsOpen() const;
  bool IsServer() const { return m_server; }
  bool UsesAddressPrefix() const { return m_addressPrefix; }
  // Ignored while a watch thread runs.
  void SetServerMode(bool server);
  void SetAddressPrefixMode(bool prefixed);
  // The peers heard from, least recent first (tests).
  size_t GetPeerCount() const;

 protected:
  // Starts the connect: synchronously without a sink that wants a thread, else on the connect
  // thread. The base connects at once.
  virtual bool BeginConnect();
  // The sink the threads report to (none: nothing is reported).
  void SetSink(std::shared_ptr<ISocketSink> sink);
  bool ConnectNow();
  bool StartConnectThread();

 private:
  struct Core;
  std::shared_ptr<Core> m_core;
  std::shared_ptr<ISocketSink> m_sink;
  wb::CWorkerThread m_connectThread;
  wb::CWorkerThread m_watchThread;
  bool m_server = false;
  bool m_addressPrefix = false;
  CString m_remoteHost;
  CString m_remotePort;
};
