// The table of the built-in stream kinds' texts.
#include "components/stream/StreamKindTexts.h"

#include "components/stream/InstStreamArray.h"
#include "components/stream/InstStreamBiquad.h"
#include "components/stream/InstStreamCounter.h"
#include "components/stream/InstStreamDelay.h"
#include "components/stream/InstStreamEnvelope.h"
#include "components/stream/InstStreamMath.h"
#include "components/stream/InstStreamMidiValue.h"
#include "components/stream/InstStreamOsc.h"
#include "components/stream/InstStreamSamplePos.h"
#include "components/stream/InstStreamSmooth.h"
#include "components/stream/InstStreamTransport.h"
#include "components/stream/InstStreamWave.h"

namespace wb {

namespace {

template <class K>
StreamKindText StreamKindTextsEntry() {
  return {K::Key(), &K::CodeText};
}

template <class K>
void Variants(std::vector<StreamKindText>& t, const char* className) {
  for (const char* const* v = K::kVariants; *v; ++v) {
    const CString variant(*v);
    t.push_back({CString(className) + ":" + variant, [variant](int target) { return K::CodeText(variant, target); }});
  }
}

#define WB_FIXED(K) t.push_back({#K, &K::CodeText})

std::vector<StreamKindText> MakeTexts() {
  std::vector<StreamKindText> t;
  t.push_back(StreamKindTextsEntry<CInstStreamOscSine>());
  t.push_back(StreamKindTextsEntry<CInstStreamOscSineDouble>());
  t.push_back(StreamKindTextsEntry<CInstStreamOscSaw>());
  t.push_back(StreamKindTextsEntry<CInstStreamOscSawDouble>());
  t.push_back(StreamKindTextsEntry<CInstStreamOscTriangle>());
  t.push_back(StreamKindTextsEntry<CInstStreamOscTriangleDouble>());
  t.push_back({"CInstStreamRamp", &CInstStreamRamp::CodeText});
  t.push_back({"CInstStreamBiquad", &CInstStreamBiquad::CodeText});
  t.push_back({"CInstStreamBiquadDouble", &CInstStreamBiquadDouble::CodeText});
  t.push_back({"CInstStreamBiquadCoefs", &CInstStreamBiquadCoefs::CodeText});
  t.push_back({"CInstStreamBiquadCoefsDouble", &CInstStreamBiquadCoefsDouble::CodeText});
  Variants<CInstStreamMath>(t, "CInstStreamMath");
  Variants<CInstStreamMathDouble>(t, "CInstStreamMathDouble");
  Variants<CInstStreamCompare>(t, "CInstStreamCompare");
  Variants<CInstStreamCompareDouble>(t, "CInstStreamCompareDouble");
  Variants<CInstStreamRound>(t, "CInstStreamRound");
  Variants<CInstStreamRoundDouble>(t, "CInstStreamRoundDouble");
  WB_FIXED(CInstStreamSelect);
  WB_FIXED(CInstStreamSelectDouble);
  WB_FIXED(CInstStreamSin1);
  WB_FIXED(CInstStreamSin1Double);
  WB_FIXED(CInstStreamCos1);
  WB_FIXED(CInstStreamCos1Double);
  WB_FIXED(CInstStreamTan1);
  WB_FIXED(CInstStreamTan1Double);
  WB_FIXED(CInstStreamPack);
  WB_FIXED(CInstStreamPackDouble);
  WB_FIXED(CInstStreamUnpack);
  WB_FIXED(CInstStreamUnpackDouble);
  WB_FIXED(CInstStreamToDouble);
  WB_FIXED(CInstStreamDoubleToStream);
  WB_FIXED(CInstStreamCounter);
  WB_FIXED(CInstStreamCounterDouble);
  WB_FIXED(CInstStreamImpulse);
  WB_FIXED(CInstStreamPitchToFreq);
  WB_FIXED(CInstStreamPitchToFreqDouble);
  WB_FIXED(CInstStreamDezip);
  WB_FIXED(CInstStreamGlide);
  WB_FIXED(CInstStreamFloatDezip);
  WB_FIXED(CInstStreamDelay);
  WB_FIXED(CInstStreamDelayDouble);
  WB_FIXED(CInstStreamDelaySample);
  WB_FIXED(CInstStreamDelaySampleDouble);
  t.push_back(StreamKindTextsEntry<CInstStreamTempo>());
  t.push_back(StreamKindTextsEntry<CInstStreamTempoDouble>());
  t.push_back(StreamKindTextsEntry<CInstStreamPPQPos>());
  t.push_back(StreamKindTextsEntry<CInstStreamPPQPosDouble>());
  t.push_back(StreamKindTextsEntry<CInstStreamBarStartPos>());
  t.push_back(StreamKindTextsEntry<CInstStreamBarStartPosDouble>());
  t.push_back(StreamKindTextsEntry<CInstStreamIsPlaying>());
  t.push_back(StreamKindTextsEntry<CInstStreamTimeSignature>());
  t.push_back(StreamKindTextsEntry<CInstStreamTimeSignatureDouble>());
  for (const char* key : {"CInstStreamMidiCC", "CInstStreamMidiAftertouch", "CInstStreamMidiPitchBend"})
    t.push_back({key, &CInstStreamMidiValue::CodeText});
  WB_FIXED(CInstStreamFloatArrayRead);
  for (int channels : {1, 2, 4, 8})
    t.push_back({FormatString("CInstStreamToFloatArray%d", channels),
                 [channels](int target) { return CInstStreamToFloatArray::CodeText(channels, target); }});
  WB_FIXED(CInstStreamSamplePos);
  WB_FIXED(CInstStreamSamplePosDouble);
  WB_FIXED(CInstStreamEnvelope);
  WB_FIXED(CInstStreamWaveRead);
  WB_FIXED(CInstStreamWaveReadHop);
  WB_FIXED(CInstStreamWaveArrayRead);
  WB_FIXED(CInstStreamTableRead);
  WB_FIXED(CInstStreamWaveWriteMono);
  WB_FIXED(CInstStreamWaveWriteStereo);
  return t;
}

#undef WB_FIXED

}  // namespace

const std::vector<StreamKindText>& StreamKindTexts() {
  static const std::vector<StreamKindText> texts = MakeTexts();
  return texts;
}

}  // namespace wb
