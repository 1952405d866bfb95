// The small operators on booleans and integers: CInstBoolNot (TypeIds::BoolNot) answers the
// negation of its Boolean input, CInstIntNot (TypeIds::IntNot) the bitwise complement of its Int
// input, both passing triggers on with the incoming id; CInstBoolToTrue (TypeIds::BoolToTrue) and
// CInstBoolToFalse (TypeIds::BoolToFalse) fire their Trigger output, with the incoming id, when a
// trigger finds their Boolean input changed from false to true (or true to false).
#pragma once

#include "model/Inst.h"

class CInstBoolNot : public CInst {
 public:
  using CInst::CInst;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};

class CInstIntNot : public CInst {
 public:
  using CInst::CInst;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};

// The edge detector of both directions: fires when the input turns to m_edge.
class CInstBoolEdge : public CInst {
 public:
  CInstBoolEdge(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool edge)
      : CInst(typeId, parent, position), m_edge(edge) {}
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // u8 last value, read from file version 40 on.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  bool m_edge;
  bool m_last = false;
};

class CInstBoolToTrue : public CInstBoolEdge {
 public:
  CInstBoolToTrue(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstBoolEdge(typeId, parent, position, true) {}
};

class CInstBoolToFalse : public CInstBoolEdge {
 public:
  CInstBoolToFalse(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstBoolEdge(typeId, parent, position, false) {}
};
