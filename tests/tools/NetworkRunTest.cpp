// The network client and server components against peers that tests/tools/check_network.py
// makes with python's socket module on 127.0.0.1: one `wirebench run` per case, whose sleep:
// steps give the peers wall time to connect, send and listen; and the system identity components
// against what python reads from /sys/class/net and os.statvfs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

std::string NetworkRunCheck(const std::string& cases) {
  return wb::test::CheckOutputInNewFolder("check_network.py", cases);
}

TEST(NetworkRun, ClientTalksTcpAndUdpToPythonPeers) { EXPECT_EQ(NetworkRunCheck("client"), "ok client\n"); }

TEST(NetworkRun, TcpServerServesTenClients) { EXPECT_EQ(NetworkRunCheck("tcpserver"), "ok tcpserver\n"); }

TEST(NetworkRun, SystemIdentityMatchesSysfsAndStatvfs) { EXPECT_EQ(NetworkRunCheck("identity"), "ok identity\n"); }

TEST(NetworkRun, UdpServerKeepsItsPeersInOrder) { EXPECT_EQ(NetworkRunCheck("udpserver"), "ok udpserver\n"); }

}  // namespace

namespace {

// The HTTP request components against a python http.server on 127.0.0.1
// (tests/tools/check_http.py), in one `wirebench run`.
TEST(NetworkRun, HttpRequestsMatchAPythonServer) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_http.py"), "ok http\n");
}

}  // namespace
