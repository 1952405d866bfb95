// Assembler throughput: a generated text of 2,000 lines assembled for x64 (lines per second),
// and, for comparison, GNU as assembling the same instructions (in its own Intel syntax) as a
// separate process, start-up included.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "compiler/asm/Assembler.h"

namespace {

// Builds one synthetic program in two notations and measures how fast each assembler gets through
// it. MakeTexts cycles through a table of paired instructions; one benchmark passes the first text
// to AssembleCode in process, the other writes the second to a temporary file and starts as on it
// in each iteration. Both prepare their input before the timed loop.
constexpr int kLines = 2000;

// One statement in both notations: ours, and the same instruction for GNU as.
struct Line {
  const char* ours;
  const char* gas;
};

// Both columns of a row must stay the same instruction, or the two rates stop being comparable.
const Line kBody[] = {
    {"movaps xmm0, [rcx+16];", "movaps xmm0, [rcx+16]"},
    {"addps xmm0, xmm1;", "addps xmm0, xmm1"},
    {"mulps xmm1, [rdx+rax*4+32];", "mulps xmm1, [rdx+rax*4+32]"},
    {"cmpltps xmm2, xmm3;", "cmpltps xmm2, xmm3"},
    {"andps xmm2, xmm0;", "andps xmm2, xmm0"},
    {"shufps xmm0, xmm0, 0x1B;", "shufps xmm0, xmm0, 0x1B"},
    {"cvtps2dq xmm4, xmm0;", "cvtps2dq xmm4, xmm0"},
    {"pslld xmm4, 23;", "pslld xmm4, 23"},
    {"movaps [rcx+48], xmm2;", "movaps [rcx+48], xmm2"},
    {"mov eax, [rcx+8];", "mov eax, [rcx+8]"},
    {"add eax, 1000;", "add eax, 1000"},
    {"cmp eax, ebx;", "cmp eax, ebx"},
    {"mov rdx, [rdi+rbx*8];", "mov rdx, [rdi+rbx*8]"},
    {"fld [rcx];", "fld dword ptr [rcx]"},
    {"fsin;", "fsin"},
    {"fstp [rcx+4];", "fstp dword ptr [rcx+4]"},
    {"dec ebx;", "dec ebx"},
};

// The same program twice: ours (with a loop label every 50 lines) and GNU as's.
std::pair<std::string, std::string> MakeTexts() {
  std::string ours, gas = ".intel_syntax noprefix\n";
  int label = 0;
  for (int i = 0; i < kLines; ++i) {
    // A group of 50 counts is one label, 48 instructions and one jump: at i = 0 the label takes a
    // count and i moves on to 1. 2,000 lines thus give 40 loops.
    if (i % 50 == 0) {
      ours += "loop" + std::to_string(label) + ":\r\n";
      gas += "loop" + std::to_string(label) + ":\n";
      ++i;
      ++label;
    }
    if (i % 50 == 49) {
      // label has already moved on, so label - 1 is the current loop: i = 49 jumps to loop0, i =
      // 99 to loop1.
      ours += "jnz loop" + std::to_string(label - 1) + ";\r\n";
      gas += "jnz loop" + std::to_string(label - 1) + "\n";
      continue;
    }
    const Line& line = kBody[i % (sizeof kBody / sizeof kBody[0])];
    ours += std::string(line.ours) + "\r\n";
    gas += std::string(line.gas) + "\n";
  }
  return {ours, gas};
}

void BM_AssembleText(benchmark::State& state) {
  const CString text(MakeTexts().first);
  for (auto _ : state) {
    std::unique_ptr<CCompiledCode> code(AssembleCode(text, CODE_TARGET_X64));
    if (code->GetStageSize(1) == 0) {
      state.SkipWithError("the text did not assemble");
      break;
    }
    benchmark::DoNotOptimize(code->GetStageCode(1));
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleText)->Unit(benchmark::kMillisecond);

void BM_GnuAsProcess(benchmark::State& state) {
  state.SetLabel("anchor: GNU as");
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("wb-asm-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is written out before as
  // opens it.
  std::ofstream(dir / "text.s") << MakeTexts().second;
  const std::string cmd = "as --64 -o '" + (dir / "text.o").string() + "' '" + (dir / "text.s").string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("GNU as failed or is missing");
      break;
    }
  }
  fs::remove_all(dir);
  state.counters["lines"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
// The assembling happens in a child process, whose processor time is not counted here, so the rate
// must use wall time.
BENCHMARK(BM_GnuAsProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
