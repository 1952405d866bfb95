// wirebench code listing FILE: loads a module file as `wirebench render` does (run mode 3, the
// module's Mono pins linked to the host audio components), links its audio code and prints the
// linked per-sample buffer piece by piece in link order: the prologue snippet, stage slots 2, 1
// and 3 of all upstream code, (in the editing environment only, so not here) the stream probe,
// and the epilogue snippet. One line per piece: "NAME (N bytes): BYTES", the bytes as two-digit
// lower-case hex separated by single spaces.
#include <cstdio>
#include <stdexcept>

#include "engine/AudioOutputProcessing.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tools/Command.h"
#include "tools/HostedModule.h"

namespace {

int RunListing(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench code listing FILE\n");
    return 2;
  }
  try {
    wb::ScopedRunMode mode(3);
    CSynth synth;
    synth.GetEventQueue()->StopTimer();
    wb::tool::LoadHostedModule(args[0], synth);
    synth.RebuildAudio();
    IAudioOutputProcessing* output = synth.GetAudioOutput();
    if (!output) throw std::runtime_error(args[0] + ": the module has no Mono output, so no code is linked");
    if (!output->IsCodeReady()) throw std::runtime_error(args[0] + ": the linked code does not fit its buffer");
    const wb::CodeBuffer& code = output->GetSampleCode();
    for (const IAudioOutputProcessing::CodePiece& piece : output->GetSamplePieces()) {
      std::printf("%s (%d bytes):", piece.name, piece.size);
      for (int i = piece.start; i < piece.start + piece.size && i < code.size; ++i) std::printf(" %02x", code.Data()[i]);
      std::printf("\n");
    }
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  return 0;
}

}  // namespace

WB_COMMAND("code listing", "FILE",
           "link a module's audio code as the plug-in would and print the per-sample buffer piece by piece",
           RunListing);
