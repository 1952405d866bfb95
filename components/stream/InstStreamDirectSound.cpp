// The DirectSound input and output components: device options, selection, the engine's stream,
// the input's code and block reads, the output's stores and status text.
#include "components/stream/InstStreamDirectSound.h"

#include <algorithm>
#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "components/stream/DeviceStreamCommon.h"
#include "engine/AudioRoad.h"
#include "engine/DirectSound.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"

namespace {

// Connects the engine's DirectSound streams to two components, one for input and one for output.
// For input, ReadDeviceBlock fills a float buffer that the generated code then copies out frame by
// frame, with the read position shared between both. For output, GenerateCode finds where the
// input values lie in the sound process, StoreOutputs copies them into a sample buffer and
// GetRenderBuffer hands that buffer out. Both components announce themselves to the engine under
// the global engine mutex, and the one announced last holds the place. Unregister leaves the
// device alone if another component has taken that place.
constexpr int kStreamDirectSoundInputStyleBase = 328;
constexpr int kStreamDirectSoundOutputStyleBase = 338;

// The per-sample copy of one frame into both outputs; the read position wraps within the buffer.
const char* const kCodeX64 =
    "__const p_counter;__const p_bufferSize;__const p_buffer;mov rax,p_counter;mov eax,[rax];push rcx;"
    "mov rcx,p_buffer;fld [rax*4+rcx]; fst out0[0]; fst out0[1]; fst out0[2]; fstp out0[3];"
    "fld [rax*4+rcx+4]; fst out1[0]; fst out1[1]; fst out1[2]; fstp out1[3];add eax,2;";
// Here the bound names serve directly as operands, so no address register has to be saved. As in
// the 64-bit text, the last store of each channel is an fstp, which leaves the x87 stack as it
// was.
const char* const kCodeX86 =
    "__const p_counter;__const p_bufferSize;__const p_buffer;mov eax,[p_counter];"
    "fld [rax*4+p_buffer]; fst out0[0]; fst out0[1]; fst out0[2]; fstp out0[3];"
    "fld [rax*4+p_buffer+4]; fst out1[0]; fst out1[1]; fst out1[2]; fstp out1[3];add eax,2;";

// The names and table indexes of one direction's devices.
template <class List>
void FillOptions(List list, std::vector<CString>& names, std::vector<int>& indexes) {
  // One call fills both lists, so names[i] and indexes[i] belong to the same device;
  // GetSelectedDeviceIndex depends on that pairing.
  names.clear();
  indexes.clear();
  list(names, indexes);
}

}  // namespace

// =============================================================================================
// Input

CString CInstStreamDirectSoundIn::CodeText(int target) {
  // Masking with the size minus one wraps correctly only while kBufferFloats is a power of two.
  // The position counts floats, not frames, and moves by 2 per sample.
  const CString wrap = FormatString("and eax,%d;", kBufferFloats - 1);
  if (target == CODE_TARGET_X86) return CString(kCodeX86) + wrap + "mov [p_counter],eax;";
  // rcx held the buffer address until here, so the counter's address is loaded anew for the store;
  // the pop matches the push in kCodeX64.
  return CString(kCodeX64) + wrap + "mov rcx,p_counter;mov [rcx],eax;pop rcx;";
}

// The base class is given the plain DirectSound input type whatever typeId says; the id asked for
// is kept for LoadData, which treats other types differently.
CInstStreamDirectSoundIn::CInstStreamDirectSoundIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstOptionSelector(TypeIds::StreamDirectSoundIn, parent, position), m_createdTypeId(typeId) {
  KeepStoredChoice();
  SetStyleBase(kStreamDirectSoundInputStyleBase);
  SetNarrowMargin(true);
  std::vector<CString> names;
  FillOptions(wb::ListDirectSoundInDevices, names, m_deviceIndexes);
  SetOptions(std::move(names));
  m_code.Take(m_synth, "CInstStreamDirectSoundIn", CodeText(wb::kBuildCodeTarget));
  m_code.BindPointer("p_counter", &m_readPosition);
  m_code.BindPointer("p_buffer", m_buffer.data());
  if (m_synth) {
    {
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      wb::DeviceStreamsOf(*m_synth).directSoundInput = this;
    }
    m_synth->NotifyAudioDevicesChanged();
  }
  AddToParentRegisterList();
}

CInstStreamDirectSoundIn::~CInstStreamDirectSoundIn() {
  if (m_synth) wb::ForgetDeviceStreamComponent(*m_synth, this);
}

int CInstStreamDirectSoundIn::GetHeight() {
  return std::max(2 * GetOutputCount() + 3, CInstOptionSelector::GetHeight());
}

int CInstStreamDirectSoundIn::GetSelectedDeviceIndex() {
  // Translates the option's place in the list into the engine's device index: with indexes {0, 3,
  // 5}, option 2 gives 5. No selection, or an option beyond the list, gives -1.
  const int option = GetFirstSelected();
  return option >= 0 && option < static_cast<int>(m_deviceIndexes.size()) ? m_deviceIndexes[static_cast<size_t>(option)]
                                                                          : -1;
}

void CInstStreamDirectSoundIn::SelectOption(int index, bool notify) {
  // An index outside the list changes nothing. Without an engine the choice is still stored, but
  // no device is started.
  if (index < 0 || index >= GetOptionCount()) return;
  CInstOptionSelector::SelectOption(index, notify);
  if (!m_synth) return;
  wb::StartDirectSound(*m_synth);
  AudioRoadOf(*m_synth).RebuildAudio();
  m_synth->SyncSampleRateFromDevice(false);
}

void CInstStreamDirectSoundIn::DeselectOption(int index) {
  if (index < 0 || index >= GetOptionCount()) return;
  CInstOptionSelector::DeselectOption(index);
  if (!m_synth) return;
  wb::StopDirectSound(*m_synth, false);
  m_synth->SyncSampleRateFromDevice(false);
}

void CInstStreamDirectSoundIn::ClearDeviceSelection() {
  if (GetFirstSelected() < 0) return;
  // Sets the selection directly instead of through DeselectOption, which would also stop
  // DirectSound. The buffer is zeroed because the code may go on reading it and would repeat the
  // last block.
  SetSelected(-1);
  std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
  if (RunMode() != 1) RedrawOptions();
}

void CInstStreamDirectSoundIn::ReadDeviceBlock(const short* samples, int frames) {
  // Each block is stored from the start of the buffer, so the code's read position has to go back
  // there too.
  m_readPosition = 0;
  // Samples come as interleaved left and right pairs, hence two per frame. The clamp turns a
  // negative count into 0 and cuts a block larger than the buffer; after a shorter block the rest
  // of the buffer keeps its old values.
  const int count = std::clamp(2 * frames, 0, kBufferFloats);
  for (int i = 0; i < count; ++i) m_buffer[static_cast<size_t>(i)] = samples[i] / 32767.0f;
}

void CInstStreamDirectSoundIn::LoadData(CArchive& ar, int fileVersion) {
  // A component created under another type id takes the first option and reads nothing from the
  // archive.
  if (m_createdTypeId != TypeIds::StreamDirectSoundIn) {
    ToggleOption(0, false);
    return;
  }
  CInstOptionSelector::LoadData(ar, fileVersion);
}

void CInstStreamDirectSoundIn::Register(CInst* component) {
  CInstOptionSelector::Register(component);
  if (!m_synth) return;
  {
    // Claims the place again, since Unregister gives it up while the component itself may live on.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    wb::DeviceStreamsOf(*m_synth).directSoundInput = this;
  }
  if (wb::IsDirectSoundDeviceSelected(*m_synth)) wb::StartDirectSound(*m_synth);
  m_synth->NotifyAudioDevicesChanged();
  m_synth->SyncSampleRateFromDevice(false);
}

void CInstStreamDirectSoundIn::Unregister(CInst* component) {
  CInstOptionSelector::Unregister(component);
  // Done before the engine checks, so the code is detached even when there is no engine or another
  // input holds the place.
  m_code.Detach();
  if (!m_synth) return;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (wb::DeviceStreamsOf(*m_synth).directSoundInput != this) return;
  }
  // Input and output share one DirectSound stream, so it is stopped only if the output has no
  // device selected either.
  if (wb::GetDirectSoundOutIndex(*m_synth) < 0) wb::StopDirectSound(*m_synth, false);
  wb::ForgetDeviceStreamComponent(*m_synth, this);
  AudioRoadOf(*m_synth).GetLoadMeter().Reset();
  m_synth->SyncSampleRateFromDevice(false);
  m_synth->NotifyAudioDevicesChanged();
}

void CInstStreamDirectSoundIn::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  m_code.AllocatePerOutput(passId, nextOffset, GetOutputCount());
}

void CInstStreamDirectSoundIn::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  m_code.Compile(passId, stage, buffer, position);
}

void CInstStreamDirectSoundIn::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  m_ownSoundProcess = process;
  m_code.InitData(passId, process);
}

int CInstStreamDirectSoundIn::R2L_GetOffset(DWORD, WORD outIndex) { return m_code.GetOutputOffset(outIndex); }

// =============================================================================================
// Output

CInstStreamDirectSoundOut::CInstStreamDirectSoundOut(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstDeviceStreamOut(TypeIds::StreamDirectSoundOut, parent, position), m_createdTypeId(typeId) {
  SetStyleBase(kStreamDirectSoundOutputStyleBase);
  SetNarrowMargin(false);
  std::vector<CString> names;
  FillOptions(wb::ListDirectSoundOutDevices, names, m_deviceIndexes);
  SetOptions(std::move(names));
  if (m_synth) {
    // The output is entered in two places, the device streams and the audio road, and both entries
    // have to be withdrawn before the component goes away.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    wb::DeviceStreamsOf(*m_synth).directSoundOutput = this;
    AudioRoadOf(*m_synth).SetDirectSoundOutput(this);
    m_synth->NotifyAudioDevicesChanged();
  }
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstStreamDirectSoundOut::~CInstStreamDirectSoundOut() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_synth) {
    wb::ForgetDeviceStreamComponent(*m_synth, this);
    // While the engine is closing, the audio road is not asked to forget this output.
    if (!m_synth->Phases().IsClosing()) AudioRoadOf(*m_synth).ForgetDirectSoundOutput(this);
  }
  // The interface's destructor frees the sound process and the code; nothing renders through
  // this component from here on.
  m_codeReady = false;
}

int CInstStreamDirectSoundOut::GetHeight() {
  return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetHeight());
}

int CInstStreamDirectSoundOut::GetSelectedDeviceIndex() {
  const int option = GetFirstSelected();
  return option >= 0 && option < static_cast<int>(m_deviceIndexes.size()) ? m_deviceIndexes[static_cast<size_t>(option)]
                                                                          : -1;
}

void CInstStreamDirectSoundOut::StartDevice() { wb::StartDirectSound(*m_synth); }

void CInstStreamDirectSoundOut::StopDevice() { wb::StopDirectSound(*m_synth, false); }

void CInstStreamDirectSoundOut::GenerateCode(DWORD passId) {
  IAudioOutputProcessing::GenerateCode(passId);
  // Cleared first, so that with no sound process, or an input without a usable offset,
  // StoreOutputs writes silence rather than using a pointer into an earlier data block.
  m_left = m_right = nullptr;
  if (!m_mainSoundProcess) return;
  BYTE* block = m_mainSoundProcess->GetDataBlock();
  const int size = m_mainSoundProcess->GetDataSize();
  auto pointer = [&](int input) -> float* {
    CConnectorIn* in = GetInput(input);
    const int offset = in ? in->GetOffset(passId) : -1;
    // A float takes 4 bytes, so in a block of 64 bytes the last accepted offset is 60. A missing
    // input arrives here as -1 and gives null.
    return block && offset >= 0 && offset <= size - 4 ? reinterpret_cast<float*>(block + offset) : nullptr;
  };
  m_left = pointer(0);
  m_right = pointer(1);
}

void CInstStreamDirectSoundOut::Rebuild() {
  IAudioOutputProcessing::Rebuild();
  if (m_synth) FireStatus(AudioRoadOf(*m_synth).GetGeneration());
}

void CInstStreamDirectSoundOut::StoreOutputs(int index, int) {
  if (index < 0 || index >= kBufferFrames) return;
  // The channels lie one after the other, not interleaved: frame 5 goes to element 5 for the left
  // and kBufferFrames + 5 for the right. GetRenderBuffer relies on this layout.
  m_samples[static_cast<size_t>(index)] = m_left ? wb::LimitDeviceSample(*m_left) : 0.0f;
  m_samples[static_cast<size_t>(kBufferFrames + index)] = m_right ? wb::LimitDeviceSample(*m_right) : 0.0f;
}

const float* CInstStreamDirectSoundOut::GetRenderBuffer(int channel) const {
  if (channel < 0 || channel > 1) return nullptr;
  return m_samples.data() + channel * kBufferFrames;
}

void CInstStreamDirectSoundOut::LoadData(CArchive& ar, int fileVersion) {
  // Follows the same rule as the input's LoadData: another type id means the first option, with
  // the archive left unread.
  if (m_createdTypeId != TypeIds::StreamDirectSoundOut) {
    ToggleOption(0, false);
    return;
  }
  CInstOptionSelector::LoadData(ar, fileVersion);
}

void CInstStreamDirectSoundOut::Register(CInst* component) {
  CInstOptionSelector::Register(component);
  if (!m_synth) return;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    wb::DeviceStreamsOf(*m_synth).directSoundOutput = this;
    AudioRoadOf(*m_synth).SetDirectSoundOutput(this);
  }
  // Starts the device only if one is selected, and after the lock above has been released.
  if (wb::IsDirectSoundDeviceSelected(*m_synth)) wb::StartDirectSound(*m_synth);
  m_synth->NotifyAudioDevicesChanged();
  AudioRoadOf(*m_synth).ApplyChanges(true, false, false);
  m_synth->SyncSampleRateFromDevice(false);
}

void CInstStreamDirectSoundOut::Unregister(CInst* component) {
  CInstOptionSelector::Unregister(component);
  if (!m_synth) return;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // Another output has taken the place, so the device and both entries now belong to it and stay
    // untouched.
    if (wb::DeviceStreamsOf(*m_synth).directSoundOutput != this) return;
  }
  if (wb::GetDirectSoundInIndex(*m_synth) < 0) wb::StopDirectSound(*m_synth, false);
  {
    // Both entries go under one lock, so no other holder of the mutex finds the output in one
    // place but not in the other.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    wb::ForgetDeviceStreamComponent(*m_synth, this);
    AudioRoadOf(*m_synth).ForgetDirectSoundOutput(this);
  }
  AudioRoadOf(*m_synth).GetLoadMeter().Reset();
  m_synth->SyncSampleRateFromDevice(false);
  m_synth->NotifyAudioDevicesChanged();
}

void CInstStreamDirectSoundOut::AfterLoad() {
  if (m_synth) wb::SettleInputsOnMono(*this);
}

