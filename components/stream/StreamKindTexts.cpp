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

// Kinds that name their own cache key (the class templates).
template <class... K>
void Keyed(std::vector<StreamKindText>& t) {
  (t.push_back({K::Key(), &K::CodeText}), ...);
}

// Adds one entry per variant, keyed as class name, colon, variant. K::kVariants must end with a
// null pointer, which is what stops the loop.
template <class K>
void Variants(std::vector<StreamKindText>& t, const char* className) {
  for (const char* const* v = K::kVariants; *v; ++v) {
    const CString variant(*v);
    // The lambda captures its own copy of the variant, because the entry is called long after this
    // loop has ended.
    t.push_back({CString(className) + ":" + variant, [variant](int target) { return K::CodeText(variant, target); }});
  }
}

// The class name is turned into the key string, so renaming a class changes its key. That key has
// to equal the one the kind passes to its base: WB_STREAM_MEM_KIND builds it from the name in the
// same way. The macro expects a local vector named t.
#define WB_FIXED(K) t.push_back({#K, &K::CodeText})

std::vector<StreamKindText> MakeTexts() {
  std::vector<StreamKindText> t;
  // Keyed expands over its type list and asks each class for its key, so the names written here do
  // not decide the keys.
  Keyed<CInstStreamOscSine, CInstStreamOscSineDouble, CInstStreamOscSaw, CInstStreamOscSawDouble, CInstStreamOscTriangle,
        CInstStreamOscTriangleDouble>(t);
  Keyed<CInstStreamTempo, CInstStreamTempoDouble, CInstStreamPPQPos, CInstStreamPPQPosDouble, CInstStreamBarStartPos,
        CInstStreamBarStartPosDouble, CInstStreamIsPlaying, CInstStreamTimeSignature, CInstStreamTimeSignatureDouble>(t);
  // The string must be spelled like the class, since nothing ties the two together at compile
  // time.
  Variants<CInstStreamMath>(t, "CInstStreamMath");
  Variants<CInstStreamMathDouble>(t, "CInstStreamMathDouble");
  Variants<CInstStreamCompare>(t, "CInstStreamCompare");
  Variants<CInstStreamCompareDouble>(t, "CInstStreamCompareDouble");
  Variants<CInstStreamRound>(t, "CInstStreamRound");
  Variants<CInstStreamRoundDouble>(t, "CInstStreamRoundDouble");
  // Three keys share one text function, so these kinds differ in their key but not in their code.
  for (const char* key : {"CInstStreamMidiCC", "CInstStreamMidiAftertouch", "CInstStreamMidiPitchBend"})
    t.push_back({key, &CInstStreamMidiValue::CodeText});
  // The channel count is part of both key and code: 4 gives the key CInstStreamToFloatArray4 and a
  // lambda that calls CodeText(4, target).
  for (int channels : {1, 2, 4, 8})
    t.push_back({FormatString("CInstStreamToFloatArray%d", channels),
                 [channels](int target) { return CInstStreamToFloatArray::CodeText(channels, target); }});
  WB_FIXED(CInstStreamRamp);
  WB_FIXED(CInstStreamBiquad);
  WB_FIXED(CInstStreamBiquadDouble);
  WB_FIXED(CInstStreamBiquadCoefs);
  WB_FIXED(CInstStreamBiquadCoefsDouble);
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
  WB_FIXED(CInstStreamFloatArrayRead);
  WB_FIXED(CInstStreamSamplePos);
  WB_FIXED(CInstStreamSamplePosDouble);
  WB_FIXED(CInstStreamEnvelope);
  // A kind added with WB_STREAM_MEM_KIND needs its own line here, or its text is absent from the
  // table.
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

// The table is built on the first call, and C++ guarantees that concurrent first calls build it
// once. The reference stays valid until static objects are destroyed at exit.
const std::vector<StreamKindText>& StreamKindTexts() {
  static const std::vector<StreamKindText> texts = MakeTexts();
  return texts;
}

}  // namespace wb
