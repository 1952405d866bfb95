// The code editor on a 1,000-line DSP and assembler text: one keystroke (a character typed and
// taken back, the text coloured again, 40 rows drawn), and the colouring formatters beside the
// translator's and the assembler's own parse of the same text (their anchors).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "code/CompiledCode.h"
#include "codeedit/MultiLineEditor.h"
#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspSyntax.h"
#include "compiler/dsp/DspTranslator.h"
#include "components/stream/CodeParser.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// Times editing and parsing on generated text, where language 1 means DSP and 0 assembler
// throughout. Keystroke drives a real editor whose Owner answers its parse requests with
// ColourCode, while the remaining benchmarks call a formatter, the translator or the assembler
// directly on the same text. Their results are given as time per keystroke or per line, so a
// formatter can be read against its anchor.
constexpr int kLines = 1000;

// Declarations first, then as many statements, lines joined by CR LF.
CString Text(int language) {
  std::string text;
  for (int i = 0; i < kLines / 2; ++i) text += "float v" + std::to_string(i) + ";\r\n";
  // Statement i uses the variable declared i lines into the first half, so each name is declared
  // before use: v0 is declared on the first line and used on the 501st.
  for (int i = 0; i < kLines / 2; ++i) {
    const std::string v = "v" + std::to_string(i);
    text += language ? v + " = " + v + " * 0.5 + 1; // scale\r\n" : "movaps xmm0, " + v + "; // load\r\n";
  }
  return CString(text.c_str());
}

struct Owner : IMultiLineEditorOwner {
  explicit Owner(int l) : language(l) {}
  int language;
  CString GetSnippetCategory() const override { return language ? "Dsp" : "Asm"; }
  void ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) override {
    wb::CodeColouring c = wb::ColourCode(text, language, wb::kBuildCodeTarget);
    lines = std::move(c.lines);
    errorLine = c.errorLine;
  }
  void OnTextChanged(const CMultiLineStateData&) override {}
  void OnEditorClosed(const CMultiLineStateData&, const CMultiLineStateData&) override {}
  Gdiplus::ARGB GetEditorColour(int, bool background) override { return background ? 0xFFFFFFFF : 0xFF000000; }
  // Each token kind gets its own opaque, nearly black colour (kind 3 gives 0xFF000003); a
  // background of 0 has zero alpha, so it is fully transparent.
  Gdiplus::ARGB GetTokenColour(int kind, bool background) override { return background ? 0 : 0xFF000000 + kind; }
};

void Keystroke(benchmark::State& state, int language) {
  Gdiplus::Startup();
  // Declared before the editor, which holds a pointer to it, so that it is destroyed after the
  // editor.
  Owner owner(language);
  wb::CMultiLineEditor editor(&owner);
  CMultiLineStateData start;
  start.m_text = Text(language);
  editor.RestoreState(start);
  editor.SetZoom(8);
  editor.ScrollToLine(kLines / 2);
  Gdiplus::Bitmap picture(640, 640);  // 40 rows of 16 pixels
  Gdiplus::Graphics g(&picture);
  for (auto _ : state) {
    // Ten lines below the line scrolled to, so the edit falls within the 40 rows drawn.
    editor.SetCursor({0, kLines / 2 + 10}, false);
    editor.OnCharacter(' ');  // colours again
    benchmark::DoNotOptimize(editor.Draw(&g, Gdiplus::RectF(0, 0, 640, 640)));
    // Takes the space out again, so the text does not grow from one iteration to the next.
    editor.OnKey(VK_BACK, false, false);
  }
  state.counters["per_keystroke"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DspKeystroke(benchmark::State& state) { Keystroke(state, 1); }
void BM_AsmKeystroke(benchmark::State& state) { Keystroke(state, 0); }
BENCHMARK(BM_DspKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsmKeystroke)->Unit(benchmark::kMillisecond);

void PerLine(benchmark::State& state, const char* counter) {
  // Inverting the rate gives seconds per line: an iteration of 2 ms over 1,000 lines reads as 2
  // microseconds.
  state.counters[counter] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FormatDsp(benchmark::State& state) {
  const CString text = Text(1);
  for (auto _ : state) {
    // A fresh vector each time keeps spans from piling up across iterations; its allocations are
    // part of the measured time.
    std::vector<CTextColourRange> spans;
    benchmark::DoNotOptimize(wb::FormatDspCode(text, spans));
  }
  PerLine(state, "per_dsp_line");
}

void BM_TranslatorParseDsp(benchmark::State& state) {
  state.SetLabel("anchor: the translator's parse");
  const CString text = Text(1);
  for (auto _ : state) {
    CDspTranslator translator;
    benchmark::DoNotOptimize(translator.ParseDspCode(text));
  }
  PerLine(state, "per_dsp_line");
}

void BM_FormatAsm(benchmark::State& state) {
  const CString text = Text(0);
  for (auto _ : state) {
    std::vector<CTextColourRange> spans;
    benchmark::DoNotOptimize(wb::FormatAsmCode(text, wb::kBuildCodeTarget, spans));
  }
  PerLine(state, "per_asm_line");
}

void BM_AssembleAsm(benchmark::State& state) {
  state.SetLabel("anchor: the assembler");
  const CString text = Text(0);
  // The temporary pointer frees the compiled code at once, so the timing covers its destruction
  // too.
  for (auto _ : state) std::unique_ptr<CCompiledCode>(AssembleCode(text, wb::kBuildCodeTarget));
  PerLine(state, "per_asm_line");
}

BENCHMARK(BM_FormatDsp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslatorParseDsp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatAsm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleAsm)->Unit(benchmark::kMillisecond);

}  // namespace
