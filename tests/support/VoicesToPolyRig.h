// An engine of run mode 3 at 48 kHz with a voices to poly component (`v2p`) and a test output of
// some channels, for the tests of poly sections of test stream code; voice events are sent to the
// poly engine directly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/stream/InstVoicesToPoly.h"
#include "model/values/VoiceEvent.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"
#include "tests/support/TestStreams.h"

namespace wbtest {

struct VoicesToPolyRig {
  wb::ScopedRunMode mode{3};
  Schematic s{false};
  CTestOutput* out;
  CInstVoicesToPoly* v2p;
  std::vector<std::string> texts;
  int nextId = 1;

  explicit VoicesToPolyRig(int channels = 1) {
    s.synth.SetSampleRate(48000.0f, true);
    out = s.Add(new CTestOutput(s.root(), channels));
    v2p = Make<CInstVoicesToPoly>(TypeIds::VoicesToPoly);
  }
  template <class T>
  T* Make(int typeId) {
    const float at[2] = {0, 0};
    CInst* made = CreateComponent(typeId, s.root(), at);
    EXPECT_NE(made, nullptr) << typeId;
    return s.Add(static_cast<T*>(made));
  }
  CTestStream* Code(const std::string& text, std::vector<int> inputs, std::vector<int> outputs) {
    texts.push_back(text);
    return s.Add(new CTestStream(s.root(), texts.back().c_str(), std::move(inputs), std::move(outputs)));
  }
  int Send(int kind, int note, int id, int velocity = 100) {
    CVoiceEvent e;
    e.note = static_cast<BYTE>(note);
    e.velocity = static_cast<BYTE>(velocity);
    e.voiceId = id;
    return v2p->L2R_Voices(v2p->NewTriggerId(), &e, kind, 0);
  }
  int Start(int note, int velocity = 100) { return Send(wb::voice::kStart, note, nextId++, velocity); }
};

}  // namespace wbtest
