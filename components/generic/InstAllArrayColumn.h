// CInstAllArrayColumn: the base of the array builder (a growing column of element inputs whose
// values make the array at output 0) and the array splitter (a growing column of element
// outputs, output i giving element i of the array at input 0). The column always ends in one free
// pin: linking the last pin adds a new free one (reusing a pin the column gave up), and surplus
// free pins at the end leave the column and wait for reuse. Unless the kind was chosen in the
// editor (or by an older type id), it follows all the linked pins at once; conflicting links keep
// the kind as it was.
#pragma once

#include <optional>
#include <vector>

#include "components/generic/GenericArray.h"
#include "model/Inst.h"

class CInstAllArrayColumn : public CInst {
 public:
  // columnOnInputs: the builder's column is its inputs, the splitter's its outputs.
  CInstAllArrayColumn(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position, bool columnOnInputs);
  ~CInstAllArrayColumn() override;

  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;
  void AdaptInputTypes(int i) override;
  void AdaptOutputTypes(int i) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // A trigger at any input goes on from every output but the splitter's free pin.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // The body grows with the column: 2 grid units a pin and 3 more, the symbol's width; the label
  // sits above it. Every pin but the free one is labelled with its index.
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  void GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) override;
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;

  int GetKind() const { return m_kind; }
  bool IsKindFixed() const { return m_fixed; }
  int GetColumnCount() const { return m_columnOnInputs ? GetInputCount() : GetOutputCount(); }
  // At most this many pins: links store a pin's index in a byte.
  static constexpr int kMaxPins = 256;

 protected:
  // Drops what the member keeps of the old kind.
  virtual void DropData() {}

 private:
  // The pin rules: spare pins with links return, a free pin is added after a linked last one,
  // surplus free pins leave.
  void EnsureFreePin();
  void Trim();
  void ResolveKindFromLinks();
  // The kind chosen in the editor (Template: the links decide again).
  void ChooseKind(int type);
  // Every pin takes the kind, the array connector its array type.
  void ApplyKind(int kind);
  bool ColumnPinLinked(int k) const;
  float SymbolWidth() const;
  float BodyHeight() const;
  void AddColumnPin();
  template <typename T>
  void MoveLastToSpare(std::vector<T*>& column, std::vector<T*>& spare);
  template <typename T>
  void ReturnSpare(std::vector<T*>& column, std::vector<T*>& spare);

  bool m_columnOnInputs;
  int m_kind;
  bool m_fixed = false;
  // The clip rectangle of the drawing in progress (none outside DrawBody).
  std::optional<Gdiplus::RectF> m_clip;
  std::vector<CConnectorIn*> m_spareInputs;
  std::vector<CConnectorOut*> m_spareOutputs;
};
