// The compiled code of a device input component (the ASIO and DirectSound inputs): a stream
// source without inputs whose code copies the device's last block into its outputs, one sample
// per call. The component is an option selector, so it takes part in the engine's stream passes
// through this object: the code (a clone of the cached one, bound to the component's fields),
// once-per-pass offsets, stage code and initial values.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CCompiledCode;
class CMonoSoundProcess;
class CSynth;

class CDeviceSourceCode {
 public:
  CDeviceSourceCode() = default;
  ~CDeviceSourceCode();
  CDeviceSourceCode(const CDeviceSourceCode&) = delete;
  CDeviceSourceCode& operator=(const CDeviceSourceCode&) = delete;

  // With an engine: a clone of the code cached under `key`, assembled from `text` when the cache
  // lacks it. Nothing without an engine.
  void Take(CSynth* engine, const CString& key, const CString& text);
  CCompiledCode* Get() const { return m_code; }
  void BindPointer(const char* name, const void* address);

  // Once per pass: each output i gets "out<i>" (16 bytes each), then every other variable
  // whose name does not start with "out" its own room, in order.
  void AllocatePerOutput(DWORD passId, int& nextOffset, int outputs);
  // Once per pass: every variable its room, in order; each named variable's offset is stored
  // where its pair points.
  void AllocateInOrder(DWORD passId, int& nextOffset, std::initializer_list<std::pair<const char*, int*>> remembered);
  // The outputs' offsets of the last per-output allocation (0 beyond them).
  int GetOutputOffset(int output) const;
  // Once per pass and stage slot, the stage slots other than 0 (the init stage).
  void Compile(DWORD passId, int stage, BYTE* buffer, int& position);
  // Once per pass: the process joins the code and the variables write their initial values.
  void InitData(DWORD passId, CMonoSoundProcess* process);
  // The component leaves the engine: the code forgets its processes.
  void Detach();

 private:
  static constexpr DWORD kNoPass = 0xFFFFFFFFu;
  CCompiledCode* m_code = nullptr;
  DWORD m_offsetsPass = kNoPass, m_initPass = kNoPass;
  DWORD m_compilePasses[4] = {kNoPass, kNoPass, kNoPass, kNoPass};
  std::vector<int> m_outputOffsets;
};
