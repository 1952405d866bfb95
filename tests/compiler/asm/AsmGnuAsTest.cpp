// Every instruction form of the data file, for both targets, against GNU as as the oracle.
//
// The cases are generated from the form table (which the build generates from
// compiler/asm/data/instructions.tsv): for each form a register case, an address case and a
// variable case where the form takes them, kept only when the assembler picks that very form
// for them (an earlier form of the mnemonic may take the same operands). Address cases use a base
// with a scaled index and a 32-bit displacement, a displacement with a scaled index and no base (a
// table read), and a bare absolute address. On x86 every case with a register of the A kinds or a
// memory operand also comes spelled with the 64-bit register names, as the stream kinds' texts
// write it for both targets, against as given the 32-bit names. Each case is assembled
// by us and, in Intel syntax, by `as --32` or `as --64` in a temporary folder; every case sits
// in its own 512-byte slot of the object's .text, filled with 0xCC, so the bytes of a case are
// the start of its slot.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/asm/AsmInstructions.h"
#include "compiler/asm/Disassembler.h"
#include "tests/support/Objdump.h"
#include "tests/compiler/asm/AsmTestUtil.h"

namespace wb::test {
namespace {

namespace fs = std::filesystem;
using K = AsmOperandKind;

enum class Cls { Reg32, Reg64, Xmm, Cl, Mem, Table, Abs, Var, Imm32, Imm64, Imm8, Pred, Label, St, St0 };

bool Accepts(K k, Cls c) {
  const bool memKind = k == K::M || k == K::RM || k == K::QM || k == K::AM || k == K::XM;
  switch (c) {
    case Cls::Reg32: return k == K::R || k == K::A || k == K::RM || k == K::AM;
    case Cls::Reg64: return k == K::Q || k == K::A || k == K::QM || k == K::AM;
    case Cls::Xmm: return k == K::X || k == K::XM;
    case Cls::Cl: return k == K::CL || memKind;  // "cl" is also a free name, so a variable
    case Cls::Mem:
    case Cls::Table:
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

struct AsmGnuAsCase {
  std::string ours;
  std::string gas;
  std::string title;
  std::string note;  // a deliberate difference from as: the bytes are not compared
};

// Where this assembler deliberately encodes differently from as: one line each.
std::string Difference(const AsmForm& f, const std::vector<Cls>& cls, bool x64) {
  const std::string_view m = f.mnemonic;
  if (m == "mov" && f.encoding == AsmEncoding::ModRM && f.trailing == AsmTrailing::Imm32 && cls[0] != Cls::Mem &&
      cls[0] != Cls::Table && cls[0] != Cls::Var)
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

// `wide` (x86 only): the registers of the A kinds and of memory operands spelled with their 64-bit
// names in our text; as gets the 32-bit names, whose bytes they must give.
bool MakeCase(const AsmForm& f, const std::vector<Cls>& cls, bool x64, int index, AsmGnuAsCase& out, bool wide = false) {
  if (Picked(f, cls, x64) != &f) return false;
  const bool memoryRegisters = x64 || wide;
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
        o = kRegNames[wide && (f.operands[i] == K::A || f.operands[i] == K::AM) ? 2 : 1][r];
        g = f.memWidth == 1 ? kRegNames[0][r] : kRegNames[1][r];
        // "jmp ebx" jumps to rbx on x64: as spells it with the 64-bit name, the bytes are equal.
        if (x64 && std::string_view(f.mnemonic) == "jmp") g = kRegNames[2][r];
        break;
      case Cls::Reg64: o = g = kRegNames[2][r]; break;
      case Cls::Xmm: o = g = "xmm" + std::to_string(r); break;
      case Cls::Cl: o = g = "cl"; break;
      case Cls::Mem:
        o = memoryRegisters ? "[rbx+rdi*4+305419896]" : "[ebx+edi*4+305419896]";
        g = WidthWord(f, x64) + (x64 ? "[rbx+rdi*4+0x12345678]" : "[ebx+edi*4+0x12345678]");
        break;
      case Cls::Table:  // no base: absolute on both targets
        o = memoryRegisters ? "[305419896+rdi*4]" : "[305419896+edi*4]";
        g = WidthWord(f, x64) + (x64 ? "[0x12345678+rdi*4]" : "[0x12345678+edi*4]");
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
  out.title = std::string(x64 ? "x64: " : wide ? "x86 (64-bit names): " : "x86: ") + f.mnemonic + " " +
              (f.operandCount ? "" : "none");
  for (int i = 0; i < f.operandCount; ++i) out.title += (i ? "," : "") + std::string(AsmOperandKindName(f.operands[i]));
  out.note = Difference(f, cls, x64);
  return true;
}

std::vector<AsmGnuAsCase> Cases(bool x64) {
  std::vector<AsmGnuAsCase> cases;
  for (const AsmForm& f : AsmForms()) {
    if (!FormApplies(f, x64)) continue;
    std::vector<Cls> regs;
    int memPos = -1;
    for (int i = 0; i < f.operandCount; ++i) {
      const K k = f.operands[i];
      regs.push_back(RegisterClass(k, x64));
      if (memPos < 0 && (k == K::M || k == K::RM || k == K::QM || k == K::AM || k == K::XM)) memPos = i;
    }
    // On x86 a case that names a register of the A kinds or a memory register comes twice: with
    // the 32-bit names and with the 64-bit ones.
    const auto add = [&](const std::vector<Cls>& cls) {
      AsmGnuAsCase c;
      if (!MakeCase(f, cls, x64, static_cast<int>(cases.size()), c)) return;
      cases.push_back(c);
      bool named = false;
      for (size_t i = 0; i < cls.size(); ++i)
        named |= cls[i] == Cls::Mem || cls[i] == Cls::Table ||
                 (cls[i] == Cls::Reg32 && (f.operands[i] == K::A || f.operands[i] == K::AM));
      if (!x64 && named && MakeCase(f, cls, x64, static_cast<int>(cases.size()), c, true)) cases.push_back(c);
    };
    if (memPos < 0 || f.operands[memPos] != K::M) add(regs);
    if (memPos >= 0)
      for (Cls mem : {Cls::Mem, Cls::Table, Cls::Abs, Cls::Var}) {
        std::vector<Cls> cls = regs;
        cls[memPos] = mem;
        add(cls);
      }
  }
  return cases;
}

constexpr size_t kSlot = 512;

// Assembles the cases with GNU as; the .text bytes, or an empty vector with the reason in error.
std::vector<uint8_t> GnuAssemble(const std::vector<AsmGnuAsCase>& cases, bool x64, std::string& error) {
  const fs::path dir = fs::temp_directory_path() / ("wb-asm-oracle-" + std::to_string(getpid()) + (x64 ? "-64" : "-32"));
  fs::create_directories(dir);
  {
    std::ofstream s(dir / "cases.s");
    s << ".intel_syntax noprefix\n.text\n";
    for (const AsmGnuAsCase& c : cases) s << c.gas << "\n.balign " << kSlot << ", 0xcc\n";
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
  const std::vector<AsmGnuAsCase> cases = Cases(x64);
  ASSERT_GT(cases.size(), 300u);
  std::string error;
  const std::vector<uint8_t> gas = GnuAssemble(cases, x64, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(gas.size(), cases.size() * kSlot);
  int compared = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const AsmGnuAsCase& c = cases[i];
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

// ---------------------------------------------------------------------------------------------
// The disassembler against GNU objdump, on the bytes our assembler produces for every case above.
// Both texts are brought to one form first: lower case, no size words, numbers in decimal,
// general registers by their 32-bit names (the listing names memory bases that way), branch
// targets as addresses, objdump's compare pseudo-mnemonics as cmpps/cmppd with the predicate, the
// implicit st(0) and the lone st(1) of the x87 register forms left out, and the mnemonics that
// the assembler spells differently (dfld for fld with a qword, cmovna for cmovbe ...) mapped.

std::string Lower(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

long long Number(const std::string& t, bool& ok) {
  ok = false;
  if (t.empty()) return 0;
  const bool negative = t[0] == '-';
  const std::string digits = negative ? t.substr(1) : t;
  if (digits.empty()) return 0;
  const bool hex = digits.rfind("0x", 0) == 0;
  for (size_t i = hex ? 2 : 0; i < digits.size(); ++i)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(digits[i])) : std::isdigit(static_cast<unsigned char>(digits[i])))) return 0;
  ok = true;
  const unsigned long long v = std::stoull(hex ? digits.substr(2) : digits, nullptr, hex ? 16 : 10);
  return negative ? -static_cast<long long>(v) : static_cast<long long>(v);
}

std::string Register32(const std::string& t) {
  static const char* const wide[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
  for (int i = 0; i < 8; ++i)
    if (t == wide[i]) return kRegNames[1][i];
  return t;
}

std::string Part(const std::string& t) {
  bool ok = false;
  const long long n = Number(t, ok);
  if (ok) return std::to_string(n);
  const size_t star = t.find('*');
  if (star != std::string::npos) {
    const std::string scale = t.substr(star + 1);
    return Register32(t.substr(0, star)) + (scale == "1" ? "" : "*" + scale);
  }
  if (t == "st") return "st(0)";
  return Register32(t);
}

std::string Operand(std::string t) {
  if (t.rfind("ds:", 0) == 0) t = "[" + t.substr(3) + "]";
  if (t.empty() || t[0] != '[') return Part(t);
  std::string inner = t.substr(1, t.size() - 2), out;
  for (size_t at = inner.find('-'); at != std::string::npos; at = inner.find('-', at + 2))
    if (at > 0 && inner[at - 1] != '+') inner.insert(at, "+");
  std::stringstream parts(inner);
  std::string part;
  while (std::getline(parts, part, '+')) {
    const std::string p = Part(part);
    if (p == "0") continue;
    out += (out.empty() ? "" : "+") + p;
  }
  return "[" + out + "]";
}

// "mnemonic op,op" (ours ends in ";"), at `address`, `length` bytes long.
std::string Normal(std::string text, bool ours, long long address, int length) {
  text = Lower(text);
  if (!text.empty() && text.back() == ';') text.pop_back();
  for (const char* word : {"xmmword ptr ", "tbyte ptr ", "qword ptr ", "dword ptr ", "word ptr ", "byte ptr "})
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word)) text.erase(at, std::strlen(word));
  for (const char* cut : {" <", " #"}) {
    const size_t at = text.find(cut);
    if (at != std::string::npos) text.erase(at);
  }
  const size_t space = text.find(' ');
  std::string m = text.substr(0, space);
  std::vector<std::string> ops;
  if (space != std::string::npos) {
    std::string rest = text.substr(space + 1), op;
    int depth = 0;
    for (char c : rest) {
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == ',' && depth == 0) {
        ops.push_back(op);
        op.clear();
      } else if (c != ' ' || depth) {
        op += c;
      }
    }
    if (!op.empty()) ops.push_back(op);
  }
  for (std::string& o : ops) o = Operand(o);
  static const std::map<std::string, std::string> kAlias = {
      {"movabs", "mov"}, {"cmovna", "cmovbe"}, {"cmovpo", "cmovnp"}, {"cmovnl", "cmovge"}, {"jc", "jb"}};
  if (kAlias.count(m)) m = kAlias.at(m);
  if (ours && m.size() > 2 && m[0] == 'd' && m[1] == 'f') m = m.substr(1);
  static const char* const kPredicates[] = {"eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord"};
  for (int p = 0; p < 8; ++p)
    for (const char* suffix : {"ps", "pd"})
      if (m == std::string("cmp") + kPredicates[p] + suffix) {
        m = std::string("cmp") + suffix;
        ops.push_back(std::to_string(p));
      }
  const bool branch = (m[0] == 'j' || m == "call") && ops.size() == 1 && ops[0][0] != '[' &&
                      (std::isdigit(static_cast<unsigned char>(ops[0][0])) || ops[0][0] == '-');
  if (branch && ours) ops[0] = std::to_string(address + length + std::stoll(ops[0]));
  if (m[0] == 'f') {
    ops.erase(std::remove(ops.begin(), ops.end(), "st(0)"), ops.end());
    if (ops.size() == 1 && ops[0] == "st(1)") ops.clear();
  }
  if (m == "xchg") std::sort(ops.begin(), ops.end());
  std::string out = m;
  for (size_t i = 0; i < ops.size(); ++i) out += (i ? "," : " ") + ops[i];
  return out;
}

class DisassemblerObjdump : public ::testing::TestWithParam<bool> {};

TEST_P(DisassemblerObjdump, EveryFormListsAsObjdumpReadsIt) {
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed (scripts/install-deps installs binutils)";
  const bool x64 = GetParam();
  const int target = x64 ? CODE_TARGET_X64 : CODE_TARGET_X86;
  const std::vector<AsmGnuAsCase> cases = Cases(x64);
  // The first instruction of every case, one after the other: objdump reads them in step.
  std::vector<unsigned char> all;
  std::vector<std::string> ours(cases.size());
  std::vector<unsigned> starts(cases.size());
  std::vector<int> lengths(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    Assembled a = Assemble(cases[i].ours, target);
    a.code->SetVarOffset("v", 0x1000);
    const BYTE* code = a.code->GetStageCode(1);
    const BYTE* cursor = code;
    ours[i] = DisassembleInstruction(cursor, code + a.code->GetStageSize(1) - 1, target).str();
    lengths[i] = static_cast<int>(cursor - code);
    ASSERT_GT(lengths[i], 0) << ours[i];
    ASSERT_LE(lengths[i], a.code->GetStageSize(1)) << ours[i];
    starts[i] = static_cast<unsigned>(all.size());
    all.insert(all.end(), code, code + lengths[i]);
  }
  std::map<unsigned, std::string> theirs;
  for (const wbtest::Instruction& in : wbtest::Objdump(all.data(), all.size(), x64)) theirs[in.offset] = in.text;
  int compared = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const unsigned at = starts[i];
    SCOPED_TRACE(cases[i].title + ": " + cases[i].ours.substr(0, 60) + " listed as " + ours[i]);
    ASSERT_TRUE(theirs.count(at));
    EXPECT_EQ(Normal(ours[i], true, at, lengths[i]), Normal(theirs[at], false, at, 0)) << theirs[at];
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

INSTANTIATE_TEST_SUITE_P(Targets, DisassemblerObjdump, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "x64" : "x86"; });

// The listing's own cases: the line layout, the count limit, truncation and unknown opcodes.
TEST(Disassembler, ListingLinesLimitsAndErrors) {
  struct AsmGnuAsCase {
    std::vector<unsigned char> bytes;
    std::string line;
  } cases[] = {
      {{0x66, 0x0F, 0x58, 0xC1}, "addpd xmm0,xmm1;              \t// 66 0f 58 c1\r\n"},
      {{0x48, 0xB8, 1, 0, 0, 0, 0, 0, 0, 0}, "mov rax,1;                    \t// 48 b8 01 00 00 00 00 00 00 00\r\n"},
      {{0x0F, 0x85, 0xF0, 0xFF, 0xFF, 0xFF}, "jne -16;                      \t// 0f 85 f0 ff ff ff\r\n"},
      {{0xF3, 0x0F, 0x11, 0xC1}, "movss xmm1,xmm0;              \t// f3 0f 11 c1\r\n"},
      {{0x8A, 0x0B}, "mov cl,[ebx];                 \t// 8a 0b\r\n"},
      {{0xDE, 0xC1}, "faddp;                        \t// de c1\r\n"},
      {{0xDE, 0xC2}, "faddp st(2),st(0);            \t// de c2\r\n"},
      {{0x66, 0x0F, 0x72, 0xF1, 0x03}, "pslld xmm1,3;                 \t// 66 0f 72 f1 03\r\n"},
      {{0x0F, 0x28, 0x45, 0xF0}, "movaps xmm0,[ebp+-16];        \t// 0f 28 45 f0\r\n"},  // mod 1: an 8-bit displacement
      {{0xF4, 0x01}, "\r\n<-ERROR->\r\nf4 01 \r\n\r\n\r\n\r\n\r\n\r\n"},
      // The no-operations that pad the engine's rewritten copies of linked code.
      {{0x90}, "nop;                          \t// 90\r\n"},
      {{0x0F, 0x1F, 0x00}, "nop [eax];                    \t// 0f 1f 00\r\n"},
      {{0x0F, 0x1F, 0x40, 0x00}, "nop [eax];                    \t// 0f 1f 40 00\r\n"},
      {{0x0F, 0x1F, 0x44, 0x00, 0x00}, "nop [eax+eax];                \t// 0f 1f 44 00 00\r\n"},
      {{0x0F, 0x1F, 0x80, 0, 0, 0, 0}, "nop [eax];                    \t// 0f 1f 80 00 00 00 00\r\n"},
      {{0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}, "nop [eax+eax];                \t// 0f 1f 84 00 00 00 00 00\r\n"},
      // The one prefix before a register form written in place of a longer one, and the REX
      // bits that name the registers from 8 up that hold kept slots.
      {{0x40, 0x0F, 0x28, 0xC1}, "movaps xmm0,xmm1;             \t// 40 0f 28 c1\r\n"},
      {{0x3E, 0x40, 0x0F, 0x59, 0xC1}, "mulps xmm0,xmm1;              \t// 3e 40 0f 59 c1\r\n"},
      {{0x3E, 0x44, 0x0F, 0x28, 0xC9}, "movaps xmm9,xmm1;             \t// 3e 44 0f 28 c9\r\n"},
      {{0x41, 0x0F, 0xC2, 0xC7, 0x01}, "cmpps xmm0,xmm15,1;           \t// 41 0f c2 c7 01\r\n"},
      {{0x41, 0x54}, "push r12;                     \t// 41 54\r\n"},
      {{0x0F, 0x28}, "<-ERROR->\r\n"},
  };
  for (const AsmGnuAsCase& c : cases) {
    const std::string got = DisassembleToText(c.bytes.data(), static_cast<int>(c.bytes.size()), 0, 10, CODE_TARGET_X64).str();
    EXPECT_EQ(got, c.line);
  }
  const unsigned char push[] = {0x50};
  EXPECT_EQ(DisassembleToText(push, 1, 0, 1, CODE_TARGET_X64).str().substr(0, 10), "push rax; ");
  EXPECT_EQ(DisassembleToText(push, 1, 0, 1, CODE_TARGET_X86).str().substr(0, 10), "push eax; ");
  // Three instructions listed from the second, at most one: the rest is counted in bytes.
  const unsigned char three[] = {0x99, 0x0F, 0x31, 0xC3};
  EXPECT_EQ(DisassembleToText(three, 4, 1, 1).str(),
            "rdtsc;                        \t// 0f 31\r\n// there are 1 more machine codes\r\n");
}

}  // namespace
}  // namespace wb::test
