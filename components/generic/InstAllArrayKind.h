// CInstAllArrayKind: the base of the generic array components that keep their own element kind
// (the store, the fixed-size array, get, section, rotation, queue, stack, history and loop).
// Their adaptive connectors carry the kind (element connectors) or its array type (array
// connectors); every other connector keeps its descriptor's type. While the kind is Template it is
// looked for in the links, probe by probe in the member's order (the source type of an input's
// first link, or what the inputs linked to an output ask for); once resolved it stays until the
// user retypes a connector, a load sets it, or a retype to Template lets the links decide again.
// An older type id presets the kind (elem= of its row).
#pragma once

#include <vector>

#include "components/generic/ArrayAnswer.h"
#include "model/Inst.h"

class CInstAllArrayKind : public wb::ArrayAnswer<CInst> {
 public:
  // One adaptive connector: an input or an output, its index, and whether it carries the array
  // type (else the element kind).
  struct Adaptive {
    bool input;
    int index;
    bool array;
  };

  // The member lists its adaptive connectors in probe order.
  CInstAllArrayKind(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position,
                    std::vector<Adaptive> adaptive);

  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  bool CanRetypeInput(int i) override { return Find(true, i) != nullptr; }
  bool CanRetypeOutput(int i) override { return Find(false, i) != nullptr; }
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;
  void AdaptInputTypes(int i) override;
  void AdaptOutputTypes(int i) override;

  int GetKind() const { return m_kind; }
  // Tries the probes while the kind is Template, then types every adaptive connector by the kind.
  void ResolveElementKind();

 protected:
  // Drops what the member keeps of the old kind (its array, element or result).
  virtual void DropData() = 0;
  void SetKind(int kind);
  // The kind record: i32 connector type id (older numbers mapped); the kind is set and the
  // connectors typed before anything else is read.
  void ReadKindRecord(CArchive& ar);
  void WriteKindRecord(CArchive& ar) const;
  // The list behind an array output, for a pull of the kind's array type; null for none.
  virtual wb::GenericArray* ArrayForPull(DWORD, WORD) { return nullptr; }
  // The array outputs: the list that ArrayForPull gives, when the kind's array type is the pulled
  // one.
  wb::GenericArray* PulledArray(DWORD triggerId, WORD outIndex, int arrayType) override;

  int m_kind;

 private:
  const Adaptive* Find(bool input, int index) const;
  void Retype(const Adaptive& a, int type);

  std::vector<Adaptive> m_adaptive;
};

// CInstAllArrayHeld: a member that holds one array of its kind (the store, the fixed-size array,
// section, rotation, queue, stack and history) and answers it at one array output. Its record is
// the kind record (files from version 168 on), then the array when the kind is an element kind.
// Its inputs answer IsInputLinked false unless the member says otherwise.
class CInstAllArrayHeld : public CInstAllArrayKind {
 public:
  // heldOutput: the array output that gives the held array.
  CInstAllArrayHeld(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position,
                    std::vector<Adaptive> adaptive, WORD heldOutput = 0);

  bool IsInputLinked(int) override { return false; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  // The first file version whose records begin with the kind record.
  static constexpr int kKindRecordVersion = 168;

  void DropData() override { m_array.Free(); }
  wb::GenericArray* ArrayForPull(DWORD, WORD outIndex) override { return outIndex == m_heldOutput ? &m_array : nullptr; }
  // The kind record, then the array when the kind is an element kind.
  void ReadKindAndArray(CArchive& ar);

  wb::GenericArray m_array;

 private:
  WORD m_heldOutput;
};
