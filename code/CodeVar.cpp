// Code variables: writing initial values into a data block, the saved record, clones and dumps.
#include "code/CodeVar.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "code/CodeRandom.h"
#include "code/ConnectorTypeIds.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace {

// Implements the variables of compiled code: they put initial values into a data block, save and
// load themselves, and clone themselves for another owner. CreateCodeVar makes an empty object
// from a type code, then Load or Clone fills it in. WriteValue later writes at the variable's
// offset, so the offset must be set by then and the block must have room for GetTotalSize bytes
// from there. Variables fed from an input pull their data through the connector during that write,
// and write zeros when there is none. The warning flag and the random generator are shared by the
// whole process.
std::atomic<bool> g_largeArrayWarningShown{false};

// The large-array warning, shown once per process.
void CheckArraySize(int count) {
  // The exchange returns the old flag, so when two threads get here together just one shows the
  // box. A smaller count stops at the first test and leaves the flag alone; exactly 6000000
  // elements do not warn.
  if (count > wb::kLargeArrayElements && !g_largeArrayWarningShown.exchange(true))
    AfxMessageBox(wb::LoadStringResource(wb::IDS_LARGE_ARRAY_WARNING), MB_OK);
}

// Float to int truncating toward zero as cvttss2si does: NaN and values out of range give
// INT_MIN instead of undefined behaviour.
int32_t TruncateToInt(double v) {
  // The test is written as a negated "in range" because comparisons with NaN are false, which
  // sends NaN to INT_MIN too. The lower bound is one below INT_MIN since -2147483648.5 still
  // truncates to a valid int.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(v);
}

template <typename T>
void Store(BYTE* at, T value) {
  // Copying bytes avoids any demand on the alignment or declared type of the target address.
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
T ReadValue(CArchive& ar) {
  T v{};
  ar >> v;
  return v;
}

// The three element types an array may have, converted from a float source value.
template <typename T>
T FromFloat(float v) {
  // The float widens to double without loss, so the range test in TruncateToInt sees the exact
  // value: 2.9 gives 2 and -2.9 gives -2.
  if constexpr (std::is_same_v<T, int32_t>) return TruncateToInt(v);
  else if constexpr (std::is_same_v<T, float>) return v;
  else return static_cast<T>(v);
}

template <typename T>
CString FormatValue(T v) {
  // "%f" prints six decimals, so a value such as 1e-9 appears as 0.000000 in a dump.
  if constexpr (std::is_integral_v<T>) return FormatString("%d", static_cast<int>(v));
  else return FormatString("%f", static_cast<double>(v));
}

}  // namespace

namespace wb {
// Built on the first call, which C++ makes thread-safe. All fills draw from one sequence, so the
// values an array receives depend on how many were drawn before it.
CodeRandom& CodeArrayRandom() {
  static CodeRandom generator;
  return generator;
}

bool LargeArrayWarningShown() { return g_largeArrayWarningShown.load(); }
void ResetLargeArrayWarning() { g_largeArrayWarningShown.store(false); }
}  // namespace wb

// ===========================================================================================
// CVar
// ===========================================================================================

CVar::CVar(CCompiledCode* owner, const CString& name, int type)
    : m_owner(owner), m_name(name), m_type(type) {}

CVar::~CVar() = default;

// The pointer is stored without ownership: the connector must outlive its use here or be replaced
// by null.
void CVar::SetConnector(wb::ICodeInput* connector) { m_connector = connector; }

void CVar::WriteLane(unsigned, BYTE*, int) {}

void CVar::WriteValue(unsigned triggerId, BYTE* dataBlock) {
  for (int lane = 0; lane < 4; ++lane) WriteLane(triggerId, dataBlock, lane);
}

void CVar::Save(CArchive&) const {}
void CVar::Load(CArchive&, int) {}
CVar* CVar::Clone(CCompiledCode*) const { return nullptr; }

// The arguments come as position, addend, stage, while CodeRef keeps stage before addend; swapping
// the two would still compile.
void CVar::AddRef(int position, int addend, int stage) {
  m_refs.push_back({position, static_cast<BYTE>(stage), addend});
}

// The pointer leads into the vector, so AddRef, LoadRefs or a CopyRefsTo into this variable can
// invalidate it.
const wb::CodeRef* CVar::GetRef(int i) const {
  if (i < 0 || i >= GetRefCount()) return nullptr;
  return &m_refs[static_cast<size_t>(i)];
}

int CVar::GetRefCount() const { return static_cast<int>(m_refs.size()); }
int CVar::GetElementSize() const { return 0; }
int CVar::GetTotalSize() const { return 0; }

CString CVar::DumpText() const { return CString("CVar\r\n") + RefsText(); }

void CVar::SaveRefs(CArchive& ar) const {
  ar << static_cast<WORD>(m_refs.size());
  // The field order and widths here are what LoadRefs reads for current versions; changing either
  // needs a new version branch there.
  for (const wb::CodeRef& r : m_refs) ar << r.position << r.stage << r.addend;
}

void CVar::LoadRefs(CArchive& ar, int fileVersion) {
  m_refs.clear();
  short count = ReadValue<short>(ar);
  for (int i = 0; i < count; ++i) {
    wb::CodeRef r;
    // Files before version 39 hold the position in 16 bits, later ones in 32.
    r.position = fileVersion < 39 ? ReadValue<short>(ar) : ReadValue<int>(ar);
    r.stage = ReadValue<BYTE>(ar);
    // Before version 140 the addend was one byte counting 4-byte steps, so a stored 3 becomes 12
    // bytes. Later files hold the byte addend itself.
    r.addend = fileVersion >= 140 ? ReadValue<int>(ar) : 4 * ReadValue<BYTE>(ar);
    m_refs.push_back(r);
  }
}

void CVar::CopyRefsTo(CVar* other) const {
  if (other && other != this) other->m_refs = m_refs;
}

// References at stage 1, position 20 and stage 2, position 8 give "  1.20,2.8," and a line end.
// Addends are left out.
CString CVar::RefsText() const {
  if (m_refs.empty()) return CString();
  CString text("  ");
  for (const wb::CodeRef& r : m_refs) text.AppendFormat("%d.%d,", r.stage, r.position);
  text += "\r\n";
  return text;
}

// ===========================================================================================
// Scalars
// ===========================================================================================

namespace wb {

template <typename T, int TypeCode>
void TScalarVar<T, TypeCode>::WriteLane(unsigned, BYTE* dataBlock, int lane) {
  if (!dataBlock || lane < 0 || lane > 3) return;
  // Lanes lie side by side: for a double at offset 64, lane 2 goes to byte 80.
  Store(dataBlock + m_offset + lane * sizeof(T), m_lanes[lane]);
}

template <typename T, int TypeCode>
void TScalarVar<T, TypeCode>::WriteValue(unsigned, BYTE* dataBlock) {
  // One copy of all four lanes gives the same bytes as the base's four WriteLane calls.
  if (dataBlock) std::memcpy(dataBlock + m_offset, m_lanes, sizeof m_lanes);
}

template <typename T, int TypeCode>
void TScalarVar<T, TypeCode>::Save(CArchive& ar) const {
  // The type code goes first so that the reader can choose the class before calling Load, which
  // starts at the name.
  ar << static_cast<BYTE>(TypeCode) << m_name;
  for (T v : m_lanes) ar << v;
  ar << m_offset;
  SaveRefs(ar);
}

template <typename T, int TypeCode>
void TScalarVar<T, TypeCode>::Load(CArchive& ar, int fileVersion) {
  ar >> m_name;
  m_lanes[0] = ReadValue<T>(ar);
  // Records before version 142 hold a single value, which is spread over the four lanes. Reading
  // four values there would consume the offset and references that follow.
  for (int l = 1; l < 4; ++l) m_lanes[l] = fileVersion < 142 ? m_lanes[0] : ReadValue<T>(ar);
  ar >> m_offset;
  LoadRefs(ar, fileVersion);
}

template <typename T, int TypeCode>
CVar* TScalarVar<T, TypeCode>::Clone(CCompiledCode* newOwner) const {
  // The cast is unchecked and relies on CreateCodeVar pairing this TypeCode with a class derived
  // from this template. The copy's connector stays null until its new owner sets one.
  auto* copy = static_cast<TScalarVar*>(CreateCodeVar(TypeCode, newOwner));
  copy->m_name = m_name;
  copy->m_offset = m_offset;
  std::memcpy(copy->m_lanes, m_lanes, sizeof m_lanes);
  CopyRefsTo(copy);
  return copy;
}

template <typename T, int TypeCode>
CString TScalarVar<T, TypeCode>::DumpText() const {
  CString text = m_name + "={";
  for (int l = 0; l < 4; ++l) {
    if (l) text += ",";
    text += FormatValue(m_lanes[l]);
  }
  return text + "}\r\n" + RefsText();
}

// The member bodies are in this source file, so other files can link just the instantiations named
// here. A new element type needs its own line.
template class TScalarVar<float, VAR_FLOAT>;
template class TScalarVar<int32_t, VAR_INT>;
template class TScalarVar<double, VAR_DOUBLE>;

// ===========================================================================================
// Arrays
// ===========================================================================================

template <typename T, int TypeCode>
TArrayVar<T, TypeCode>::TArrayVar(CCompiledCode* owner, const CString& name, int count)
    : CVar(owner, name, TypeCode),
      m_count(count),
      m_low(std::is_integral_v<T> ? static_cast<T>(INT_MIN) : T(0)),
      m_high(std::is_integral_v<T> ? static_cast<T>(INT_MAX) : T(1)) {
  CheckArraySize(count);
}

// The elements that fit a data block of at most INT_MAX bytes (none for a negative count): the
// size that GetTotalSize reports and the extent that WriteLane writes always agree, whatever
// count a damaged record brought.
template <typename T, int TypeCode>
int TArrayVar<T, TypeCode>::UsableCount() const {
  // Four-byte elements allow 134217727 vectors, or 2147483632 bytes, which still fits an int;
  // eight-byte elements allow 67108863.
  constexpr int kMax = INT_MAX / (4 * static_cast<int>(sizeof(T)));
  return std::clamp(m_count, 0, kMax);
}

template <typename T, int TypeCode>
int TArrayVar<T, TypeCode>::GetTotalSize() const {
  return UsableCount() * 4 * static_cast<int>(sizeof(T));
}

template <typename T, int TypeCode>
void TArrayVar<T, TypeCode>::WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) {
  if (!dataBlock || lane < 0 || lane > 3) return;
  BYTE* first = dataBlock + m_offset + lane * sizeof(T);
  // Element k lies k whole vectors after the lane's first value: for floats, lane 1 of element 2
  // is at 4 + 2 * 16 = 36 bytes from the offset. The size_t arithmetic keeps large arrays from
  // overflowing an int.
  auto element = [&](int k) { return first + static_cast<size_t>(k) * 4 * sizeof(T); };
  const int count = UsableCount();

  switch (m_mode) {
    case ARRAY_CONSTANT:
      for (int k = 0; k < count; ++k) Store(element(k), m_lanes[lane]);
      return;
    case ARRAY_RANDOM:
      for (int k = 0; k < count; ++k) {
        const int r = CodeArrayRandom().Next();  // 0..32767
        T v;
        if constexpr (std::is_integral_v<T>) {
          // The default int bounds span 2^32 values, which needs 64 bits. With low 10 and high 12
          // the range is 3, so a draw of 32767 leaves 1 and gives 11. As a draw is at most 32767,
          // results reach no further than low + 32767.
          long long range = static_cast<long long>(m_high) - m_low + 1;
          // An empty range (high below low) gives low.
          v = static_cast<T>(static_cast<uint32_t>(m_low + (range > 0 ? r % range : 0)));
        } else {
          // Dividing by kMax lets both bounds occur: with -1 and 1, a draw of 0 gives -1 and 32767
          // gives 1. Each lane makes its own draws, so lanes differ, and writing again gives new
          // values.
          v = m_low + static_cast<T>(r) / T(CodeRandom::kMax) * (m_high - m_low);
        }
        Store(element(k), v);
      }
      return;
    case ARRAY_FROM_INPUT: {
      int written = -1;  // -1: the source yields nothing
      const int type = m_connector ? m_connector->GetCodeInputType() : 0;
      if (type == ConnectorTypes::Mem) {
        wb::CodeMemBlock block = m_connector->PullMemBlock(triggerId);
        // A block smaller than one 4-byte word counts as no data, so the lane is zeroed below.
        if (block.present && block.data && block.byteSize >= 4) {
          const BYTE* words = static_cast<const BYTE*>(block.data);
          // Whole words are copied, so 10 bytes give two elements. Lanes do not affect the source
          // index: each lane receives the same values.
          int n = std::min(count, block.byteSize / 4);
          for (int k = 0; k < n; ++k) {
            float word;  // copied as it is into a float array, converted for the others
            std::memcpy(&word, words + 4 * k, 4);
            Store(element(k), FromFloat<T>(word));
          }
          written = n;
        }
      } else if (type == ConnectorTypes::FloatArray) {
        std::span<const float> source = m_connector->PullFloatArray(triggerId);
        if (!source.empty()) {
          int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), source.size()));
          for (int k = 0; k < n; ++k) Store(element(k), FromFloat<T>(source[k]));
          written = n;
        }
      } else if (type == ConnectorTypes::IntArray) {
        std::span<const int> source = m_connector->PullIntArray(triggerId);
        if (!source.empty()) {
          int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), source.size()));
          for (int k = 0; k < n; ++k) Store(element(k), static_cast<T>(source[k]));
          written = n;
        }
      }
      // A source shorter than the array sets its first elements and leaves the rest of the lane as
      // the data block had it. The zero fill is for a source that yields nothing.
      if (written >= 0) return;
      break;  // nothing to copy: zero the lane
    }
    default:
      break;
  }
  // Reached by ARRAY_ZERO, by a mode value outside the enum, and by an input without data.
  for (int k = 0; k < count; ++k) Store(element(k), T(0));
}

template <typename T, int TypeCode>
void TArrayVar<T, TypeCode>::Save(CArchive& ar) const {
  ar << static_cast<BYTE>(TypeCode) << m_name << m_count << m_offset;
  SaveRefs(ar);
  // The mode decides which fields follow, and ARRAY_ZERO has none. Load must branch in the same
  // way or it loses its place in the archive.
  ar << static_cast<BYTE>(m_mode);
  if (m_mode == ARRAY_CONSTANT) {
    for (T v : m_lanes) ar << v;
  } else if (m_mode == ARRAY_RANDOM) {
    ar << m_low << m_high;
  } else if (m_mode == ARRAY_FROM_INPUT) {
    ar << m_inputIndex;
  }
}

template <typename T, int TypeCode>
void TArrayVar<T, TypeCode>::Load(CArchive& ar, int fileVersion) {
  // Float arrays exist since the oldest files; the other arrays came after version 138.
  constexpr bool kOldForms = TypeCode == VAR_FLOAT_ARRAY;
  ar >> m_name >> m_count >> m_offset;
  LoadRefs(ar, fileVersion);
  m_mode = ARRAY_ZERO;
  // Float arrays before version 38 have no mode byte; their record ends after the references and
  // the array starts as zeros.
  if (kOldForms && fileVersion < 38) return;
  m_mode = ReadValue<BYTE>(ar);
  if (m_mode == ARRAY_CONSTANT) {
    m_lanes[0] = ReadValue<T>(ar);
    for (int l = 1; l < 4; ++l) m_lanes[l] = fileVersion < 142 ? m_lanes[0] : ReadValue<T>(ar);
  } else if (m_mode == ARRAY_RANDOM) {
    m_low = ReadValue<T>(ar);
    m_high = ReadValue<T>(ar);
  } else if (m_mode == ARRAY_FROM_INPUT) {
    // Older float arrays in input mode stored no index, so m_inputIndex keeps its value, -1 in a
    // new variable.
    if (!kOldForms || fileVersion >= 138) m_inputIndex = ReadValue<int>(ar);
  }
}

template <typename T, int TypeCode>
CVar* TArrayVar<T, TypeCode>::Clone(CCompiledCode* newOwner) const {
  // CreateCodeVar constructs the copy with a count of 0, so the constructor's size check cannot
  // see the real count; it is checked here instead.
  CheckArraySize(m_count);
  auto* copy = static_cast<TArrayVar*>(CreateCodeVar(TypeCode, newOwner));
  copy->m_name = m_name;
  copy->m_offset = m_offset;
  copy->m_count = m_count;
  copy->m_mode = m_mode;
  std::memcpy(copy->m_lanes, m_lanes, sizeof m_lanes);
  copy->m_low = m_low;
  copy->m_high = m_high;
  copy->m_inputIndex = m_inputIndex;
  CopyRefsTo(copy);
  return copy;
}

template <typename T, int TypeCode>
CString TArrayVar<T, TypeCode>::DumpText() const {
  CString text = FormatString("%s[%d]", m_name.GetString(), m_count);
  if (m_mode == ARRAY_ZERO) {
    text += "=Zero\r\n";
  } else if (m_mode == ARRAY_CONSTANT) {
    text += "={";
    for (int l = 0; l < 4; ++l) {
      if (l) text += ",";
      text += FormatValue(m_lanes[l]);
    }
    text += "}\r\n";
  } else if (m_mode == ARRAY_RANDOM) {
    // A float array of 8 with the default bounds prints as name[8]=rand(0.000000,1.000000).
    text += "=rand(" + FormatValue(m_low) + "," + FormatValue(m_high) + ")\r\n";
  }
  return text + RefsText();
}

template class TArrayVar<float, VAR_FLOAT_ARRAY>;
template class TArrayVar<double, VAR_DOUBLE_ARRAY>;
template class TArrayVar<int32_t, VAR_INT_ARRAY>;

// ===========================================================================================
// Memory variables
// ===========================================================================================

template <int TypeCode>
void TMemVar<TypeCode>::WriteValue(unsigned triggerId, BYTE* dataBlock) {
  // Lane 0 writes the whole record, so the input is pulled once per write rather than four times.
  WriteLane(triggerId, dataBlock, 0);
}

template <int TypeCode>
void TMemVar<TypeCode>::Save(CArchive& ar) const {
  ar << static_cast<BYTE>(TypeCode) << m_name << m_offset;
  SaveRefs(ar);
  ar << m_inputIndex;
}

template <int TypeCode>
void TMemVar<TypeCode>::Load(CArchive& ar, int fileVersion) {
  ar >> m_name >> m_offset;
  LoadRefs(ar, fileVersion);
  // The input index comes after the references, so LoadRefs has to consume exactly its own part
  // first.
  ar >> m_inputIndex;
}

template <int TypeCode>
CString TMemVar<TypeCode>::DumpText() const {
  return m_name + "\r\n" + RefsText();
}

template class TMemVar<VAR_MEM_REF>;
template class TMemVar<VAR_MEM_ARRAY_REF>;

}  // namespace wb

namespace {
// The last frame index of a block: stereo frames are 8 bytes, all others 4. Code compares a
// position with it before truncating the position to an index, so beyond 2^24 frames it is the
// float just below the index rather than the nearest one, which may be the frame count itself.
float LastFrameIndex(const wb::CodeMemBlock& block) {
  // A 64-byte block has last index 7 in stereo and 15 otherwise. A block shorter than one frame
  // gives -1.
  const int last = block.channels == 2 ? block.byteSize / 8 - 1 : block.byteSize / 4 - 1;
  float f = static_cast<float>(last);
  // For 16777220 frames the last index 16777219 rounds up to 16777220, the frame count; one step
  // toward zero gives 16777218, which is inside the block.
  if (static_cast<double>(f) > last) f = std::nextafter(f, 0.0f);
  return f;
}
}  // namespace

void CVarMemRef::WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) {
  if (!dataBlock || lane != 0) return;
  BYTE* at = dataBlock + m_offset;
  wb::CodeMemBlock block;
  if (m_connector) block = m_connector->PullMemBlock(triggerId);
  if (!block.present) {
    // A missing block clears the whole record, so that no address from an earlier write remains in
    // it.
    std::memset(at, 0, 48);
    return;
  }
  Store<int64_t>(at, static_cast<int64_t>(reinterpret_cast<uintptr_t>(block.data)));
  // The explicit int64_t widens the int to the full 8-byte field; a plain int store would leave
  // the upper half with old bytes.
  Store<int64_t>(at + 8, block.byteSize);
  Store<int64_t>(at + 16, block.byteSize / 4);
  Store<int64_t>(at + 24, block.channels);
  float last = LastFrameIndex(block);
  for (int l = 0; l < 4; ++l) Store(at + 32 + 4 * l, last);
}

CVar* CVarMemRef::Clone(CCompiledCode* newOwner) const {
  auto* copy = new CVarMemRef(newOwner, m_name);
  copy->m_offset = m_offset;
  copy->m_inputIndex = m_inputIndex;
  CopyRefsTo(copy);
  return copy;
}

// Records written by WriteLane hold the addresses of these tables, so the variable must outlive
// any code that reads such a record. The blocks listed in the tables are not owned and are not
// freed.
CVarMemArrayRef::~CVarMemArrayRef() {
  std::free(m_channels);
  std::free(m_addresses);
  std::free(m_sizes);
  std::free(m_lastFrames);
}

void CVarMemArrayRef::AllocateTables() {
  auto table = [](size_t bytes) {
    void* p = std::aligned_alloc(16, bytes);
    if (!p) throw CMemoryException();
    std::memset(p, 0, bytes);
    return p;
  };
  // Each table is made once and then reused, so its address stays the same over later writes, and
  // data blocks written by one variable share its tables. If an allocation throws, the tables
  // already made stay for the next call or the destructor.
  if (!m_channels) m_channels = static_cast<int32_t*>(table(kMaxBlocks * 4));
  if (!m_addresses) m_addresses = static_cast<const void**>(table(kMaxBlocks * 8));
  if (!m_sizes) m_sizes = static_cast<int32_t*>(table(kMaxBlocks * 4));
  if (!m_lastFrames) m_lastFrames = static_cast<float*>(table(kMaxBlocks * 4));
}

void CVarMemArrayRef::WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) {
  if (!dataBlock || lane != 0) return;
  BYTE* at = dataBlock + m_offset;
  std::vector<wb::CodeMemBlock> blocks;
  if (!m_connector || !m_connector->PullMemBlocks(triggerId, blocks)) {
    std::memset(at, 0, 64);
    return;
  }
  AllocateTables();
  // Blocks after the first 256 are dropped to fit the fixed tables.
  const int n = static_cast<int>(std::min<size_t>(blocks.size(), kMaxBlocks));
  for (int i = 0; i < n; ++i) {
    const wb::CodeMemBlock& b = blocks[static_cast<size_t>(i)];
    // A missing block keeps its place with zero entries, so later blocks keep their index. Entries
    // from n on may hold values of an earlier write; readers must stop at n.
    m_channels[i] = b.present ? b.channels : 0;
    m_addresses[i] = b.present ? b.data : nullptr;
    m_sizes[i] = b.present ? b.byteSize : 0;
    m_lastFrames[i] = b.present ? LastFrameIndex(b) : 0.0f;
  }
  for (int l = 0; l < 4; ++l) {
    Store<int32_t>(at + 4 * l, n);
    // An array that exists but has no blocks gives a count of 0 and a last index of -1, with valid
    // table addresses, unlike the all-zero record above.
    Store<float>(at + 16 + 4 * l, static_cast<float>(n - 1));
  }
  Store<uint64_t>(at + 32, reinterpret_cast<uintptr_t>(m_channels));
  Store<uint64_t>(at + 40, reinterpret_cast<uintptr_t>(m_addresses));
  Store<uint64_t>(at + 48, reinterpret_cast<uintptr_t>(m_sizes));
  Store<uint64_t>(at + 56, reinterpret_cast<uintptr_t>(m_lastFrames));
}

CVar* CVarMemArrayRef::Clone(CCompiledCode* newOwner) const {
  auto* copy = new CVarMemArrayRef(newOwner, m_name);
  copy->m_offset = m_offset;
  copy->m_inputIndex = m_inputIndex;
  CopyRefsTo(copy);
  return copy;
}

// Keep each code paired with the class that carries it as its template argument: the scalar and
// array Clone methods cast the result without a check. Arrays start with a count of 0 until Load
// or Clone sets it.
CVar* CreateCodeVar(int type, CCompiledCode* owner) {
  switch (type) {
    case VAR_FLOAT: return new CVarFloat(owner, CString());
    case VAR_FLOAT_ARRAY: return new CVarFloatArray(owner, CString(), 0);
    case VAR_INT: return new CVarInt(owner, CString());
    case VAR_DOUBLE: return new CVarDouble(owner, CString());
    case VAR_DOUBLE_ARRAY: return new CVarDoubleArray(owner, CString(), 0);
    case VAR_INT_ARRAY: return new CVarIntArray(owner, CString(), 0);
    case VAR_MEM_REF: return new CVarMemRef(owner, CString());
    case VAR_MEM_ARRAY_REF: return new CVarMemArrayRef(owner, CString());
    default: return nullptr;
  }
}
