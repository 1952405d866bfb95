// Mono to poly, poly ids and the poly-to-mono mixers.
#include "components/stream/InstStreamPolyBridges.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "code/CodeVar.h"
#include "code/CompiledCode.h"
#include "components/stream/InstVoicesToPoly.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "model/Connector.h"
#include "model/VoiceInitContext.h"
#include "platform/Mutex.h"

namespace db = wb::datablock;

// Carries signals between the mono code and the per-voice code of a synth. Going in, one generated
// text stores the mono value in a block of host memory and another, run for the voices, reads it
// back. Coming out, a mixer's text calls the voice code for each voice's data block and then
// combines the blocks into one mono value by sum, maximum, minimum, hopped sum or selection. The
// voice engine drives the poly side through the end point methods, while the mono side is built by
// the R2L calls, where offsets must be allocated before code is compiled. Pass ids keep shared
// modules from being processed twice.
CCompiledCode* CloneBridgeCode(const CString& key, const CString& text) { return CloneOrCompileCachedCode(key, text); }

namespace {
bool NameStartsWith(const CString& name, const char* prefix) {
  return std::string_view(name.GetString()).starts_with(prefix);
}
}  // namespace

// =============================================================================================
// Mono to poly

CString CInstStreamMonoToPoly::MonoText() {
  // Copies lane 0 of the input to all four lanes of the host block, so each voice lane later reads
  // the same mono value.
  return "__const p_value;movaps xmm0,in;shufps xmm0,xmm0,0;mov rax,p_value;movaps [rax],xmm0;";
}

CString CInstStreamMonoToPoly::PolyText() { return "__const p_value;mov rax,p_value;movaps xmm0,[rax];movaps out,xmm0;"; }

CInstStreamMonoToPoly::CInstStreamMonoToPoly(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), IStreamEndPoint(GetSynth()) {
  // The texts access this block with movaps, which faults on an address that is not a multiple of
  // 16. The values 1 to 4 stay there until the mono code first runs.
  m_shared = static_cast<float*>(std::aligned_alloc(16, 16));
  for (int k = 0; k < 4; ++k) m_shared[k] = static_cast<float>(k + 1);
  // Without a synth neither text is compiled, which is why the other methods test the code
  // pointers before use.
  if (GetSynth()) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_monoCode = CloneBridgeCode("CInstStreamMonoToPolyM", MonoText());
    m_polyCode = CloneBridgeCode("CInstStreamMonoToPolyP", PolyText());
    if (m_monoCode) m_monoCode->BindPointer("p_value", m_shared);
    if (m_polyCode) m_polyCode->BindPointer("p_value", m_shared);
  }
  RegisterEndPoint();
  AddToParentRegisterList();
}

CInstStreamMonoToPoly::~CInstStreamMonoToPoly() {
  UnregisterEndPoint();
  // Both codes hold the address of m_shared, so the block is released after them and under the
  // same lock.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  delete m_monoCode;
  delete m_polyCode;
  std::free(m_shared);
}

void CInstStreamMonoToPoly::Register(CInst*) { RegisterEndPoint(); }
void CInstStreamMonoToPoly::Unregister(CInst*) { UnregisterEndPoint(); }

void CInstStreamMonoToPoly::AllocateEndPointOffsets(DWORD passId, int& size) {
  if (passId == m_endPointAllocationPass) return;
  m_endPointAllocationPass = passId;
  if (!m_monoCode) return;
  CConnectorIn* input = GetInput(0);
  // The input has to be laid out first; only then does it have an offset to bind "in" to.
  input->R2L_AllocateOffsets(passId, size);
  m_monoCode->SetVarOffset("in", input->GetOffset(passId));
}

void CInstStreamMonoToPoly::CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) {
  if (stage < 0 || stage > 3 || passId == m_endPointCompilePass[stage]) return;
  m_endPointCompilePass[stage] = passId;
  // The input's code goes into the buffer ahead of this module's, so the copy to the host block
  // takes the value just computed. The pass is remembered per stage, since one pass visits up to
  // four stages.
  GetInput(0)->R2L_Compile(passId, stage, buffer, position);
  if (m_monoCode) wb::AppendStageCode(*m_monoCode, stage, buffer, position);
}

void CInstStreamMonoToPoly::InitEndPointData(DWORD passId, CMonoSoundProcess* process) {
  // Stands before the pass check, so the process is taken over on each call, even a repeated one.
  SetOwnSoundProcess(process);
  if (passId == m_initDataPass) return;
  m_initDataPass = passId;
  GetInput(0)->R2L_InitData(passId, process);
}

// Lays out the poly side, with a pass stamp separate from the end point's because the mono and
// poly halves are allocated independently. The next offset moves on by 32 bytes, of which PolyText
// writes the first 16.
void CInstStreamMonoToPoly::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  if (passId == m_polyAllocationPass) return;
  m_polyAllocationPass = passId;
  if (m_polyCode) m_polyCode->SetVarOffset("out", nextOffset);
  m_outputOffset = nextOffset;
  nextOffset += 32;
}

// Appends only the reading half and does not go on to the input: the mono chain is compiled
// through CompileEndPoint.
void CInstStreamMonoToPoly::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  if (stage < 0 || stage > 3 || passId == m_polyCompilePass[stage]) return;
  m_polyCompilePass[stage] = passId;
  if (m_polyCode) wb::AppendStageCode(*m_polyCode, stage, buffer, position);
}

void CInstStreamMonoToPoly::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD) {
  if (passId == m_initSoundPass) return;
  m_initSoundPass = passId;
  if (sound && m_polyCode)
    if (CVar* out = m_polyCode->FindVar("out")) sound->AddVariable(out);
}

int CInstStreamMonoToPoly::R2L_GetOffset(DWORD, WORD) { return m_outputOffset; }

void CInstStreamMonoToPoly::L2R_OffsetChange(DWORD passId, WORD) {
  if (passId == m_offsetChangePass) return;
  m_offsetChangePass = passId;
  if (m_monoCode && m_monoCode->FindVar("in")) m_monoCode->SetVarOffset("in", GetInput(0)->GetOffset(passId));
}

// The request is not passed along the output; the synth's audio road relinks its audio output
// instead.
void CInstStreamMonoToPoly::L2R_ReLink(DWORD passId, WORD) {
  if (CSynth* synth = GetSynth()) AudioRoadOf(*synth).RelinkAudioOutput(passId);
}

// The mono input counts as in use whatever is linked to the output.
bool CInstStreamMonoToPoly::L2R_StreamIsActive(DWORD, WORD) { return true; }

void CInstStreamMonoToPoly::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  FloodPolyEndPoints(*this, m_floodPass, passId, collector, true);
}

void CInstStreamMonoToPoly::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  FloodPolyEndPoints(*this, m_floodPass, passId, collector, false);
}

// =============================================================================================
// Poly ids

CInstStreamPolyIds::CInstStreamPolyIds(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {}

// The ids lie at fixed places in the data block, so nothing is allocated here and the outputs
// simply report those offsets. An index above 2 gives 0.
int CInstStreamPolyIds::R2L_GetOffset(DWORD, WORD outIndex) {
  static const int kOffsets[3] = {db::kChannelIdOffset, db::kNoteIdOffset, db::kVoiceIdOffset};
  return outIndex < 3 ? kOffsets[outIndex] : 0;
}

// =============================================================================================
// Poly to mono

namespace {

// Calls the voice code on every voice block, the last first; without voice code it jumps to the
// collecting label.
CString CallVoices(const char* collect) {
  // With a count of 0 only rbx has been pushed, so the text at bypass_all_processing may pop
  // nothing else. The count is saved around the calls and restored for collecting. Three voices
  // run as blocks 2, 1, 0, each with its block address in rdx; the voice code must leave rbx, rsi
  // and rdi intact.
  return FormatString(
      "push rbx;mov rbx,p_nProcesses;mov ebx,[rbx];cmp ebx,0;jz bypass_all_processing;push rdx;push rdi;"
      "mov rdi,p_dataMems;push rsi;mov rsi,p_codeMem;mov rsi,[rsi];cmp rsi,0;jz %s;push rbx;"
      "call_loop:dec ebx;mov rdx,[rdi+rbx*8];call rsi;cmp ebx,0;jnz call_loop;pop rbx;",
      collect);
}

CString ExtremeText(bool maximum) {
  // The bits are minus infinity for the maximum and plus infinity for the minimum, the values that
  // lose against any number. With no voices they are also what reaches the output.
  const char* reset = maximum ? "float reset=0xff800000;" : "float reset=0x7f800000;";
  const char* op = maximum ? "maxps" : "minps";
  // Swapping rbp with rdx makes inPoly and the channel mask resolve in the voice's block; reset
  // belongs to the mono block and is read after swapping back. An all-ones mask lane is a NaN, so
  // the ordered compare inverts the mask and idle lanes take reset. Were they 0 instead, voices at
  // -0.5 and -0.2 would give a maximum of 0.
  return CString("__const p_codeMem;__const p_nProcesses;__const p_dataMems;") + reset + "movaps xmm0,reset;" +
         CallVoices("collect_loop") +
         "movaps xmm0,reset;collect_loop:dec ebx;mov rdx,[rdi+rbx*8];xchg rbp,rdx;movaps xmm1,_CHANNEL_MASK_OFFSET;"
         "movaps xmm2,xmm1;cmpps xmm1,xmm1,7;andps xmm2,inPoly;xchg rbp,rdx;andps xmm1,reset;orps xmm1,xmm2;" +
         op + " xmm0,xmm1;cmp ebx,0;jnz collect_loop;pop rsi;pop rdi;pop rdx;";
}

CString ReductionTail(const char* op) {
  // Folds four lanes into one result present in each lane. With addps, 1, 2, 3, 4 first becomes 4,
  // 6, 4, 6; the shuffle by 57 rotates that by one lane to 6, 4, 6, 4, and the second addition
  // gives 10 everywhere.
  return FormatString("movaps xmm1,xmm0;movhlps xmm1,xmm1;movlhps xmm0,xmm0;%s xmm0,xmm1;movaps xmm1,xmm0;"
                      "shufps xmm1,xmm1,57;%s xmm0,xmm1;",
                      op, op);
}

}  // namespace

CString CInstStreamPolyToMonoBase::MixText(Mix mix, bool packed, int target) {
  const CString text = X64MixText(mix, packed);
  if (target == CODE_TARGET_X64) return text;
  // x86: each table entry is a 4-byte pointer (the only scaled reads here are of the table), and
  // the x86 forms take the 32-bit registers (no xchg of the 64-bit names there).
  static const std::regex kRegister("\\br(ax|bx|cx|dx|si|di|bp)\\b");
  // The word boundaries keep longer names untouched. Both steps together turn "mov
  // rdx,[rdi+rbx*8]" into "mov edx,[edi+ebx*4]".
  std::string x86 = std::regex_replace(std::string(text.GetString()), kRegister, "e$1");
  for (size_t at = x86.find("*8]"); at != std::string::npos; at = x86.find("*8]", at)) x86.replace(at, 3, "*4]");
  return CString(x86.c_str());
}

CString CInstStreamPolyToMonoBase::X64MixText(Mix mix, bool packed) {
  // The label follows the reduction, so with no voices the start value is stored directly; the pop
  // matches the first push in CallVoices.
  const char* const end = "bypass_all_processing:movaps outMono,xmm0;pop rbx;";
  switch (mix) {
    case Mix::kSum:
      // xmm0 is cleared twice: before CallVoices for the paths that jump over the calls, and after
      // it because the voice code may have used the register.
      return CString("__const p_codeMem;__const p_nProcesses;__const p_dataMems;xorps xmm0,xmm0;") +
             CallVoices("collect_loop") + "xorps xmm0,xmm0;collect_loop:dec ebx;mov rdx,[rdi+rbx*8];xchg rbp,rdx;"
             "movaps xmm1,_CHANNEL_MASK_OFFSET;andps xmm1,inPoly;xchg rbp,rdx;addps xmm0,xmm1;cmp ebx,0;"
             "jnz collect_loop;pop rsi;pop rdi;pop rdx;" +
             (packed ? CString() : ReductionTail("addps")) + end;
    case Mix::kMax: return ExtremeText(true) + (packed ? CString() : ReductionTail("maxps")) + end;
    case Mix::kMin: return ExtremeText(false) + (packed ? CString() : ReductionTail("minps")) + end;
    case Mix::kHop:
      // Voices run on each call, but collecting takes place only when ecx AND the hop mask is 0;
      // otherwise outMono keeps its last value. With mask 3, ecx 0, 4 and 8 collect and 1 to 3 do
      // not. A count of 0 gets as far as the collecting loop here, so that loop tests before it
      // decrements and the output becomes 0.
      return CString(
                 "__const p_codeMem;__const p_nProcesses;__const p_dataMems;__const p_hopSamples;push rdx;push rbx;"
                 "mov rbx,p_nProcesses;mov ebx,[rbx];push rdi;mov rdi,p_dataMems;push rsi;mov rsi,p_codeMem;"
                 "mov rsi,[rsi];cmp rsi,0;jz bypass_calls;cmp ebx,0;jz bypass_calls;push rbx;call_loop:dec ebx;"
                 "mov rdx,[rdi+rbx*8];call rsi;cmp ebx,0;jnz call_loop;pop rbx;bypass_calls:mov rsi,p_hopSamples;"
                 "test [rsi],ecx;jnz hop;xorps xmm0,xmm0;collect_loop:cmp ebx,0;jz bypass_collect;dec ebx;"
                 "mov rdx,[rdi+rbx*8];xchg rbp,rdx;movaps xmm1,_CHANNEL_MASK_OFFSET;andps xmm1,inPoly;"
                 "xchg rbp,rdx;addps xmm0,xmm1;jmp collect_loop;bypass_collect:") +
             (packed ? CString() : ReductionTail("addps")) + "movaps outMono,xmm0;hop:pop rsi;pop rdi;pop rbx;pop rdx;";
    // All voices are still called; only the reading is limited to one block. The index comes from
    // lane 0 of inSelect, rounded to nearest: with 3 voices, 1.7 selects voice 2, while 2.6
    // becomes 3 and gives 0. The four lanes are masked but not folded, whatever `packed` says.
    case Mix::kSelective:
      // The voice index is compared unsigned: a negative index, or the integer that a NaN or an
      // out-of-range value converts to, is past the count and selects nothing.
      return CString("__const p_codeMem;__const p_nProcesses;__const p_dataMems;xorps xmm0,xmm0;") +
             CallVoices("collect_output") + "xorps xmm0,xmm0;collect_output:push rax;cvtss2si eax,inSelect;cmp eax,ebx;jae bypass_select;"
             "mov rdx,[rdi+rax*8];xchg rbp,rdx;movaps xmm0,_CHANNEL_MASK_OFFSET;andps xmm0,inPoly;xchg rbp,rdx;"
             "bypass_select:pop rax;pop rsi;pop rdi;pop rdx;bypass_all_processing:movaps outMono,xmm0;pop rbx;";
  }
  return CString();
}

// Goes together with X64MixText: two different texts must not share a key, as the key names the
// cached code. The selective mix has one text and so one key.
CString CInstStreamPolyToMonoBase::MixKey(Mix mix, bool packed) {
  switch (mix) {
    case Mix::kSum: return packed ? "CInstStreamPolyToPackedMono" : "CInstStreamPolyToMono";
    case Mix::kMax: return packed ? "CInstStreamPolyToPackedMonoMax" : "CInstStreamPolyToMonoMax";
    case Mix::kMin: return packed ? "CInstStreamPolyToPackedMonoMin" : "CInstStreamPolyToMonoMin";
    case Mix::kHop: return packed ? "CInstStreamPolyToPackedMonoHop" : "CInstStreamPolyToMonoHop";
    case Mix::kSelective: return "CInstStreamPolyToMonoSelective";
  }
  return CString();
}

namespace {
// Decides whether the four lanes stay separate. A packed type id that is not listed here gets the
// folding text.
bool IsPackedId(int typeId) {
  return typeId == TypeIds::StreamPolyToMonoPacked || typeId == TypeIds::StreamPolyToMonoMinPacked ||
         typeId == TypeIds::StreamPolyToMonoMaxPacked || typeId == TypeIds::StreamPolyToMonoHopPacked;
}
}  // namespace

CInstStreamPolyToMonoBase::CInstStreamPolyToMonoBase(int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                                     Mix mix)
    : CInst(typeId, parent, position), m_mix(mix) {
  const bool packed = IsPackedId(typeId);
  m_code = CloneBridgeCode(MixKey(mix, packed), MixText(mix, packed));
  BindVoiceArrays();
  // Binds the address of the entry, not the entry itself. The text loads it on each run, so
  // SetVoiceCode can change or clear the voice code without a recompile.
  if (m_code) m_code->BindPointer("p_codeMem", &m_voiceCalls.each);
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    wb::RegisterVoiceCalls(&m_voiceCalls);
  }
  QueueForAfterLoad();
}

CInstStreamPolyToMonoBase::~CInstStreamPolyToMonoBase() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // The calls are unregistered before the object that holds them goes away, and the lock covers
  // both steps.
  wb::UnregisterVoiceCalls(&m_voiceCalls);
  delete m_code;
}

// Keeps the three entries consistent: without an entry or an engine there is no loop over all
// voices, and without that loop no summing one. The sum loop is requested for m_inPolyOffset, so
// that has to be current before this is called.
void CInstStreamPolyToMonoBase::SetVoiceCode(wb::CodeEntry entry) {
  m_voiceCalls.each = entry;
  m_voiceCalls.all = entry && m_voiceEngine ? m_voiceEngine->GetVoiceLoop() : nullptr;
  if (!m_voiceCalls.all) m_voiceCalls.sum = nullptr;
  else m_voiceCalls.sum = m_mix == Mix::kSum ? m_voiceEngine->GetVoiceSumLoop(m_inPolyOffset) : wb::EachVoiceSumLoop();
}

void CInstStreamPolyToMonoBase::AfterLoad() {
  if (!GetSynth()) return;
  const DWORD t = NewTriggerId();
  L2R_ReLink2(t, 0);
  // For the hop mixer this call reads input 1 and sets the first hop mask.
  L2R_TriggerId(t, 1);
}

void CInstStreamPolyToMonoBase::BindVoiceArrays() {
  if (m_voiceEngine) {
    m_table = m_voiceEngine->GetVoiceManager().GetBlockTablePointer();
  } else {
    m_table = &m_ownTable;
    // Without an engine the voice code is cleared too, so the text jumps past its calls.
    SetVoiceCode(nullptr);
  }
  if (!m_code) return;
  // The block array is bound by its own address, the count by the address of the variable, so a
  // changed count is seen on the next run. A different table needs a new binding.
  m_code->BindPointer("p_dataMems", m_table->blocks);
  m_code->BindPointer("p_nProcesses", &m_table->count);
}

void CInstStreamPolyToMonoBase::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  if (passId == m_allocationPass) return;
  m_allocationPass = passId;
  m_outputOffset = nextOffset;
  nextOffset += 16;
  if (!m_code) return;
  m_code->SetVarOffset("outMono", m_outputOffset);
  BindExtraInputs(passId);
  for (CVar* var : m_code->GetVars()) {
    // Input and output variables take their offsets from the streams; the rest, such as reset, get
    // space here. The test is by prefix, so a helper variable named "in..." or "out..." would be
    // left without space.
    if (NameStartsWith(var->GetName(), "in") || NameStartsWith(var->GetName(), "out")) continue;
    var->SetOffset(nextOffset);
    m_code->SetVarOffset(var->GetName().GetString(), nextOffset);
    nextOffset += var->GetTotalSize();
  }
}

void CInstStreamPolyToMonoBase::R2L_Compile(DWORD passId, int, BYTE* buffer, int& position, WORD) {
  // The check is per pass, not per stage: the first call appends the code, always as stage 1, and
  // later stages add nothing.
  if (passId == m_compilePass) return;
  m_compilePass = passId;
  if (!m_code) return;
  const int offset = GetInput(0)->GetOffset(passId);
  // An input without an offset leaves the mixer out of the code for this pass.
  if (offset == -1) return;
  BindExtraInputs(passId);
  // Has to precede SetVoiceCode, which builds the sum loop for this offset.
  m_inPolyOffset = offset;
  SetVoiceCode(m_voiceEngine ? m_voiceEngine->TakeVoiceCode(passId) : nullptr);
  m_code->BindPointer("p_codeMem", &m_voiceCalls.each);
  m_code->BindPointer("p_dataMems", m_table->blocks);
  m_code->BindPointer("p_nProcesses", &m_table->count);
  m_code->SetVarOffset("inPoly", offset);
  wb::AppendStageCode(*m_code, 1, buffer, position);
}

void CInstStreamPolyToMonoBase::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  SetOwnSoundProcess(process);
  if (passId == m_initDataPass || !m_code) return;
  m_initDataPass = passId;
  if (!process) return;
  m_code->AddSoundProcess(process);
  // Writes the starting values into the process's block, among them reset. Inputs are skipped
  // because their storage belongs to the module that feeds them.
  for (CVar* var : m_code->GetVars())
    if (!NameStartsWith(var->GetName(), "in")) var->WriteValue(passId, process->GetDataBlock());
}

int CInstStreamPolyToMonoBase::R2L_GetOffset(DWORD, WORD) { return m_outputOffset; }

CString CInstStreamPolyToMonoBase::R2L_GetString(DWORD, WORD) {
  return m_voiceEngine ? m_voiceEngine->GetCodeInfoText() : CString("No compiled yet");
}

// A change on the poly side concerns the voice code, so it goes to the engine; ReLink below is the
// opposite way, from the engine on to the mono output.
void CInstStreamPolyToMonoBase::L2R_ReLink(DWORD passId, WORD) {
  if (m_voiceEngine) m_voiceEngine->RelinkVoices(passId);
}

void CInstStreamPolyToMonoBase::L2R_OffsetChange(DWORD passId, WORD inIndex) {
  if (!m_code || passId == m_offsetChangePass) return;
  m_offsetChangePass = passId;
  if (inIndex == 0) {
    const int offset = GetInput(0)->GetOffset(passId);
    if (offset != -1) m_code->SetVarOffset("inPoly", offset);
    if (offset != -1) m_inPolyOffset = offset;
  }
  BindExtraInputs(passId);
}

// The search ends here: the mixer reports itself as the end point and does not continue to its
// output.
void CInstStreamPolyToMonoBase::L2R_GetPolyStreamEndPoints(DWORD, CStreamEndPoints* collector, WORD inIndex) {
  if (inIndex == 0 && collector) collector->insert(this);
}

void CInstStreamPolyToMonoBase::SetVoiceEngine(IVoiceEngine* engine) {
  m_voiceEngine = engine;
  BindVoiceArrays();
}

void CInstStreamPolyToMonoBase::RemoveVoiceEngine(IVoiceEngine* engine) {
  // An engine that has already been replaced cannot detach its successor.
  if (engine != m_voiceEngine) return;
  m_voiceEngine = nullptr;
  BindVoiceArrays();
}

bool CInstStreamPolyToMonoBase::IsActive() {
  CConnectorOut* output = GetOutput(0);
  return output && output->L2R_StreamIsActive(NewTriggerId());
}

void CInstStreamPolyToMonoBase::AllocateOffsets(DWORD passId, int& size) { GetInput(0)->R2L_AllocateOffsets(passId, size); }

void CInstStreamPolyToMonoBase::InitSound(DWORD passId, CVoiceInitContext* context) {
  GetInput(0)->R2L_InitSound(passId, context);
}

void CInstStreamPolyToMonoBase::Compile(DWORD passId, int stage, BYTE* buffer, int& position) {
  // Reaches only the voice chain on input 0; the mixer's own code is appended by R2L_Compile into
  // the mono code.
  GetInput(0)->R2L_Compile(passId, stage, buffer, position);
}

void CInstStreamPolyToMonoBase::ReLink(DWORD passId) {
  if (CConnectorOut* output = GetOutput(0)) output->L2R_ReLink(passId);
}

void CInstStreamPolyToMonoBase::OnRebuilt(DWORD passId) {
  // The table may differ after a rebuild, so the arrays are bound again before the voice entry is
  // renewed.
  BindVoiceArrays();
  // The mixer that calls the voices follows the voice code to its new buffer.
  if (m_voiceCalls.each && m_voiceEngine) SetVoiceCode(m_voiceEngine->GetVoiceEntry());
  if (CConnectorOut* second = GetOutput(1)) second->L2R_TriggerId(passId);
}

// --- the members -----------------------------------------------------------------------------

CInstStreamPolyToMono::CInstStreamPolyToMono(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamPolyToMonoBase(typeId, parent, position, Mix::kSum) {}

CInstStreamPolyToMonoMax::CInstStreamPolyToMonoMax(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamPolyToMonoBase(typeId, parent, position, Mix::kMax) {}

CInstStreamPolyToMonoMin::CInstStreamPolyToMonoMin(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamPolyToMonoBase(typeId, parent, position, Mix::kMin) {}

CInstStreamPolyToMonoHop::CInstStreamPolyToMonoHop(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamPolyToMonoBase(typeId, parent, position, Mix::kHop) {
  // Bound by address like the voice entry, so a new hop length works without compiling again.
  if (m_code) m_code->BindPointer("p_hopSamples", &m_hopMask);
}

// Gives a power of two, since the text tests the hop with a mask of hop - 1. From 2 up it is the
// next power not below n, at most 4096: 5 gives 8 and mask 7, 5000 gives 4096. Zero or less gives
// 1, whose mask 0 collects each time, and 1 gives 2.
int CInstStreamPolyToMonoHop::HopOf(int n) {
  if (n <= 0) return 1;
  if (n == 1) return 2;
  int hop = 1;
  while (hop < n && hop < 4096) hop <<= 1;
  return hop;
}

void CInstStreamPolyToMonoHop::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1 || !GetSynth()) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_hopMask = HopOf(GetInput(1)->GetInt(triggerId)) - 1;
}

CInstStreamPolyToMonoSelective::CInstStreamPolyToMonoSelective(int typeId, CInstCustom* parent,
                                                               Gdiplus::PointF position)
    : CInstStreamPolyToMonoBase(typeId, parent, position, Mix::kSelective) {}

void CInstStreamPolyToMonoSelective::AfterLoad() {
  CInstStreamPolyToMonoBase::AfterLoad();
  // The selection is a stream as well, so its link needs the same treatment as input 0, under a
  // fresh id.
  if (GetSynth()) L2R_ReLink2(NewTriggerId(), 1);
}

void CInstStreamPolyToMonoSelective::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) {
  // The selection stream is laid out first because the base method binds inSelect through
  // BindExtraInputs and needs its offset by then.
  GetInput(1)->R2L_AllocateOffsets(passId, nextOffset);
  CInstStreamPolyToMonoBase::R2L_AllocateOffsets(passId, nextOffset, outIndex);
}

void CInstStreamPolyToMonoSelective::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) {
  // Puts the selection's code ahead of the mixer's, so the index is computed before it is used.
  GetInput(1)->R2L_Compile(passId, stage, buffer, position);
  CInstStreamPolyToMonoBase::R2L_Compile(passId, stage, buffer, position, outIndex);
}

void CInstStreamPolyToMonoSelective::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) {
  GetInput(1)->R2L_InitData(passId, process);
  CInstStreamPolyToMonoBase::R2L_InitData(passId, process, outIndex);
}

// Called by the base class while allocating, compiling and handling changed offsets. An offset of
// -1 leaves the earlier binding in place.
void CInstStreamPolyToMonoSelective::BindExtraInputs(DWORD passId) {
  const int offset = GetInput(1)->GetOffset(passId);
  if (offset != -1 && m_code) m_code->SetVarOffset("inSelect", offset);
}
