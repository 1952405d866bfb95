// Array elements: reads in expressions and assignments to one element.
//
// Element x of an array holds four lanes, array lanes 4x to 4x + 3; an index written after a
// variable name in the assembler text counts lanes and the assembler scales it by the element
// size (4 bytes, 8 for double), so element x starts at byte 16x (32x for double). A constant
// index reads or writes whole registers; a computed index (four int lanes, one element per
// channel) goes lane by lane through eax holding the element's byte offset, for the channels
// that the statement stores only.
#include "compiler/dsp/DspTranslator.h"

namespace {

// "[eax+L]", or "[eax]" for lane 0: channel L of the element whose byte offset is in eax.
CString LaneAt(int lane) { return lane ? FormatString("[eax+%d]", lane) : CString("[eax]"); }

}  // namespace

void CDspTranslator::OnArrayName(Iter first, Iter last) {
  const CString name(first, static_cast<int>(last - first));
  PushOperand(StackItem::Var(GetValueTypeOfName(name), name));
  m_operand.Clear();
}

void CDspTranslator::OnArrayElementRead(Iter, Iter) {
  // The index at position 0, the array at position 1; the operand selection is the array's.
  const DspChannelSelection sel = m_operand;
  m_operand.Clear();
  CastOperand(0, DSP_FLOAT, false);
  AddArrayIndexLimiting(0, Operand(1).name);
  if (EmitConstIndexArrayRead(sel)) return;
  if (Operand(0).kind != SI_XMM || Operand(0).valueType != DSP_INT)
    wb::ThrowDspError("AddArrayIndexLimiting pushed wrong type to stack");

  const CString array = Operand(1).name;
  const int type = GetValueTypeOfName(array);
  const bool isDouble = type == DSP_DOUBLE;
  const CString idx = GetTempVariable("tmp", DSP_INT);
  const CString x = Operand(0).GetName(0);
  Emit("\r\n// Move array index to var\r\n");
  Emit("pslld " + x + (isDouble ? ",5;\r\n" : ",4;\r\n"));  // the element's byte offset
  Emit("movaps " + idx + "," + x + ";\r\n");

  Emit("\r\n// Read from Array '" + array + "'\r\n");
  Emit("push eax;\r\n");
  const CString dest = NewSpillVariable(type);
  const char* a = array.GetString();
  const char* d = dest.GetString();
  const char* i0 = idx.GetString();
  for (int i = 0; i < 4; ++i) {
    if (!TargetStoresLane(i)) continue;
    const bool read = !sel.restricted || sel.mask[i];
    const CString at = LaneAt(sel.lane >= 0 ? sel.lane : i);
    if (isDouble) {
      if (read)
        m_code.AppendFormat("mov eax,%s[%d]; dfld %s%s; ", i0, i, a, at.GetString());
      else
        Emit("fldz; ");
      m_code.AppendFormat("dfstp %s[%d];\r\n", d, i);
    } else if (read) {
      m_code.AppendFormat("mov eax,%s[%d]; mov eax,%s%s; mov %s[%d],eax;\r\n", i0, i, a, at.GetString(), d, i);
    } else {
      m_code.AppendFormat("mov %s[%d],0;\r\n", d, i);
    }
  }
  Emit("pop eax;\r\n");
  EraseOperand(0);
  ReplaceOperand(0, StackItem::Var(type, dest));
}

bool CDspTranslator::EmitConstIndexArrayRead(const DspChannelSelection& sel) {
  if (Operand(0).kind != SI_CONST) return false;
  const int base = 4 * wb::TruncateToInt32(Operand(0).GetConstant());
  const CString name = Operand(1).name;
  const int type = GetValueTypeOfName(name);
  const char* n = name.GetString();
  const bool selected = sel.restricted || sel.lane >= 0;
  StackItem r;
  if (selected && type == DSP_DOUBLE) {
    Emit("\r\n// Read from '" + name + "' and deal with channel selection/broadcast of double \r\n");
    r = AllocXmm(DSP_DOUBLE);
    auto k = [&sel](int j) { return sel.lane >= 0 ? sel.lane : j; };
    for (int half = 0; half < 2; ++half) {
      const CString reg = r.GetName(2 * half);
      const char* g = reg.GetString();
      const int j0 = 2 * half;
      const int j1 = j0 + 1;
      if (sel.restricted && (!sel.mask[j0] || !sel.mask[j1])) m_code.AppendFormat("xorps %s,%s;\r\n", g, g);
      if (!sel.restricted || sel.mask[j0]) m_code.AppendFormat("movlpd %s,%s[%d];\r\n", g, n, base + k(j0));
      if (!sel.restricted || sel.mask[j1]) m_code.AppendFormat("movhpd %s,%s[%d];\r\n", g, n, base + k(j1));
    }
  } else if (selected) {
    Emit("\r\n// Read from '" + name + "' and deal with channel selection/broadcast of float/int\r\n");
    r = AllocXmm(type);
    const CString reg = r.GetName(0);
    const char* g = reg.GetString();
    m_code.AppendFormat("movaps %s,%s[%d];\r\n", g, n, base);
    if (sel.lane >= 0) m_code.AppendFormat("shufps %s,%s,%d; \r\n", g, g, sel.lane * 85);
    if (sel.restricted)
      Emit("andps " + reg + "," + GetChannelMaskVariable(sel.mask[0], sel.mask[1], sel.mask[2], sel.mask[3]) + "; \r\n");
  } else {
    Emit("\r\n// Read from '" + name + "'\r\n");
    r = AllocXmm(type);
    m_code.AppendFormat("movaps %s,%s[%d];\r\n", r.GetName(0).GetString(), n, base);
    if (type == DSP_DOUBLE) m_code.AppendFormat("movaps %s,%s[%d];\r\n", r.GetName(2).GetString(), n, base + 2);
  }
  EraseOperand(0);
  ReplaceOperand(0, r);
  return true;
}

void CDspTranslator::OnArrayElementAssign(Iter, Iter) {
  // The value at position 0, the index at position 1.
  CastOperand(1, DSP_FLOAT, false);
  AddArrayIndexLimiting(1, m_targetName);
  if (Operand(1).kind == SI_CONST) {
    TranslateAssignment(wb::TruncateToInt32(Operand(1).GetConstant()));
    ResetDspTranslator();
    return;
  }
  if (Operand(1).kind != SI_XMM || Operand(1).valueType != DSP_INT)
    wb::ThrowDspError("AddArrayIndexLimiting pushed wrong type to stack");

  const CString& target = m_targetName;
  const int type = GetValueTypeOfName(target);
  const bool isDouble = type == DSP_DOUBLE;
  const char* t = target.GetString();
  Emit("\r\n// Move array index to var\r\n");
  const CString idx = GetTempVariable("idx", DSP_INT);
  const char* i0 = idx.GetString();
  const CString x = Operand(1).GetName(0);
  Emit("pslld " + x + (isDouble ? ",5;\r\n" : ",4;\r\n"));
  Emit("movaps " + idx + "," + x + ";\r\n");
  Emit("push eax;\r\n");

  // A compound operator first copies the element's four lanes into a scratch variable named
  // after the array and combines them with the value.
  if (!m_assignmentOperator.IsEmpty() && m_assignmentOperator[0] != '=') {
    const CString old = GetTempVariable(target, type);
    const char* o = old.GetString();
    for (int i = 0; i < 4; ++i) {
      const CString at = LaneAt(i);
      if (isDouble)
        m_code.AppendFormat("mov eax,%s[%d]; dfld %s%s; dfstp %s[%d];\r\n", i0, i, t, at.GetString(), o, i);
      else
        m_code.AppendFormat("mov eax,%s[%d]; mov eax,%s%s; mov %s[%d],eax;\r\n", i0, i, t, at.GetString(), o, i);
    }
    InsertOperand(1, StackItem::Var(type, old));
    TranslateBinaryOperator(m_assignmentOperator[0]);
  }

  MaterializeConstant(0, type);
  CastOperand(0, type, false);
  Emit("\r\n// Assign to Array '" + target + "'\r\n");
  CString src = Operand(0).kind == SI_VAR ? Operand(0).name : CString();
  if (Operand(0).kind == SI_XMM) {
    src = GetTempVariable("tmp", type);
    EmitInstruction("movaps", StackItem::Var(type, src), Operand(0));
  }
  const char* s = src.GetString();
  if (!isDouble) Emit("push ecx;\r\n");
  for (int i = 0; i < 4; ++i) {
    if (m_target.restricted && !m_target.mask[i]) continue;
    const int lane = m_target.lane >= 0 ? m_target.lane : i;
    const CString at = LaneAt(i);
    if (isDouble)
      m_code.AppendFormat("mov eax,%s[%d]; dfld %s[%d]; dfstp %s%s;\r\n", i0, i, s, lane, t, at.GetString());
    else
      m_code.AppendFormat("mov eax,%s[%d]; mov ecx,%s[%d]; mov %s%s,ecx;\r\n", i0, i, s, lane, t, at.GetString());
  }
  if (!isDouble) Emit("pop ecx;\r\n");
  Emit("pop eax;\r\n");
  ResetDspTranslator();
}
