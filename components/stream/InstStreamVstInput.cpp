// The host audio input: its code, registration with the engine and the block set-up.
#include "components/stream/InstStreamVstInput.h"

#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "code/CompiledCode.h"
#include "engine/AudioRoad.h"
#include "engine/EnginePhases.h"
#include "engine/MonoSoundProcess.h"
#include "model/Connector.h"
#include "platform/Debug.h"

namespace {

// The reader stops at the end index: it runs no further than the block even when it is called
// more often than the block has samples.
const char* const kStreamVstInputCodeX64 =
    "__const p_channels;__const p_curIndex;__const p_lastIndex;__const p_buffers;__const p_outOffsetArray;"
    "mov rax,p_buffers;mov rax,[rax];cmp rax,0;jz end;push rbx;push rcx;"
    "mov rbx,p_curIndex;mov ebx,[rbx];mov rcx,p_lastIndex;cmp ebx,[rcx];jge buffercomplete;"
    "mov rcx,p_channels;mov ecx,[rcx];push rdx;"
    "next:cmp ecx,0;jle channelscomplete;dec ecx;mov rdx,[rax+8*rcx];fld [rdx+4*rbx];"
    "mov rdx,p_outOffsetArray;mov edx,[rdx+4*rcx];"
    "fst [rbp+rdx];fst [rbp+rdx+4];fst [rbp+rdx+8];fstp [rbp+rdx+12];jmp next;"
    "channelscomplete:pop rdx;inc ebx;mov rcx,p_curIndex;mov [rcx],ebx;"
    "buffercomplete:pop rcx;pop rbx;end:";

// Here the host values are named directly and pointers are 4 bytes wide. The channel count runs
// down and doubles as the index, so channels are read last to first. A null buffer array jumps to
// end before anything is pushed, and a finished block jumps past the pop of rdx, which is pushed
// only after that test. The index moves on once per run, even with no channels.
const char* const kStreamVstInputCodeX86 =
    "__const p_channels;__const p_curIndex;__const p_lastIndex;__const p_buffers;__const p_outOffsetArray;"
    "mov rax,[p_buffers];cmp rax,0;jz end;push rbx;push rcx;"
    "mov ebx,[p_curIndex];cmp ebx,[p_lastIndex];jge buffercomplete;"
    "mov ecx,[p_channels];push rdx;"
    "next:cmp ecx,0;jle channelscomplete;dec ecx;mov rdx,[rax+4*rcx];fld [rdx+4*rbx];"
    "mov edx,[p_outOffsetArray+4*rcx];"
    "fst [rbp+rdx];fst [rbp+rdx+4];fst [rbp+rdx+8];fstp [rbp+rdx+12];jmp next;"
    "channelscomplete:pop rdx;inc ebx;mov [p_curIndex],ebx;"
    "buffercomplete:pop rcx;pop rbx;end:";

}  // namespace

// Every target other than x86 gets the x64 text.
CString CInstStreamVstInput::CodeText(int target) { return target == CODE_TARGET_X86 ? kStreamVstInputCodeX86 : kStreamVstInputCodeX64; }

CInstStreamVstInput::CInstStreamVstInput(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamBase(typeId, parent, position) {
  if (m_synth) AudioRoadOf(*m_synth).SetHostAudioInput(this);
  // The text is compiled only when no cached code exists under this name. Nothing in it depends on
  // the instance; the bindings below supply the addresses.
  if (!UseCachedCode("CInstStreamVstInput")) CompileCode("CInstStreamVstInput", CodeText(wb::kBuildCodeTarget));
  if (m_code) {
    // The code holds the addresses of these fields, so PrepareHostInput only assigns them and
    // nothing is bound again per block.
    m_code->BindPointer("p_channels", &m_channelCount);
    m_code->BindPointer("p_curIndex", &m_currentIndex);
    m_code->BindPointer("p_lastIndex", &m_endIndex);
    // This binds the address of the field, so the code follows one more pointer to reach the
    // host's array. The offset table below is bound by its first element and indexed directly.
    m_code->BindPointer("p_buffers", &m_hostBuffers);
    m_code->BindPointer("p_outOffsetArray", m_offsets);
  }
}

CInstStreamVstInput::~CInstStreamVstInput() {
  // A component that was unregistered earlier makes this call a second time, unless the engine is
  // closing.
  if (m_synth && !PhasesOf(*m_synth).IsClosing()) AudioRoadOf(*m_synth).ForgetHostAudioInput(this);
}

void CInstStreamVstInput::Unregister(CInst* component) {
  CInstStreamBase::Unregister(component);
  if (m_synth) AudioRoadOf(*m_synth).ForgetHostAudioInput(this);
}

void CInstStreamVstInput::Register(CInst* component) {
  CInstStreamBase::Register(component);
  // Repeats the constructor's registration, so a component put back after Unregister becomes the
  // host input again.
  if (m_synth) AudioRoadOf(*m_synth).SetHostAudioInput(this);
}

CConnectorOut* CInstStreamVstInput::AddChannelOutput() {
  CConnectorOut* output = AddOutput(ConnectorTypes::Mono, 0, 0);
  // The test is for equality, so only the 65th output triggers the message. That output is still
  // created and returned; the limit on reading is applied in PrepareHostInput.
  if (GetOutputCount() == kMaxChannels + 1)
    wb::LogOnce("host-audio-input-channels",
                "Host audio input: more than 64 host input channels; channels after the 64th are not read\n");
  return output;
}

// An offset outside the main process's data block (one left from an older layout) ends the
// channels read: the code never writes outside the block.
void CInstStreamVstInput::PrepareHostInput(const float* const* channels, int first, int count) {
  const int offsets = static_cast<int>(m_outputOffsets.size());
  // Outputs added since the last allocation have no offset yet, hence the third bound: 70 outputs
  // with 66 offsets give 64, and 3 outputs with 2 offsets give 2.
  const int limit = std::min({GetOutputCount(), kMaxChannels, offsets});
  const CMonoSoundProcess* process = m_synth ? AudioRoadOf(*m_synth).GetMainSoundProcess() : nullptr;
  // Without a main process the size is 0, so the first offset already fails the test and no
  // channel is read.
  const int size = process ? process->GetDataSize() : 0;
  int n = 0;
  for (; n < limit; ++n) {
    const int offset = m_outputOffsets[static_cast<size_t>(n)];
    // All four lanes, 16 bytes, must fit: in a block of 1024 bytes, 1008 is the last offset
    // accepted. The loop stops instead of skipping because table position and host channel number
    // are the same index.
    if (offset < CMonoSoundProcess::kStreamDataOffset || offset > size - 16) break;
    m_offsets[n] = offset;
  }
  m_channelCount = n;
  m_hostBuffers = channels;
  // The compiled code advances this field itself, so it must be set again for each block. With
  // first 128 and count 64 it reads samples 128 to 191 and rests at 192; with count 0 it reads
  // nothing.
  m_currentIndex = first;
  m_endIndex = first + count;
}
