// CInstSignalAnalyser (TypeIds::SignalAnalyser): shows what a poly stream section computes and
// what each sample costs, without the audio engine. On a trigger at input 2 it compiles the
// section that feeds input 0 into code buffers of its own (the per-sample stages 2, 1 and 3, and
// the initialisation stage 0, each between the prologue and the epilogue), lays the section out
// in a voice block as a voice engine does, and runs it on one voice of a voice manager of its
// own: the section's variables are registered through a voice-initialisation context and written
// into the voice's block, only lane 0 is active, the initialisation runs once and then input 1
// samples (at least 1). It gives the lane-0 values of the stream (output 0), the processor
// cycles of each sample (output 2) and the disassembly of both buffers (output 1).
//
// Code over 90000 bytes is warned of and still runs; code that does not fit the 120000-byte
// buffers is never written past their end: the analysis stops and says so.
//
// The analyser is a poly stream end point: a voice engine's end-point flood finds it through
// input 0, but as it compiles and runs for itself (standalone) the voice engine leaves it out.
// The analysis lays the section out again; the voice engines then rebuild their sections, so
// that a section that voices also play gets its own layout back while its notes play on.
#pragma once

#include <vector>

#include "engine/CodeBuffer.h"
#include "engine/StreamEndPoint.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstSignalAnalyser : public CInst, public IPolyStreamEndPoint {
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
  // Reached through input 0, the analyser joins the collection.
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;

  // --- IPolyStreamEndPoint: it compiles and runs the poly code itself, and is always active ---
  bool IsStandalone() override { return true; }
  bool IsActive() override { return true; }

  bool IsCompiled() const { return m_compiled; }
  int GetSampleCount() const { return m_sampleCount; }
  int GetSampleCodeSize() const { return m_sampleCode.size; }
  int GetInitCodeSize() const { return m_initCode.size; }

 private:
  // Sends the Poly type upstream from input 0, once per pass id.
  void ClaimPolyInput(DWORD passId);
  bool CompileAndInit(DWORD passId);
  // One voice of a voice manager of its own, the section's variables written into it; the
  // analysis runs on its block.
  void AnalyseOneVoice(DWORD passId, int dataSize);
  // Links the stages between prologue and epilogue into the buffer; false (and a message) when
  // the code does not fit.
  bool LinkStages(DWORD passId, const int* stages, int stageCount, wb::CodeBuffer& buffer, const char* what);
  // Runs the initialisation once and the per-sample code n times on the block; the stream's
  // place is input 0's offset in the compile pass.
  void RunAnalysis(DWORD passId, BYTE* block, int blockSize);
  void Forget();

  wb::CodeBuffer m_sampleCode;
  wb::CodeBuffer m_initCode;
  int m_sampleCount = 256;
  bool m_compiled = false;
  DWORD m_relinkPassId = static_cast<DWORD>(-1);
  wb::FloatArray m_values;
  wb::FloatArray m_cycles;
};
