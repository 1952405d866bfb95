// The stream component base: code from the cache, the stream passes, retyping and the error mark.
#include "components/stream/InstStreamBase.h"

#include <cctype>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "code/CompiledCode.h"
#include "engine/CodeCache.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "engine/StreamEndPoint.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/VoiceInitContext.h"

// Owns one compiled code object for a component and threads it through the engine's recursive
// walks over the schematic's links. R2L walks call into the inputs and so reach the sources, while
// L2R walks go on through the outputs. Offsets must be allocated before code is compiled or
// initial values are written, because both use the places that allocation binds to the variables.
// Walks that recurse store their pass id before going on, so a second link or a feedback loop
// returns at once. Retyping and the error mark work apart from the code object.
CInstStreamBase::CInstStreamBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInst(typeId, parent, position, engine) {}

CInstStreamBase::~CInstStreamBase() {
  delete m_code;
  m_code = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The code object

bool CInstStreamBase::UseCachedCode(const CString& key) {
  if (!m_synth) return false;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  CCompiledCode* cached = FindCachedCode(key, true);
  if (!cached) return false;
  // The old object goes only after a hit, so a miss leaves the component with the code it had.
  delete m_code;
  m_code = cached;
  return true;
}

void CInstStreamBase::CompileCode(const CString& key, const CString& text) {
  if (!m_synth) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  CCompiledCode* clone = CloneOrCompileCachedCode(key, text);
  delete m_code;
  m_code = clone;
}

void CInstStreamBase::SetCode(CCompiledCode* code) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Handing back the object already held must do nothing, or the delete below would leave m_code
  // pointing at freed memory.
  if (code == m_code) return;
  delete m_code;
  m_code = code;
}

// ---------------------------------------------------------------------------------------------
// Naming

namespace {
// True for the prefix followed by at least one digit and nothing else: with "out", "out12"
// matches, but "out" and "output" do not.
bool IsPrefixAndDigits(const CString& name, const char* prefix) {
  const std::string_view s = name.view();
  const std::string_view p(prefix);
  if (s.size() <= p.size() || s.substr(0, p.size()) != p) return false;
  for (char c : s.substr(p.size()))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

CString Numbered(const char* prefix, int i) { return FormatString("%s%d", prefix, i); }
}  // namespace

bool CInstStreamBase::IsOutputVarName(const CString& name) { return IsPrefixAndDigits(name, "out"); }
bool CInstStreamBase::IsInputVarName(const CString& name) { return IsPrefixAndDigits(name, "in"); }

// A stream value has four lanes, so floats take 16 bytes and doubles 32. The double class is asked
// first, so that a type in both classes gets the larger size.
int CInstStreamBase::OffsetSizeOfType(int type) {
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream)) return 32;
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassStream)) return 16;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The passes

void CInstStreamBase::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  if (passId == m_allocationPassId) return;
  // Marked before the inputs recurse: a loop leading back here finds the outputs already placed
  // and does not move them.
  m_allocationPassId = passId;
  m_inputOffsets.clear();
  m_outputOffsets.clear();
  // Outputs are packed in order. Starting at 64, a float stream followed by a double stream get
  // offsets 64 and 80, and nextOffset becomes 112.
  for (int i = 0; i < GetOutputCount(); ++i) {
    if (m_code) m_code->SetVarOffset(Numbered("out", i), nextOffset);
    m_outputOffsets.push_back(nextOffset);
    nextOffset += OffsetSizeOfType(GetOutput(i)->GetType());
  }
  // Without code there are no variables to bind, but the sources still need their places and the
  // input offsets are still recorded.
  if (!m_code) {
    for (CConnectorIn* input : m_inputs) {
      input->R2L_AllocateOffsets(passId, nextOffset);
      m_inputOffsets.push_back(input->GetOffset(passId));
    }
    return;
  }
  for (CConnectorIn* input : m_inputs) input->R2L_AllocateOffsets(passId, nextOffset);
  for (CVar* var : m_code->GetVars()) {
    const CString& name = var->GetName();
    // Outputs have their place already and inputs share their source's, so neither may take room
    // of its own here.
    if (IsInputVarName(name) || IsOutputVarName(name)) continue;
    m_code->SetVarOffset(name, nextOffset);
    nextOffset += var->GetTotalSize();
  }
  // Input offsets can be read only after the sources were allocated above. Binding them leaves
  // nextOffset unchanged.
  for (int i = 0; i < GetInputCount(); ++i) {
    const int offset = GetInput(i)->GetOffset(passId);
    m_inputOffsets.push_back(offset);
    m_code->SetVarOffset(Numbered("in", i), offset);
  }
}

void CInstStreamBase::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  // The range test must come first, as stage indexes the four stored pass ids. Each stage has its
  // own id because one pass may ask for all the stages.
  if (stage < 0 || stage > 3 || passId == m_compilePassIds[stage]) return;
  m_compilePassIds[stage] = passId;
  // Sources append their code first, so at run time their outputs are computed before this code
  // reads them.
  for (CConnectorIn* input : m_inputs) input->R2L_Compile(passId, stage, buffer, position);
  if (m_code) wb::AppendStageCode(*m_code, stage, buffer, position);
}

void CInstStreamBase::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  // Stored ahead of the pass check, so even a repeated visit updates the process.
  m_ownSoundProcess = process;
  if (passId == m_initDataPassId) return;
  m_initDataPassId = passId;
  for (CConnectorIn* input : m_inputs) input->R2L_InitData(passId, process);
  if (!m_code || !process) return;
  m_code->AddSoundProcess(process);
  BYTE* block = process->GetDataBlock();
  if (!block) return;
  // An input variable lies on its source's output, so writing it would overwrite the initial value
  // the source has just put there.
  for (CVar* var : m_code->GetVars())
    if (!IsInputVarName(var->GetName())) var->WriteValue(passId, block);
}

// With a code object, every variable that is not an input variable joins the voice-initialisation
// context, so that each voice's block receives its initial value.
void CInstStreamBase::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD) {
  if (passId == m_initSoundPassId) return;
  m_initSoundPassId = passId;
  if (m_code && sound)
    for (CVar* var : m_code->GetVars())
      if (!IsInputVarName(var->GetName())) sound->AddVariable(var);
  for (CConnectorIn* input : m_inputs) input->R2L_InitSound(passId, sound);
}

// Answers from the last allocation whatever the pass id; an output that had no place in it gets 0.
int CInstStreamBase::R2L_GetOffset(DWORD, WORD outIndex) {
  return outIndex < m_outputOffsets.size() ? m_outputOffsets[outIndex] : 0;
}

void CInstStreamBase::L2R_ReLink(DWORD passId, WORD) {
  if (passId == m_relinkPassId) return;
  m_relinkPassId = passId;
  for (CConnectorOut* output : m_outputs) output->L2R_ReLink(passId);
}

void CInstStreamBase::L2R_OffsetChange(DWORD passId, WORD inIndex) {
  if (!m_code) return;
  // One pass can change several inputs, so the input index is compared along with the id. Only the
  // latest pair is remembered.
  if (passId == m_offsetChangePassId && static_cast<short>(inIndex) == m_offsetChangeInput) return;
  m_offsetChangePassId = passId;
  m_offsetChangeInput = static_cast<short>(inIndex);
  CConnectorIn* input = GetInput(inIndex);
  if (!input) return;
  // The code may name the variable after the pin's label; the numbered name is the fallback.
  CVar* var = m_code->FindVar(input->GetLabel());
  if (!var) var = m_code->FindVar(Numbered("in", inIndex));
  if (!var) return;
  m_code->SetVarOffset(var->GetName(), input->GetOffset(passId));
}

bool CInstStreamBase::L2R_StreamIsActive(DWORD passId, WORD) {
  if (passId == m_activePassId) return m_activeAnswer;
  m_activePassId = passId;
  // The answer is false while the outputs are being asked, so a feedback loop cannot count itself
  // as active. Later calls with the same id get the stored result.
  m_activeAnswer = false;
  for (CConnectorOut* output : m_outputs)
    if (output->L2R_StreamIsActive(passId)) {
      m_activeAnswer = true;
      break;
    }
  return m_activeAnswer;
}

// Both directions hand over the same pass id member and differ in the last flag, so an id used for
// one direction must not be reused for the other.
void CInstStreamBase::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  FloodPolyEndPoints(*this, m_endPointsPassId, passId, collector, true);
}

void CInstStreamBase::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  FloodPolyEndPoints(*this, m_endPointsPassId, passId, collector, false);
}

// ---------------------------------------------------------------------------------------------
// Retyping

void CInstStreamBase::R2L_SetInOutType(DWORD passId, int type, WORD) {
  // A type that is no stream is refused before the id is stored, so a later stream type in the
  // same pass still takes effect.
  if (passId == m_typePassId || !IsConnectorTypeInClass(type, ConnectorTypes::ClassStream)) return;
  m_typePassId = passId;
  for (int i = 0; i < GetOutputCount(); ++i) RetypeOutput(i, type);
  for (int i = 0; i < GetInputCount(); ++i) RetypeInput(i, type, passId);
}

namespace {

// The adapted type of a declared adaptable type for an incoming stream type; 0 for no change.
int AdaptedType(int declared, int incoming) {
  using namespace ConnectorTypes;
  // The order of these values is the column order of kTable; change both together.
  enum Family { kFour, kPoly, kMono, kPlain } family;
  if (incoming == Mono4 || incoming == Mono4Double)
    family = kFour;
  else if (IsConnectorTypeInClass(incoming, ClassPoly))
    family = kPoly;
  else if (IsConnectorTypeInClass(incoming, ClassMono))
    family = kMono;
  else if (IsConnectorTypeInClass(incoming, ClassStream))
    family = kPlain;
  else
    return 0;
  // Rows are the declared variant, columns the incoming family: a StreamDouble pin meeting Poly
  // becomes PolyDouble. The boolean row has no four-lane type and uses MonoBoolean.
  static const int kTable[3][4] = {
      {Mono4, Poly, Mono, Stream},
      {Mono4Double, PolyDouble, MonoDouble, StreamDouble},
      {MonoBoolean, PolyBoolean, MonoBoolean, StreamBoolean},
  };
  // Any other declared type is fixed, and row -1 makes the result 0, which leaves the pin alone.
  const int row = declared == Stream ? 0 : declared == StreamDouble ? 1 : declared == StreamBoolean ? 2 : -1;
  return row < 0 ? 0 : kTable[row][family];
}

// Starts from the declared type, not the pin's present one, so a pin already turned to Poly can
// still become Mono later. Callers must check symbol and its pin count when declared is 0.
int DeclaredType(const CPrimitiveSymbol* symbol, int index, bool input, int declared) {
  if (declared != 0) return declared;
  const auto& pins = input ? symbol->GetInputs() : symbol->GetOutputs();
  return index < static_cast<int>(pins.size()) && pins[static_cast<size_t>(index)]
             ? pins[static_cast<size_t>(index)]->GetConnectorType()
             : 0;
}

}  // namespace

void CInstStreamBase::RetypeInput(int index, int incomingType, DWORD passId, int declared) {
  if (index < 0 || index >= GetInputCount()) return;
  if (declared == 0 && (!m_symbol || index >= static_cast<int>(m_symbol->GetInputs().size()))) return;
  const int type = AdaptedType(DeclaredType(m_symbol, index, true, declared), incomingType);
  if (type == 0) return;
  CConnectorIn* input = GetInput(index);
  input->SetType(type);
  // Sends the adapted type upstream, not the incoming one, so sources see the variant this pin
  // really takes.
  if (passId != kNoPass) input->R2L_SetInOutType(passId, type);
}

void CInstStreamBase::RetypeOutput(int index, int incomingType, int declared) {
  if (index < 0 || index >= GetOutputCount()) return;
  if (declared == 0 && (!m_symbol || index >= static_cast<int>(m_symbol->GetOutputs().size()))) return;
  const int type = AdaptedType(DeclaredType(m_symbol, index, false, declared), incomingType);
  if (type != 0) GetOutput(index)->SetType(type);
}

// ---------------------------------------------------------------------------------------------
// Register, unregister and the error mark

void CInstStreamBase::Register(CInst*) {
  if (m_error && m_parent) m_parent->MarkError();
}

void CInstStreamBase::Unregister(CInst*) {
  // m_error itself stays set, so a later Register can mark the parent again.
  if (m_error && m_parent) m_parent->UnmarkError(true);
  if (m_code) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // The code object is only detached here and stays owned, ready for another registration.
    m_code->DetachAll();
  }
}

void CInstStreamBase::SetError() {
  // Repeated calls must not mark the parent again; ClearError has the matching guard.
  if (m_error) return;
  m_error = 1;
  if (m_parent && !m_parent->HasError()) m_parent->MarkError();
}

void CInstStreamBase::ClearError() {
  if (!m_error) return;
  m_error = 0;
  if (m_parent && m_parent->HasError()) m_parent->UnmarkError(true);
}
