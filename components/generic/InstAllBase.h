// CInstAllBase: the base of the type-adaptive components. Their connectors have no fixed type:
// each member class lists the combinations of connector types it accepts (its signature table,
// one row per combination, inputs first, then outputs), and this base gives every connector the
// type of the row that best fits what is wired to it and what the user chose. Connectors whose
// type the user chose are pinned: they keep their type when links change. The chosen types and
// pins are saved with the component; after every change of types the member hears of it and the
// first output sends a trigger.
//
// Row choice: every position (input i is position i, output j is position inputs + j) weighs 1
// when its current type is Template, else 50 when it is the connector just changed, 10 when it is
// pinned and 3 otherwise; a row scores the weights of the positions whose entry equals the
// current type, and the first row with the highest score wins. By convention the first row of
// every table is all Template.
#pragma once

#include <initializer_list>
#include <vector>

#include "model/Inst.h"

namespace wb {
// One row of a signature table: a connector type per position.
using Signature = std::vector<int>;
using SignatureTable = std::vector<Signature>;

// The rows of a table whose every row is (t, t, ..., t) over `positions` positions: for the
// components whose connectors all share one type.
SignatureTable UniformSignatures(std::initializer_list<int> types, int positions);
}  // namespace wb

class CInstAllBase : public CInst {
 public:
  // kindTypeId: the id the component is saved as; creationTypeId: the id it was made as (its own
  // or an older one). The older id's presets (inputs 0 and 1 set and pinned) are the member's to
  // apply, with ApplyCreationPresets, after its own construction.
  CInstAllBase(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstAllBase() override;

  // --- what the member supplies ---
  // The class's rows; built once, read-only afterwards.
  virtual const wb::SignatureTable& GetSignatureTable() const = 0;
  // After the connector types changed.
  virtual void OnTypesChanged(DWORD triggerId);
  // Sends the trigger id out of output 0 (nothing without outputs).
  virtual void TriggerFirstOutput(DWORD triggerId);

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // A generic component sends no relink after a load; one created as an older id whose types
  // follow the links (CreatedWithTypesAfterLoad) resolves them from the links here.
  void AfterLoad() override;
  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;

  // --- typing ---
  bool InputHasKey(int i, int type);
  bool OutputHasKey(int i, int type);
  // Derives the unpinned connectors' types (from their first link when askLinks) and applies the
  // best row; whether any type changed. `changed` is the position just chosen, or -1.
  bool ResolveTypes(bool askLinks, int changed);
  // Scores the rows against one current type per position and gives every connector the best
  // row's type (a pinned connector whose type changes loses its pin); whether any type changed.
  bool ApplyBestSignature(const std::vector<int>& current, int changed);
  static void AddToIndexList(std::vector<int>& list, int index);
  static void RemoveFromIndexList(std::vector<int>& list, int index);
  const std::vector<int>& GetPinnedInputs() const { return m_pinnedInputs; }
  const std::vector<int>& GetPinnedOutputs() const { return m_pinnedOutputs; }
  bool IsInputPinned(int i) const;
  bool IsOutputPinned(int i) const;

 protected:
  // The type-id row of the id the component was created as presets its inputs 0 and 1: each set
  // to the type and pinned. Members call it at the end of their constructor.
  void ApplyCreationPresets();
  // Whether the creation id's record carries no connector-type data (the older kinds of fixed
  // types), and whether its types then follow the links in the after-load pass.
  bool CreatedWithoutTypeRecord() const;
  bool CreatedWithTypesAfterLoad() const;
  // The record of the types and pins (what LoadData reads for the current kinds, unless the
  // creation id's record carries none: then it only settles the row choice, or, for types after
  // load, leaves everything to AfterLoad).
  void LoadTypeRecord(CArchive& ar, int fileVersion);
  // The id the component was created as (its own or an older one).
  int GetCreationTypeId() const { return m_creationTypeId; }
  // Whether output outIndex exists and has the type (a pull of another type answers the neutral
  // value).
  bool Serves(WORD outIndex, int type) const;

  std::vector<int> m_pinnedInputs;
  std::vector<int> m_pinnedOutputs;

 private:
  // The user's choice of a connector's type (index among its kind, position among all connectors):
  // pinned unless Template, the rows applied again, and the types announced when any changed.
  template <class Connector>
  void Choose(Connector* connector, std::vector<int>& pinned, int index, int type, int position);
  // An unpinned connector's type after a link change: found again from Template, announced when
  // any type changed.
  template <class Connector>
  void Adapt(Connector* connector);
  // The distinct entries at a position, Template and 0 first, the others ascending.
  wb::ConnectorTypeList TypesAt(int position);
  // Reads a count and that many i32; counts of 0 or less read nothing, and a count larger than
  // what is left of the archive is refused as a damaged record before anything is allocated.
  static std::vector<int> ReadIndexList(CArchive& ar);

  int m_creationTypeId;
};
