// CSyncSocket: a socket (components/devices/SocketComm.h) that reports to a CInstSync component
// by sync events, so that everything it learns reaches the component on the UI thread:
//   0 kConnected       (no payload) the connect thread connected
//   2 kReceived        SyncEvent<CString>: a non-empty message, as text or, with the hex flag,
//                      two upper-case hexadecimal digits per byte
//   3 kStatus          SyncEvent<CString>: the status text of a socket event, or
//                      "Could not connect to server"
//   4 kSocketEvent     SyncEvent<CSyncSocket::EventData>: {event code, this socket}, right after
//                      its status text
//   5 kTrying          SyncEvent<CString>: "Trying to connect...", as the connect thread starts
// Without an owner nothing is reported and a client connects at once.
#pragma once

#include <memory>

#include "components/devices/SocketComm.h"

class CInstSync;

class CSyncSocket : public CSocketComm {
 public:
  enum SyncCode { kConnected = 0, kReceived = 2, kStatus = 3, kSocketEvent = 4, kTrying = 5 };
  struct EventData {
    int code;
    CSyncSocket* socket;
  };

  CSyncSocket();
  ~CSyncSocket() override;

  // Set by the owning component while the socket is closed.
  void SetOwner(CInstSync* owner);
  void SetHex(bool hex);
  bool IsHex() const;

  // The status text of a socket event on a server or a client socket.
  static CString StatusText(int code, bool server);
  // Bytes as two upper-case hexadecimal digits each.
  static CString HexText(const BYTE* bytes, int count);

 protected:
  bool BeginConnect() override;

 private:
  class Sink;
  std::shared_ptr<Sink> m_syncSink;
  bool m_hex = false;
};
