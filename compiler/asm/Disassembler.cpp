// The disassembler: the tables of the instructions the assembler produces, and the listing. It
// also reads the forms the engine writes around linked code for x64 (a run's loop, its kept
// registers): REX prefixes with their register extensions (r8 to r15, xmm8 to xmm15), filler
// prefixes, lea, the short jumps and arithmetic with a byte immediate, ret with a count and ud2.
#include "compiler/asm/Disassembler.h"

#include <cstdint>
#include <cstring>

#include "compiler/asm/AsmOperands.h"

namespace wb {
namespace {

// A needed byte past the end; an opcode the tables do not know.
struct Truncated {};
// Both types are thrown from any depth of the decoding and end in DisassembleInstruction, which
// turns them into error text; this one adds a dump of the bytes.
struct Unknown {};

// Gp follows the operand size of the instruction (m_wide), while Gp64 is 64-bit without any
// prefix. The class matters only when the r/m operand is a register; a memory operand is written
// as its address alone.
enum class Cls { Gp, Gp64, Gp8, Xmm, St };

// The conditional jumps by condition code (0x70 + cc short, 0x0F 0x80 + cc near).
const char* const kJcc[16] = {"jo", "jno", "jc", "jae", "je", "jne", "jbe", "ja",
                              "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};

// Decodes a single instruction. The cursor is the caller's own variable, held by reference, so
// each byte taken moves it at once, even if decoding then throws. The prefix fields are not reset
// between instructions, so each instruction needs a new object.
class Decoder {
 public:
  // A target value other than CODE_TARGET_X86 is read as x64.
  Decoder(const BYTE*& cursor, const BYTE* last, int target)
      : m_p(cursor), m_last(last), m_x64(target != CODE_TARGET_X86) {}

  CString Instruction();

 private:
  // The end pointer is inclusive: the byte at m_last may still be read, and the cursor can get no
  // further than m_last + 1.
  BYTE Next() {
    if (m_p > m_last) throw Truncated();
    return *m_p++;
  }
  BYTE Peek() const {
    if (m_p > m_last) throw Truncated();
    return *m_p;
  }
  // Little-endian, collected unsigned so that the top byte can be shifted into the sign bit: FF FF
  // FF FF becomes -1.
  int32_t Imm32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Next()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  int64_t Imm64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Next()) << (8 * i);
    return static_cast<int64_t>(v);
  }
  CString Reg(int code, Cls c) const {
    // GetAsmRegisterName knows only codes 0 to 7, so the extended names are built here: code 9 is
    // "r9" with W set and "r9d" without.
    if (code >= 8) {  // a register that only a REX prefix reaches
      switch (c) {
        case Cls::Gp: return FormatString(m_wide ? "r%d" : "r%dd", code);
        case Cls::Gp64: return FormatString("r%d", code);
        case Cls::Gp8: return FormatString("r%db", code);
        case Cls::Xmm: return FormatString("xmm%d", code);
        case Cls::St: break;
      }
      return CString();
    }
    switch (c) {
      case Cls::Gp: return GetAsmRegisterName(code, m_wide ? 2 : 1);
      case Cls::Gp64: return GetAsmRegisterName(code, 2);
      case Cls::Gp8: return GetAsmRegisterName(code, 0);
      case Cls::Xmm: return GetAsmRegisterName(code, 3);
      case Cls::St: return GetAsmRegisterName(code, 4);
    }
    return CString();
  }
  // The class of the deliverable's pointer-width registers (push, pop, r/m64).
  Cls Pointer() const { return m_x64 ? Cls::Gp64 : Cls::Gp; }

  // Reads the ModRM byte (and SIB and displacement): the reg field and the r/m operand's text.
  CString ModRM(Cls rmClass, int& reg);
  // The reg field as an opcode extension: it selects the operation in group opcodes such as 0x81
  // or 0xFF. The byte is not consumed, because ModRM reads it again for the operand, and REX.R is
  // left out, as it does not extend an opcode.
  int PeekReg() const { return (Peek() >> 3) & 7; }

  CString Op(const char* mnemonic, const CString& operands) { return CString(mnemonic) + " " + operands + ";"; }
  // Takes an x64 REX prefix (0x40 to 0x4F) where one stands: its W, R, X and B bits hold for
  // the instruction that follows. The last of several counts, as for the processor.
  void TakeRex() {
    // Only x64 gives these byte values this meaning. As an example, 0x4C sets W and R: m_wide
    // becomes true and m_rexR 8, so a reg field of 1 names register 9.
    while (m_x64 && (Peek() & 0xF0) == 0x40) {
      const BYTE rex = Next();
      m_wide = (rex & 8) != 0;
      m_rexR = (rex & 4) ? 8 : 0;
      m_rexX = (rex & 2) ? 8 : 0;
      m_rexB = (rex & 1) ? 8 : 0;
    }
  }
  // Layouts.
  CString RegRm(const char* m, Cls reg, Cls rm) {
    int r = 0;
    // ModRM sets r, so it has to finish before Reg(r, ...) is evaluated; inside one expression
    // that order would not be guaranteed.
    const CString o = ModRM(rm, r);
    return Op(m, Reg(r, reg) + "," + o);
  }
  CString RmReg(const char* m, Cls rm, Cls reg) {
    int r = 0;
    const CString o = ModRM(rm, r);
    return Op(m, o + "," + Reg(r, reg));
  }
  // The reg field is dropped: callers use this layout where that field carries no operand, usually
  // after PeekReg has chosen the mnemonic from it.
  CString Rm(const char* m, Cls rm) {
    int r = 0;
    return Op(m, ModRM(rm, r));
  }
  CString RmImm8(const char* m, Cls rm) {
    int r = 0;
    // The immediate stands after the SIB byte and displacement, so the operand must be read
    // completely before Next takes it.
    const CString o = ModRM(rm, r);
    // Printed unsigned, 0 to 255. The sign-extended byte of opcode 0x83 is therefore handled apart
    // from this layout.
    return Op(m, o + FormatString(",%d", Next()));
  }
  CString RmImm32(const char* m, Cls rm) {
    int r = 0;
    const CString o = ModRM(rm, r);
    return Op(m, o + FormatString(",%d", Imm32()));
  }
  CString XmmXmmImm8(const char* m) {
    int r = 0;
    const CString o = ModRM(Cls::Xmm, r);
    return Op(m, Reg(r, Cls::Xmm) + "," + o + FormatString(",%d", Next()));
  }

  CString TwoByte();
  CString Table66();
  CString TableF2F3(bool f3);
  CString X87(BYTE first);

  const BYTE*& m_p;
  const BYTE* m_last;
  bool m_x64;
  bool m_wide = false;
  int m_rexR = 0, m_rexX = 0, m_rexB = 0;  // 8 where the REX prefix extends the field
};

// Undoes EmitModRM and accepts more than it writes. The bytes 84 88 10 00 00 00 split into mod 2,
// reg 0, r/m 4, then scale 4, index 1, base 0 and displacement 16, which reads "[eax+ecx*4+16]".
CString Decoder::ModRM(Cls rmClass, int& reg) {
  const BYTE m = Next();
  const int mod = m >> 6, rm = m & 7;
  reg = ((m >> 3) & 7) + m_rexR;
  // No SIB or displacement follows a register operand, so reading must stop here.
  if (mod == 3) return Reg(rm + m_rexB, rmClass);
  CAsmMemOperand mem;
  int base = -1, index = -1;
  // Under mod 0, r/m 5 is a 4-byte displacement without a base register.
  bool disp = mod == 2 || (mod == 0 && rm == 5);
  if (rm == 4) {
    const BYTE sib = Next();
    // The index is extended before it is compared with 4: plain 4 means no index, while 12 is the
    // real register r12.
    const int b = sib & 7, i = ((sib >> 3) & 7) + m_rexX;
    // The "no base" rule looks at the three bits before REX.B is added, so the prefix does not
    // turn this form into one with a base.
    if (mod == 0 && b == 5) disp = true;
    if (!(mod == 0 && b == 5)) base = b + m_rexB;
    if (i != 4) index = i;
    mem.m_scale = "1248"[sib >> 6];
  } else if (!(mod == 0 && rm == 5)) {
    base = rm + m_rexB;
  }
  if (disp) mem.m_disp = Imm32();
  // The assembler never writes mod 1, but other code may: its 8-bit displacement is read
  // (sign-extended) so that the next instruction starts where the processor starts it.
  if (mod == 1) mem.m_disp = static_cast<int8_t>(Next());
  // A missing register is -1 and passes this test. CAsmMemOperand can name codes 0 to 7 only, so
  // one register from 8 up sends the whole address to the text built below.
  if (base < 8 && index < 8) {
    if (base >= 0) mem.m_base = static_cast<uint8_t>(base);
    if (index >= 0) mem.m_index = static_cast<uint8_t>(index);
    return mem.ToText();
  }
  // A register from r8 up: its 64-bit name, the others as the assembler's operands name them.
  auto name = [](int code) { return code >= 8 ? FormatString("r%d", code) : GetAsmRegisterName(code, 1); };
  CString text;
  if (base >= 0) text = name(base);
  if (index >= 0) {
    if (!text.IsEmpty()) text += "+";
    text += name(index);
    if (mem.m_scale != '1') text += CString("*") + mem.m_scale;
  }
  // The format writes the sign itself, giving "[r12+8]" or "[r12-8]".
  if (mem.m_disp != 0) text += FormatString("%+d", mem.m_disp);
  return "[" + text + "]";
}

// Works through the bytes in their order in the code: filler, REX, opcode, operands. Opcodes with
// a meaning of their own are cases of the switch; those that carry a register or condition in
// their low bits are tested as ranges after it.
CString Decoder::Instruction() {
  // Indexed by the three bits that name the operation, taken from the opcode or from the ModRM reg
  // field. A null entry is an operation this listing does not name; the group opcodes check for it
  // before use.
  static const char* const kArith[8] = {"add", "or", nullptr, nullptr, "and", "sub", "xor", "cmp"};
  static const char* const kShift[8] = {nullptr, nullptr, nullptr, nullptr, "shl", "shr", nullptr, "sar"};
  // The filler prefixes (ds) that the engine's rewrites pad an instruction with change nothing:
  // the bytes show them, the text does not.
  while (Peek() == 0x3E) Next();
  TakeRex();
  const BYTE b = Next();
  switch (b) {
    case 0x01: case 0x09: case 0x21: case 0x29: case 0x31: case 0x39:
      // The operation sits in bits 3 to 5 of the opcode: 0x29 >> 3 is 5, "sub". Low bits of 1 make
      // r/m the destination, low bits of 3 the reg operand.
      return RmReg(kArith[b >> 3], Cls::Gp, Cls::Gp);
    case 0x03: case 0x0B: case 0x23: case 0x2B: case 0x33: case 0x3B:
      return RegRm(kArith[b >> 3], Cls::Gp, Cls::Gp);
    case 0x0F: return TwoByte();
    case 0x63: return RegRm("movsxd", Cls::Gp, Cls::Gp);
    case 0x66:
      // A REX prefix stands directly before the opcode, so after 0x66 it has to be looked for
      // again; the call above saw only the 0x66.
      TakeRex();
      if (Next() != 0x0F) throw Unknown();
      return Table66();
    case 0x68: return Op("push", FormatString("%d", Imm32()));
    case 0x69: {
      int r = 0;
      const CString o = ModRM(Cls::Gp, r);
      return Op("imul", Reg(r, Cls::Gp) + "," + o + FormatString(",%d", Imm32()));
    }
    case 0x81: {
      // Looked up by peeking, before RmImm32 consumes the same ModRM byte.
      const char* m = kArith[PeekReg()];
      if (!m) throw Unknown();
      return RmImm32(m, Cls::Gp);
    }
    case 0x83: {
      const char* m = kArith[PeekReg()];
      if (!m) throw Unknown();
      int r = 0;
      const CString o = ModRM(Cls::Gp, r);
      // This opcode sign-extends its byte, so F8 is shown as -8.
      return Op(m, o + FormatString(",%d", static_cast<int8_t>(Next())));
    }
    case 0x85: return RmReg("test", Cls::Gp, Cls::Gp);
    case 0x87: return RegRm("xchg", Cls::Gp, Cls::Gp);
    case 0x88: {
      int r = 0;
      return Op("mov", ModRM(Cls::Gp8, r) + ",cl");
    }
    case 0x89: return RmReg("mov", Cls::Gp, Cls::Gp);
    case 0x8A: {
      int r = 0;
      return Op("mov", "cl," + ModRM(Cls::Gp8, r));
    }
    case 0x8B: return RegRm("mov", Cls::Gp, Cls::Gp);
    case 0x8D: return RegRm("lea", Cls::Gp, Cls::Gp);
    case 0x8F:
      if (PeekReg() != 0) throw Unknown();
      return Rm("pop", Pointer());
    case 0x90: return "nop;";
    case 0x99: return "cdq;";
    case 0xC1: {
      const char* m = kShift[PeekReg()];
      if (!m) throw Unknown();
      return RmImm8(m, Cls::Gp);
    }
    case 0xC2: {
      // The low byte is read in a statement of its own, because two Next calls in one expression
      // have no fixed order: C2 08 00 gives "ret 8;".
      const int count = Next();
      return Op("ret", FormatString("%d", count | (Next() << 8)));
    }
    case 0xC3: return "ret;";
    case 0xC7:
      if (PeekReg() != 0) throw Unknown();
      return RmImm32("mov", Cls::Gp);
    case 0xD3: {
      const char* m = kShift[PeekReg()];
      if (!m) throw Unknown();
      int r = 0;
      return Op(m, ModRM(Cls::Gp, r) + ",cl");
    }
    // Call and jump distances are printed as stored, counted from the end of the instruction, and
    // are not turned into addresses: E8 10 00 00 00 is "call 16;".
    case 0xE8: return Op("call", FormatString("%d", Imm32()));
    case 0xE9: return Op("jmp", FormatString("%d", Imm32()));
    case 0xEB: return Op("jmp", FormatString("%d", static_cast<int8_t>(Next())));
    case 0xF2: case 0xF3:
      TakeRex();
      if (Next() != 0x0F) throw Unknown();
      return TableF2F3(b == 0xF3);
    case 0xF7:
      switch (PeekReg()) {
        // Of the operations listed here, only test has an immediate behind its operand.
        case 0: return RmImm32("test", Cls::Gp);
        case 4: return Rm("mul", Cls::Gp);
        case 5: return Rm("imul", Cls::Gp);
        case 7: return Rm("idiv", Cls::Gp);
      }
      throw Unknown();
    case 0xFF:
      switch (PeekReg()) {
        case 0: return Rm("inc", Cls::Gp);
        case 1: return Rm("dec", Cls::Gp);
        case 4: return Rm("jmp", Cls::Gp);
        // Call and push work on 64-bit operands in x64 code without REX.W, hence the pointer class
        // instead of Gp.
        case 2: return Rm("call", Pointer());
        case 6: return Rm("push", Pointer());
      }
      throw Unknown();
  }
  // The low four bits are the condition code and the distance is signed: 74 FE is "je -2;".
  if (b >= 0x70 && b <= 0x7F) return Op(kJcc[b - 0x70], FormatString("%d", static_cast<int8_t>(Next())));
  if (b >= 0x48 && b <= 0x4F) {  // x86 code never has them; x64's were taken as REX above
    const bool was = m_wide;
    // The rest is decoded as an instruction of its own with 64-bit Gp names, so 48 89 C8 reads
    // "mov rax,rcx;" for an x86 target too. An exception skips the restore below, which does no
    // harm because the Decoder ends with it.
    m_wide = true;
    CString text = Instruction();
    m_wide = was;
    return text;
  }
  // The register is in the low three bits of the opcode and REX.B extends it: in x64 code 41 54 is
  // "push r12;".
  if (b >= 0x50 && b <= 0x57) return Op("push", Reg(b - 0x50 + m_rexB, Pointer()));
  if (b >= 0x58 && b <= 0x5F) return Op("pop", Reg(b - 0x58 + m_rexB, Pointer()));
  if (b >= 0xB8 && b <= 0xBF) {
    if (m_x64) return Op("mov", Reg(b - 0xB8 + m_rexB, Cls::Gp64) + FormatString(",%lld", static_cast<long long>(Imm64())));
    return Op("mov", Reg(b - 0xB8, Cls::Gp) + FormatString(",%d", Imm32()));
  }
  if (b >= 0xD8 && b <= 0xDF) return X87(b);
  throw Unknown();
}

// Opcodes behind 0x0F without a 66, F2 or F3 prefix: the packed single forms, cmov, the near
// conditional jumps and a few others. The caller has already consumed the 0x0F.
CString Decoder::TwoByte() {
  static const char* const kCmov[16] = {"cmovo", "cmovno", "cmovb", "cmovae", "cmove", "cmovne", "cmovna", "cmova",
                                        "cmovs", "cmovns", "cmovp", "cmovpo", "cmovl", "cmovnl", "cmovle", "cmovg"};
  // Indexed by opcode - 0x58, so 0x5C is entry 4, "subps". Table66 has the same layout with the
  // packed double names.
  static const char* const k58[8] = {"addps", "mulps", "cvtps2pd", "cvtdq2ps", "subps", "minps", "divps", "maxps"};
  static const char* const k54[4] = {"andps", "andnps", "orps", "xorps"};
  const BYTE b = Next();
  switch (b) {
    case 0x0B: return "ud2;";
    case 0x10: return RegRm("movups", Cls::Xmm, Cls::Xmm);
    case 0x11: return RmReg("movups", Cls::Xmm, Cls::Xmm);
    // A ModRM byte from 0xC0 up means mod 3. The same opcode is then a different instruction
    // between two registers, with a name of its own; 0x16 works the same way.
    case 0x12: return RegRm(Peek() >= 0xC0 ? "movhlps" : "movlps", Cls::Xmm, Cls::Xmm);
    case 0x13: return RmReg("movlps", Cls::Xmm, Cls::Xmm);
    case 0x14: return RegRm("unpcklps", Cls::Xmm, Cls::Xmm);
    case 0x15: return RegRm("unpckhps", Cls::Xmm, Cls::Xmm);
    case 0x16: return RegRm(Peek() >= 0xC0 ? "movlhps" : "movhps", Cls::Xmm, Cls::Xmm);
    case 0x17: return RmReg("movhps", Cls::Xmm, Cls::Xmm);
    case 0x1F:
      if (PeekReg() != 0) throw Unknown();
      // This nop has an operand that must be read although it does nothing, since its length
      // decides where the next instruction starts.
      return Rm("nop", Cls::Gp);
    case 0x28: return RegRm("movaps", Cls::Xmm, Cls::Xmm);
    case 0x29: return RmReg("movaps", Cls::Xmm, Cls::Xmm);
    case 0x2E: return RegRm("ucomiss", Cls::Xmm, Cls::Xmm);
    case 0x2F: return RegRm("comiss", Cls::Xmm, Cls::Xmm);
    case 0x31: return "rdtsc;";
    case 0x51: return RegRm("sqrtps", Cls::Xmm, Cls::Xmm);
    case 0x53: return RegRm("rcpps", Cls::Xmm, Cls::Xmm);
    case 0xAF: return RegRm("imul", Cls::Gp, Cls::Gp);
    case 0xC2: return XmmXmmImm8("cmpps");
    case 0xC6: return XmmXmmImm8("shufps");
  }
  if (b >= 0x40 && b <= 0x4F) return RegRm(kCmov[b - 0x40], Cls::Gp, Cls::Gp);
  if (b >= 0x54 && b <= 0x57) return RegRm(k54[b - 0x54], Cls::Xmm, Cls::Xmm);
  if (b >= 0x58 && b <= 0x5F) return RegRm(k58[b - 0x58], Cls::Xmm, Cls::Xmm);
  // The near form of the conditional jumps: same condition order as the short one, but a 4-byte
  // distance.
  if (b >= 0x80 && b <= 0x8F) return Op(kJcc[b - 0x80], FormatString("%d", Imm32()));
  throw Unknown();
}

// Reached once 0x66, an optional REX and 0x0F have been taken. The prefix turns the single
// precision opcodes into packed double ones and opens the integer operations on xmm registers.
CString Decoder::Table66() {
  static const char* const k58[8] = {"addpd", "mulpd", "cvtpd2ps", "cvtps2dq", "subpd", "minpd", "divpd", "maxpd"};
  static const char* const k54[4] = {"andpd", "andnpd", "orpd", "xorpd"};
  const BYTE b = Next();
  switch (b) {
    case 0x10: return RegRm("movupd", Cls::Xmm, Cls::Xmm);
    case 0x11: return RmReg("movupd", Cls::Xmm, Cls::Xmm);
    case 0x12: return RegRm("movlpd", Cls::Xmm, Cls::Xmm);
    case 0x13: return RmReg("movlpd", Cls::Xmm, Cls::Xmm);
    case 0x16: return RegRm("movhpd", Cls::Xmm, Cls::Xmm);
    case 0x17: return RmReg("movhpd", Cls::Xmm, Cls::Xmm);
    case 0x28: return RegRm("movapd", Cls::Xmm, Cls::Xmm);
    case 0x29: return RmReg("movapd", Cls::Xmm, Cls::Xmm);
    case 0x2E: return RegRm("ucomisd", Cls::Xmm, Cls::Xmm);
    case 0x2F: return RegRm("comisd", Cls::Xmm, Cls::Xmm);
    case 0x51: return RegRm("sqrtpd", Cls::Xmm, Cls::Xmm);
    case 0x66: return RegRm("pcmpgtd", Cls::Xmm, Cls::Xmm);
    // The two operands come from different register files. Only the Gp side follows m_wide, so
    // REX.W changes its name to the 64-bit one.
    case 0x6E: return RegRm("movd", Cls::Xmm, Cls::Gp);
    case 0x72: {
      // Shifts by a constant share one opcode. The reg field gives the operation and r/m the
      // register shifted: 66 0F 72 D1 04 has reg 2 and r/m 1, "psrld xmm1,4;".
      const int r = PeekReg();
      const char* m = r == 2 ? "psrld" : r == 4 ? "psrad" : r == 6 ? "pslld" : nullptr;
      if (!m) throw Unknown();
      return RmImm8(m, Cls::Xmm);
    }
    case 0x76: return RegRm("pcmpeqd", Cls::Xmm, Cls::Xmm);
    // The reverse of 0x6E: the xmm register in the reg field is the source, r/m the destination.
    case 0x7E: return RmReg("movd", Cls::Gp, Cls::Xmm);
    case 0xC2: return XmmXmmImm8("cmppd");
    case 0xC6: return XmmXmmImm8("shufpd");
    case 0xD2: return RegRm("psrld", Cls::Xmm, Cls::Xmm);
    case 0xE2: return RegRm("psrad", Cls::Xmm, Cls::Xmm);
    case 0xF2: return RegRm("pslld", Cls::Xmm, Cls::Xmm);
    case 0xDB: return RegRm("pand", Cls::Xmm, Cls::Xmm);
    case 0xDF: return RegRm("pandn", Cls::Xmm, Cls::Xmm);
    case 0xEB: return RegRm("por", Cls::Xmm, Cls::Xmm);
    case 0xEF: return RegRm("pxor", Cls::Xmm, Cls::Xmm);
    case 0xE6: return RegRm("cvttpd2dq", Cls::Xmm, Cls::Xmm);
    case 0xF4: return RegRm("pmuludq", Cls::Xmm, Cls::Xmm);
    case 0xFA: return RegRm("psubd", Cls::Xmm, Cls::Xmm);
    case 0xFE: return RegRm("paddd", Cls::Xmm, Cls::Xmm);
  }
  if (b >= 0x54 && b <= 0x57) return RegRm(k54[b - 0x54], Cls::Xmm, Cls::Xmm);
  if (b >= 0x58 && b <= 0x5F) return RegRm(k58[b - 0x58], Cls::Xmm, Cls::Xmm);
  throw Unknown();
}

// One table for both scalar prefixes: mostly F3 picks the single precision name and F2 the double
// one. The conversions at 0x5B and 0xE6 are packed and do not follow that pattern.
CString Decoder::TableF2F3(bool f3) {
  const BYTE b = Next();
  switch (b) {
    case 0x10: return RegRm(f3 ? "movss" : "movsd", Cls::Xmm, Cls::Xmm);
    case 0x11: return RmReg(f3 ? "movss" : "movsd", Cls::Xmm, Cls::Xmm);
    case 0x2A: return RegRm(f3 ? "cvtsi2ss" : "cvtsi2sd", Cls::Xmm, Cls::Gp);
    case 0x2C: return RegRm(f3 ? "cvttss2si" : "cvttsd2si", Cls::Gp, Cls::Xmm);
    case 0x2D: return RegRm(f3 ? "cvtss2si" : "cvtsd2si", Cls::Gp, Cls::Xmm);
    case 0x5A: return RegRm(f3 ? "cvtss2sd" : "cvtsd2ss", Cls::Xmm, Cls::Xmm);
    case 0x5B:
      // Only the F3 prefix gives this opcode a meaning here.
      if (!f3) throw Unknown();
      return RegRm("cvttps2dq", Cls::Xmm, Cls::Xmm);
    case 0xE6: return RegRm(f3 ? "cvtdq2pd" : "cvtpd2dq", Cls::Xmm, Cls::Xmm);
  }
  throw Unknown();
}

// The first byte alone does not identify an x87 instruction. The second is therefore peeked at and
// sorted by value, and each successful path then consumes it, through Rm or by its own Next. Below
// 0xC0 it describes a memory operand; from there up it is a register form or an instruction
// without operands.
CString Decoder::X87(BYTE first) {
  const BYTE m = Peek();
  const int reg = (m >> 3) & 7;
  const bool memory = m < 0xC0;
  // For tables where the reg field gives the mnemonic; the operand becomes st(i) or an address, as
  // the ModRM byte says.
  auto byReg = [&](const char* const (&names)[8]) {
    if (!names[reg]) throw Unknown();
    return Rm(names[reg], Cls::St);
  };
  // For forms whose destination is st(i) and whose source is st(0): DC C2 is "fadd st(2),st(0);".
  // It does not go through ModRM, so it has to take the byte itself.
  auto regPair = [&](const char* name) {
    Next();
    return Op(name, Reg(m & 7, Cls::St) + ",st(0)");
  };
  switch (first) {
    case 0xD8: {
      static const char* const k[8] = {"fadd", "fmul", nullptr, nullptr, "fsub", "fsubr", "fdiv", "fdivr"};
      return byReg(k);
    }
    case 0xD9: {
      // Exchange with st(1) is written without an operand. This test has to come before the range
      // below, which includes 0xC9. The comma expression consumes the byte before the text is
      // returned.
      if (m == 0xC9) return Next(), CString("fxch;");
      if (m >= 0xC8 && m <= 0xCF) return Rm("fxch", Cls::St);
      static const char* const kConst[7] = {"fld1;", "fldl2t;", "fldl2e;", "fldpi;", "fldlg2;", "fldln2;", "fldz;"};
      // Seven constant loads in a row: D9 EB gives entry 3, "fldpi;".
      if (m >= 0xE8 && m <= 0xEE) return Next(), CString(kConst[m - 0xE8]);
      switch (m) {
        case 0xF0: return Next(), CString("f2xm1;");
        case 0xF1: return Next(), CString("fyl2x;");
        case 0xF2: return Next(), CString("fptan;");
        case 0xF4: return Next(), CString("fxtract;");
        case 0xF5: return Next(), CString("fprem1;");
        case 0xF8: return Next(), CString("fprem;");
        case 0xF9: return Next(), CString("fyl2xp1;");
        case 0xFA: return Next(), CString("fsqrt;");
        case 0xFB: return Next(), CString("fsincos;");
        case 0xFC: return Next(), CString("frndint;");
        case 0xFD: return Next(), CString("fscale;");
        case 0xFE: return Next(), CString("fsin;");
        case 0xFF: return Next(), CString("fcos;");
      }
      static const char* const k[8] = {"fld", nullptr, "fst", "fstp", nullptr, nullptr, nullptr, nullptr};
      // Second bytes from 0xE0 up that matched nothing above have a reg field of 4 to 7, where the
      // table is null, so they end as Unknown.
      return byReg(k);
    }
    case 0xDA: {
      static const char* const k[8] = {"fiadd", "fimul", nullptr, nullptr, "fisub", "fisubr", "fidiv", "fidivr"};
      return byReg(k);
    }
    case 0xDB: {
      // The register compares are picked out by range first, because the table below describes
      // memory operands and has null entries for their reg fields, 5 and 6.
      if (m >= 0xF0 && m <= 0xF7) return Rm("fcomi", Cls::St);
      if (m >= 0xE8 && m <= 0xEF) return Rm("fucomi", Cls::St);
      static const char* const k[8] = {"fild", "fisttp", "fist", "fistp", nullptr, nullptr, nullptr, nullptr};
      return byReg(k);
    }
    case 0xDC: {
      if (!memory && !(m >= 0xD0 && m <= 0xDF)) {
        // Compared with the memory table below, subtract and divide swap places with their
        // reversed forms: reg 4 is "fsubr" for a register destination and "dfsub" for memory. Keep
        // the two tables apart.
        static const char* const k[8] = {"fadd", "fmul", nullptr, nullptr, "fsubr", "fsub", "fdivr", "fdiv"};
        if (!k[reg]) throw Unknown();
        return regPair(k[reg]);
      }
      // Memory operands of this opcode are 8-byte floats; the leading "d" separates them from the
      // 4-byte forms of 0xD8.
      static const char* const k[8] = {"dfadd", "dfmul", nullptr, nullptr, "dfsub", "dfsubr", "dfdiv", "dfdivr"};
      return byReg(k);
    }
    case 0xDD: {
      if (m >= 0xD0 && m <= 0xD7) return Rm("fst", Cls::St);
      if (m >= 0xD8 && m <= 0xDF) return Rm("fstp", Cls::St);
      static const char* const k[8] = {"dfld", nullptr, "dfst", "dfstp", nullptr, nullptr, nullptr, nullptr};
      return byReg(k);
    }
    case 0xDE: {
      if (memory || (m >= 0xD0 && m <= 0xDF)) throw Unknown();
      static const char* const k[8] = {"faddp", "fmulp", nullptr, nullptr, "fsubrp", "fsubp", "fdivrp", "fdivp"};
      if (!k[reg]) throw Unknown();
      // The pop forms with st(1) as destination are written without operands: DE C1 is "faddp;",
      // while DE C2 is "faddp st(2),st(0);".
      if ((m & 7) == 1) return Next(), CString(k[reg]) + ";";
      return regPair(k[reg]);
    }
    case 0xDF:
      if (m >= 0xF0 && m <= 0xF7) return Rm("fcomip", Cls::St);
      if (m >= 0xE8 && m <= 0xEF) return Rm("fucomip", Cls::St);
      throw Unknown();
  }
  throw Unknown();
}

// Dumps up to 50 bytes from the start of the instruction, prefixes included, in five rows of ten.
// At the end of the code the bytes stop, but the remaining line ends are still written.
CString UnknownText(const BYTE* from, const BYTE* last) {
  CString text = "\r\n<-ERROR->\r\n";
  const BYTE* p = from;
  for (int line = 0; line < 5; ++line) {
    for (int i = 0; i < 10 && p <= last; ++i) text += FormatString("%02x ", *p++);
    text += "\r\n";
  }
  return text;
}

}  // namespace

// Decodes one instruction and leaves the cursor on the next. On failure the cursor becomes last +
// 10, a mark that success cannot produce, since reading stops at last + 1; DisassembleToText tests
// for exactly this value.
CString DisassembleInstruction(const BYTE*& cursor, const BYTE* last, int target) {
  // Kept because the decoder moves the cursor itself, which may be well inside the instruction by
  // the time Unknown is thrown.
  const BYTE* start = cursor;
  try {
    Decoder d(cursor, last, target);
    return d.Instruction();
  } catch (const Truncated&) {
    cursor = last + 10;
    return "<-ERROR->";
  } catch (const Unknown&) {
    cursor = last + 10;
    return UnknownText(start, last);
  }
}

// Instruction lengths vary, so decoding starts at the beginning of the code even when startOffset
// is larger; instructions before it are decoded but not listed. Null code or a length of 0 or less
// gives empty text.
CString DisassembleToText(const BYTE* code, int length, int startOffset, int maxCount, int target) {
  CString text;
  if (!code || length <= 0) return text;
  const BYTE* last = code + length - 1;
  const BYTE* cursor = code;
  const BYTE* from = code + startOffset;
  int listed = 0;
  while (listed < maxCount) {
    if (cursor > last) return text;
    const BYTE* start = cursor;
    const CString line = DisassembleInstruction(cursor, last, target);
    const bool error = cursor == last + 10;
    // Skipped instructions do not count towards maxCount. An error among them is still reported
    // and ends the listing, as no later instruction start is known.
    if (!error && start < from) continue;
    if (error) {
      text += line + "\r\n";
      return text;
    }
    CString bytes;
    for (const BYTE* p = start; p < cursor; ++p) bytes += FormatString(" %02x", *p);
    // Each byte brings its own leading space, so a line ends like "// 0f 31".
    text += FormatString("%-30s\t//%s\r\n", line.GetString(), bytes.GetString());
    ++listed;
  }
  // Reached when maxCount stopped the loop. The end pointer is inclusive, hence the + 1: with 10
  // bytes of code and the cursor at offset 7, 3 bytes remain.
  if (cursor <= last) text += FormatString("// there are %d more machine codes\r\n", static_cast<int>(last - cursor + 1));
  return text;
}

}  // namespace wb
