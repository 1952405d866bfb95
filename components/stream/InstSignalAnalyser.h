// CInstSignalAnalyser (TypeIds::SignalAnalyser): shows what a poly stream section computes and
// what each sample costs, without the audio engine. On a trigger at input 2 it compiles the
// section that feeds input 0 into code buffers of its own (the per-sample stages 2, 1 and 3, and
// the initialisation stage 0, each between the prologue and the epilogue), places the section in
// one voice block with only lane 0 active, runs the initialisation once and then input 1 samples
// (at least 1), and gives the lane-0 values of the stream (output 0), the processor cycles of
// each sample (output 2) and the disassembly of both buffers (output 1).
//
// Code over 90000 bytes is warned of and still runs; code that does not fit the 120000-byte
// buffers is never written past their end: the analysis stops and says so.
//
// The analyser is a poly stream end point that compiles and runs for itself (standalone), so a
// voice engine leaves it alone; it is not listed by the voice engines' end-point flood.
#pragma once

#include <memory>
#include <vector>

#include "engine/CodeBuffer.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CMonoSoundProcess;

class CInstSignalAnalyser : public CInst {
 public:
  // The buffers' size, the size above which code is warned of, and the most samples one analysis
  // runs (a larger count is cut to it).
  static constexpr int kCodeBufferSize = 120000;
  static constexpr int kCodeWarningSize = 90000;
  static constexpr int kMaxSamples = 1 << 20;

  CInstSignalAnalyser(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstSignalAnalyser() override;

  void Unregister(CInst* component) override;
  void AfterLoad() override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

  // The poly end-point answers: it compiles and runs the poly code itself, and is always active.
  bool IsStandalone() const { return true; }
  bool IsActive() const { return true; }

  bool IsCompiled() const { return m_compiled; }
  int GetSampleCount() const { return m_sampleCount; }
  int GetSampleCodeSize() const { return m_sampleCode.size; }
  int GetInitCodeSize() const { return m_initCode.size; }

 private:
  // Sends the Poly type upstream from input 0, once per pass id.
  void ClaimPolyInput(DWORD passId);
  bool CompileAndInit(DWORD passId);
  // Links the stages between prologue and epilogue into the buffer; false (and a message) when
  // the code does not fit.
  bool LinkStages(DWORD passId, const int* stages, int stageCount, wb::CodeBuffer& buffer, const char* what);
  // Runs the initialisation once and the per-sample code n times on the block; the stream's
  // place is input 0's offset in the compile pass.
  void RunAnalysis(DWORD passId, BYTE* block);
  void Forget();

  wb::CodeBuffer m_sampleCode;
  wb::CodeBuffer m_initCode;
  std::unique_ptr<CMonoSoundProcess> m_voice;  // the voice block of the last analysis
  int m_sampleCount = 256;
  bool m_compiled = false;
  DWORD m_relinkPassId = static_cast<DWORD>(-1);
  wb::FloatArray m_values;
  wb::FloatArray m_cycles;
};
