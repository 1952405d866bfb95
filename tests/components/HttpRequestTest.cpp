// The HTTP request components' hand-over: a transfer's result arrives on the UI loop as the
// "HttpDone" event; a component deleted while its result is queued is never called back.
// The transfers go to a port on 127.0.0.1 that nobody listens on, so each fails at once.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/devices/InstHttpRequest.h"
#include "engine/EnginePhases.h"
#include "engine/ManualClock.h"
#include "model/TimedEventQueue.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A port on 127.0.0.1 that was free a moment ago.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  close(s);
  return ntohs(a.sin_port);
}

CInstHttpBaseRequest* HttpRequestMake(CInstCustom* parent) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(TypeIds::HttpStringRequest);
  const float position[2] = {0, 0};
  return static_cast<CInstHttpBaseRequest*>(row->creator(TypeIds::HttpStringRequest, parent, position));
}

// Waits (at most 5 s) until the worker has handed its result over to the UI queue.
void WaitForHandOver(CSynth& synth) {
  for (int i = 0; i < 500 && PhasesOf(synth).GetEventQueue()->GetGuiEventCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(HttpRequest, TheResultArrivesOnTheUiLoopAndNeverReachesADeletedComponent) {
  wb::CManualClock clock;
  wbtest::Schematic s(false);
  wbtest::CProbe* url = s.Probe({}, {String});
  url->text.Format("http://127.0.0.1:%d/", ClosedPort());
  wbtest::CProbe* out = s.Probe({String, Boolean, String}, {});

  CInstHttpBaseRequest* kept = s.Add(HttpRequestMake(s.root()));
  s.Link(url, 0, kept, 0);
  for (int i = 0; i < 3; ++i) s.Link(kept, i, out, i);
  kept->L2R_TriggerId(1, 3);
  WaitForHandOver(s.synth);
  EXPECT_TRUE(out->triggers.empty());  // not before the UI loop hands it over
  clock.Advance(s.synth, 5);
  ASSERT_EQ(out->triggers.size(), 3u);
  EXPECT_FALSE(kept->R2L_GetBoolean(0, 1));
  EXPECT_FALSE(kept->R2L_GetString(0, 2).IsEmpty());
  EXPECT_FALSE(kept->IsBusy());

  CInstHttpBaseRequest* gone = s.Add(HttpRequestMake(s.root()));
  s.Link(url, 0, gone, 0);
  gone->L2R_TriggerId(2, 3);
  WaitForHandOver(s.synth);
  s.root()->GetContents()->RemoveComponent(gone);
  delete gone;
  clock.Advance(s.synth, 5);  // AddressSanitizer reports any call into the deleted component
  EXPECT_EQ(out->triggers.size(), 3u);
}

}  // namespace
