// CInstSdk (TypeIds::Sdk): hosts one instance of a user's SDK module library (SdkModuleRegistry.h,
// WbSdk.h). Its pins, name and help texts are the module's. A trigger at an input becomes an event
// for the module (WB_SDK_OP_EVENT with the input's index), as do timer ticks (-1), the end of a
// load (-2 then -4), the start-up pass (-3 then -4) and sample-rate and host-transport changes
// (-4). During an event the module reads inputs and sets outputs through three callbacks: each
// input is pulled from the schematic once per wave (trigger id), later reads in the same wave
// answer the same pointer; setting an output stores the value and triggers the output at once.
//
// Stream pins travel through per-pin buffers of 1 MiB: the per-sample code (one assembler text,
// compiled once per process) copies each stream input's four lanes into its buffer and each stream
// output's lanes out of its buffer at the running index; after every rendered block the module
// gets WB_SDK_OP_PROCESS with the number of floats written, and what it writes into the outputs is
// played during the next block, so stream outputs lag their inputs by one block.
//
// The module's state (WB_SDK_OP_GET_STATE_SIZE / GET_STATE) is saved with the schematic as an
// opaque block with the module's name, caption, pin types and output values. A component whose
// module is missing, or has fewer pins than saved, keeps a placeholder with the saved pins and
// writes back exactly what it read (HasError is true).
//
// Events of one component are delivered one at a time (one lock per component, which also keeps
// the block's WB_SDK_OP_PROCESS from racing the instance's destruction; a block that finds the
// component busy with an event leaves the samples for the next). An exception inside a callback
// never crosses the module's frames: the callback answers none and the reason goes to the debug
// output.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "components/devices/sdk/SdkValues.h"
#include "components/devices/sdk/WbSdk.h"
#include "components/stream/InstStreamBase.h"
#include "engine/HostTransport.h"
#include "engine/Listener.h"
#include "engine/StreamEndPoint.h"
#include "platform/WindowsTimer.h"

class CSdkModule;
class CPrimitiveSymbol;

class CInstSdk : public CInstStreamBase,
                 public IStreamEndPoint,
                 public IWindowsTimer,
                 public ISampleRateListener,
                 public IPlaybackInfoListener {
 public:
  // Bytes of one stream pin's buffer, and the index mask of the per-sample code (16,384 samples).
  static constexpr size_t kStreamBufferBytes = 1 << 20;
  static constexpr int kIndexMask = 0xFFFC;

  CInstSdk(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstSdk() override;

  // Binds the module (once in a component's life: a second call throws std::runtime_error
  // "Can't set SDK module twice") and makes the connectors from its symbol.
  void SetModule(CSdkModule* module);
  // Creates the module's instance from state bytes (none for a fresh one); true when one exists.
  bool CreateModuleInstance(const BYTE* state, size_t size);
  void DestroyInstance();

  CSdkModule* GetModule() const { return m_module; }
  bool HasInstance() const { return m_instanceExists; }
  const CString& GetModuleName() const { return m_moduleName; }
  // The per-sample transfer code of this build's target.
  static CString CodeText(int target);

  // --- CInst ---
  CString GetName() override;
  CString GetDescription() override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  void AfterLoad() override;
  void AfterLoadTree() override;
  bool HasError() override;
  bool IsInputLinked(int i) override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
#define WB_SDK_PULL_COPY(Ret, Pull, ...) Ret Pull(DWORD triggerId, WORD outIndex) override;
#define WB_SDK_PULL_HELD(Ret, Pull, ...) Ret Pull(DWORD triggerId, WORD outIndex) override;
#include "components/devices/sdk/SdkPulls.def"
#undef WB_SDK_PULL_COPY
#undef WB_SDK_PULL_HELD
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;

  // --- IStreamEndPoint ---
  void CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) override;
  void AllocateEndPointOffsets(DWORD passId, int& size) override;
  void InitEndPointData(DWORD passId, CMonoSoundProcess* process) override;
  void OnBlockDone(int count) override;

  // --- timer and listeners ---
  void OnTimer() override;
  void OnSampleRate() override;
  void OnHostValueChanged(int valueIndex, int sequenceNumber) override;

 private:
  struct Slot {
    std::unique_ptr<CVariant> value;
    DWORD wave = 0xFFFFFFFFu;
  };

  static const void* InputCallback(void* context, int input);
  static void OutputCallback(void* context, int output, const void* payload);
  static WbSdkHostInfo* HostInfoCallback(void* context);

  const void* ReadInput(int input);
  void WriteOutput(int output, const void* payload);
  void SendEvent(int code, DWORD wave);
  void FillHostInfo();
  void BuildStreamCode();
  bool IsStreamEndPoint() const;
  void SubscribeListeners();
  void UnsubscribeListeners();
  // The module's state by opcodes 6 and 7; empty when it has none or refuses.
  std::vector<BYTE> CaptureState();
  void BindSymbol(const CPrimitiveSymbol* symbol);
  void BuildPlaceholderSymbol();
  // The stored value of an output when the output has that connector type and the value that
  // kind; null otherwise. Called under m_valuesMutex.
  CVariant* OutputValue(WORD output, int connectorType, int kind);
  // Under m_valuesMutex: a copy of that value's payload (empty without one), or its address.
  template <class Variant, class T>
  T Copied(WORD output, int connectorType, int kind, T empty);
  template <class Variant>
  auto* Held(WORD output, int connectorType, int kind);

  CString m_moduleName;
  CString m_caption;
  std::vector<int> m_inputTypes;
  std::vector<int> m_outputTypes;
  std::vector<BYTE> m_heldState;
  bool m_instanceExists = false;
  void* m_instance = nullptr;
  bool m_pending = false;
  std::vector<BYTE> m_pendingState;
  std::vector<int> m_streamInOffsets;
  std::vector<int> m_streamOutOffsets;
  std::vector<float*> m_inBuffers;
  std::vector<float*> m_outBuffers;
  std::unique_ptr<CWindowsTimer> m_timer;
  CSdkModule* m_module = nullptr;
  std::unique_ptr<CPrimitiveSymbol> m_placeholder;
  WbSdkInstanceInfo m_instanceInfo{};
  WbSdkHostInfo m_hostInfo{};
  WbSdkBlockInfo m_blockInfo{};
  WbSdkProcessInfo m_processInfo{};
  std::vector<Slot> m_inputCache;
  std::vector<Slot> m_outputValues;
  DWORD m_waveId = 0;
  bool m_listening = false;
  // Events, instance changes and the block's process call, one at a time.
  std::recursive_mutex m_eventLock;
  // The output values, between the module setting them and the schematic reading them.
  std::mutex m_valuesMutex;
};
