// wirebench code listing FILE: loads a module file as `wirebench render` does (run mode 3, the
// module's Mono pins linked to the host audio components), links its audio code and prints the
// linked per-sample buffer piece by piece in link order: the prologue snippet, stage slots 2, 1
// and 3 of all upstream code, (in the editing environment only, so not here) the stream probe,
// and the epilogue snippet. Each piece is a line "NAME (N bytes):" followed by its instructions,
// one a line, indented by two spaces, as the disassembler lists them ("movaps xmm0,[ebp+12880];"
// padded, a tab, "//" and the instruction's bytes).
#include <algorithm>
#include <cstdio>
#include <string>
#include <stdexcept>

#include "compiler/asm/Disassembler.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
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
    synth.Phases().GetEventQueue()->StopTimer();
    wb::tool::LoadHostedModule(args[0], synth);
    AudioRoadOf(synth).RebuildAudio();
    synth.NotifyOpened();
    IAudioOutputProcessing* output = AudioRoadOf(synth).GetAudioOutput();
    if (!output) throw std::runtime_error(args[0] + ": the module has no Mono output, so no code is linked");
    if (!output->IsCodeReady()) throw std::runtime_error(args[0] + ": the linked code does not fit its buffer");
    const wb::CodeBuffer& code = output->GetSampleCode();
    for (const IAudioOutputProcessing::CodePiece& piece : output->GetSamplePieces()) {
      std::printf("%s (%d bytes):\n", piece.name, piece.size);
      const int size = std::max(0, std::min(piece.size, code.size - piece.start));
      const CString listing = wb::DisassembleToText(code.Data() + piece.start, size, 0, 1 << 30);
      std::string text = listing.str();
      for (size_t from = 0; from < text.size();) {
        size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        std::printf("  %s\n", text.substr(from, end - from).c_str());
        from = end + 2;
      }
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
