/*
 * Runs a loadable SDK module as a component: SendEvent passes it events, and compiled stream code
 * fills and drains the buffers it processes. During an event the module calls back: ReadInput
 * caches each input per trigger id, and WriteOutput stores a value and fires the connector, after
 * which neighbours pull the value. OnBlockDone hands over the gathered samples, so stream outputs
 * play what the module computed from the block before. m_eventLock guards the instance and
 * m_valuesMutex the stored outputs; where both are held, m_eventLock is taken first. SetModule
 * must bind a module before CreateModuleInstance can succeed.
 */
#include "components/devices/sdk/InstSdk.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "engine/AudioRoad.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/Exceptions.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// One compiled text serves all SDK components under this key: it holds no addresses, only the p_
// names that BuildStreamCode binds for each component.
constexpr const char* kSdkCodeKey = "CInstSdk";
// The host values a component follows: tempo, numerator, denominator, offline, playing.
constexpr int kFollowedHostValues[] = {HOST_TEMPO, HOST_TIME_SIG_NUMERATOR, HOST_TIME_SIG_DENOMINATOR, HOST_OFFLINE,
                                       HOST_PLAYING};

bool IsStream(int type) { return IsConnectorTypeInClass(type, ConnectorTypes::ClassStream); }

// The stream code moves four floats at a time with movaps, which faults on an address that is not
// a multiple of 16, hence the aligned allocation. It starts as silence, because the code reads
// output buffers before the module has processed anything. The destructor releases it with free.
float* NewStreamBuffer() {
  void* memory = std::aligned_alloc(16, CInstSdk::kStreamBufferBytes);
  if (!memory) throw CMemoryException();
  std::memset(memory, 0, CInstSdk::kStreamBufferBytes);
  return static_cast<float*>(memory);
}

// Reads a pin count of the saved record; more than a module may have is a damaged record.
unsigned ReadPinCount(CArchive& ar) {
  unsigned count = 0;
  ar >> count;
  // Checked before the caller sizes a vector with it, so a damaged count cannot ask for a huge
  // allocation.
  if (count > CSdkModule::kMaxPins) throw CArchiveException(CArchiveException::badSchema);
  return count;
}

}  // namespace

// Builds two loops that run together over an offset table and a buffer table. The first copies
// four floats from each stream input's place in the frame (rbp + offset) to its buffer at the
// counter; the second copies each output buffer at the same counter back to the frame. An offset
// of 0 ends a loop, so both tables need a closing zero.
CString CInstSdk::CodeText(int target) {
  // The buffer table holds pointers, 4 or 8 bytes wide by target, while the offset table holds
  // 4-byte ints on both; each is stepped by its own entry size.
  const CString step = target == CODE_TARGET_X86 ? "add rdx,4;" : "add rdx,8;";
  CString text =
      "__const p_counter;__const p_inOffsets;__const p_inBuffers;__const p_outOffsets;__const p_outBuffers;"
      "push rbx;push rcx;push rdx;push rdi;mov rax,p_counter;mov ebx,[rax];mov rcx,p_inOffsets;mov rdx,p_inBuffers;"
      "inLoopStart:mov eax,[rcx];cmp eax,0;jz inLoopEnd;mov rdi,[rdx];movaps xmm0,[rbp+rax];movaps [rdi+rbx*4],xmm0;"
      "add rcx,4;" +
      step +
      "jmp inLoopStart;inLoopEnd:mov rcx,p_outOffsets;mov rdx,p_outBuffers;outLoopStart:mov eax,[rcx];cmp eax,0;"
      "jz outLoopEnd;mov rdi,[rdx];movaps xmm0,[rdi+rbx*4];movaps [rbp+rax],xmm0;add rcx,4;" +
      step + "jmp outLoopStart;outLoopEnd:add ebx,4;";
  // Wraps the index so that it stays within the buffers when OnBlockDone skips a block and the
  // counter is not reset.
  text += FormatString("and ebx,%d;", kIndexMask);
  text += "mov rax,p_counter;mov [rax],ebx;pop rdi;pop rdx;pop rcx;pop rbx;";
  return text;
}

CInstSdk::CInstSdk(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamBase(typeId, parent, position),
      IStreamEndPoint(m_synth),
      ISampleRateListener(m_synth),
      IPlaybackInfoListener(m_synth) {
  // The host values are filled in and the callbacks set before the component is registered
  // anywhere, so a listener or end point call finds both structures complete.
  FillHostInfo();
  m_instanceInfo.context = this;
  m_instanceInfo.input = &CInstSdk::InputCallback;
  m_instanceInfo.output = &CInstSdk::OutputCallback;
  m_instanceInfo.hostInfo = &CInstSdk::HostInfoCallback;
  m_processInfo.hostInfo = &m_hostInfo;
  m_processInfo.blockInfo = &m_blockInfo;
  SubscribeListeners();
  RegisterEndPoint();
  QueueForAfterLoad();
  AddToParentRegisterList();
}

// Listeners and the end point go first, so that no new host event or block reaches a component
// that is being taken apart.
CInstSdk::~CInstSdk() {
  UnsubscribeListeners();
  UnregisterEndPoint();
  // The per-sample code goes first, so that nothing writes into the buffers freed below.
  SetCode(nullptr);
  DestroyInstance();
  for (float* buffer : m_inBuffers) std::free(buffer);
  for (float* buffer : m_outBuffers) std::free(buffer);
}

// --- binding ---

void CInstSdk::BindSymbol(const CPrimitiveSymbol* symbol) {
  SetSymbol(symbol);
  if (!symbol) return;
  symbol->CreateOutputConnectors(this, m_outputs);
  symbol->CreateInputConnectors(this, m_inputs);
}

// Binds once: the connectors are built from the module's symbol, and a second module would add its
// pins to the first one's. A null module leaves the component unbound, so a later call may still
// bind one. Name and caption are copied to serve the saved record.
void CInstSdk::SetModule(CSdkModule* module) {
  if (m_module) throw std::runtime_error("Can't set SDK module twice");
  m_module = module;
  if (!module) return;
  m_moduleName = module->GetName();
  m_caption = module->GetInfo().caption;
  BindSymbol(module->GetSymbol());
}

// Stands in for a module that could not be used: it builds pins from the saved types alone,
// numbered from 1 and unnamed, so the component still has connectors. m_placeholder owns the
// symbol, since BindSymbol takes a plain pointer.
void CInstSdk::BuildPlaceholderSymbol() {
  auto symbol = std::make_unique<CPrimitiveSymbol>(TypeIds::Sdk);
  symbol->AddFlags(CPrimitiveSymbol::FlagSdkModule);
  try {
    symbol->SetupStdPrimitive(m_caption, true);
    for (size_t i = 0; i < m_inputTypes.size(); ++i) symbol->AddStdInput(static_cast<int>(i) + 1, m_inputTypes[i], "", "", 0);
    for (size_t i = 0; i < m_outputTypes.size(); ++i)
      symbol->AddStdOutput(static_cast<int>(i) + 1, m_outputTypes[i], "", "", 0);
    if (RunMode() == 0) {
      Gdiplus::Bitmap measure(10, 10, Gdiplus::PixelFormat32bppPARGB);
      Gdiplus::Graphics graphics(&measure);
      LayoutStdPrimitiveSymbol(&graphics, symbol.get());
    }
  } catch (const std::exception&) {
    throw;
  } catch (...) {
    // A saved pin of a connector type that has no symbol: the record is damaged.
    throw CArchiveException(CArchiveException::badSchema);
  }
  m_placeholder = std::move(symbol);
  BindSymbol(m_placeholder.get());
}

// --- the instance ---

bool CInstSdk::CreateModuleInstance(const BYTE* state, size_t size) {
  // The per-sample code comes from the engine's cache under the global engine mutex, which is
  // taken before (never inside) the component's own lock.
  if (m_module && !m_code && !UseCachedCode(kSdkCodeKey)) CompileCode(kSdkCodeKey, CodeText(wb::kBuildCodeTarget));
  std::lock_guard lock(m_eventLock);
  // A second call keeps the running instance and ignores the state passed in.
  if (m_instanceExists) return true;
  if (!m_module) return false;
  const WbSdkModuleInfo& info = m_module->GetInfo();
  m_inputCache.resize(info.inputCount);
  {
    std::lock_guard values(m_valuesMutex);
    m_outputValues.resize(info.outputCount);
  }
  WbSdkCreateInfo create{};
  // A null state always goes with size 0, and an empty one is passed as null, so the module sees
  // either real bytes or no state at all.
  create.stateSize = state ? static_cast<uint32_t>(size) : 0;
  create.state = state && size ? state : nullptr;
  // On failure m_instanceExists stays false, and SendEvent, CaptureState and OnBlockDone then do
  // nothing.
  if (!m_module->Call(WB_SDK_OP_CREATE_INSTANCE, &create)) return false;
  m_instance = create.instance;
  m_instanceInfo.instance = m_instance;
  m_instanceExists = true;
  // Needs m_instance, which it copies into the process record, so it follows the create call.
  BuildStreamCode();
  if (info.timerPeriodMs != 0) {
    m_timer.reset();
    m_timer = std::make_unique<CWindowsTimer>(info.timerPeriodMs, this);
    if (!m_timer->IsRunning()) m_timer.reset();  // it said why
  }
  return true;
}

// Can be called without an instance; the module is only told when there is one. The stream buffers
// and offset tables stay, because the compiled code still holds their addresses and a later
// instance uses them again.
void CInstSdk::DestroyInstance() {
  std::lock_guard lock(m_eventLock);
  m_timer.reset();
  m_processInfo.counter = 0;
  if (m_instanceExists && m_module) m_module->Call(WB_SDK_OP_DESTROY_INSTANCE, m_instance);
  m_instanceExists = false;
  m_instance = nullptr;
  m_instanceInfo.instance = nullptr;
  m_processInfo.instance = nullptr;
  // With the cache empty, ReadInput returns null for any index; with the output values empty, the
  // pulls below return their empty value.
  m_inputCache.clear();
  std::lock_guard values(m_valuesMutex);
  m_outputValues.clear();
}

// Asks the module for the size first, then lets it fill a buffer of exactly that size. No
// instance, a failed call and a size of 0 all give an empty vector, which callers pass on as "no
// state".
std::vector<BYTE> CInstSdk::CaptureState() {
  std::lock_guard lock(m_eventLock);
  if (!m_instanceExists || !m_module) return {};
  WbSdkStateSize size{};
  size.instance = m_instance;
  if (!m_module->Call(WB_SDK_OP_GET_STATE_SIZE, &size) || size.stateSize == 0) return {};
  std::vector<BYTE> bytes(size.stateSize);
  WbSdkState state{};
  state.instance = m_instance;
  state.buffer = bytes.data();
  if (!m_module->Call(WB_SDK_OP_GET_STATE, &state)) return {};
  return bytes;
}

// --- stream code ---

void CInstSdk::BuildStreamCode() {
  m_processInfo.instance = m_instance;
  m_processInfo.counter = 0;
  const size_t ins = m_module->GetStreamInputCount();
  const size_t outs = m_module->GetStreamOutputCount();
  // The buffers and offset arrays are made once: the code holds their addresses.
  if (m_streamInOffsets.empty()) {
    // The extra entry is the closing zero, so two stream inputs give three entries. It also means
    // the table is never empty once built, which is what the test above and R2L_AllocateOffsets
    // rely on.
    m_streamInOffsets.assign(ins + 1, 0);
    m_streamOutOffsets.assign(outs + 1, 0);
    for (size_t i = 0; i < ins; ++i) m_inBuffers.push_back(NewStreamBuffer());
    for (size_t i = 0; i < outs; ++i) m_outBuffers.push_back(NewStreamBuffer());
  }
  m_processInfo.inputs = m_inBuffers.empty() ? nullptr : m_inBuffers.data();
  m_processInfo.outputs = m_outBuffers.empty() ? nullptr : m_outBuffers.data();
  // Without code the process record is still complete, so the module can run; only the binding is
  // left out.
  if (!m_code) return;
  m_code->BindPointer("p_counter", &m_processInfo.counter);
  m_code->BindPointer("p_inOffsets", m_streamInOffsets.data());
  m_code->BindPointer("p_inBuffers", m_inBuffers.data());
  m_code->BindPointer("p_outOffsets", m_streamOutOffsets.data());
  m_code->BindPointer("p_outBuffers", m_outBuffers.data());
}

// The base class assigns an offset to each pin; this packs those of the stream pins into the
// tables the code walks. With inputs stream, float, stream at offsets 16, 0, 48, the input table
// becomes 16, 48, 0. The code reads the tables on every run, so new offsets need no new binding.
void CInstSdk::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) {
  CInstStreamBase::R2L_AllocateOffsets(passId, nextOffset, outIndex);
  if (!m_code || m_streamInOffsets.empty()) return;
  auto refill = [](std::vector<int>& table, const std::vector<int>& offsets, auto typeOf, int count) {
    size_t next = 0;
    // The test next + 1 < table.size() keeps the last entry free for the closing zero, even if
    // there were more stream pins than the module counted.
    for (int i = 0; i < count && static_cast<size_t>(i) < offsets.size() && next + 1 < table.size(); ++i)
      if (IsStream(typeOf(i))) table[next++] = offsets[static_cast<size_t>(i)];
    std::fill(table.begin() + static_cast<std::ptrdiff_t>(next), table.end(), 0);
  };
  refill(m_streamInOffsets, m_inputOffsets, [this](int i) { return GetInput(i)->GetType(); }, GetInputCount());
  refill(m_streamOutOffsets, m_outputOffsets, [this](int i) { return GetOutput(i)->GetType(); }, GetOutputCount());
}

// A module with stream inputs but no stream output has no connector through which a stream reader
// could pull it, so it must be compiled as an end point of its own. With a stream output it is
// left to the readers, and the three methods below do nothing.
bool CInstSdk::IsStreamEndPoint() const {
  return m_module && m_module->GetStreamInputCount() > 0 && m_module->GetStreamOutputCount() == 0;
}

void CInstSdk::CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) {
  if (IsStreamEndPoint()) CInstStreamBase::R2L_Compile(passId, stage, buffer, position, 0);
}

void CInstSdk::AllocateEndPointOffsets(DWORD passId, int& size) {
  // Goes through this class's own override, not the base method as its neighbours do, so that the
  // offset tables are refilled too.
  if (IsStreamEndPoint()) R2L_AllocateOffsets(passId, size, 0);
}

void CInstSdk::InitEndPointData(DWORD passId, CMonoSoundProcess* process) {
  if (IsStreamEndPoint()) CInstStreamBase::R2L_InitData(passId, process, 0);
}

void CInstSdk::OnBlockDone(int) {
  // Tries the lock instead of waiting, so a slow event in the module cannot hold up the sound.
  std::unique_lock lock(m_eventLock, std::try_to_lock);
  if (!lock.owns_lock()) return;  // an event runs: the samples wait for the next block
  FillHostInfo();
  const float* host = wb::GetHostValueFloats();
  m_blockInfo.positionBeats = host[HOST_POSITION];
  m_blockInfo.barStartBeats = host[HOST_BAR_START];
  if (!m_instanceExists || !m_module) return;
  m_module->Call(WB_SDK_OP_PROCESS, &m_processInfo);
  // Reset only after the module has processed, since the counter tells it how far the buffers are
  // filled; the next block then writes from the start again.
  m_processInfo.counter = 0;
}

// --- events ---

void CInstSdk::SendEvent(int code, DWORD wave) {
  // Held for the whole call, because the event code and m_waveId are shared fields that ReadInput
  // and the module use while the event runs. Without an instance the event is dropped, not kept
  // for later.
  std::lock_guard lock(m_eventLock);
  if (!m_instanceExists || !m_module) return;
  m_instanceInfo.event = code;
  m_waveId = wave;
  m_module->Call(WB_SDK_OP_EVENT, &m_instanceInfo);
}

// The input's index is itself the event code. The cast to short keeps the sign, so 0xFFFF would
// reach the module as -1.
void CInstSdk::L2R_TriggerId(DWORD triggerId, WORD inIndex) { SendEvent(static_cast<short>(inIndex), triggerId); }

void CInstSdk::OnTimer() { SendEvent(WB_SDK_EVENT_TIMER, NewTriggerId()); }

void CInstSdk::OnSampleRate() { SendEvent(WB_SDK_EVENT_REFRESH, NewTriggerId()); }

void CInstSdk::OnHostValueChanged(int, int sequenceNumber) {
  // The sequence number serves as the trigger id, so inputs already cached under that number are
  // not read again.
  SendEvent(WB_SDK_EVENT_REFRESH, static_cast<DWORD>(sequenceNumber));
}

// The base class finishes its own loading first; the refresh comes last, so the module has handled
// the load event by then.
void CInstSdk::AfterLoad() {
  CInstStreamBase::AfterLoad();
  SendEvent(WB_SDK_EVENT_AFTER_LOAD, NewTriggerId());
  SendEvent(WB_SDK_EVENT_REFRESH, NewTriggerId());
}

void CInstSdk::AfterLoadTree() {
  SendEvent(WB_SDK_EVENT_START_UP, NewTriggerId());
  SendEvent(WB_SDK_EVENT_REFRESH, NewTriggerId());
}

// Called at construction, before each processed block and whenever the module asks, so the record
// is a fresh snapshot each time. Without a synth the sample rate is 44100.
void CInstSdk::FillHostInfo() {
  m_hostInfo.sampleRate = m_synth ? SampleRateOf(*m_synth) : 44100.0f;
  m_hostInfo.tempo = static_cast<float>(wb::GetHostValue(HOST_TEMPO));
  m_hostInfo.numerator = static_cast<float>(wb::GetHostValue(HOST_TIME_SIG_NUMERATOR));
  m_hostInfo.denominator = static_cast<float>(wb::GetHostValue(HOST_TIME_SIG_DENOMINATOR));
  m_hostInfo.playing = wb::IsHostFlagSet(HOST_PLAYING) ? 1 : 0;
  m_hostInfo.offline = wb::IsHostFlagSet(HOST_OFFLINE) ? 1 : 0;
}

void CInstSdk::SubscribeListeners() {
  // The constructor and Register both subscribe, and Unregister and the destructor both
  // unsubscribe; the flag keeps the second call of each pair from doubling or repeating the work.
  if (m_listening) return;
  m_listening = true;
  ISampleRateListener::Subscribe();
  for (int value : kFollowedHostValues) AddHostTimeListener(value, this);
}

void CInstSdk::UnsubscribeListeners() {
  if (!m_listening) return;
  m_listening = false;
  ISampleRateListener::Unsubscribe();
  for (int value : kFollowedHostValues) RemoveHostTimeListener(value, this);
}

// --- the callbacks ---

const void* CInstSdk::InputCallback(void* context, int input) {
  if (!context) return nullptr;
  // The caller is module code behind a C-style callback, so no exception may pass through it. A
  // failure is logged and the module gets null, as for an input that does not exist.
  try {
    return static_cast<CInstSdk*>(context)->ReadInput(input);
  } catch (const std::exception& e) {
    OutputDebugString(CString("SDK module input: ") + e.what());
  } catch (...) {
    OutputDebugString("SDK module input: failed");
  }
  return nullptr;
}

void CInstSdk::OutputCallback(void* context, int output, const void* payload) {
  if (!context) return;
  try {
    static_cast<CInstSdk*>(context)->WriteOutput(output, payload);
  } catch (const std::exception& e) {
    OutputDebugString(CString("SDK module output: ") + e.what());
  } catch (...) {
    OutputDebugString("SDK module output: failed");
  }
}

WbSdkHostInfo* CInstSdk::HostInfoCallback(void* context) {
  if (!context) return nullptr;
  auto* self = static_cast<CInstSdk*>(context);
  self->FillHostInfo();
  // The address of the member, not a copy: a later refill changes the values the module sees
  // through it.
  return &self->m_hostInfo;
}

// Evaluates an input at most once per trigger id: if the module reads input 2 twice during event
// 7, the second read returns the cached value, and event 8 evaluates it anew. The cache owns the
// value, so the pointer holds until that input is read under another id or the instance is
// destroyed.
const void* CInstSdk::ReadInput(int input) {
  if (input < 0 || input >= GetInputCount() || static_cast<size_t>(input) >= m_inputCache.size()) return nullptr;
  Slot& slot = m_inputCache[static_cast<size_t>(input)];
  if (!slot.value || slot.wave != m_waveId) {
    CConnectorIn* in = GetInput(input);
    slot.value = CVariant::FromInput(in, in->GetType(), m_waveId);
    slot.wave = m_waveId;
  }
  return slot.value->ModulePointer();
}

// The payload is converted before the lock is taken, and the lock is released before the trigger
// goes out, because components reached by the trigger pull the value through methods that take the
// same lock.
void CInstSdk::WriteOutput(int output, const void* payload) {
  if (output < 0 || output >= GetOutputCount()) return;
  CConnectorOut* out = GetOutput(output);
  std::unique_ptr<CVariant> value = CVariant::FromPayload(out->GetType(), payload);
  {
    std::lock_guard values(m_valuesMutex);
    // No slot means there is no instance to hold the value, so it is dropped and no trigger is
    // sent.
    if (static_cast<size_t>(output) >= m_outputValues.size()) return;
    m_outputValues[static_cast<size_t>(output)] = Slot{std::move(value), 0};
  }
  out->SendTrigger(NewTriggerId());
}

// --- output reads ---

CVariant* CInstSdk::OutputValue(WORD output, int connectorType, int kind) {
  // The caller must hold m_valuesMutex. Null covers a bad index, a connector of another type, a
  // slot never written and a value of another kind; the kind check is what makes the callers'
  // static_cast to a concrete variant valid.
  if (output >= GetOutputCount() || output >= m_outputValues.size()) return nullptr;
  if (GetOutput(output)->GetType() != connectorType) return nullptr;
  CVariant* value = m_outputValues[output].value.get();
  return value && value->GetKind() == kind ? value : nullptr;
}

namespace {
// Passes null through, so the callers below need only one test for "no value".
template <class Value>
auto* PayloadOf(CVariant* value) {
  return value ? &static_cast<Value*>(value)->m_value : nullptr;
}
}  // namespace

// For values returned by copy: the copy is made while the lock is still held, and an output
// without a fitting value gives the caller's empty value.
template <class Variant, class T>
T CInstSdk::Copied(WORD output, int connectorType, int kind, T empty) {
  std::lock_guard values(m_valuesMutex);
  auto* v = PayloadOf<Variant>(OutputValue(output, connectorType, kind));
  return v ? *v : empty;
}

// For values returned by pointer: it gives the address inside the stored variant, which its slot
// goes on owning, or null.
template <class Variant>
auto* CInstSdk::Held(WORD output, int connectorType, int kind) {
  std::lock_guard values(m_valuesMutex);
  return PayloadOf<Variant>(OutputValue(output, connectorType, kind));
}

namespace ct = ConnectorTypes;
namespace sdk = wb::sdk;

// Each line of the included list expands to one typed pull. The trigger id is ignored, since a
// pull returns the last value the module wrote and never runs the module.
#define WB_SDK_PULL_COPY(Ret, Pull, Variant, ConnectorType, Kind, Empty) \
  Ret CInstSdk::Pull(DWORD, WORD out) { return Copied<Variant>(out, ct::ConnectorType, sdk::Kind, Empty); }
#define WB_SDK_PULL_HELD(Ret, Pull, Variant, ConnectorType, Kind) \
  Ret CInstSdk::Pull(DWORD, WORD out) { return Held<Variant>(out, ct::ConnectorType, sdk::Kind); }
#include "components/devices/sdk/SdkPulls.def"
#undef WB_SDK_PULL_COPY
#undef WB_SDK_PULL_HELD

// Written out by hand because it returns the variant's shared bitmap, not its m_value.
CSharedBitmap* CInstSdk::R2L_GetBitmap(DWORD, WORD out) {
  std::lock_guard values(m_valuesMutex);
  auto* v = static_cast<CVariantBitmap*>(OutputValue(out, ConnectorTypes::Bitmap, wb::sdk::kBitmap));
  return v ? v->GetShared() : nullptr;
}

// --- what the component is ---

// Unbound: the kind's own texts, "Unknown SDK Module".
CString CInstSdk::GetName() { return m_module ? CString(m_module->GetInfo().name) : CInstStreamBase::GetName(); }

CString CInstSdk::GetDescription() {
  return m_module ? CString(m_module->GetInfo().description) : CInstStreamBase::GetDescription();
}

// An unbound component, such as one showing the placeholder symbol, always counts as an error.
bool CInstSdk::HasError() { return !m_module || CInstStreamBase::HasError(); }

// Answers with the module's own setting for the pin, not with whether a link exists; false while
// unbound.
bool CInstSdk::IsInputLinked(int i) { return m_module && m_module->IsTriggerOnLink(i); }

// --- leaving and rejoining the schematic ---

void CInstSdk::Unregister(CInst* component) {
  CInstStreamBase::Unregister(component);
  UnsubscribeListeners();
  UnregisterEndPoint();
  m_pendingState.clear();
  // Kept apart from the state bytes, because an instance without any state must also be created
  // again by Register.
  m_pending = m_instanceExists;
  // The state has to be taken before DestroyInstance, which ends the instance that supplies it.
  if (m_instanceExists) m_pendingState = CaptureState();
  DestroyInstance();
}

void CInstSdk::Register(CInst* component) {
  CInstStreamBase::Register(component);
  SubscribeListeners();
  RegisterEndPoint();
  // Only an instance that Unregister took down is restored.
  if (m_pending) {
    CreateModuleInstance(m_pendingState.empty() ? nullptr : m_pendingState.data(), m_pendingState.size());
    m_pendingState.clear();
    m_pending = false;
  }
}

// --- the saved record ---

void CInstSdk::SaveData(CArchive& ar) {
  // With a module, the record is refreshed from the live pins and state. Without one, the members
  // still hold what LoadData read, and are written back so that the module's name and state
  // survive a save on a system that cannot load it.
  if (m_module) {
    m_moduleName = m_module->GetName();
    m_caption = m_module->GetInfo().caption;
    m_inputTypes.clear();
    m_outputTypes.clear();
    for (const CConnectorIn* in : m_inputs) m_inputTypes.push_back(in->GetType());
    for (const CConnectorOut* out : m_outputs) m_outputTypes.push_back(out->GetType());
    m_heldState = CaptureState();
  }
  ar << m_moduleName << m_caption;
  ar << static_cast<unsigned>(m_inputTypes.size());
  for (int type : m_inputTypes) ar << type;
  ar << static_cast<unsigned>(m_outputTypes.size());
  for (int type : m_outputTypes) ar << type;
  ar << static_cast<unsigned>(m_heldState.size());
  if (!m_heldState.empty()) ar.Write(m_heldState.data(), static_cast<UINT>(m_heldState.size()));
  // Taken after CaptureState has returned and let go of m_eventLock, so the two locks are not held
  // in reverse order.
  std::lock_guard values(m_valuesMutex);
  ar << static_cast<unsigned>(m_outputValues.size());
  for (const Slot& slot : m_outputValues) {
    // Kind 0 is written for an output that has no value, and no payload follows it.
    const int kind = slot.value ? slot.value->GetKind() : 0;
    ar << kind;
    if (kind > 0) slot.value->Save(ar);
  }
}

// Reads in the order SaveData writes: name and caption, pin types, state, output values. The
// module is bound and its instance created in the middle, before the values are read.
void CInstSdk::LoadData(CArchive& ar, int) {
  ar >> m_moduleName >> m_caption;
  m_inputTypes.assign(ReadPinCount(ar), 0);
  for (int& type : m_inputTypes) {
    ar >> type;
    // Types from older records are mapped to current ones here, before the placeholder builds pins
    // from them.
    type = MapOldConnectorType(type);
  }
  m_outputTypes.assign(ReadPinCount(ar), 0);
  for (int& type : m_outputTypes) {
    ar >> type;
    type = MapOldConnectorType(type);
  }
  unsigned stateSize = 0;
  ar >> stateSize;
  m_heldState = ar.ReadBytes(stateSize);

  CSdkModule* module = CSdkModuleRegistry::GetInstance().LoadByName(m_moduleName);
  // The module may have gained pins since the save but not lost any: a record with 3 inputs
  // accepts a module with 4, while one with 2 gets the placeholder, as a saved pin would be
  // missing.
  const bool usable = module && module->GetSymbol() &&
                      module->GetSymbol()->GetInputs().size() >= m_inputTypes.size() &&
                      module->GetSymbol()->GetOutputs().size() >= m_outputTypes.size();
  if (usable) {
    SetModule(module);
    CreateModuleInstance(m_heldState.empty() ? nullptr : m_heldState.data(), m_heldState.size());
  } else if (!m_module && !GetSymbol()) {
    BuildPlaceholderSymbol();
  }

  const unsigned count = ReadPinCount(ar);
  std::lock_guard values(m_valuesMutex);
  const size_t bound = m_module ? m_module->GetInfo().outputCount : 0;
  // Room for both the record and the module: 2 saved values and a module with 3 outputs give three
  // slots, the third empty. Creating the instance sizes the list to the module's outputs, so this
  // has to come after it.
  m_outputValues.resize(std::max<size_t>(count, bound));
  for (unsigned i = 0; i < count; ++i) {
    Slot& slot = m_outputValues[i];
    slot = Slot{};
    int kind = 0;
    ar >> kind;
    std::unique_ptr<CVariant> value;
    try {
      value = CVariant::NewInstance(kind);
    } catch (const std::runtime_error&) {
      throw CArchiveException(CArchiveException::badSchema);  // a kind no value has
    }
    value->Load(ar);
    // Stored without firing the output; the value is there for whoever pulls it.
    slot.value = std::move(value);
  }
}
