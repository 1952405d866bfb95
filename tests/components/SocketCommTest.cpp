// The socket layer's own edges: a server given no address listens on loopback only; an open
// socket is not opened again; a port that another socket listens on is refused even though
// listening sockets reuse addresses; a send to all peers with no peer reaches nobody and says
// so; closing a socket whose watch thread waits for data ends that thread at once; a send to a
// peer that does not read gives up after its time.
// The suite's name ends in Threads: the socket threads meet the caller's, so ThreadSanitizer runs it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "components/devices/SocketComm.h"

namespace {

CString PortText(const sockaddr_in& address) {
  CString text;
  text.Format("%d", ntohs(address.sin_port));
  return text;
}

// Opens a stream server on a free port of the host ("": the default one) and reads its address.
testing::AssertionResult OpenStreamServer(CSocketComm& server, const char* host, sockaddr_in& local) {
  server.SetServerMode(true);
  if (!server.OpenServer(host, "0", CSocketComm::Stream, 0)) return testing::AssertionFailure() << "not opened";
  if (!server.GetLocalAddress(local)) return testing::AssertionFailure() << "no local address";
  return testing::AssertionSuccess();
}

TEST(SocketCommThreads, ServersBindLoopbackByDefaultAndRefuseABusyPort) {
  CSocketComm server;
  sockaddr_in local{};
  ASSERT_TRUE(OpenStreamServer(server, "", local));
  EXPECT_EQ(local.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_FALSE(server.OpenServer("", "0", CSocketComm::Stream, 0));  // open already

  CSocketComm second;
  second.SetServerMode(true);
  EXPECT_FALSE(second.OpenServer("127.0.0.1", PortText(local), CSocketComm::Stream, 0));  // it listens there
  EXPECT_TRUE(server.StartWatchThread());
  EXPECT_FALSE(server.StartWatchThread());
  server.CloseSocket();  // the watch thread waits in accept's poll: it ends now
  EXPECT_FALSE(server.IsOpen());
  EXPECT_TRUE(second.OpenServer("127.0.0.1", PortText(local), CSocketComm::Stream, 0));
}

TEST(SocketCommThreads, ASendToAllPeersWithNoPeerReachesNobody) {
  CSocketComm server;
  server.SetServerMode(true);
  server.SetAddressPrefixMode(true);
  ASSERT_TRUE(server.OpenServer("127.0.0.1", "0", CSocketComm::Datagram, CSocketComm::kBroadcastOption));
  ASSERT_TRUE(server.StartWatchThread());
  BYTE framed[CSocketComm::kPrefixSize + 3] = {};
  sockaddr_in all{};
  all.sin_family = AF_INET;
  all.sin_addr.s_addr = INADDR_BROADCAST;
  std::memcpy(framed, &all, sizeof all);
  std::memcpy(framed + CSocketComm::kPrefixSize, "abc", 3);
  EXPECT_EQ(server.SendData(framed, sizeof framed), 0);
  EXPECT_EQ(server.SendData(framed, 5), -1);  // shorter than the address record
  EXPECT_EQ(server.GetPeerCount(), 0u);
}

TEST(SocketCommThreads, AClientWithoutSinkConnectsAtOnceAndIsNotOpenedTwice) {
  CSocketComm server;
  sockaddr_in local{};
  ASSERT_TRUE(OpenStreamServer(server, "127.0.0.1", local));
  CSocketComm client;
  ASSERT_TRUE(client.OpenClient("127.0.0.1", PortText(local), "0", CSocketComm::Stream));
  EXPECT_TRUE(client.IsOpen());
  EXPECT_FALSE(client.OpenClient("127.0.0.1", PortText(local), "0", CSocketComm::Stream));
  EXPECT_EQ(client.SendData("hi", 2), 2);
  EXPECT_TRUE(client.StartWatchThread());
  client.CloseSocket();  // its watch thread waits for data: it ends now
  EXPECT_EQ(client.SendData("hi", 2), 0);
}

TEST(SocketCommThreads, ASendToAPeerThatDoesNotReadWaitsABoundedTime) {
  // A listener whose accepted connection never reads, with a small receive buffer.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof local;
  getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
  CSocketComm client;
  ASSERT_TRUE(client.OpenClient("127.0.0.1", PortText(local), "0", CSocketComm::Stream));
  const int accepted = accept(listener, nullptr, nullptr);
  const std::vector<BYTE> bytes(64u << 20, 'x');  // more than any socket buffer holds
  const int sent = client.SendData(bytes.data(), static_cast<int>(bytes.size()), 100);
  EXPECT_GE(sent, 0);
  EXPECT_LT(sent, static_cast<int>(bytes.size()));  // it gave up instead of waiting on
  client.CloseSocket();
  close(accepted);
  close(listener);
}

}  // namespace
