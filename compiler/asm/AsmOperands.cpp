// Operand record, register names and the ModRM encoder of the assembler.
#include "compiler/asm/AsmOperands.h"

#include "compiler/asm/AsmState.h"

// Also drops the variable name, which ClearAddress leaves alone; EmitModRM and ToText both treat a
// non-empty name as "this operand is a data-block variable".
void CAsmMemOperand::Clear() {
  m_varName.Empty();
  ClearAddress();
}

void CAsmMemOperand::ClearAddress() {
  m_base = m_index = kAsmNoRegister;
  m_scale = '1';
  m_disp = 0;
  m_symbol.Empty();
}

// Neither the variable name nor a scale without an index counts, so a plain variable reads as not
// set and ToText writes it without brackets.
bool CAsmMemOperand::IsSet() const {
  return m_base != kAsmNoRegister || m_index != kAsmNoRegister || m_disp != 0 || !m_symbol.IsEmpty();
}

void CAsmMemOperand::SetScale(int code) { m_scale = code == 1 ? '2' : code == 2 ? '4' : code == 3 ? '8' : '1'; }

// Joins the parts that are set with "+": base 0, index 1, scale '4' and displacement 8 give
// "[eax+ecx*4+8]". A negative displacement keeps its own sign after the "+", as in "[eax+-8]".
CString CAsmMemOperand::ToText() const {
  CString text = m_varName;
  if (!IsSet()) return text;
  CString parts;
  auto add = [&parts](const CString& part) {
    if (!parts.IsEmpty()) parts += "+";
    parts += part;
  };
  if (m_base != kAsmNoRegister) add(GetAsmRegisterName(m_base, 1));
  if (m_index != kAsmNoRegister) {
    CString index = GetAsmRegisterName(m_index, 1);
    if (m_scale != '1') index += CString("*") + m_scale;
    add(index);
  }
  if (m_disp != 0) add(FormatString(m_varName.IsEmpty() ? "%d" : "%dbyte", m_disp));
  if (!m_symbol.IsEmpty()) add(m_symbol);
  return text + "[" + parts + "]";
}

void ResetAsmOperands() {
  AsmOperandRecord& op = wb::Asm().operands;
  op.mem.Clear();
  op.reg1 = op.reg2 = op.stIndex = kAsmNoRegister;
  op.immediate = 0;
  op.immediateName.Empty();
  op.jumpTarget.Empty();
}

int GetAsmRegisterClass(std::string_view name) {
  for (int sizeClass = 0; sizeClass < 4; ++sizeClass)
    for (std::string_view n : kAsmRegisterNames[sizeClass])
      if (n == name) return sizeClass;
  return -1;
}

// The 0 for unknown text is also the code of al, eax, rax and xmm0; GetAsmRegisterClass is the one
// that tells a register from other text.
int GetAsmRegisterCode(const char* text) {
  if (!text) return 0;
  for (const auto& names : kAsmRegisterNames)
    for (int code = 0; code < 8; ++code)
      if (names[code] == text) return code;
  return 0;
}

CString GetAsmRegisterName(int code, int sizeClass) {
  if (code < 0 || code > 7) return CString();
  if (sizeClass >= 0 && sizeClass <= 3) return CString(kAsmRegisterNames[sizeClass][code]);
  if (sizeClass == 4) return FormatString("st(%d)", code);
  return CString();
}

void EmitModRM(uint8_t regField, uint8_t rm) {
  wb::AsmState& s = wb::Asm();
  CCompiledCode& code = *s.code;
  regField &= 7;
  if (rm != kAsmNoRegister) {
    // Mod 3 selects a register operand, with no SIB or displacement after it: reg 2 with r/m 1
    // gives 0xD1.
    code.EmitByte(static_cast<BYTE>(0xC0 | regField << 3 | (rm & 7)));
    return;
  }
  const CAsmMemOperand& m = s.operands.mem;
  bool needDisp = !m.m_varName.IsEmpty() || m.m_disp != 0 || !m.m_symbol.IsEmpty();
  // A variable replaces any base of the record by code 5, the data-block register, and its
  // reference fills the 4-byte displacement.
  const uint8_t base = m.m_varName.IsEmpty() ? m.m_base : 5;
  int mod = 0;
  if (needDisp) {
    // Displacements take four bytes here even when they would fit in one, so mod 1 is not used.
    // Without a base mod stays 0, because the base-less forms imply the 4-byte field.
    mod = base != kAsmNoRegister ? 2 : 0;
  } else if (base == 5) {
    mod = 2;  // a base of code 5 always carries a 4-byte displacement
    needDisp = true;
  }
  const int ss = m.m_scale == '2' ? 1 : m.m_scale == '4' ? 2 : m.m_scale == '8' ? 3 : 0;
  if (m.m_index != kAsmNoRegister) {
    code.EmitByte(static_cast<BYTE>(mod << 6 | regField << 3 | 4));
    uint8_t b = base;
    if (base == kAsmNoRegister) {
      // SIB base 5 under mod 0 means "no base, 4-byte displacement", so that field must follow
      // even when it is 0.
      b = 5;
      needDisp = true;
    }
    code.EmitByte(static_cast<BYTE>(ss << 6 | (m.m_index & 7) << 3 | (b & 7)));
  } else if (base == kAsmNoRegister) {
    // A bare 4-byte address. In 64-bit code ModRM r/m 5 alone means "relative to the next
    // instruction", so x64 code spells the absolute address with a SIB byte without base and
    // index, as it means the same address on both targets.
    if (code.GetTarget() == CODE_TARGET_X64) {
      code.EmitByte(static_cast<BYTE>(regField << 3 | 4));
      code.EmitByte(0x25);
    } else {
      code.EmitByte(static_cast<BYTE>(regField << 3 | 5));
    }
  } else {
    code.EmitByte(static_cast<BYTE>(mod << 6 | regField << 3 | (base & 7)));
    // R/m 4 announces a SIB byte, so esp or rsp as a base needs one of its own: index 4 stands for
    // no index, which gives 0x24 at scale 1.
    if (base == 4) code.EmitByte(static_cast<BYTE>(ss << 6 | 4 << 3 | 4));
  }
  if (!m.m_varName.IsEmpty())
    code.EmitVarRef(m.m_varName, m.m_disp);
  else if (!m.m_symbol.IsEmpty())
    code.EmitPatch32(m.m_symbol, m.m_disp);
  else if (m.m_disp != 0 || needDisp || (m.m_base == kAsmNoRegister && m.m_index == kAsmNoRegister))
    code.EmitInt32(m.m_disp);
}

void EmitLabelReference() {
  wb::AsmState& s = wb::Asm();
  auto ref = std::make_unique<AsmLabelReference>();
  ref->name = s.operands.jumpTarget;
  ref->stage = s.code->GetStage();
  // Taken before the four zero bytes are emitted, so it is the offset of the field itself. With
  // the field at 10 and the label at 30, the value patched in later is 16.
  ref->offset = s.code->GetStageSize(ref->stage);
  s.references.push_back(std::move(ref));
  s.code->EmitInt32(0);
}
