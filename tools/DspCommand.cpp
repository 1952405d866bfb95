// wirebench dsp translate | run: the DSP translator and its code, on the command line.
//
// "dsp translate" prints the assembler text of a DSP text (after checking that it assembles for
// the target). A syntax error prints "line L, column C: <why> near: <rest of the line>" and
// fails; an internal error of the translator prints its text and fails.
//
// "dsp run" translates and assembles the text for this build's target, places the variables of
// the code object in a data block from byte 12864 on (16-byte aligned, in declaration order),
// writes their initial values, runs stage 0 once and then, per sample, stages 1, 2 and 3 with
// the sample counter in ecx and the data block in the base register. Before each sample every
// "--in NAME=..." input takes its next value (the list repeats): "v" fills all four lanes,
// "a|b|c|d" one lane each. After each sample it prints one line: the sample number, then for
// each stream output its name and its four lane values, "%.9g" of each lane read as a float
// ("%.17g" of each lane of a double stream, so that no digit of a double is lost).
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

#include "code/CodeVar.h"
#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspTranslator.h"
#include "platform/Debug.h"
#include "platform/ExecMemory.h"
#include "platform/FaultGuard.h"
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

int RunTranslate(const std::vector<std::string>& args) {
  int target = CODE_TARGET_X64;
  std::string path;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target" && i + 1 < args.size()) {
      if (!wb::tool::ParseCodeTarget(args[++i], target)) return 2;
    } else if (path.empty()) {
      path = args[i];
    } else {
      return 2;
    }
  }
  if (path.empty()) return 2;
  std::string text;
  if (!wb::tool::ReadSource(path, text)) return wb::tool::Fail("cannot read " + path);
  CString assembler;
  if (!Translate(text, assembler)) return 1;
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

// The first byte of the variables, as the engine places them.
constexpr int kFirstVariableOffset = 12864;

// Stage code between a prologue that points the base register at the data block and saves
// xmm6 and xmm7 (kept by the caller's convention) into the data block, and the matching
// epilogue. LATER(engine-path): run through the engine's own buffers and snippets.
bool LinkStages(const CCompiledCode& code, std::initializer_list<int> slots, int saveOffset, wb::ExecBuffer& buffer) {
  const CString prologue = FormatString("push rbp; mov rbp,rdx; movaps [rbp+%d],xmm6; movaps [rbp+%d],xmm7;",
                                        saveOffset, saveOffset + 16);
  const CString epilogue = FormatString("movaps xmm6,[rbp+%d]; movaps xmm7,[rbp+%d]; pop rbp; ret;", saveOffset,
                                        saveOffset + 16);
  std::unique_ptr<CCompiledCode> head(AssembleCode(prologue, CODE_TARGET_X64));
  std::unique_ptr<CCompiledCode> tail(AssembleCode(epilogue, CODE_TARGET_X64));
  std::vector<BYTE> bytes(head->GetStageCode(1), head->GetStageCode(1) + head->GetStageSize(1));
  for (int slot : slots) bytes.insert(bytes.end(), code.GetStageCode(slot), code.GetStageCode(slot) + code.GetStageSize(slot));
  bytes.insert(bytes.end(), tail->GetStageCode(1), tail->GetStageCode(1) + tail->GetStageSize(1));
  return buffer.Allocate(bytes.size()) && buffer.Assign(bytes.data(), bytes.size());
}

int RunDsp(const std::vector<std::string>& args) {
  std::string path;
  long samples = 1;
  std::map<std::string, InputValues> inputs;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--samples" && i + 1 < args.size()) {
      samples = std::strtol(args[++i].c_str(), nullptr, 10);
      if (samples < 0) return 2;
    } else if (args[i] == "--rate" && i + 1 < args.size()) {
      ++i;  // LATER(engine-path): the sample rate reaches code through the engine's data block.
    } else if (args[i] == "--in" && i + 1 < args.size()) {
      std::string name;
      InputValues values;
      if (!ParseInput(args[++i], name, values)) return wb::tool::Fail("bad --in value: " + args[i]);
      inputs[name] = values;
    } else if (path.empty()) {
      path = args[i];
    } else {
      return 2;
    }
  }
  if (path.empty()) return 2;
  if (wb::kBuildCodeTarget != CODE_TARGET_X64) return wb::tool::Fail("dsp run needs the x64 build");
  std::string text;
  if (!wb::tool::ReadSource(path, text)) return wb::tool::Fail("cannot read " + path);
  CString assembler;
  if (!Translate(text, assembler)) return 1;
  const std::unique_ptr<CCompiledCode> code = Assemble(assembler, CODE_TARGET_X64);
  if (!code) return 1;

  // Place the variables.
  int offset = kFirstVariableOffset;
  for (CVar* var : code->GetVars()) {
    code->SetVarOffset(var->GetName(), offset);
    offset += (var->GetTotalSize() + 15) / 16 * 16;
  }
  const int saveOffset = offset;
  const size_t blockSize = static_cast<size_t>(offset + 32 + 63) / 64 * 64;
  std::unique_ptr<BYTE, decltype(&std::free)> block(static_cast<BYTE*>(std::aligned_alloc(64, blockSize)), &std::free);
  std::memset(block.get(), 0, blockSize);
  for (CVar* var : code->GetVars()) var->WriteValue(0, block.get());

  for (const auto& [name, values] : inputs) {
    bool found = false;
    for (const wb::CodeIo& io : code->GetInputs()) found = found || io.name == name.c_str();
    if (!found) return wb::tool::Fail("no stream input named " + name);
  }

  wb::ExecBuffer init, perSample;
  if (!LinkStages(*code, {0}, saveOffset, init) || !LinkStages(*code, {2, 1, 3}, saveOffset, perSample))
    return wb::tool::Fail("cannot make an executable buffer");

  wb::GuardedFault fault;
  auto call = [&](wb::ExecBuffer& buffer, int counter) {
    const wb::CodeEntry entry = buffer.Entry<wb::CodeEntry>();
    BYTE* data = block.get();
    return wb::RunGuarded([entry, counter, data] { entry(counter, data); }, &fault);
  };
  auto faulted = [&] {
    std::printf("code fault (signal %d) at %p\n", fault.signal, fault.address);
    return 1;
  };
  if (!call(init, 0)) return faulted();

  for (long n = 0; n < samples; ++n) {
    for (const auto& [name, values] : inputs) {
      const CVar* var = code->FindVar(name.c_str());
      const auto& lanes = values.values[static_cast<size_t>(n) % values.values.size()];
      BYTE* at = block.get() + var->GetOffset();
      for (int l = 0; l < 4; ++l) {
        if (var->GetType() == VAR_DOUBLE) {
          const double d = lanes[static_cast<size_t>(l)];
          std::memcpy(at + 8 * l, &d, 8);
        } else {
          const float f = static_cast<float>(lanes[static_cast<size_t>(l)]);
          std::memcpy(at + 4 * l, &f, 4);
        }
      }
    }
    if (!call(perSample, static_cast<int>(n))) return faulted();
    std::printf("%ld", n);
    for (const wb::CodeIo& io : code->GetOutputs()) {
      const CVar* var = code->FindVar(io.name);
      const BYTE* at = block.get() + var->GetOffset();
      std::printf(" %s", io.name.GetString());
      for (int l = 0; l < 4; ++l) {
        if (var->GetType() == VAR_DOUBLE) {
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
    std::printf("\n");
  }
  return 0;
}

}  // namespace

WB_COMMAND("dsp translate", "[--target x64|x86] FILE|-",
           "translate a DSP text into assembler text (checked by assembling it)", RunTranslate);
WB_COMMAND("dsp run", "FILE|- [--samples N] [--rate R] [--in NAME=V[,V...]]...",
           "run a DSP text sample by sample and print its stream outputs' lanes", RunDsp);
