// Type balancing, casts between value types, the whole-register binary operators and the store
// of a statement's value into its target (their constant folding is in DspFolding.cpp).
//
// Instruction lines are "mnemonic D,S;" or "mnemonic D,S,I;" with CR LF; EmitInstruction writes
// them for two operands (twice for two double operands: second registers, or element [2]),
// EmitLine for two operand texts.
#include "compiler/dsp/DspTranslator.h"

// ===========================================================================================
// Casts
// ===========================================================================================

void CDspTranslator::CastOperand(int position, int target, bool bitwise) {
  const int source = Operand(position).valueType;
  if (source < DSP_FLOAT || source > DSP_INT || target < DSP_FLOAT || target > DSP_INT)
    wb::ThrowDspError("Unsupported Value Type");
  // A constant has no register or variable to convert yet, so it passes through with its type
  // unchanged. Callers that need it in a given type call MaterializeConstant first.
  if (Operand(position).kind == SI_CONST) return;

  // With the bitwise flag only the bit pattern matters: bool and int sources count as float,
  // and so does an int target.
  int from = source;
  int to = target;
  if (bitwise) {
    if (from == DSP_BOOL || from == DSP_INT) from = DSP_FLOAT;
    if (to == DSP_INT) to = DSP_FLOAT;
  }
  // Only the label changes and no instruction is emitted. With the bitwise flag an int lane
  // holding 1 that is cast to float keeps the pattern 0x00000001 instead of becoming 1.0f.
  if (from == to) {
    Operand(position).valueType = target;
    return;
  }
  // Two steps, each a whole cast with its own comment.
  if (from == DSP_BOOL && to == DSP_DOUBLE) {
    // A true lane is all bits set, which read as a float is a NaN, so it has to become 1.0f before
    // it can be widened to 1.0. The first call leaves the operand typed float, and the second
    // starts from there.
    CastOperand(position, DSP_FLOAT, bitwise);
    CastOperand(position, DSP_DOUBLE, bitwise);
    return;
  }
  if (from == DSP_DOUBLE && to == DSP_BOOL) {
    CastOperand(position, DSP_FLOAT, bitwise);
    CastOperand(position, DSP_BOOL, bitwise);
    return;
  }

  Emit(CString("\r\n// -> Cast operand to ") + wb::DspTypeWord(target) + " \r\n");
  // Registers first; the operand may have been spilled to a variable meanwhile, so its texts are
  // read afterwards.
  if ((from == DSP_FLOAT || from == DSP_INT) && to == DSP_DOUBLE) {
    // Both conversions read two lanes and write two doubles, so four lanes fill two registers:
    // lanes 0 and 1 in the first, 2 and 3 in the second.
    const char* convert = from == DSP_FLOAT ? "cvtps2pd" : "cvtdq2pd";
    const StackItem p = AllocXmm(DSP_DOUBLE);
    const StackItem& v = Operand(position);
    const CString p0 = FormatString("xmm%d", p.xmm[0]);
    const CString p1 = FormatString("xmm%d", p.xmm[1]);
    if (v.kind == SI_VAR) {
      EmitLine(convert, p0, v.GetName(0));
      EmitLine(convert, p1, v.GetName(2));
    } else {
      EmitLine(convert, p0, v.GetName(0));
      // The conversion reads only the low half of a register, so lanes 2 and 3 are moved down into
      // the second register and converted there in place.
      EmitLine("movhlps", p1, v.GetName(0));
      EmitLine(convert, p1, p1);
    }
    ReplaceOperand(position, p);
    return;
  }
  if (from == DSP_DOUBLE && (to == DSP_FLOAT || to == DSP_INT)) {
    const bool toFloat = to == DSP_FLOAT;
    // The float conversion rounds by the current rounding mode; the int conversion truncates, so
    // 2.7 gives 2 and -2.7 gives -2.
    const char* convert = toFloat ? "cvtpd2ps" : "cvttpd2dq";
    const StackItem first = AllocXmm(target);
    const StackItem second = AllocXmm(target);
    const StackItem& v = Operand(position);
    const CString v0 = v.GetName(0);
    const CString v2 = v.GetName(2);
    EmitLine(convert, first.GetName(0), v0);
    EmitLine(convert, second.GetName(0), v2);
    // Each conversion leaves its two results in the low half. The selector 68 is binary 01 00 01
    // 00: lanes 0 and 1 of the first register stay, and lanes 0 and 1 of the second become lanes 2
    // and 3.
    EmitLine("shufps", first.GetName(0), second.GetName(0), 68);
    ReplaceOperand(position, first);
    // The second register was only scratch and no operand refers to it, so it is given back here;
    // the first now belongs to the operand.
    second.FreeXmm(m_xmm);
    return;
  }
  const StackItem r = AllocXmm(target);
  const CString rn = r.GetName(0);
  const CString v = Operand(position).GetName(0);
  if (from == DSP_INT && to == DSP_FLOAT) {
    EmitLine("cvtdq2ps", rn, v);
  } else if (from == DSP_FLOAT && to == DSP_INT) {
    EmitLine("cvttps2dq", rn, v);
  } else if (from == DSP_BOOL && to == DSP_FLOAT) {
    EmitLine("xorps", rn, rn);
    // Predicate 4 is "not equal", which also holds for unordered values. That matters because a
    // true lane is a NaN pattern: it still compares as different from zero and gives all bits set.
    EmitLine("cmpps", rn, v, 4);
    // Masking with the bits of 1.0f turns all bits set into 1.0f and leaves zero as 0.0f.
    EmitLine("andps", rn, GetConstantVariable("1", DSP_FLOAT));
  } else if (from == DSP_BOOL && to == DSP_INT) {
    EmitLine("xorps", rn, rn);
    EmitLine("cmpps", rn, v, 4);
    EmitLine("pand", rn, GetConstantVariable("1", DSP_INT));
  } else if (from == DSP_INT) {
    // An integer compare: every non-zero lane is true, also the most negative one (the pattern
    // of -0.0) and the small ones (denormal patterns, zero where the host flushes denormals).
    EmitLine("xorps", rn, rn);
    EmitLine("pcmpeqd", rn, v);
    // The compare marks the lanes that are zero, so the result is inverted: a lane of 5 compares
    // to 0 and becomes all bits set, a lane of 0 ends as 0.
    EmitLine("pxor", rn, GetConstantVariable("-1", DSP_INT));
  } else {  // float to bool
    EmitLine("xorps", rn, rn);
    // A NaN lane counts as true, and -0.0 as false because it compares equal to zero.
    EmitLine("cmpps", rn, v, 4);
  }
  ReplaceOperand(position, r);
}

// ===========================================================================================
// Type balancing and folding
// ===========================================================================================

void CDspTranslator::BalanceOperandTypes(int right, int left, bool bitwise) {
  const bool rightConst = Operand(right).kind == SI_CONST;
  const bool leftConst = Operand(left).kind == SI_CONST;
  if (rightConst && leftConst) return;
  if (rightConst || leftConst) {
    const int variable = rightConst ? left : right;
    const int constant = rightConst ? right : left;
    // The constant takes the variable's type, so a bool variable must leave bool first; otherwise
    // the constant would be materialized as a bool.
    if (Operand(variable).valueType == DSP_BOOL) CastOperand(variable, DSP_FLOAT, bitwise);
    MaterializeConstant(constant, Operand(variable).valueType);
    return;
  }
  const int rt = Operand(right).valueType;
  const int lt = Operand(left).valueType;
  // Two bools have equal types but no arithmetic of their own, so both become float: true + true
  // gives 2.0. For bitwise operators the masks are only relabelled.
  if (rt == DSP_BOOL && lt == DSP_BOOL) {
    CastOperand(right, DSP_FLOAT, bitwise);
    CastOperand(left, DSP_FLOAT, bitwise);
    return;
  }
  if (rt == lt) return;
  // double > float > int > bool
  auto rank = [](int t) { return t == DSP_DOUBLE ? 3 : t == DSP_FLOAT ? 2 : t == DSP_INT ? 1 : 0; };
  if (rank(rt) < rank(lt))
    CastOperand(right, lt, bitwise);
  else
    CastOperand(left, rt, bitwise);
}


// ===========================================================================================
// Binary operators
// ===========================================================================================

void CDspTranslator::TranslateBinaryOperator(char op) {
  if (op == '<')
    Emit("\r\n// '<<' Operator");
  else if (op == '>')
    Emit("\r\n// '>>' Operator");
  else if (op == '}')
    Emit("\r\n// '>>>' Operator");
  else
    Emit(FormatString("\r\n// '%c' Operator", op));
  if (FoldBinaryOperation(op)) return;
  // Ends the comment line begun above. Without it the first instruction emitted next would be
  // swallowed by that comment.
  Emit("\r\n");

  switch (op) {
    case '%': return TranslateModulo();
    case '^': return TranslatePower();
    case '<':
    case '>':
    case '}': return TranslateShift(op);
    default: break;
  }

  BalanceOperandTypes(0, 1, op == '&' || op == '|');
  const int type = Operand(1).valueType;
  if (type != DSP_FLOAT && type != DSP_DOUBLE && type != DSP_INT) wb::ThrowDspError("Unsupported Value Type");

  const char* mnemonic = nullptr;
  const int column = type == DSP_FLOAT ? 0 : type == DSP_DOUBLE ? 1 : 2;
  static const struct {
    char op;
    const char* mnemonics[3];  // float, double, int
  } kTable[] = {
      {'+', {"addps", "addpd", "paddd"}}, {'-', {"subps", "subpd", "psubd"}}, {'*', {"mulps", "mulpd", nullptr}},
      {'/', {"divps", "divpd", nullptr}}, {'&', {"andps", "andpd", "pand"}},  {'|', {"orps", "orpd", "por"}},
      {'~', {"xorps", "xorpd", "pxor"}},
  };
  // A null mnemonic is a valid table entry, for int "*" and "/", so a separate flag tells it apart
  // from an operator that is not in the table.
  bool known = false;
  for (const auto& row : kTable) {
    if (row.op != op) continue;
    known = true;
    mnemonic = row.mnemonics[column];
  }
  if (!known) wb::ThrowDspError("Unsupported Simple Operation type");

  if (mnemonic == nullptr) return EmitIntegerLanes(op);  // int "*" and "/"

  CombineInPlace(mnemonic, op != '-' && op != '/', 1);
}

// Combines left (position 1) with right (position 0) and leaves the result at position 0. Both
// must already have the same type. The destination has to be a register, so one already held by an
// operand is reused where the operand order allows it.
void CDspTranslator::CombineInPlace(const char* mnemonic, bool commutes, int fresh) {
  if (Operand(1).kind == SI_XMM) {
    EmitInstruction(mnemonic, Operand(1), Operand(0));
    EraseOperand(0);
  } else if (commutes && Operand(0).kind == SI_XMM) {
    EmitInstruction(mnemonic, Operand(0), Operand(1));
    EraseOperand(1);
  } else {
    // Reached when neither operand is in a register, or when only the right one is and the order
    // matters. The operand at position "fresh" is copied and the other applied to it: with fresh =
    // 1, a - b copies a and then subtracts b.
    const StackItem n = AllocXmm(Operand(1).valueType);
    EmitInstruction("movaps", n, Operand(fresh));
    EmitInstruction(mnemonic, n, Operand(1 - fresh));
    EraseOperand(1);
    ReplaceOperand(0, n);
  }
}

// Puts both operands in memory so that their lanes can be addressed one by one. The result
// variable may double as the storage of one operand, so users must read both inputs of a lane
// before writing that lane.
CDspTranslator::LaneOperands CDspTranslator::PrepareLaneOperands(int valueType) {
  LaneOperands lanes;
  lanes.result = NewSpillVariable(valueType);
  const StackItem result = StackItem::Var(valueType, lanes.result);
  const bool leftInRegister = Operand(1).kind == SI_XMM;
  lanes.left = Operand(1).name;
  lanes.right = Operand(0).name;
  if (leftInRegister) {
    EmitInstruction("movaps", result, Operand(1));
    lanes.left = lanes.result;
  }
  if (Operand(0).kind == SI_XMM) {
    // The result variable can hold the right operand only if the left one has not just been stored
    // there; otherwise a separate temporary keeps them apart.
    lanes.right = leftInRegister ? GetTempVariable("tmp", valueType) : lanes.result;
    EmitInstruction("movaps", StackItem::Var(valueType, lanes.right), Operand(0));
  }
  return lanes;
}

void CDspTranslator::EmitIntegerLanes(char op) {
  const LaneOperands lanes = PrepareLaneOperands(DSP_INT);
  const StackItem result = StackItem::Var(DSP_INT, lanes.result);
  const char* lt = lanes.left.GetString();
  const char* rt = lanes.right.GetString();
  const char* tt = lanes.result.GetString();
  if (op == '*') {
    Emit("push eax;\r\n");
    for (int i = 0; i < 4; ++i)
      Emit(FormatString("mov eax,%s[%d]; imul eax,%s[%d]; mov %s[%d],eax; \r\n", lt, i, rt, i, tt, i));
    Emit("pop eax;\r\n");
  } else {
    // A divisor of -1 divides the negated dividend by 1 instead: the most negative value by -1
    // then gives itself with the remainder 0, where idiv would trap. A zero divisor still faults.
    const char* stored = op == '%' ? "edx" : "eax";
    Emit("push eax;\r\npush ebx;\r\npush edx;\r\n");
    // The one cmp serves both cmove instructions because mov leaves the flags alone; the sub
    // changes them and so must come before it. For 7 / -1, eax becomes -7 and ebx 1, giving
    // quotient -7 and remainder 0. cdq comes last since edx is scratch until then.
    for (int i = 0; i < 4; ++i)
      Emit(FormatString("mov eax,%s[%d]; mov ebx,%s[%d]; mov edx,0; sub edx,eax; cmp ebx,-1; cmove eax,edx; "
                        "mov edx,1; cmove ebx,edx; cdq; idiv ebx; mov %s[%d],%s; \r\n",
                        lt, i, rt, i, tt, i, stored));
    Emit("pop edx;\r\npop ebx;\r\npop eax;\r\n");
  }
  EraseOperand(1);
  ReplaceOperand(0, result);
}

// ===========================================================================================
// Assignments
// ===========================================================================================

void CDspTranslator::TranslateAssignment(int element) {
  const int tt = GetValueTypeOfName(m_targetName);
  const StackItem target = StackItem::Var(tt, m_targetName);
  // Names are indexed in lanes, four to an element: element 3 starts at lane 12. Element 0 also
  // serves plain variables, which are written without an index.
  const int base = 4 * element;
  const CString x = element ? FormatString("[%d]", element) : CString();
  const CString destination = element ? FormatString("%s[%d]", m_targetName.GetString(), base) : m_targetName;

  // A compound operator combines the target's current value with the value first.
  if (!m_assignmentOperator.IsEmpty() && m_assignmentOperator[0] != '=') {
    if (element == 0) {
      // Position 1 is the left operand, so "t -= v" computes t - v. Other elements are loaded into
      // a register first, because an operand made from the name alone refers to element 0.
      InsertOperand(1, target);
    } else {
      const StackItem q = AllocXmm(tt);
      EmitInstruction("movaps", q, target, "", 0, base);
      InsertOperand(1, q);
    }
    TranslateBinaryOperator(m_assignmentOperator[0]);
  }

  // This must precede the cast, which ignores constants. The cast is still needed after a compound
  // operator: an int target combined with a float value yields a float that has to return to int.
  MaterializeConstant(0, tt);
  CastOperand(0, tt, false);
  StackItem v = Operand(0);
  const DspChannelSelection& sel = m_target;
  auto written = [&sel](int i) { return !sel.restricted || sel.mask[i]; };
  // A broadcast reads one fixed lane for every channel written. With lane 2 and channels 0 and 1
  // selected, the value's lane 2 goes to target lanes 0 and 1.
  auto sourceLane = [&sel](int i) { return sel.lane >= 0 ? sel.lane : i; };

  if ((sel.lane >= 0 || sel.restricted) && tt == DSP_DOUBLE) {
    Emit("\r\n// Broadcast/Selective assignment to double '" + m_targetName + x + "'\r\n");
    if (v.kind == SI_XMM) {
      const StackItem w = StackItem::Var(DSP_DOUBLE, GetTempVariable("tmp", DSP_DOUBLE));
      EmitInstruction("movaps", w, v);
      v = w;
    }
    for (int i = 0; i < 4; ++i)
      if (written(i))
        Emit(FormatString("dfld %s[%d]; dfstp %s[%d];\r\n", v.name.GetString(), sourceLane(i), m_targetName.GetString(),
                          base + i));
  } else if (sel.restricted) {
    Emit("\r\n// Broadcast/Selective assignment to float/int '" + m_targetName + x + "'\r\n");
    if (v.kind == SI_XMM) {
      const StackItem w = StackItem::Var(tt, GetTempVariable("tmp", tt));
      EmitInstruction("movaps", w, v);
      v = w;
    }
    Emit("push eax;\r\n");
    // Lanes that are not selected are never written and keep the target's old value. Going through
    // eax copies raw bits, so the same code serves float and int.
    for (int i = 0; i < 4; ++i)
      if (written(i))
        Emit(FormatString("mov eax,%s[%d]; mov %s[%d],eax;\r\n", v.name.GetString(), sourceLane(i),
                          m_targetName.GetString(), base + i));
    Emit("pop eax;\r\n");
  } else if (sel.lane >= 0) {
    Emit("\r\n// Broadcast assignment to float/int '" + m_targetName + x + "'\r\n");
    if (v.kind == SI_VAR) {
      const StackItem q = AllocXmm(tt);
      EmitInstruction("movaps", q, v);
      v = q;
    }
    const CString reg = v.GetName(0);
    // 85 is binary 01 01 01 01, so multiplying by the lane repeats its number in all four
    // selectors: lane 2 gives 170, binary 10 10 10 10.
    Emit(FormatString("shufps %s,%s,%d; \r\n", reg.GetString(), reg.GetString(), sel.lane * 85));
    Emit("movaps " + destination + "," + reg + ";\r\n");
  } else {
    Emit("\r\n// Assignment to '" + m_targetName + x + "'\r\n");
    // movaps cannot copy memory to memory, so a value held in a variable goes through a register.
    if (v.kind == SI_VAR) {
      const StackItem q = AllocXmm(tt);
      EmitInstruction("movaps", q, v);
      v = q;
    }
    EmitInstruction("movaps", target, v, "", base, 0);
  }
}
