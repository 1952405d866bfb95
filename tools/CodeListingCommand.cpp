// wirebench code listing FILE: loads a module file as `wirebench render` does (run mode 3, the
// module's Mono pins linked to the host audio components), links its audio code and prints the
// linked per-sample buffer piece by piece in link order: the prologue snippet, stage slots 2, 1
// and 3 of all upstream code, (in the editing environment only, so not here) the stream probe,
// and the epilogue snippet. Each piece is a line "NAME (N bytes):" followed by its instructions,
// one a line, indented by two spaces, as the disassembler lists them ("movaps xmm0,[ebp+12880];"
// padded, a tab, "//" and the instruction's bytes).
//
// With --passes it prints instead how the run buffer is made from the same code: after each pass
// over the linked code (the leading slot copies, stored values forwarded, slots kept in
// registers, the loop laid out, table reads by SSE, the late slots' detour, steady blocks run once
// a run, steady values made before the loop, voice loops) a line
// "PASS (N bytes):" and what the pass changed against the listing before it, as lines of a diff
// ("- " left out, "+ " put in, "  ... N unchanged" between); the first listing of the stages and
// the first of the whole buffer are printed whole. Last comes "run (N bytes):", the run buffer
// as it will execute. The table reads' quiet bits, which are data, are one line "data" with their
// bytes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <stdexcept>

#include "compiler/asm/Disassembler.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tools/Command.h"
#include "tools/HostedModule.h"

namespace {

void AddInstructionLines(const BYTE* code, int size, std::vector<std::string>& lines) {
  if (size <= 0) return;
  const std::string text = wb::DisassembleToText(code, size, 0, 1 << 30).str();
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
}

// The code's instructions a line each, and the bytes of `data` (which are no instructions) on one
// line "data" in their place.
std::vector<std::string> ListingLines(const BYTE* code, int size, wb::CodeSpan data = {}) {
  std::vector<std::string> lines;
  if (data.IsEmpty() || data.from < 0 || data.to > size) {
    AddInstructionLines(code, size, lines);
    return lines;
  }
  AddInstructionLines(code, data.from, lines);
  std::string bytes;
  for (int at = data.from; at < data.to; ++at) bytes += FormatString(" %02x", code[at]).str();
  lines.push_back(FormatString("%-30s\t//", "data").str() + bytes);
  AddInstructionLines(code + data.to, size - data.to, lines);
  return lines;
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
}

// The lines of `after` against `before`: a longest common subsequence, unchanged runs folded.
void PrintChanges(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  const size_t n = before.size(), m = after.size();
  std::vector<int> common((n + 1) * (m + 1), 0);  // common[i*(m+1)+j]: of before[i..], after[j..]
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i * (m + 1) + j] = before[i] == after[j] ? common[(i + 1) * (m + 1) + j + 1] + 1
                                                      : std::max(common[(i + 1) * (m + 1) + j], common[i * (m + 1) + j + 1]);
  size_t i = 0, j = 0, same = 0;
  auto flush = [&same] {
    if (same) std::printf("  ... %zu unchanged\n", same);
    same = 0;
  };
  while (i < n || j < m) {
    if (i < n && j < m && before[i] == after[j]) {
      ++same, ++i, ++j;
    } else if (i < n && (j == m || common[(i + 1) * (m + 1) + j] >= common[i * (m + 1) + j + 1])) {
      flush();
      std::printf("- %s\n", before[i++].c_str());
    } else {
      flush();
      std::printf("+ %s\n", after[j++].c_str());
    }
  }
  if (same == n && n == m) std::printf("  (no change)\n");
  else flush();
}

IAudioOutputProcessing* LinkedOutput(const std::string& file, CSynth& synth) {
  synth.Phases().GetEventQueue()->StopTimer();
  wb::tool::LoadHostedModule(file, synth);
  AudioRoadOf(synth).RebuildAudio();
  synth.NotifyOpened();
  IAudioOutputProcessing* output = AudioRoadOf(synth).GetAudioOutput();
  if (!output) throw std::runtime_error(file + ": the module has no Mono output, so no code is linked");
  if (!output->IsCodeReady()) throw std::runtime_error(file + ": the linked code does not fit its buffer");
  return output;
}

void PrintPieces(IAudioOutputProcessing& output) {
  const wb::CodeBuffer& code = output.GetSampleCode();
  for (const IAudioOutputProcessing::CodePiece& piece : output.GetSamplePieces()) {
    std::printf("%s (%d bytes):\n", piece.name, piece.size);
    const int size = std::max(0, std::min(piece.size, code.size - piece.start));
    PrintLines(ListingLines(code.Data() + piece.start, size));
  }
}

// Links the code again with every pass told, and prints each pass's changes and the run buffer.
void PrintPasses(IAudioOutputProcessing& output) {
  std::vector<std::string> last[2];  // the last listing of the stages, of the whole buffer
  bool seen[2] = {false, false};
  output.SetRunPassObserver([&](const char* pass, const std::vector<BYTE>& code, wb::CodeSpan data, bool whole) {
    std::vector<std::string> lines = ListingLines(code.data(), static_cast<int>(code.size()), data);
    std::printf("%s (%zu bytes):\n", pass, code.size());
    if (seen[whole]) PrintChanges(last[whole], lines);
    else PrintLines(lines);
    seen[whole] = true;
    last[whole] = std::move(lines);
  });
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    output.Rebuild();
  }
  output.SetRunPassObserver(nullptr);
  const wb::CodeBuffer& run = output.GetRunCode();
  if (run.IsEmpty()) throw std::runtime_error("no run buffer was linked for this module's output");
  std::printf("run (%d bytes):\n", run.size);
  PrintLines(ListingLines(run.Data(), run.size, output.GetRunData()));
}

int RunListing(const std::vector<std::string>& args) {
  const bool passes = !args.empty() && args[0] == "--passes";
  if (args.size() != (passes ? 2u : 1u)) {
    std::fprintf(stderr, "usage: wirebench code listing [--passes] FILE\n");
    return 2;
  }
  try {
    wb::ScopedRunMode mode(3);
    CSynth synth;
    IAudioOutputProcessing* output = LinkedOutput(args.back(), synth);
    if (passes) PrintPasses(*output);
    else PrintPieces(*output);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  return 0;
}

}  // namespace

WB_COMMAND("code listing", "[--passes] FILE",
           "link a module's audio code as the plug-in would and print the per-sample buffer piece by piece, "
           "or (--passes) the run buffer after each pass over it",
           RunListing);
