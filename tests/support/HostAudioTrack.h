// The host's audio through an audio track component: host input -> audio track -> host output,
// placed in a module at (0, 0) with one channel each way, for the tests of the sequencer's tracks.
#pragma once

#include "catalogue/TypeIdNames.h"
#include "components/media/sequencer/InstSeqStream.h"
#include "components/stream/InstStreamVstInput.h"
#include "components/stream/InstStreamVstOutput.h"
#include "model/InstCustom.h"
#include "tests/support/PlaceComponent.h"

namespace wb::test {

inline CInstSeqStream* PlaceHostAudioTrack(CInstCustom* module) {
  auto* in = static_cast<CInstStreamVstInput*>(Place(module, TypeIds::StreamVstInput, 0, 0));
  auto* track = static_cast<CInstSeqStream*>(Place(module, TypeIds::SeqStream, 0, 0));
  auto* out = static_cast<CInstStreamVstOutput*>(Place(module, TypeIds::StreamVstOutput, 0, 0));
  in->AddChannelOutput();
  out->AddChannelInput();
  module->CreateLink(in, 0, track, 0);
  module->CreateLink(track, 0, out, 0);
  return track;
}

}  // namespace wb::test
