// CCompiledCode: emission, binding, attachment, inspection and the saved record of compiled code.
#include "code/CompiledCode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "code/CodeNames.h"
#include "code/WaveTables.h"

namespace {

// Stage headers of the dump speak in the terms of the text: stage 1 is slot 2 and stage 2 is
// slot 1.
int SlotOfTextStage(int stage) { return stage == 1 ? 2 : stage == 2 ? 1 : stage; }

// Wave tables named by the numeric codes of old records.
const char* WaveTableNameOfCode(int code) {
  // An unlisted code does not stop a load: the patch record is still added, with the name from the
  // default case.
  switch (code) {
    case 1: return "sine";
    case 2: return "sawtooth";
    case 3: return "triangle";
    default: return "";
  }
}

// T fixes how the field is read from the archive, so changing the type at a call changes the
// record layout that Load expects.
template <typename T>
T ReadCodeValue(CArchive& ar) {
  T v{};
  ar >> v;
  return v;
}

// Reads a stage of a stored byte count. The bytes are read in pieces, so a count that a short or
// damaged record cannot back ends in the archive's end-of-file exception before much is
// allocated.
void ReadStage(CArchive& ar, std::vector<BYTE>& stage) {
  DWORD count = ReadCodeValue<DWORD>(ar);
  stage.clear();
  constexpr DWORD kPiece = 1 << 16;
  while (count > 0) {
    // A count of 150000 is read as pieces of 65536, 65536 and 18928 bytes, and the stage grows by
    // one piece before each read.
    DWORD n = std::min(count, kPiece);
    size_t at = stage.size();
    stage.resize(at + n);
    ar.ReadExact(stage.data() + at, n);
    count -= n;
  }
}

}  // namespace

CCompiledCode::CCompiledCode() { Clear(); }

// Clear also detaches, so no process or voice manager still in the sets is left with a pointer to
// the dead object.
CCompiledCode::~CCompiledCode() { Clear(); }

void CCompiledCode::Clear() {
  m_target = wb::kBuildCodeTarget;
  for (std::vector<BYTE>& stage : m_stages) {
    stage.clear();
    if (stage.capacity() < wb::kStageReserve) stage.reserve(wb::kStageReserve);
  }
  m_stage = 1;
  for (CVar* var : m_vars) delete var;
  m_vars.clear();
  // By now the stages and variables are gone, so a user called back from here must not expect to
  // find a variable.
  DetachAll();
  m_inputs.clear();
  m_outputs.clear();
  m_patches.clear();
}

// The constructor has already set the target, current stage 1 and the reserved capacity; none of
// these is taken from the source. Fields that were already bound are copied with their bytes, so
// the copy holds the same host addresses and offsets.
CCompiledCode* CCompiledCode::Clone() const {
  auto* copy = new CCompiledCode;
  for (int n = 0; n < 4; ++n) copy->m_stages[n].assign(m_stages[n].begin(), m_stages[n].end());
  copy->m_inputs = m_inputs;
  copy->m_outputs = m_outputs;
  copy->m_vars.reserve(m_vars.size());
  for (const CVar* var : m_vars) {
    // Each variable is cloned with the copy as its new owner. A null clone is skipped, so the copy
    // can hold fewer variables than the source.
    if (CVar* clone = var->Clone(copy)) copy->m_vars.push_back(clone);
  }
  copy->m_patches = m_patches;
  return copy;
}

// ----- emission ---------------------------------------------------------------------------

void CCompiledCode::EmitByte(BYTE value) { Stage().push_back(value); }

void CCompiledCode::EmitInt32(int32_t value) { EmitBytes(&value, sizeof value); }

void CCompiledCode::EmitInt64(int64_t value) { EmitBytes(&value, sizeof value); }

// The source must not lie inside the current stage, because the insertion may move that stage's
// storage.
void CCompiledCode::EmitBytes(const void* bytes, size_t count) {
  const BYTE* p = static_cast<const BYTE*>(bytes);
  Stage().insert(Stage().end(), p, p + count);
}

void CCompiledCode::EmitPatch(const char* name, int addend, BYTE width) {
  // The record is made before the bytes go out, so the stage size is the field's own offset: with
  // 12 bytes emitted, the field starts at 12 and ends before 16, or before 20 when wide.
  m_patches.push_back({CString(name), width, m_stage, static_cast<int>(Stage().size()), addend});
  // The addend is sign-extended before it becomes unsigned, so -4 wraps round in the addition and
  // gives the address minus 4.
  uint64_t value = static_cast<uint64_t>(static_cast<int64_t>(addend));
  if (void* table = GetWaveTable(name)) value += reinterpret_cast<uintptr_t>(table);
  if (width) EmitInt64(static_cast<int64_t>(value));
  else EmitInt32(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

void CCompiledCode::EmitPatch32(const char* name, int addend) { EmitPatch(name, addend, 0); }

void CCompiledCode::EmitPatch64(const char* name, int addend) { EmitPatch(name, addend, 1); }

// The lookup order decides what a name means: an existing variable comes first, then an engine
// offset, then a built-in constant, and last a new float variable. A declared variable therefore
// hides an engine offset of the same name.
void CCompiledCode::EmitVarRef(const char* name, int addend) {
  CVar* var = FindVar(name);
  if (!var) {
    if (const wb::EngineOffset* engine = wb::FindEngineOffset(name)) {
      // No reference is recorded here, so SetVarOffset never rewrites this field.
      EmitInt32(engine->offset);  // a constant: the addend is not added
      return;
    }
    if (const wb::BuiltinConstant* c = wb::FindBuiltinConstant(name)) {
      if (c->isDouble) {
        double v = std::bit_cast<double>(c->bits);
        var = new CVarDouble(this, name, v, v, v, v);
      } else {
        float v = std::bit_cast<float>(static_cast<uint32_t>(c->bits));
        var = new CVarFloat(this, name, v, v, v, v);
      }
    } else {
      var = new CVarFloat(this, name, 0.0f, 0.0f, 0.0f, 0.0f);  // an implicit float variable
    }
    // Once listed, the variable is found by the next use of the name, which adds a reference to it
    // instead of making a second variable.
    m_vars.push_back(var);
  }
  // The reference must be recorded before the four bytes are emitted, since its position is the
  // current stage size. The zeros hold the place until SetVarOffset writes the real offset.
  var->AddRef(static_cast<int>(Stage().size()), addend, m_stage);
  EmitInt32(0);
}

void CCompiledCode::SetStage(int n) { m_stage = std::clamp(n, 0, 3); }

// Names are not compared here. A second variable of the same name is kept and owned, but FindVar
// returns the earlier one.
void CCompiledCode::AddVar(CVar* var) {
  if (var) m_vars.push_back(var);
}

void CCompiledCode::WriteInt32At(int stage, int offset, int32_t value) {
  // The cast turns a negative stage into a large unsigned number, so one comparison rejects both
  // ends of the range.
  if (static_cast<unsigned>(stage) > 3 || offset < 0) return;
  std::vector<BYTE>& code = m_stages[stage];
  // All four bytes must fit: in a stage of 10 bytes, offset 6 is accepted and 7 is refused.
  if (static_cast<size_t>(offset) + 4 > code.size()) return;
  std::memcpy(code.data() + offset, &value, 4);
}

// ----- binding and attachment -------------------------------------------------------------

void CCompiledCode::SetVarOffset(const char* name, int offset) {
  CVar* var = FindVar(name);
  if (!var) return;
  var->SetOffset(offset);
  for (int i = 0, n = var->GetRefCount(); i < n; ++i) {
    const wb::CodeRef* ref = var->GetRef(i);
    // The sum replaces the old field and is not added to it, so a variable can be moved
    // repeatedly. With offset 12864 and addend 4 the field becomes 12868.
    WriteInt32At(ref->stage, ref->position, offset + ref->addend);
  }
}

void CCompiledCode::WritePatch(const SymbolPatch& patch, uint64_t value) {
  // Patch records can come straight from a saved file, so stage and offset are checked here before
  // each write. A record that does not fit stays in the list but changes no code.
  if (static_cast<unsigned>(patch.stage) > 3 || patch.offset < 0) return;
  std::vector<BYTE>& code = m_stages[patch.stage];
  size_t width = patch.width ? 8 : 4;
  if (static_cast<size_t>(patch.offset) + width > code.size()) return;
  std::memcpy(code.data() + patch.offset, &value, width);  // little-endian: the low bytes first
}

void CCompiledCode::BindPointer(const char* name, const void* address) {
  for (const SymbolPatch& patch : m_patches) {
    if (patch.name == name)
      WritePatch(patch, reinterpret_cast<uintptr_t>(address) +
                            static_cast<uint64_t>(static_cast<int64_t>(patch.addend)));
  }
}

void CCompiledCode::PushVarToProcesses(const char* name, unsigned triggerId) {
  CVar* var = FindVar(name);
  if (!var) return;
  for (wb::ICodeProcess* process : m_processes) var->WriteValue(triggerId, process->GetCodeDataBlock());
  // A voice manager gets the variable itself, not a write into a data block; the variable still
  // belongs to this object.
  for (wb::ICodeVoiceManager* manager : m_voiceManagers) manager->SetVariable(triggerId, var);
}

bool CCompiledCode::AddSoundProcess(wb::ICodeProcess* process) {
  if (!process || !m_processes.insert(process).second) return false;
  // The process is already in the set when it is called, so an attach repeated from inside the
  // callback returns false and does not recurse.
  process->AddCodeObject(this);
  return true;
}

// The process is not called back, and removing one that is not attached does nothing.
void CCompiledCode::RemoveSoundProcess(wb::ICodeProcess* process) { m_processes.erase(process); }

// Unlike a process, a manager is not called back on attachment, though DetachAll does notify it.
bool CCompiledCode::AddVoiceManager(wb::ICodeVoiceManager* manager) {
  return manager && m_voiceManagers.insert(manager).second;
}

void CCompiledCode::RemoveVoiceManager(wb::ICodeVoiceManager* manager) { m_voiceManagers.erase(manager); }

void CCompiledCode::DetachAll() {
  // The sets are emptied before anyone is told, so a process that calls back
  // RemoveSoundProcess finds nothing to change.
  std::set<wb::ICodeProcess*> processes;
  std::set<wb::ICodeVoiceManager*> managers;
  processes.swap(m_processes);
  managers.swap(m_voiceManagers);
  for (wb::ICodeProcess* process : processes) process->RemoveCodeObject(this);
  for (wb::ICodeVoiceManager* manager : managers) manager->RemoveCodeObject(this);
}

// ----- inspection ---------------------------------------------------------------------------

BYTE* CCompiledCode::GetStageCode(int n) {
  // The pointer holds only until the stage grows or is replaced; binding writes in place and
  // leaves it valid.
  return static_cast<unsigned>(n) > 3 ? nullptr : m_stages[n].data();
}

const BYTE* CCompiledCode::GetStageCode(int n) const {
  return static_cast<unsigned>(n) > 3 ? nullptr : m_stages[n].data();
}

int CCompiledCode::GetStageSize(int n) const {
  return static_cast<unsigned>(n) > 3 ? 0 : static_cast<int>(m_stages[n].size());
}

int CCompiledCode::CopyStageCode(BYTE* destination, int n) const {
  if (static_cast<unsigned>(n) > 3) return 0;
  const std::vector<BYTE>& code = m_stages[n];
  if (!code.empty()) std::memcpy(destination, code.data(), code.size());
  return static_cast<int>(code.size());
}

size_t CCompiledCode::GetStageCapacity(int n) const {
  return static_cast<unsigned>(n) > 3 ? 0 : m_stages[n].capacity();
}

CVar* CCompiledCode::FindVar(const char* name) const {
  for (CVar* var : m_vars)
    if (var->GetName() == name) return var;
  return nullptr;
}

CVar* CCompiledCode::GetVar(int i) const {
  return i < 0 || i >= GetVarCount() ? nullptr : m_vars[static_cast<size_t>(i)];
}

// The target, the current stage and any attached users do not count.
bool CCompiledCode::IsEmpty() const {
  for (const std::vector<BYTE>& stage : m_stages)
    if (!stage.empty()) return false;
  return m_vars.empty() && m_inputs.empty() && m_outputs.empty() && m_patches.empty();
}

CString CCompiledCode::DumpText() const {
  CString text("----- inputs -----\r\n");
  for (const wb::CodeIo& io : m_inputs) text.AppendFormat("type=%d name=%s\r\n", io.type, io.name.GetString());
  text += "----- outputs -----\r\n";
  for (const wb::CodeIo& io : m_outputs) text.AppendFormat("type=%d name=%s\r\n", io.type, io.name.GetString());
  text += "----- vars -----\r\n";
  for (const CVar* var : m_vars) text += var->DumpText();
  for (int i = 0; i < 4; ++i) {
    const std::vector<BYTE>& code = m_stages[SlotOfTextStage(i)];
    text.AppendFormat("\r\n----- stage%d -----", i);
    text.AppendFormat("\r\nsize=%d", static_cast<int>(code.size()));
    for (size_t b = 0; b < code.size(); ++b) {
      // Each row holds ten bytes and starts with the decimal offset of its first byte, so byte 20
      // opens the row "020--".
      if (b % 10 == 0) text.AppendFormat("\r\n%.3d--", static_cast<int>(b));
      text.AppendFormat("%.2X ", code[b]);
    }
  }
  return text;
}

// ----- saved form ---------------------------------------------------------------------------

void CCompiledCode::Save(CArchive& ar) const {
  ar << static_cast<BYTE>(m_target);
  for (const std::vector<wb::CodeIo>* list : {&m_inputs, &m_outputs}) {
    ar << static_cast<BYTE>(list->size());
    // The loop bound matches the count byte just written: with 300 entries both are 44, so the
    // fields that follow stay in step, and the later entries are not saved.
    for (size_t i = 0; i < (list->size() & 0xFF); ++i)
      ar << static_cast<BYTE>((*list)[i].type) << (*list)[i].name;
  }
  ar << static_cast<WORD>(m_vars.size());
  for (size_t i = 0; i < (m_vars.size() & 0xFFFF); ++i) m_vars[i]->Save(ar);
  for (const std::vector<BYTE>& stage : m_stages) {
    ar << static_cast<DWORD>(stage.size());
    if (!stage.empty()) ar.Write(stage.data(), static_cast<UINT>(stage.size()));
  }
  ar << static_cast<DWORD>(m_patches.size());
  for (const SymbolPatch& p : m_patches)
    ar << p.name << static_cast<BYTE>(p.width) << static_cast<BYTE>(p.stage) << p.offset << p.addend;
}

// The old content is dropped before the first read. If a read throws, the object keeps whatever
// was loaded up to then, not its earlier state.
void CCompiledCode::Load(CArchive& ar, int fileVersion) {
  const int v = fileVersion;
  Clear();
  if (v >= 154) m_target = ReadCodeValue<BYTE>(ar);

  for (std::vector<wb::CodeIo>* list : {&m_inputs, &m_outputs}) {
    int count = ReadCodeValue<BYTE>(ar);
    for (int i = 0; i < count; ++i) {
      wb::CodeIo io;
      io.type = ReadCodeValue<BYTE>(ar);
      if (io.type == 26) io.type = 5;  // the retired poly id
      ar >> io.name;
      list->push_back(io);
    }
  }

  short varCount = ReadCodeValue<short>(ar);
  for (int i = 0; i < varCount; ++i) {
    // The type byte picks the class to create. The smart pointer frees the variable if its own
    // Load throws before the list takes it over.
    std::unique_ptr<CVar> var(CreateCodeVar(ReadCodeValue<BYTE>(ar), this));
    if (!var) throw std::runtime_error("Missing Loader for VarType");
    var->Load(ar, v);
    m_vars.push_back(var.release());
  }

  // Records before version 37 hold three stages, so slot 0 stays empty as Clear left it.
  for (int slot = v >= 37 ? 0 : 1; slot < 4; ++slot) ReadStage(ar, m_stages[slot]);

  if (v < 141) {
    int count = ReadCodeValue<BYTE>(ar);
    for (int i = 0; i < count; ++i) {
      int code = ReadCodeValue<BYTE>(ar);
      int offset = ReadCodeValue<short>(ar);
      // One byte packs table and slot: 102 gives 102 % 50 = 2, the sawtooth, and 102 / 50 + 1 = 3,
      // slot 3. The smallest slot this can express is 1.
      m_patches.push_back({WaveTableNameOfCode(code % 50), 0, code / 50 + 1, offset, 0});
    }
    // Slot 0 cannot be packed that way, so from version 92 a second list follows for it, with the
    // plain table code in the byte.
    if (v >= 92) {
      count = ReadCodeValue<BYTE>(ar);
      for (int i = 0; i < count; ++i) {
        int code = ReadCodeValue<BYTE>(ar);
        int offset = ReadCodeValue<short>(ar);
        m_patches.push_back({WaveTableNameOfCode(code), 0, 0, offset, 0});
      }
    }
  } else {
    DWORD count = ReadCodeValue<DWORD>(ar);
    for (DWORD i = 0; i < count; ++i) {
      SymbolPatch p;
      // Versions 141 and 142 store a table code and no width, so the field keeps its default of 4
      // bytes.
      if (v < 143) {
        p.name = WaveTableNameOfCode(ReadCodeValue<BYTE>(ar));
      } else {
        ar >> p.name;
        p.width = ReadCodeValue<BYTE>(ar) ? 1 : 0;
      }
      p.stage = ReadCodeValue<BYTE>(ar);
      p.offset = ReadCodeValue<int>(ar);
      p.addend = ReadCodeValue<int>(ar);
      m_patches.push_back(p);
    }
  }

  // The stored host addresses are stale: write the current wave-table addresses.
  std::vector<CString> bound;
  for (size_t i = 0; i < m_patches.size(); ++i) {
    const CString name = m_patches[i].name;
    // BindPointer rewrites every record of a name at once, so each name needs handling only once.
    if (std::find(bound.begin(), bound.end(), name) != bound.end()) continue;
    // In run mode 0 a worker may still be filling the table, but its address is already final.
    // Fields whose name has no wave table keep their stored bytes until BindPointer is called for
    // them.
    if (void* table = GetWaveTable(name)) BindPointer(name, table);
    bound.push_back(name);
  }
}
