// wirebench dsp translate | run: the DSP translator and its code, on the command line.
//
// "dsp translate" prints the assembler text of a DSP text (after checking that it assembles for
// the target). A syntax error prints "line L, column C: <why> near: <rest of the line>" and
// fails; an internal error of the translator prints its text and fails.
//
// "dsp run" runs the text as a schematic would: a DSP code component takes the text (translated
// and assembled for this build's target) in an engine whose audio output reads the component's
// stream outputs, and the engine links and renders it, one sample per block, through its own
// prologue, stage order and epilogue, with the sample counter in ecx. Before each sample every
// "--in NAME=..." input takes its next value (the list repeats) in its place of the data block:
// "v" fills all four lanes, "a|b|c|d" one lane each. After each sample it prints one line: the
// sample number, then for each stream output its name and its four lane values, "%.9g" of each
// lane read as a float ("%.17g" of each lane of a double stream, so that no digit of a double is
// lost). "--rate R" sets the engine's sample rate.
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "code/CodeFault.h"
#include "compiler/dsp/DspTranslator.h"
#include "components/stream/InstStreamCode.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tools/CodeTools.h"
#include "tools/Command.h"
#include "util/StringUtils.h"

namespace {

// Translates; prints the failure and returns false.
bool Translate(const std::string& text, CString& assembler) {
  const wb::DspTranslation t = wb::TranslateDspText(CString(text));
  if (t.ok) {
    assembler = t.assembler;
    return true;
  }
  if (t.errorOffset >= 0) {
    int line, column;
    wb::LineAndColumn(text, t.errorOffset, line, column);
    std::string rest = text.substr(static_cast<size_t>(t.errorOffset));
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    std::printf("line %d, column %d: %s near: %s\n", line, column,
                t.error.IsEmpty() ? "syntax error" : t.error.GetString(), rest.c_str());
  } else {
    std::printf("translation failed: %s\n", t.error.GetString());
  }
  return false;
}

// Assembles; prints the assembler's error line and returns null.
std::unique_ptr<CCompiledCode> Assemble(const CString& assembler, int target) {
  std::string error;
  std::unique_ptr<CCompiledCode> code = wb::tool::AssembleText(assembler, target, error);
  if (!code) std::fputs(error.c_str(), stdout);
  return code;
}

// Why an argument was not taken for the path: an option the command does not know, or a second path.
int TakePathError(const std::string& arg, const std::string& path) {
  if (arg.size() > 1 && arg[0] == '-') return wb::tool::UsageError("unknown option " + arg);
  return wb::tool::UsageError("more than one DSP text: " + path + " and " + arg);
}

// The one argument that is not an option, the DSP text's path: false for a second one.
bool TakePath(const std::string& arg, std::string& path) {
  if (!path.empty()) return false;
  path = arg;
  return true;
}

// Reads the DSP text at PATH into TEXT and translates it into ASSEMBLER: -1, or the status the
// command ends with (2 without a path, 1 when it cannot be read or does not translate).
int ReadAndTranslate(const std::string& path, std::string& text, CString& assembler) {
  if (path.empty()) return wb::tool::UsageError("a DSP text is needed: a file, or - for standard input");
  if (!wb::tool::ReadSource(path, text)) return wb::tool::Fail(wb::tool::CannotRead(path, errno));
  return Translate(text, assembler) ? -1 : 1;
}

int RunTranslate(const std::vector<std::string>& args) {
  int target = CODE_TARGET_X64;
  std::string path;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target") {
      target = wb::tool::TakeTargetOption(args, i);
      if (target == 0) return 2;
    } else if (!TakePath(args[i], path)) {
      return TakePathError(args[i], path);
    }
  }
  std::string text;
  CString assembler;
  if (const int status = ReadAndTranslate(path, text, assembler); status >= 0) return status;
  if (!Assemble(assembler, target)) return 1;
  std::string out = assembler.str();
  std::erase(out, '\r');
  std::fputs(out.c_str(), stdout);
  return 0;
}

// ===========================================================================================
// dsp run
// ===========================================================================================

// The values one input takes in turn: four lanes each.
struct InputValues {
  std::vector<std::array<double, 4>> values;
};

bool ParseInput(const std::string& spec, std::string& name, InputValues& in) {
  const size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = spec.substr(0, eq);
  std::string rest = spec.substr(eq + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t comma = rest.find(',', start);
    const std::string item = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::array<double, 4> lanes{};
    int count = 0;
    size_t p = 0;
    while (count < 4) {
      const size_t bar = item.find('|', p);
      const std::string v = item.substr(p, bar == std::string::npos ? std::string::npos : bar - p);
      char* end = nullptr;
      lanes[static_cast<size_t>(count++)] = std::strtod(v.c_str(), &end);
      if (v.empty() || *end) return false;
      if (bar == std::string::npos) break;
      p = bar + 1;
    }
    if (count == 1) lanes.fill(lanes[0]);
    else if (count != 4) return false;
    in.values.push_back(lanes);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !in.values.empty();
}

// Four lanes of a stream at a place of the data block: floats (or masks, read as floats), or
// doubles for a double stream.
void WriteLanes(BYTE* at, bool isDouble, const std::array<double, 4>& lanes) {
  for (size_t l = 0; l < 4; ++l) {
    if (isDouble) {
      std::memcpy(at + 8 * l, &lanes[l], 8);
    } else {
      const float f = static_cast<float>(lanes[l]);
      std::memcpy(at + 4 * l, &f, 4);
    }
  }
}

void PrintLanes(const BYTE* at, bool isDouble) {
  for (size_t l = 0; l < 4; ++l) {
    if (isDouble) {
      double d;
      std::memcpy(&d, at + 8 * l, 8);
      std::printf(" %.17g", d);
    } else {
      float f;
      std::memcpy(&f, at + 4 * l, 4);
      std::printf(" %.9g", static_cast<double>(f));
    }
  }
}

bool IsDoubleStream(int type) { return IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream); }

// The audio output of a "dsp run": one input for each stream output of the code, of the
// output's own type (so that it reads the output's place in the data block), registered as the
// engine's host output. After every sample it keeps the lanes of each input.
class CRunOutput : public CInstStreamBase, public IAudioOutputProcessing {
 public:
  // No descriptor: the component is never saved and makes its own pins.
  static constexpr int kTypeId = wb::kComponentTypeIdCount;
  CRunOutput(CInstCustom* parent, const std::vector<wb::CodeIo>& streams)
      : CInstStreamBase(kTypeId, parent, Gdiplus::PointF(0, 0)) {
    for (const wb::CodeIo& io : streams) AddInput(io.type, 0, 2 * GetInputCount() + 1);
    if (m_synth) AudioRoadOf(*m_synth).SetHostAudioOutput(this);
  }
  ~CRunOutput() override {
    if (m_synth && !m_synth->Phases().IsClosing()) AudioRoadOf(*m_synth).SetHostAudioOutput(nullptr);
  }
  CInst* GetComponent() override { return this; }
  int GetChannelCount() const override { return GetInputCount(); }
  void GenerateCode(DWORD passId) override {
    IAudioOutputProcessing::GenerateCode(passId);
    m_offsets.clear();
    for (int c = 0; c < GetInputCount(); ++c) m_offsets.push_back(GetInput(c)->GetOffset(passId));
  }
  void StoreOutputs(int, int) override {
    m_lanes.assign(static_cast<size_t>(GetInputCount()), {});
    if (!m_mainSoundProcess) return;
    const BYTE* block = m_mainSoundProcess->GetDataBlock();
    for (size_t c = 0; c < m_offsets.size(); ++c) std::memcpy(m_lanes[c].data(), block + m_offsets[c], 32);
  }
  // The lanes of input c after the last sample (32 bytes: four floats or four doubles).
  const BYTE* Lanes(int c) const { return m_lanes[static_cast<size_t>(c)].data(); }

 private:
  std::vector<int> m_offsets;
  std::vector<std::array<BYTE, 32>> m_lanes;
};

int RunDsp(const std::vector<std::string>& args) {
  std::string path;
  long samples = 1;
  double rate = 0;
  std::map<std::string, InputValues> inputs;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--samples") {
      long long n = 0;
      if (i + 1 >= args.size() || !wb::tool::ParseWholeNumber(args[i + 1], 0, 100000000, n))
        return wb::tool::UsageError("--samples takes a whole number of samples from 0 to 100000000" +
                                    (i + 1 < args.size() ? ", not " + args[i + 1] : std::string()));
      samples = static_cast<long>(n);
      ++i;
    } else if (args[i] == "--rate") {
      char* end = nullptr;
      if (i + 1 < args.size()) rate = std::strtod(args[i + 1].c_str(), &end);
      if (i + 1 >= args.size() || args[i + 1].empty() || *end || !(rate > 0) || !std::isfinite(rate))
        return wb::tool::UsageError("--rate takes a sample rate above 0" +
                                    (i + 1 < args.size() ? ", not " + args[i + 1] : std::string()));
      ++i;
    } else if (args[i] == "--in" && i + 1 < args.size()) {
      std::string name;
      InputValues values;
      if (!ParseInput(args[++i], name, values))
        return wb::tool::UsageError(wb::tool::Takes("--in", "NAME=V[,V...], each V a number or four a|b|c|d", args[i]));
      inputs[name] = values;
    } else if (!TakePath(args[i], path)) {
      return TakePathError(args[i], path);
    }
  }
  // The translation first, for its error report with the position in the text.
  std::string text;
  CString assembler;
  if (const int status = ReadAndTranslate(path, text, assembler); status >= 0) return status;

  // A DSP code component in an engine, wired to an output that reads its stream outputs; the
  // engine links and renders it as it renders a schematic.
  wb::ScopedRunMode mode(3);
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  if (rate > 0) synth.SetSampleRate(static_cast<float>(rate));
  const float at[2] = {0, 0};
  auto* code =
      dynamic_cast<CInstStreamCode*>(wb::CreateComponentChecked(TypeIds::StreamCodeDsp, synth.GetRootModule(), at));
  if (!code) return wb::tool::Fail("no DSP code component");
  synth.GetRootModule()->GetContents()->AddComponent(code);
  CMultiLineStateData state;
  state.m_text = CString(text);
  code->SetData(&state);
  if (!code->GetCompileError().IsEmpty()) {
    std::printf("%s\n", code->GetCompileError().GetString());
    return 1;
  }
  const CCompiledCode& compiled = *code->GetCode();
  std::vector<wb::CodeIo> streams;
  for (const wb::CodeIo& io : compiled.GetOutputs())
    if (IsConnectorTypeInClass(io.type, ConnectorTypes::ClassStream)) streams.push_back(io);
  auto* output = new CRunOutput(synth.GetRootModule(), streams);
  synth.GetRootModule()->GetContents()->AddComponent(output);
  for (size_t k = 0, o = 0; k < compiled.GetOutputs().size(); ++k)
    if (IsConnectorTypeInClass(compiled.GetOutputs()[k].type, ConnectorTypes::ClassStream))
      synth.GetRootModule()->CreateLink(code, static_cast<int>(k) + 1, output, static_cast<int>(o++));
  AudioRoadOf(synth).RebuildAudio();
  if (!output->IsCodeReady()) return wb::tool::Fail("the code does not fit the engine's code buffer");

  // Each input named on the command line is written into its place before every sample.
  struct Feed {
    const InputValues* values;
    int offset;
    bool isDouble;
  };
  std::vector<Feed> feeds;
  for (const auto& [name, values] : inputs) {
    int found = -1;
    for (size_t k = 0; k < compiled.GetInputs().size(); ++k)
      if (compiled.GetInputs()[k].name == name.c_str() &&
          IsConnectorTypeInClass(compiled.GetInputs()[k].type, ConnectorTypes::ClassStream))
        found = static_cast<int>(k);
    if (found < 0) return wb::tool::Fail("no stream input named " + name);
    feeds.push_back({&values, code->GetInputOffsets()[static_cast<size_t>(found)],
                     IsDoubleStream(compiled.GetInputs()[static_cast<size_t>(found)].type)});
  }

  std::vector<float> scratch(static_cast<size_t>(std::max(1, output->GetChannelCount())));
  std::vector<void*> buffers;
  for (float& f : scratch) buffers.push_back(&f);
  ClearCodeFault();
  for (long n = 0; n < samples; ++n) {
    if (CMonoSoundProcess* process = AudioRoadOf(synth).GetMainSoundProcess())
      for (const Feed& feed : feeds)
        WriteLanes(process->GetDataBlock() + feed.offset, feed.isDouble,
                   feed.values->values[static_cast<size_t>(n) % feed.values->values.size()]);
    synth.ProcessBlock(nullptr, buffers.data(), 0, 1);
    if (wb::HasCodeFault()) {
      std::printf("code fault at %p\n", GetCodeFaultRecord().faultAddress);
      return 1;
    }
    std::printf("%ld", n);
    for (size_t c = 0; c < streams.size(); ++c) {
      std::printf(" %s", streams[c].name.GetString());
      PrintLanes(output->Lanes(static_cast<int>(c)), IsDoubleStream(streams[c].type));
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace

WB_COMMAND("dsp translate", "[--target x64|x86] FILE|-",
           "translate a DSP text into assembler text (checked by assembling it)", RunTranslate);
WB_COMMAND("dsp run", "FILE|- [--samples N] [--rate R] [--in NAME=V[,V...]]...",
           "run a DSP text sample by sample and print its stream outputs' lanes", RunDsp);
