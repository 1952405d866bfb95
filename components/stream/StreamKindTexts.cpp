// The table of the built-in stream kinds' texts.
#include "components/stream/StreamKindTexts.h"

#include "components/stream/InstStreamBiquad.h"
#include "components/stream/InstStreamOsc.h"

namespace wb {

namespace {

template <class K>
StreamKindText Entry() {
  return {K::Key(), &K::CodeText};
}

std::vector<StreamKindText> MakeTexts() {
  std::vector<StreamKindText> t;
  t.push_back(Entry<CInstStreamOscSine>());
  t.push_back(Entry<CInstStreamOscSineDouble>());
  t.push_back(Entry<CInstStreamOscSaw>());
  t.push_back(Entry<CInstStreamOscSawDouble>());
  t.push_back(Entry<CInstStreamOscTriangle>());
  t.push_back(Entry<CInstStreamOscTriangleDouble>());
  t.push_back({"CInstStreamRamp", &CInstStreamRamp::CodeText});
  t.push_back({"CInstStreamBiquad", &CInstStreamBiquad::CodeText});
  t.push_back({"CInstStreamBiquadDouble", &CInstStreamBiquadDouble::CodeText});
  t.push_back({"CInstStreamBiquadCoefs", &CInstStreamBiquadCoefs::CodeText});
  t.push_back({"CInstStreamBiquadCoefsDouble", &CInstStreamBiquadCoefsDouble::CodeText});
  return t;
}

}  // namespace

const std::vector<StreamKindText>& StreamKindTexts() {
  static const std::vector<StreamKindText> texts = MakeTexts();
  return texts;
}

}  // namespace wb
