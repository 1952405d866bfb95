// Every instruction form of the data file, for both targets, against GNU as as the oracle.
//
// The cases are generated from the form table (which the build generates from
// compiler/asm/data/instructions.tsv): for each form a register case, an address case and a
// variable case where the form takes them, kept only when the assembler picks that very form
// for them (an earlier form of the mnemonic may take the same operands). Address cases use a base
// with a scaled index and a 32-bit displacement, and a bare absolute address. Each case is assembled
// by us and, in Intel syntax, by `as --32` or `as --64` in a temporary folder; every case sits
// in its own 512-byte slot of the object's .text, filled with 0xCC, so the bytes of a case are
// the start of its slot.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/asm/AsmInstructions.h"
#include "tests/compiler/asm/AsmTestUtil.h"

namespace wb::test {
namespace {

namespace fs = std::filesystem;
using K = AsmOperandKind;

enum class Cls { Reg32, Reg64, Xmm, Cl, Mem, Abs, Var, Imm32, Imm64, Imm8, Pred, Label, St, St0 };

bool Accepts(K k, Cls c) {
  const bool memKind = k == K::M || k == K::RM || k == K::QM || k == K::AM || k == K::XM;
  switch (c) {
    case Cls::Reg32: return k == K::R || k == K::A || k == K::RM || k == K::AM;
    case Cls::Reg64: return k == K::Q || k == K::A || k == K::QM || k == K::AM;
    case Cls::Xmm: return k == K::X || k == K::XM;
    case Cls::Cl: return k == K::CL || memKind;  // "cl" is also a free name, so a variable
    case Cls::Mem:
    case Cls::Abs:
    case Cls::Var: return memKind;
    case Cls::Imm32: return k == K::I || k == K::I64;
    case Cls::Imm64: return k == K::I64;
    case Cls::Imm8: return k == K::I || k == K::I64 || k == K::I8;
    case Cls::Pred: return k == K::I || k == K::I64 || k == K::I8 || k == K::P;
    case Cls::Label: return k == K::L || memKind;
    case Cls::St: return k == K::ST;
    case Cls::St0: return k == K::ST || k == K::ST0;
  }
  return false;
}

bool FormApplies(const AsmForm& f, bool x64) {
  return f.target == AsmTarget::Any || (f.target == AsmTarget::X64) == x64;
}

// The form the assembler takes for operands of these classes (the first that accepts them).
const AsmForm* Picked(const AsmForm& row, const std::vector<Cls>& cls, bool x64) {
  for (const AsmMnemonic& m : AsmMnemonics()) {
    if (std::string_view(m.name) != row.mnemonic) continue;
    for (const AsmForm& f : AsmFormsOf(m)) {
      if (!FormApplies(f, x64) || f.operandCount != cls.size()) continue;
      bool ok = true;
      for (size_t i = 0; i < cls.size() && ok; ++i) ok = Accepts(f.operands[i], cls[i]);
      if (ok) return &f;
    }
  }
  return nullptr;
}

Cls RegisterClass(K k, bool x64) {
  switch (k) {
    case K::R: case K::RM: return Cls::Reg32;
    case K::Q: case K::QM: return Cls::Reg64;
    case K::A: case K::AM: return x64 ? Cls::Reg64 : Cls::Reg32;
    case K::X: case K::XM: return Cls::Xmm;
    case K::CL: return Cls::Cl;
    case K::M: return Cls::Mem;
    case K::I: return Cls::Imm32;
    case K::I64: return Cls::Imm64;
    case K::I8: return Cls::Imm8;
    case K::P: return Cls::Pred;
    case K::L: return Cls::Label;
    case K::ST: return Cls::St;
    case K::ST0: return Cls::St0;
    case K::None: break;
  }
  return Cls::Mem;
}

struct Case {
  std::string ours;
  std::string gas;
  std::string title;
  std::string note;  // a deliberate difference from as: the bytes are not compared
};

// Where this assembler deliberately encodes differently from as: one line each.
std::string Difference(const AsmForm& f, const std::vector<Cls>& cls, bool x64) {
  const std::string_view m = f.mnemonic;
  if (m == "mov" && f.encoding == AsmEncoding::ModRM && f.trailing == AsmTrailing::Imm32 && cls[0] != Cls::Mem &&
      cls[0] != Cls::Var)
    return "mov r32, imm32 takes the ModRM form C7 /0 id; as takes the shorter B8+r id";
  if ((m == "inc" || m == "dec") && !x64 && (cls[0] == Cls::Reg32 || cls[0] == Cls::Reg64))
    return "inc and dec take the ModRM form FF /0, FF /1 on x86 too; as takes the one-byte 40+r, 48+r";
  return "";
}

const char* const kRegNames[3][8] = {{"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
                                     {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"},
                                     {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"}};

std::string WidthWord(const AsmForm& f, bool x64) {
  const std::string_view m = f.mnemonic;
  if (x64 && (m == "push" || m == "pop" || m == "call" || m == "jmp")) return "qword ptr ";
  switch (f.memWidth) {
    case 1: return "byte ptr ";
    case 4: return "dword ptr ";
    case 8: return "qword ptr ";
    case 16: return "xmmword ptr ";
  }
  return "";
}

bool MakeCase(const AsmForm& f, const std::vector<Cls>& cls, bool x64, int index, Case& out) {
  if (Picked(f, cls, x64) != &f) return false;
  const int regs[2] = {3, 6};  // ebx / esi, xmm3 / xmm6
  std::string ours = std::string(f.mnemonic) + " ", gas;
  std::vector<std::string> gasOps;
  const std::string label = "far" + std::to_string(index);
  bool hasLabel = false;
  const int instructionLength = f.byteCount + 4;  // for the raw-displacement forms
  for (size_t i = 0; i < cls.size(); ++i) {
    const int r = regs[i < 2 ? i : 1];
    std::string o, g;
    switch (cls[i]) {
      case Cls::Reg32:
        o = kRegNames[1][r];
        g = f.memWidth == 1 ? kRegNames[0][r] : kRegNames[1][r];
        // "jmp ebx" jumps to rbx on x64: as spells it with the 64-bit name, the bytes are equal.
        if (x64 && std::string_view(f.mnemonic) == "jmp") g = kRegNames[2][r];
        break;
      case Cls::Reg64: o = g = kRegNames[2][r]; break;
      case Cls::Xmm: o = g = "xmm" + std::to_string(r); break;
      case Cls::Cl: o = g = "cl"; break;
      case Cls::Mem:
        o = x64 ? "[rbx+rdi*4+305419896]" : "[ebx+edi*4+305419896]";
        g = WidthWord(f, x64) + (x64 ? "[rbx+rdi*4+0x12345678]" : "[ebx+edi*4+0x12345678]");
        break;
      case Cls::Abs:  // a bare address, absolute on both targets
        o = "[305419896]";
        g = WidthWord(f, x64) + "[0x12345678]";
        break;
      case Cls::Var:
        o = "v[3]";  // an implicit float variable: element 3 is byte 12
        g = WidthWord(f, x64) + (x64 ? "[rbp+0x100c]" : "[ebp+0x100c]");
        break;
      case Cls::Imm32:
        o = "305419896";
        g = f.encoding == AsmEncoding::Direct && f.bytes[0] != 0x68
                ? ".+(" + std::to_string(instructionLength) + "+0x12345678)"  // a raw rel32
                : "0x12345678";
        break;
      case Cls::Imm64: o = g = "0x123456789abcdef0"; break;
      case Cls::Imm8: o = g = "0x1b"; break;
      case Cls::Pred: o = g = "5"; break;
      case Cls::Label:
        o = g = label;
        hasLabel = true;
        break;
      case Cls::St: o = g = "st(3)"; break;
      case Cls::St0: o = g = "st(0)"; break;
    }
    ours += (i ? ", " : "") + o;
    gasOps.push_back(g);
  }
  ours += ";";
  std::string mnemonic = f.mnemonic;
  if (mnemonic.rfind("df", 0) == 0) mnemonic = mnemonic.substr(1);  // the double-width twins
  if (f.trailing == AsmTrailing::FixedByte) {                        // compares naming a predicate
    mnemonic = f.bytes[0] == 0x66 ? "cmppd" : "cmpps";
    gasOps.push_back(std::to_string(f.fixedByte));
  }
  if (f.trailing == AsmTrailing::Imm64) mnemonic = "movabs";
  if (f.encoding == AsmEncoding::ModRM && f.rm != kFieldNone && f.reg == kFieldFirst) gas = "{load} ";
  if (f.encoding == AsmEncoding::ModRM && f.reg == kFieldSecond) gas = "{store} ";
  gas += mnemonic;
  for (size_t i = 0; i < gasOps.size(); ++i) gas += (i ? ", " : " ") + gasOps[i];
  if (hasLabel) {
    for (int i = 0; i < 200; ++i) {
      ours += " cdq;";
      gas += "\ncdq";
    }
    ours += " " + label + ":";
    gas += "\n" + label + ":";
  }
  out.ours = ours;
  out.gas = gas;
  out.title = std::string(x64 ? "x64: " : "x86: ") + f.mnemonic + " " +
              (f.operandCount ? "" : "none");
  for (int i = 0; i < f.operandCount; ++i) out.title += (i ? "," : "") + std::string(AsmOperandKindName(f.operands[i]));
  out.note = Difference(f, cls, x64);
  return true;
}

std::vector<Case> Cases(bool x64) {
  std::vector<Case> cases;
  for (const AsmForm& f : AsmForms()) {
    if (!FormApplies(f, x64)) continue;
    std::vector<Cls> regs;
    int memPos = -1;
    for (int i = 0; i < f.operandCount; ++i) {
      const K k = f.operands[i];
      regs.push_back(RegisterClass(k, x64));
      if (memPos < 0 && (k == K::M || k == K::RM || k == K::QM || k == K::AM || k == K::XM)) memPos = i;
    }
    Case c;
    if (memPos < 0 || f.operands[memPos] != K::M)
      if (MakeCase(f, regs, x64, static_cast<int>(cases.size()), c)) cases.push_back(c);
    if (memPos >= 0)
      for (Cls mem : {Cls::Mem, Cls::Abs, Cls::Var}) {
        std::vector<Cls> cls = regs;
        cls[memPos] = mem;
        if (MakeCase(f, cls, x64, static_cast<int>(cases.size()), c)) cases.push_back(c);
      }
  }
  return cases;
}

constexpr size_t kSlot = 512;

// Assembles the cases with GNU as; the .text bytes, or an empty vector with the reason in error.
std::vector<uint8_t> GnuAssemble(const std::vector<Case>& cases, bool x64, std::string& error) {
  const fs::path dir = fs::temp_directory_path() / ("wb-asm-oracle-" + std::to_string(getpid()) + (x64 ? "-64" : "-32"));
  fs::create_directories(dir);
  {
    std::ofstream s(dir / "cases.s");
    s << ".intel_syntax noprefix\n.text\n";
    for (const Case& c : cases) s << c.gas << "\n.balign " << kSlot << ", 0xcc\n";
  }
  const std::string cmd = "cd '" + dir.string() + "' && as " + (x64 ? "--64" : "--32") +
                          " -o cases.o cases.s 2> as.log && objcopy -O binary -j .text cases.o cases.bin";
  std::vector<uint8_t> bytes;
  if (std::system(cmd.c_str()) != 0) {
    std::ifstream log(dir / "as.log");
    std::stringstream text;
    text << log.rdbuf();
    error = "as failed:\n" + text.str().substr(0, 4000);
  } else {
    std::ifstream bin(dir / "cases.bin", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  return bytes;
}

bool HaveGnuAs() { return std::system("as --version > /dev/null 2>&1") == 0; }

class AsmGnuAs : public ::testing::TestWithParam<bool> {};

TEST_P(AsmGnuAs, EveryFormMatchesTheOracle) {
  if (!HaveGnuAs()) GTEST_SKIP() << "GNU as is not installed (scripts/install-deps installs binutils)";
  const bool x64 = GetParam();
  const std::vector<Case> cases = Cases(x64);
  ASSERT_GT(cases.size(), 300u);
  std::string error;
  const std::vector<uint8_t> gas = GnuAssemble(cases, x64, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(gas.size(), cases.size() * kSlot);
  int compared = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.title + ": " + c.ours.substr(0, 80) + " / as: " + c.gas.substr(0, 80));
    Assembled a = Assemble(c.ours, x64 ? CODE_TARGET_X64 : CODE_TARGET_X86);
    ASSERT_TRUE(a.debug.empty()) << a.debug;
    a.code->SetVarOffset("v", 0x1000);
    if (!c.note.empty()) continue;
    const int n = a.code->GetStageSize(1);
    std::string expected;
    for (int k = 0; k < n; ++k) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%s%02x", k ? " " : "", gas[i * kSlot + k]);
      expected += buf;
    }
    EXPECT_EQ(Hex(*a.code), expected);
    if (static_cast<size_t>(n) < kSlot) {
      EXPECT_EQ(gas[i * kSlot + n], 0xcc) << "as encodes it longer";
    }
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

INSTANTIATE_TEST_SUITE_P(Targets, AsmGnuAs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "x64" : "x86"; });

// The x86 target never emits a REX prefix: every form that starts with 0x48 is x64-only.
TEST(AsmForms, RexFormsAreX64Only) {
  for (const AsmForm& f : AsmForms())
    if (f.byteCount > 1 && f.bytes[0] == 0x48) {
      EXPECT_EQ(f.target, AsmTarget::X64) << f.mnemonic << " " << f.opcode;
    }
}

}  // namespace
}  // namespace wb::test
