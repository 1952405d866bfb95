// Hop and loop blocks.
//
// A hop block runs its statements on every N-th sample: the sample counter in ecx is tested
// against N - 1 and the block is jumped over when any of those bits is set. A loop block runs
// its statements count times per sample with the remaining count kept on the stack (the body
// may use eax); a count of 0 or below runs them once. Labels are "hop%d" and "loop%d" of the
// character offset of the size text or of the "{" in the DSP text, so they are unique within a
// translation.
#include "compiler/asm/Literals.h"
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::BeginHopBlock(Iter first, Iter last) {
  const CString label = FormatString("hop%d", static_cast<int>(first - m_textStart));
  const int size = ParseIntLiteral(CString(first, static_cast<int>(last - first)));
  Emit("\r\n// Hop {\r\n");
  m_code.AppendFormat("test ecx,%d;\r\n", size - 1);
  Emit("jnz " + label + ";\r\n");
  m_hopLabels.push_back(label);
}

void CDspTranslator::EndHopBlock(Iter, Iter) {
  if (m_hopLabels.empty()) return;
  if (!m_hopLabels.back().IsEmpty()) Emit(m_hopLabels.back() + ":\r\n// } Hop\r\n");
  m_hopLabels.pop_back();
}

void CDspTranslator::SetLoopCountText(Iter first, Iter last) { m_loopCountText = CString(first, static_cast<int>(last - first)); }

void CDspTranslator::ClearLoopCountText(Iter, Iter) { m_loopCountText.Empty(); }

void CDspTranslator::BeginLoopBlock(Iter first, Iter) {
  CString label = FormatString("loop%d", static_cast<int>(first - m_textStart));
  if (!m_loopCountText.IsEmpty()) {
    if (ParseIntLiteral(m_loopCountText) == 1) {
      // The body runs once, inline.
      m_loopLabels.push_back(CString());
      return;
    }
    Emit("\r\n// Loop (" + m_loopCountText + ") {\r\n");
    Emit("push eax;\r\n");
    Emit("mov eax," + m_loopCountText + ";\r\n");
    Emit(label + ":\r\n");
    Emit("push eax;\r\n");
    m_loopLabels.push_back(label);
    return;
  }

  // The count is lane 0 of the expression on top, at most 32768, converted by the x87 unit.
  Emit("\r\n// Loop (using term) {\r\n");
  Emit("push eax;\r\n");
  const CString tmp = GetTempVariable("tmp", DSP_FLOAT);
  MaterializeConstant(0, DSP_FLOAT);
  CastOperand(0, DSP_FLOAT, false);
  StackItem r = Operand(0);
  if (r.kind != SI_XMM) {
    r = AllocXmm(DSP_FLOAT);
    Emit("movaps " + r.GetName(0) + "," + Operand(0).GetName(0) + ";\r\n");
  }
  const CString reg = r.GetName(0);
  Emit("minps " + reg + "," + GetConstantVariable("32768", DSP_FLOAT) + ";\r\n");
  Emit("movaps " + tmp + "," + reg + ";\r\n");
  Emit("fld " + tmp + "[0]; fistp " + tmp + "[0];\r\n");
  Emit("mov eax," + tmp + "[0];\r\n");
  r.FreeXmm(m_xmm);
  EraseOperand(0);
  Emit(label + ":\r\n");
  Emit("push eax;\r\n");
  m_loopLabels.push_back(label);
}

void CDspTranslator::EndLoopBlock(Iter, Iter) {
  if (m_loopLabels.empty()) return;
  const CString label = m_loopLabels.back();
  m_loopLabels.pop_back();
  if (label.IsEmpty()) return;
  Emit("pop eax;\r\n");
  Emit("dec eax;\r\n");
  Emit("jg " + label + "; \r\n");
  Emit("pop eax;\r\n");
  Emit("// } Loop\r\n");
}
