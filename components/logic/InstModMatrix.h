// CInstModMatrix (TypeIds::ModMatrix): adds stream inputs into stream outputs as its routing text
// on input 0 says ("0,0,1,0,1,2": stream inputs 0 and 1 into output 0, input 1 into output 2). It
// writes its per-sample code itself when the schematic's stream code is compiled: for each output
// one load, one add per further route and one store of four lanes; outputs without a route carry
// zeros. Its stream inputs and outputs grow and shrink with the links, always keeping one free
// input and one free output; a new routing text while audio runs relinks under the global engine
// mutex.
#pragma once

#include <vector>

#include "code/ConnectorTypeIds.h"
#include "model/Inst.h"

class CInstModMatrix : public CInst {
 public:
  using CInst::CInst;
  ~CInstModMatrix() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  // i32 input type, i32 inputs - 2, i32 outputs - 2, the routing text.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  // A line for every route, from its stream input to its output.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;

  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  // Into the inputs routed to output j as it is; into the others, unless the section's full pass
  // asks (which follows routes only), with the context's active flag cleared.
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;
  // The poly end-point walks, once per pass in either direction: every output and every input
  // but input 0 (outputs first going forward, inputs first going back).
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;
  void R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;

  // The routes of output j (stream input numbers), for tests and drawing.
  const std::vector<std::vector<int>>& GetRoutesByOutput() const { return m_byOutput; }

 private:
  bool IsStream() const;
  int StreamInputCount() const { return GetInputCount() - 2; }
  int RoutedOutputCount() const { return GetOutputCount() - 1; }
  bool ReadRouting(DWORD triggerId);
  void Parse();
  void ClearRoutes();
  void Grow();
  void ApplyTypes();
  void Trim();
  void Settle();

  bool m_activeCached = false;
  DWORD m_activePass = 0xFFFFFFFFu;
  CString m_text;
  std::vector<std::vector<int>> m_byInput;
  std::vector<std::vector<int>> m_byOutput;
  std::vector<int> m_outputOffsets;
  bool m_offsetsAssigned = false;
  DWORD m_relinkPass = 0xFFFFFFFFu;
  int m_streamType = ConnectorTypes::Template;
  int m_inputType = ConnectorTypes::Template;
  DWORD m_offsetPass = 0xFFFFFFFFu;
  DWORD m_initPass = 0xFFFFFFFFu;
  DWORD m_compilePass[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  DWORD m_typePass = 0xFFFFFFFFu;
  DWORD m_endPointPass = 0xFFFFFFFFu;
  int m_savedType = ConnectorTypes::Template;
  std::vector<CConnectorIn*> m_spareInputs;    // owned; the front comes back first
  std::vector<CConnectorOut*> m_spareOutputs;  // owned
};
