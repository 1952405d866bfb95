// Bitwise and boolean two-operand members on CInstAllMaths3 (ints bit by bit, booleans
// logically, int lists element by element):
//   CInstAllAnd (TypeIds::AllAnd): AND; in boolean mode, so with a Boolean on one input it is a
//     gate: the other input's value (float, string, point, area or a list of them) passes whole
//     when the boolean is true and becomes zero or empty when it is false.
//   CInstAllOr (TypeIds::AllOr), CInstAllXor (TypeIds::AllXor): OR and exclusive OR.
//   CInstAllShiftLeft (TypeIds::AllShiftLeft), CInstAllShiftRight (TypeIds::AllShiftRight):
//     input 0 shifted by the low five bits of input 1 (right: arithmetic).
#pragma once

#include "components/generic/InstAllMaths3.h"

class CInstAllBitwise : public CInstAllMaths3 {
 public:
  using CInstAllMaths3::CInstAllMaths3;
  void LoadData(CArchive& ar, int fileVersion) override;
};

class CInstAllAnd : public CInstAllBitwise {
 public:
  CInstAllAnd(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  int ComputeInt(int a, int b, bool, bool) override { return a & b; }
  float ComputeFloat(float a, float b, bool, bool) override;
  bool ComputeBoolean(bool a, bool b, bool, bool) override { return a && b; }
  CString ComputeStringInt(int n, const CString& s, bool, bool) override { return n != 0 ? s : CString(); }
};

class CInstAllOr : public CInstAllBitwise {
 public:
  CInstAllOr(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  int ComputeInt(int a, int b, bool, bool) override { return a | b; }
  bool ComputeBoolean(bool a, bool b, bool, bool) override { return a || b; }
};

class CInstAllXor : public CInstAllBitwise {
 public:
  CInstAllXor(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  int ComputeInt(int a, int b, bool, bool) override { return a ^ b; }
  bool ComputeBoolean(bool a, bool b, bool, bool) override { return a != b; }
};

class CInstAllShiftLeft : public CInstAllBitwise {
 public:
  CInstAllShiftLeft(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  int ComputeInt(int a, int b, bool, bool) override {
    return static_cast<int>(static_cast<unsigned>(a) << (static_cast<unsigned>(b) & 31u));
  }
};

class CInstAllShiftRight : public CInstAllBitwise {
 public:
  CInstAllShiftRight(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  int ComputeInt(int a, int b, bool, bool) override { return a >> (static_cast<unsigned>(b) & 31u); }
};
