// Routing of whole connections by an index. CInstSelector (TypeIds::Selector) has any number of
// value inputs after its Int input 0 and one output: the index chooses which value input is
// connected through to the output. CInstMultiplexer (TypeIds::Multiplexer) has one value input
// (input 1) and any number of outputs: the index chooses which output the input is connected
// through to; the others answer neutral values. Every message that crosses them (pulls, triggers,
// MIDI, timed events, drawing and mouse messages, named bus requests) goes to or comes from the
// selected connector only. Their value connectors share one connector type, adopted from the
// first link, and the last one is always a free Template connector; unlinked ones at the end are
// kept as spares. The index is re-read on nearly every message.
#pragma once

#include <vector>

#include "model/Inst.h"

// What both routers share: the selection, the common type and the spares of value connectors.
class CInstRouter : public CInst {
 public:
  CInstRouter(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstRouter() override;

 protected:
  // The index from input 0, clamped to the value connectors but the spare (0 when there is
  // only the spare). Answers whether it changed.
  bool UpdateSelection(DWORD triggerId);
  int ValueCount() const;
  CConnectorBase* Value(int k) const;
  void ApplyType();
  void GrowSpare();
  void TrimSpares();
  // Back to Template when only one unlinked value connector is left and the single one is unlinked.
  void ResetTypeWhenBare();
  void MakeLastTemplate();
  // The record: i32 count of extra value connectors, i32 type.
  void LoadRouter(CArchive& ar);
  void SaveRouter(CArchive& ar);

  virtual bool IsSelector() const = 0;
  virtual CConnectorBase* Single() const = 0;
  virtual void AppendValue(CConnectorBase* spare) = 0;
  virtual CConnectorBase* NewValue() = 0;
  virtual void RemoveLastValue() = 0;
  // The route through three points (grid units from the component), 0.4 grid units wide.
  void DrawRoute(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::PointF (&points)[3]);

  bool IsStreamType() const;

  int m_selected = 0;
  int m_type = 20;  // Template
  // The stream passes, each handled once per pass id.
  DWORD m_offsetPass = 0xFFFFFFFFu;
  DWORD m_initPass = 0xFFFFFFFFu;
  DWORD m_compilePass[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  DWORD m_typePass = 0xFFFFFFFFu;
  DWORD m_relinkPass = 0xFFFFFFFFu;
  DWORD m_endPointPass = 0xFFFFFFFFu;
  DWORD m_busEndPointPass = 0xFFFFFFFFu;
  bool m_offsetsAllocated = false;
  std::vector<CConnectorBase*> m_spares;  // owned; most recently removed last
};

class CInstSelector : public CInstRouter {
 public:
  CInstSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position);

#include "components/logic/RouterOperations.inc"
  void L2R_OffsetChange(DWORD passId, WORD inIndex) override;
  void L2R_BusOffsetChange(const CString& name, DWORD passId, WORD inIndex) override;

 protected:
  bool IsSelector() const override { return true; }
  CConnectorBase* Single() const override;
  void AppendValue(CConnectorBase* spare) override;
  CConnectorBase* NewValue() override;
  void RemoveLastValue() override;

 private:
  CConnectorIn* Selected(DWORD triggerId);
  // The selected value input when the message arrived at it, else null.
  CConnectorIn* SelectedArrival(DWORD triggerId, WORD inIndex);
  bool m_loadedTemplate = false;
  DWORD m_soundPass = 0xFFFFFFFFu;
  DWORD m_offsetChangePass = 0xFFFFFFFFu;
};

class CInstMultiplexer : public CInstRouter {
 public:
  CInstMultiplexer(int typeId, CInstCustom* parent, Gdiplus::PointF position);

#include "components/logic/RouterOperations.inc"

 protected:
  bool IsSelector() const override { return false; }
  CConnectorBase* Single() const override;
  void AppendValue(CConnectorBase* spare) override;
  CConnectorBase* NewValue() override;
  void RemoveLastValue() override;

 private:
  // Input 1 when output j is the selected one, else null.
  CConnectorIn* SourceFor(int j, DWORD triggerId);
  // Unselected stream outputs read 32 bytes of zeros placed after input 1's data.
  int m_zeroOffset = 0;
};
