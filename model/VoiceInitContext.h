// The record that the init-sound pass of a poly section hands along (CInst::R2L_InitSound), and
// the small interfaces through which the section's components meet their poly engine.
//
// A poly engine (CInstVoicesToPoly) runs two init-sound passes over its section after each
// rebuild. Stream components register every code variable that is not an input, so that each
// voice block can receive their initial values, lane by lane or all four at once; envelope stage
// components register themselves, so that the voice manager can see when a released note has
// finished; scalar outputs that feed the section register, so that their value reaches every
// voice block (and later changes too, through the engine's SetVoiceValue).
#pragma once

#include <set>
#include <vector>

#include "platform/WinTypes.h"

class CCompiledCode;
class CConnectorOut;
class CVar;

// What an envelope stage component tells the voice manager: where its variables lie in every
// voice block (-1: none) and whether it decides when the voice ends. Stage values: 1 start,
// 3 running, 4 released, 5 finished.
struct CEnvelopeInfo {
  int stageOffset = -1;
  int fastReleaseOffset = -1;
  BYTE decidesEnd = 0;
};

// An envelope stage component as the voice manager sees it.
class IVoiceEnvelope {
 public:
  // Null while the component has no code.
  virtual const CEnvelopeInfo* GetVoiceRecord() const = 0;

 protected:
  ~IVoiceEnvelope() = default;
};

// A poly engine as the engine and the components see it: CInstVoicesToPoly.
class IPolyEngine {
 public:
  // A new generation of compiled audio: lay out, compile and initialise the voices.
  virtual void RebuildVoices(DWORD generation) = 0;
  // The engine resumed: rebuild the code with the existing layout and voices.
  virtual void RelinkVoices(DWORD generation) = 0;
  // Delete every voice (the owners are told).
  virtual void ClearVoices() = 0;
  // End of a rendered block: free the lanes whose notes have finished.
  virtual void SweepFinishedVoices() = 0;
  // A scalar output that feeds the section changed: the value into four lanes of every voice.
  virtual void SetVoiceValue(int offset, float value) = 0;

 protected:
  ~IPolyEngine() = default;
};

class CVoiceInitContext {
 public:
  CVoiceInitContext();

  // Empties the three lists; pass id -1, no owner, both flags clear.
  void Reset();
  // False while not active; else appends unless present.
  bool AddEnvelope(IVoiceEnvelope* envelope);
  void AddVariable(CVar* var);
  void AddScalarOutput(CConnectorOut* output);
  // The distinct code objects that own the registered variables.
  std::set<CCompiledCode*> CollectCodeObjects() const;
  // Every registered scalar output writes its value into four lanes at its offset in the block.
  void BroadcastScalarOutputs(BYTE* block) const;
  // Every registered variable writes its initial value into one lane of the block, or into all
  // four.
  void InitVoiceLane(DWORD triggerId, BYTE* block, int lane) const;
  void InitVoice(DWORD triggerId, BYTE* block) const;

  const std::vector<IVoiceEnvelope*>& GetEnvelopes() const { return m_envelopes; }
  const std::vector<CVar*>& GetVariables() const { return m_variables; }
  const std::vector<CConnectorOut*>& GetScalarOutputs() const { return m_scalarOutputs; }

  IPolyEngine* owner = nullptr;
  // While set, envelopes may register.
  bool active = false;
  // Set in the first of the two passes: switching components visit their selected input only.
  bool selectedRoutesOnly = false;
  DWORD passId = 0xFFFFFFFFu;

 private:
  std::vector<IVoiceEnvelope*> m_envelopes;
  std::vector<CVar*> m_variables;
  std::vector<CConnectorOut*> m_scalarOutputs;
};
