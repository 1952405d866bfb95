// The stream value sampler.
#include "components/generic/InstAllStreamToGreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "code/ConnectorTypeIds.h"
#include "code/DataBlock.h"
#include "components/stream/InstVoicesToPoly.h"
#include "engine/AudioRoad.h"
#include "engine/EnginePhases.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "model/Connector.h"
#include "model/VoiceInitContext.h"
#include "platform/Archive.h"
#include "platform/Mutex.h"

using namespace ConnectorTypes;

namespace {

// Template is in the list, so SetInputType can put the input back to adopting the type of its
// link.
const wb::ConnectorTypeList kStreamTypes{Mono, Mono4, MonoDouble, Mono4Double, MonoBoolean, Poly, PolyDouble, PolyBoolean,
                                         Template};

bool IsPoly(int type) { return type == Poly || type == PolyBoolean || type == PolyDouble; }
bool IsDouble(int type) { return type == StreamDouble || type == PolyDouble || type == MonoDouble || type == Mono4Double; }
bool Listed(int type) { return std::find(kStreamTypes.begin(), kStreamTypes.end(), type) != kStreamTypes.end(); }

// An id without a row, or with a preset that is not above 0, gives Template: the stream type then
// comes from the link or the saved record.
int PresetStreamType(int typeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  return row && row->presets.streamType > 0 ? row->presets.streamType : static_cast<int>(Template);
}

}  // namespace

CInstAllStreamToGreen::CInstAllStreamToGreen(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(TypeIds::AllStreamToGreen, parent, position),
      IStreamEndPoint(m_synth),
      m_streamType(PresetStreamType(typeId)) {
  // Room for 64 voices of four lanes; since clear() keeps the capacity, ReadVoices does not
  // allocate under the engine mutex until more lanes than that play.
  m_values.reserve(256);
  RegisterEndPoint();
  AddToParentRegisterList();
  QueueForAfterLoad();
}

// The end point list, the process and the voice engine each hold a pointer to this object, so all
// three are left before it goes.
CInstAllStreamToGreen::~CInstAllStreamToGreen() {
  UnregisterEndPoint();
  LeaveProcess();
  LeaveVoiceOwner();
}

void CInstAllStreamToGreen::LeaveProcess() {
  if (m_process) m_process->RemoveListener(this);
  m_process = nullptr;
}

// With no engine, or one that is closing, only the pointer is dropped.
void CInstAllStreamToGreen::LeaveVoiceOwner() {
  // A closing engine's voice engines are going too: nobody is told.
  if (m_voiceOwner && m_synth && !PhasesOf(*m_synth).IsClosing()) m_voiceOwner->ForgetEndPoint(this);
  m_voiceOwner = nullptr;
}

void CInstAllStreamToGreen::Register(CInst*) { RegisterEndPoint(); }

void CInstAllStreamToGreen::Unregister(CInst*) {
  UnregisterEndPoint();
  // L2R_TriggerId holds the same mutex while ReadVoices walks the owner's voices, so the owner
  // cannot be dropped in the middle of a read.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  LeaveVoiceOwner();
}

void CInstAllStreamToGreen::ApplyStreamType() {
  CConnectorIn* input = GetInput(0);
  if (!input) return;
  // Adoption happens once: a listed type found on the link replaces Template, and later calls keep
  // it whatever is linked, until SetInputType chooses another.
  if (m_streamType == Template) {
    const int linked = input->GetFirstLinkSourceType();
    if (linked != Template && linked != 0 && Listed(linked)) m_streamType = linked;
  }
  input->SetType(m_streamType);
  input->R2L_SetInOutType(NewTriggerId(), m_streamType);
  // Mono and MonoDouble keep these defaults, one Float. Mono4 gives a FloatArray of four zeros,
  // while a poly stream starts with an empty one because ReadVoices sets its length at each
  // trigger.
  size_t count = 1;
  int outputType = Float;
  if (IsPoly(m_streamType)) {
    outputType = FloatArray;
    count = 0;
  } else if (m_streamType == Template) {
    outputType = Template;
    count = 0;
  } else if (m_streamType == Mono4 || m_streamType == Mono4Double) {
    outputType = FloatArray;
    count = 4;
  } else if (m_streamType == MonoBoolean) {
    outputType = Boolean;
  }
  if (CConnectorOut* output = GetOutput(0)) output->SetType(outputType);
  m_values.assign(count, 0.0f);
  const bool poly = IsPoly(m_streamType);
  if (poly == m_poly) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    LeaveProcess();
    LeaveVoiceOwner();
    if (m_synth) AudioRoadOf(*m_synth).RecompileAll();
  }
  m_poly = poly;
  m_hasValues = false;
  // Sets the lane size used by ReadLane and by the bounds checks of both readers: 8 bytes for
  // doubles, 4 otherwise.
  m_double = IsDouble(m_streamType);
}

void CInstAllStreamToGreen::AfterLoad() { ApplyStreamType(); }

void CInstAllStreamToGreen::AdaptInputTypes(int inputIndex) {
  if (inputIndex == 0) ApplyStreamType();
}

void CInstAllStreamToGreen::SetInputType(int i, int type) {
  if (i != 0 || !Listed(type)) return;
  m_streamType = type;
  ApplyStreamType();
}

wb::ConnectorTypeList CInstAllStreamToGreen::GetInputTypes(int i) {
  return i == 0 ? kStreamTypes : wb::ConnectorTypeList();
}

void CInstAllStreamToGreen::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1 || m_streamType == Template) return;
  // A voice owner takes precedence over the main process. The offset is -1 until a pass has
  // supplied one, and a negative offset counts as unbound on both routes.
  const bool voices = m_voiceOwner && m_offset >= 0;
  if (!voices && (!m_process || m_offset < 0)) {
    // Nothing is bound yet: the stream has no value.
    if (m_hasValues) {
      // After a binding is lost the first trigger zeroes the values but keeps their number, so a
      // list pulled later has its old length; m_hasValues saves repeating this.
      std::fill(m_values.begin(), m_values.end(), 0.0f);
      m_hasValues = false;
    }
    return;
  }
  {
    // Covers only the copy out of the engine's blocks. The scope ends before SendTrigger, so this
    // lock is not held while the trigger travels on.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (voices)
      ReadVoices();
    else
      ReadMono();
  }
  m_hasValues = true;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

float CInstAllStreamToGreen::ReadLane(const BYTE* block, int lane) const {
  float value;
  if (m_double) {
    double d;
    // Lanes lie side by side from the stream's offset: with offset 64, lane 2 is read at 64 + 16 =
    // 80 as a double and at 64 + 8 = 72 as a float. Copying the bytes avoids any demand on
    // alignment.
    std::memcpy(&d, block + m_offset + 8 * lane, sizeof d);
    value = static_cast<float>(d);
  } else {
    std::memcpy(&value, block + m_offset + 4 * lane, sizeof value);
  }
  // A lane with all its bits set reads as NaN when taken as a float, so NaN counts as true and the
  // result is exactly 1 or 0.
  if (m_streamType == MonoBoolean || m_streamType == PolyBoolean) value = (value != 0 || std::isnan(value)) ? 1.0f : 0.0f;
  return value;
}

// Fills as many lanes as m_values holds: one for a single-value type, four for Mono4 and
// Mono4Double. If the block is missing or too short, the earlier values stay.
void CInstAllStreamToGreen::ReadMono() {
  const BYTE* block = m_process ? m_process->GetDataBlock() : nullptr;
  // The whole group of four lanes must fit, even when only lane 0 is wanted: a float stream at
  // offset 48 fits a block of 64 bytes (48 + 16), one at 52 does not.
  const int width = m_double ? 32 : 16;
  if (!block || m_offset + width > m_process->GetDataSize()) return;
  const size_t n = std::min<size_t>(4, m_values.size());
  for (size_t lane = 0; lane < n; ++lane) m_values[lane] = ReadLane(block, static_cast<int>(lane));
}

// Rebuilds the list at every call, so its length follows the playing lanes: a voice with lanes 0
// and 1 on, followed by one with only lane 3 on, gives three values.
void CInstAllStreamToGreen::ReadVoices() {
  m_values.clear();
  const int width = m_double ? 32 : 16;
  for (const CVoice* voice : m_voiceOwner->GetVoiceManager().GetActiveVoices()) {
    const BYTE* block = voice->GetBlock();
    if (!block || m_offset + width > voice->GetBlockSize()) continue;
    for (int lane = 0; lane < 4; ++lane) {
      // The mask is tested as an integer, so any set bit marks the lane as playing; as a float, a
      // mask holding only the sign bit would equal 0.
      std::uint32_t mask;
      std::memcpy(&mask, block + wb::datablock::kChannelMaskOffset + 4 * lane, sizeof mask);
      if (mask != 0) m_values.push_back(ReadLane(block, lane));
    }
  }
}

float CInstAllStreamToGreen::R2L_GetFloat(DWORD, WORD) {
  CConnectorOut* output = GetOutput(0);
  return output && output->GetType() == Float && !m_values.empty() ? m_values[0] : 0.0f;
}

bool CInstAllStreamToGreen::R2L_GetBoolean(DWORD, WORD) {
  CConnectorOut* output = GetOutput(0);
  return output && output->GetType() == Boolean && !m_values.empty() && (m_values[0] != 0 || std::isnan(m_values[0]));
}

// Hands out the member list itself, not a copy: the next trigger or type change rewrites what the
// caller sees.
wb::FloatArray* CInstAllStreamToGreen::R2L_GetFloatArray(DWORD, WORD) {
  CConnectorOut* output = GetOutput(0);
  return output && output->GetType() == FloatArray ? &m_values : nullptr;
}

void CInstAllStreamToGreen::L2R_OffsetChange(DWORD passId, WORD) {
  if (CConnectorIn* input = GetInput(0)) m_offset = input->GetOffset(passId);
}

// Relinks whichever side reads the stream, the voices if there is an owner, else the main audio
// output; unbound, it does nothing.
void CInstAllStreamToGreen::L2R_ReLink(DWORD passId, WORD) {
  if (m_voiceOwner)
    m_voiceOwner->RelinkVoices(passId);
  else if (m_process && m_synth)
    AudioRoadOf(*m_synth).RelinkAudioOutput(passId);
}

void CInstAllStreamToGreen::L2R_GetPolyStreamEndPoints(DWORD, CStreamEndPoints* collector, WORD inIndex) {
  if (m_poly && inIndex == 0 && collector) collector->insert(this);
}

// The voice engine compiles the stream through Compile, so with an owner set this pass must not
// add it to the main process as well.
void CInstAllStreamToGreen::CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) {
  if (m_voiceOwner) return;
  if (CConnectorIn* input = GetInput(0)) input->R2L_Compile(passId, stage, buffer, position);
}

void CInstAllStreamToGreen::AllocateEndPointOffsets(DWORD passId, int& size) {
  CConnectorIn* input = GetInput(0);
  if (m_voiceOwner || !input) return;
  input->R2L_AllocateOffsets(passId, size);
  // Read after the allocation pass has gone up the link, so that it is the place given in this
  // pass.
  m_offset = input->GetOffset(passId);
}

void CInstAllStreamToGreen::InitEndPointData(DWORD passId, CMonoSoundProcess* process) {
  if (m_voiceOwner) return;
  SetOwnSoundProcess(process);
  // The listener moves only when the process changes, so repeated passes with the same process do
  // not add it twice. A null process just ends the old binding.
  if (process != m_process) {
    LeaveProcess();
    m_process = process;
    if (m_process) m_process->AddListener(this);
  }
  if (CConnectorIn* input = GetInput(0)) input->R2L_InitData(passId, process);
}

void CInstAllStreamToGreen::OnRemove(CMonoSoundProcess* removed) {
  // The process itself announces its removal, so the pointer is dropped without calling
  // RemoveListener on it.
  if (removed == m_process) m_process = nullptr;
}

// Taking a voice engine gives up the main process, which keeps one source for the values; a null
// engine leaves the process binding alone.
void CInstAllStreamToGreen::SetVoiceEngine(IVoiceEngine* engine) {
  m_voiceOwner = engine;
  if (engine) LeaveProcess();
}

void CInstAllStreamToGreen::RemoveVoiceEngine(IVoiceEngine* engine) {
  // A call from an engine that has since been replaced must not clear the newer owner.
  if (engine == m_voiceOwner) m_voiceOwner = nullptr;
}

// The voice engine's counterpart of AllocateEndPointOffsets, without the owner check; both write
// m_offset, which here counts from the start of a voice block.
void CInstAllStreamToGreen::AllocateOffsets(DWORD passId, int& size) {
  CConnectorIn* input = GetInput(0);
  if (!input) return;
  input->R2L_AllocateOffsets(passId, size);
  m_offset = input->GetOffset(passId);
}

void CInstAllStreamToGreen::InitSound(DWORD passId, CVoiceInitContext* context) {
  if (CConnectorIn* input = GetInput(0)) input->R2L_InitSound(passId, context);
}

void CInstAllStreamToGreen::Compile(DWORD passId, int stage, BYTE* buffer, int& position) {
  if (CConnectorIn* input = GetInput(0)) input->R2L_Compile(passId, stage, buffer, position);
}

void CInstAllStreamToGreen::ReLink(DWORD passId) {
  if (CConnectorOut* output = GetOutput(0)) output->L2R_ReLink(passId);
}

void CInstAllStreamToGreen::LoadData(CArchive& ar, int) {
  // A component whose type id preset a stream type reads nothing from the record here.
  if (m_streamType != Template) return;
  unsigned type = 0;
  ar >> type;
  const int mapped = MapOldConnectorType(static_cast<int>(type));
  // A type that is no stream (a damaged record) leaves the input to adapt to its link.
  m_streamType = Listed(mapped) ? mapped : Template;
}

void CInstAllStreamToGreen::SaveData(CArchive& ar) { ar << static_cast<unsigned>(m_streamType); }
