// CInstStreamBase: the base of every component whose audio-rate work is a compiled code object
// (the DSP and assembler code components, the built-in stream components, the stream end points).
//
// What a subclass does: in its constructor, get its code and bind its host pointers,
//
//     if (!UseCachedCode("CInstStreamFoo")) CompileCode("CInstStreamFoo", BuildText());
//     if (GetCode()) GetCode()->BindPointer("p_value", &m_value);
//
// (or hand over an object it assembled itself with SetCode), and leave the rest to the base,
// which takes part in the engine's stream passes:
//  - R2L_AllocateOffsets places each output ("out" + i), then lets the inputs place their
//    sources, then places the other variables, then binds each input variable ("in" + i) to the
//    offset its input reads;
//  - R2L_Compile appends its sources' code, then its own stage (once per pass id and stage);
//  - R2L_InitData attaches the code to the process and writes the variables' initial values;
//  - R2L_SetInOutType adapts Stream, StreamDouble and StreamBoolean pins to the poly or mono
//    stream that is connected, and spreads the retyping upstream.
// Every pass carries a pass id and is done once per id however many links reach the component,
// sources always before the components that read them. A component without an engine never gets
// code and only forwards the passes, reserving room for its outputs.
//
// The passes run under the global engine mutex, which the engine's rebuild holds; UseCachedCode
// and CompileCode take it themselves (it is re-entrant), since constructors run on the editor
// thread and the code cache is shared by every engine.
#pragma once

#include <vector>

#include "model/Inst.h"

class CCompiledCode;

class CInstStreamBase : public CInst {
 public:
  CInstStreamBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  // Deletes the code object, which detaches it from every process and voice manager.
  ~CInstStreamBase() override;

  // --- the code object ---
  // With an engine, when the cache holds the key: the code becomes a clone of the cached object
  // (true). False, and nothing changes, otherwise.
  bool UseCachedCode(const CString& key);
  // With an engine: the cached object of the key, or the text assembled and cached under it
  // (also when it fails to assemble), and the code becomes a clone of it.
  void CompileCode(const CString& key, const CString& text);
  // Takes over a code object (null for none); the former one is deleted.
  void SetCode(CCompiledCode* code);
  CCompiledCode* GetCode() const { return m_code; }
  // The offsets of the last allocation, in input and output order.
  const std::vector<int>& GetInputOffsets() const { return m_inputOffsets; }
  const std::vector<int>& GetOutputOffsets() const { return m_outputOffsets; }

  // --- the error mark ---
  void SetError();
  void ClearError();

  // --- retyping of adaptable stream pins ---
  // The new type of a Stream, StreamDouble or StreamBoolean pin (`declared`, 0: the descriptor's;
  // a declared type also serves pins the descriptor does not have) for an incoming stream type:
  // poly, mono or the plain stream of its variant. An input with a
  // pass id other than 0xFFFFFFFF sends its new type upstream through every link.
  void RetypeInput(int index, int incomingType, DWORD passId = 0xFFFFFFFFu, int declared = 0);
  void RetypeOutput(int index, int incomingType, int declared = 0);
  // The offset size of a stream output of that type: 32 for double streams, 16 for the other
  // streams, 0 for anything else.
  static int OffsetSizeOfType(int type);

  // --- CInst operations ---
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  bool HasError() override { return m_error != 0; }
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  void L2R_OffsetChange(DWORD passId, WORD inIndex) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;
  void R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD outIndex) override;

  // --- variable naming: "out" or "in" followed by decimal digits ---
  virtual bool IsOutputVarName(const CString& name);
  virtual bool IsInputVarName(const CString& name);

 protected:
  static constexpr DWORD kNoPass = 0xFFFFFFFFu;

  CCompiledCode* m_code = nullptr;
  DWORD m_activePassId = kNoPass;
  bool m_activeAnswer = false;
  DWORD m_allocationPassId = kNoPass;
  DWORD m_initDataPassId = kNoPass;
  DWORD m_initSoundPassId = kNoPass;
  DWORD m_endPointsPassId = kNoPass;
  DWORD m_compilePassIds[4] = {kNoPass, kNoPass, kNoPass, kNoPass};
  DWORD m_typePassId = kNoPass;  // subclasses reuse it for their own type pushes
  DWORD m_relinkPassId = kNoPass;
  DWORD m_offsetChangePassId = kNoPass;
  short m_offsetChangeInput = -1;
  std::vector<int> m_inputOffsets;
  std::vector<int> m_outputOffsets;
  BYTE m_error = 0;
};
