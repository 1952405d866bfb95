// CInstNetworkClient (TypeIds::NetworkClient): exchanges text with one TCP or UDP server.
// Inputs: 0 server address, 1 remote port, 2 local port (0: any), 3 protocol ("udp" in any case,
// else TCP), 4 connect, 5 disconnect, 6 data, 7 hex mode, 8 send, 9 logging on, 10 clear the log.
// Outputs: 0 connected, 1 the last message received, 2 a trigger after each send that reached the
// socket, 3 the log. The socket's threads report by sync events; state, triggers and log lines
// change on the UI thread only. A send waits a bounded time for the socket; one that times out
// or fails is logged and fires nothing.
#pragma once

#include "components/devices/InstNetworkPeer.h"
#include "components/devices/SyncSocket.h"

class CInstNetworkClient : public CInstNetworkPeer {
 public:
  CInstNetworkClient(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstNetworkClient() override;

  bool IsInputLinked(int i) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

  const CSyncSocket& GetSocket() const { return m_socket; }

 private:
  enum NetworkClientIn {
    kAddress, kRemotePort, kLocalPort, kProtocol, kConnect, kDisconnect, kData, kHex, kSend, kLogging, kClearLog
  };
  enum NetworkClientOut { kConnectedOut, kReceivedOut, kSentOut, kLogOut };

  void Connect(DWORD triggerId);
  void OnConnected();
  void Disconnect();
  void Close() override { Disconnect(); }
  const char* Send(const std::vector<BYTE>& bytes) override;
  void SetSocketsHex(bool hex) override { m_socket.SetHex(hex); }

  CString m_remotePort;
  bool m_connected = false;
  bool m_tcp = true;
  CSyncSocket m_socket;
};
