// AssembleCode and the assembler's working state: run the grammar over a text, resolve the
// label references of each stage, and create the variables, inputs and outputs of declarations.
#include "compiler/asm/Assembler.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "code/CodeNames.h"
#include "code/ConnectorTypeIds.h"
#include "code/WaveTables.h"
#include "compiler/asm/AsmState.h"
#include "compiler/asm/Literals.h"

namespace wb {

namespace {
// The one lock of the assembler: one assembly at a time. It guards the two variables below.
std::mutex g_lock;
AsmState* g_running = nullptr;  // the state of the running assembly, null between assemblies
int g_lastErrorOffset = -1;     // where the last assembly's parse stopped matching
bool g_lastSucceeded = true;    // the last assembly parsed and resolved its labels
}  // namespace

AsmState& Asm() {
  assert(g_running && "the assembler's state is used outside AssembleCode");
  return *g_running;
}

int LastAsmErrorOffset() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lastErrorOffset;
}

bool LastAsmSucceeded() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lastSucceeded;
}

namespace {

// Connector type and direction of the stream declarations.
struct IoKind {
  const char* keyword;
  int type;
  bool isOutput;
  bool isDouble;
};
const IoKind kIoKinds[] = {
    {"streamin", ConnectorTypes::Stream, false, false},
    {"monoin", ConnectorTypes::Mono, false, false},
    {"polyin", ConnectorTypes::Poly, false, false},
    {"polyintin", ConnectorTypes::Poly, false, false},
    {"streamboolin", ConnectorTypes::StreamBoolean, false, false},
    {"polyboolin", ConnectorTypes::PolyBoolean, false, false},
    {"streamdoublein", ConnectorTypes::StreamDouble, false, true},
    {"monodoublein", ConnectorTypes::MonoDouble, false, true},
    {"polydoublein", ConnectorTypes::PolyDouble, false, true},
    {"streamout", ConnectorTypes::Stream, true, false},
    {"monoout", ConnectorTypes::Mono, true, false},
    {"polyout", ConnectorTypes::Poly, true, false},
    {"polyintout", ConnectorTypes::Poly, true, false},
    {"streamboolout", ConnectorTypes::StreamBoolean, true, false},
    {"polyboolout", ConnectorTypes::PolyBoolean, true, false},
    {"streamdoubleout", ConnectorTypes::StreamDouble, true, true},
    {"monodoubleout", ConnectorTypes::MonoDouble, true, true},
    {"polydoubleout", ConnectorTypes::PolyDouble, true, true},
};

// A literal read into its place. Floats and doubles are read as bits and copied: returned by a
// call on 32-bit x86 they would pass through the x87 stack, whose load turns a signalling NaN
// quiet, and the variable would not hold what its text says.
void ReadLiteral(const CString& text, float& value) {
  const uint32_t bits = ParseFloatLiteralBits(text);
  std::memcpy(&value, &bits, sizeof value);
}
void ReadLiteral(const CString& text, double& value) {
  const uint64_t bits = ParseDoubleLiteralBits(text);
  std::memcpy(&value, &bits, sizeof value);
}
void ReadLiteral(const CString& text, int32_t& value) { value = ParseIntLiteral(text); }

template <typename T, typename Array>
void FillArray(Array* var, const AsmDeclaration& d) {
  var->SetMode(d.mode);
  for (int lane = 0; lane < 4; ++lane) {
    T value;
    ReadLiteral(d.values[lane], value);
    var->SetLaneValue(lane, value);
  }
  // A missing "rand" bound gives 0 (low) and 1 (high).
  T low = T(0), high = T(1);
  if (!d.randomLow.IsEmpty()) ReadLiteral(d.randomLow, low);
  if (!d.randomHigh.IsEmpty()) ReadLiteral(d.randomHigh, high);
  var->SetRange(low, high);
}

int32_t ParseBoolMask(const CString& text) { return ParseIntLiteral(text) != 0 ? -1 : 0; }

// A float, double or int variable: an array filled lane by lane with its "rand" range, or a
// scalar with its four lane values.
template <typename ArrayVar, typename ScalarVar, typename T>
void AddValueVariable(CCompiledCode& code, const AsmDeclaration& d, bool isArray, int count) {
  if (isArray) {
    auto* var = new ArrayVar(&code, d.name, count);
    FillArray<T>(var, d);
    code.AddVar(var);
  } else {
    T lanes[4];
    for (int lane = 0; lane < 4; ++lane) ReadLiteral(d.values[lane], lanes[lane]);
    code.AddVar(new ScalarVar(&code, d.name, lanes[0], lanes[1], lanes[2], lanes[3]));
  }
}

}  // namespace

bool IsStreamDeclarationKeyword(std::string_view word) {
  for (const IoKind& io : kIoKinds)
    if (word == io.keyword) return true;
  return false;
}

void CreateDeclaredVariable(bool isArray) {
  AsmState& s = Asm();
  const AsmDeclaration& d = s.declaration;
  CCompiledCode& code = *s.code;
  const std::string_view kind = d.kind.view();
  const int inputIndex = static_cast<int>(code.GetInputs().size());
  const int count = isArray ? ParseIntLiteral(d.count) : 0;
  for (const IoKind& io : kIoKinds) {
    if (kind != io.keyword) continue;
    if (io.isDouble)
      code.AddVar(new CVarDouble(&code, d.name));
    else
      code.AddVar(new CVarFloat(&code, d.name));
    if (io.isOutput)
      code.AddOutput(d.name, io.type);
    else
      code.AddInput(d.name, io.type);
    return;
  }
  if (kind == "floatarrayin" || kind == "memin" || kind == "intarrayin") {
    wb::TArrayVar<float, VAR_FLOAT_ARRAY>* fvar = nullptr;
    if (kind == "intarrayin") {
      auto* var = new CVarIntArray(&code, d.name, count);
      var->SetMode(ARRAY_FROM_INPUT);
      var->SetInputIndex(inputIndex);
      code.AddVar(var);
    } else {
      fvar = new CVarFloatArray(&code, d.name, count);
      fvar->SetMode(ARRAY_FROM_INPUT);
      fvar->SetInputIndex(inputIndex);
      code.AddVar(fvar);
    }
    code.AddInput(d.name, kind == "floatarrayin" ? ConnectorTypes::FloatArray
                                 : kind == "memin"      ? ConnectorTypes::Mem
                                                        : ConnectorTypes::IntArray);
  } else if (kind == "memrefin") {
    auto* var = new CVarMemRef(&code, d.name);
    var->SetInputIndex(inputIndex);
    code.AddVar(var);
    code.AddInput(d.name, ConnectorTypes::Mem);
  } else if (kind == "memarrayrefin") {
    auto* var = new CVarMemArrayRef(&code, d.name);
    var->SetInputIndex(inputIndex);
    code.AddVar(var);
    code.AddInput(d.name, ConnectorTypes::MemArray);
  } else if (kind == "float") {
    AddValueVariable<CVarFloatArray, CVarFloat, float>(code, d, isArray, count);
  } else if (kind == "double") {
    AddValueVariable<CVarDoubleArray, CVarDouble, double>(code, d, isArray, count);
  } else if (kind == "int") {
    AddValueVariable<CVarIntArray, CVarInt, int32_t>(code, d, isArray, count);
  } else if (kind == "bool" && isArray) {
    // Lanes of all ones or zero; a bool array has no "rand" range.
    auto* var = new CVarIntArray(&code, d.name, count);
    var->SetMode(d.mode);
    for (int lane = 0; lane < 4; ++lane) var->SetLaneValue(lane, ParseBoolMask(d.values[lane]));
    code.AddVar(var);
  } else if (kind == "bool") {
    code.AddVar(new CVarInt(&code, d.name, ParseBoolMask(d.values[0]), ParseBoolMask(d.values[1]),
                            ParseBoolMask(d.values[2]), ParseBoolMask(d.values[3])));
  }
}

}  // namespace wb

void ResetAsmDeclaration() {
  AsmDeclaration& d = wb::Asm().declaration;
  d.name.Empty();
  for (CString& v : d.values) v = "0";
  d.count = "1";
  d.randomLow.Empty();
  d.randomHigh.Empty();
  d.mode = 0;
}

void AsmDeclarationBeginName(const CString& name) {
  ResetAsmDeclaration();
  wb::Asm().declaration.name = name;
}

void ResetAsmParse() {
  wb::AsmState& s = wb::Asm();
  s.archMask = 3;
  s.compatibilityMode = 0;
  s.knownNames.clear();
  s.declaredNames.clear();
  for (std::string_view name : wb::kWaveTableNames) s.knownNames.emplace(name);
}

bool AsmTargetMatches() {
  const wb::AsmState& s = wb::Asm();
  const int target = s.code ? s.code->GetTarget() : wb::kBuildCodeTarget;
  return (target & s.archMask) == target;
}

bool AsmIsX64Encoding() {
  const wb::AsmState& s = wb::Asm();
  const int target = s.code ? s.code->GetTarget() : wb::kBuildCodeTarget;
  return s.archMask == 2 || (target & s.archMask) == 2;
}

namespace {

// Writes label - field - 4 into every label reference; false when a label is not defined in the
// stage of its reference.
bool ResolveLabelReferences(CCompiledCode* code) {
  wb::AsmState& s = wb::Asm();
  for (const auto& ref : s.references) {
    const AsmLabel* found = nullptr;
    for (const auto& label : s.labels)
      if (label->stage == ref->stage && label->name == ref->name) {
        found = label.get();
        break;
      }
    if (!found) return false;  // the references after it are not looked at
    code->WriteInt32At(ref->stage, ref->offset, found->offset - ref->offset - 4);
  }
  return true;
}

}  // namespace

CCompiledCode* AssembleCode(const CString& text, int target) {
  std::lock_guard<std::mutex> guard(wb::g_lock);
  // A fresh state for this assembly; it is gone when the assembly returns (or throws).
  wb::AsmState state;
  struct Running {
    explicit Running(wb::AsmState* s) { wb::g_running = s; }
    ~Running() { wb::g_running = nullptr; }
  } running(&state);
  auto code = std::make_unique<CCompiledCode>();
  code->SetTarget(target);
  state.code = code.get();
  ResetAsmOperands();
  const bool ok = ParseAsmCode(text) && ResolveLabelReferences(code.get());
  if (!ok) code->Clear();
  wb::g_lastErrorOffset = state.errorOffset;
  wb::g_lastSucceeded = ok;
  // The caller owns the object from here on; nothing of the assembler points at it any more.
  return code.release();
}

namespace wb {

int FormatAsmCode(const CString& text, int target, std::vector<CTextColourRange>& spans) {
  std::lock_guard<std::mutex> guard(g_lock);
  AsmState state;
  struct Running {
    explicit Running(AsmState* s) { g_running = s; }
    ~Running() { g_running = nullptr; }
  } running(&state);
  // The statements' code goes into an object of its own, which is thrown away.
  CCompiledCode code;
  code.SetTarget(target);
  state.code = &code;
  const CString upToNul(text.GetString());
  CTokenSpanRecorder recorder(upToNul.GetString());
  state.spans = &recorder;
  ResetAsmOperands();
  const bool ok = ParseAsmCode(upToNul);
  spans.insert(spans.end(), recorder.Spans().begin(), recorder.Spans().end());
  return ok ? -1 : state.errorOffset;
}

}  // namespace wb
