// CInstNetworkServer (TypeIds::NetworkServer): serves up to ten TCP clients at a time, or any
// number of UDP peers, with text. Inputs: 0 local address to bind (empty: loopback only), 1 port,
// 2 protocol ("udp" in any case, else TCP), 3 start, 4 stop, 5 data, 6 hex mode, 7 send,
// 8 logging on, 9 clear the log and the last message. Outputs: 0 running, 1 the server's IPv4
// address (empty when stopped), 2 the last message received, 3 a trigger after each send that
// reached a client or peer, 4 the log (empty while logging is off).
//
// TCP: one of its ten sockets listens; each accepted client keeps the socket that accepted it,
// and the next free one listens. UDP: one socket serves every peer heard from. It answers
// "@WB:HANDSHAKE@" from any peer with "@WB:RUNNING@" to all, and announces "@WB:RUNNING@" and
// "@WB:NOTRUNNING@" to all when its running state changes. A send that reaches nobody, or that
// the sockets do not take in a bounded time, is logged and fires nothing.
#pragma once

#include <array>

#include "components/devices/InstNetworkPeer.h"
#include "components/devices/SyncSocket.h"

class CInstNetworkServer : public CInstNetworkPeer {
 public:
  static constexpr int kSocketCount = 10;

  CInstNetworkServer(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstNetworkServer() override;

  bool IsInputLinked(int i) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;

 private:
  enum NetworkServerIn { kAddress, kPort, kProtocol, kStart, kStop, kData, kHex, kSend, kLogging, kClear };
  enum NetworkServerOut { kRunningOut, kAddressOut, kReceivedOut, kSentOut, kLogOut };

  void Start();
  void Stop();
  void Close() override { Stop(); }
  const char* Send(const std::vector<BYTE>& bytes) override;
  void SetSocketsHex(bool hex) override;
  // Sends to every client (TCP) or peer (UDP): the number reached, or -1 when the bounded wait
  // ran out or a send failed before anyone was reached.
  int SendToAll(const BYTE* bytes, int count);
  void BroadcastText(const char* text);
  void FindFreeSocket();

  CString m_port;
  CString m_address;
  bool m_tcp = true;
  bool m_running = false;
  std::array<CSyncSocket, kSocketCount> m_sockets;
  CSyncSocket* m_current = nullptr;
};
