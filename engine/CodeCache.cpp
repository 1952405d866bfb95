// The compiled-code cache, the texts of the built-in snippets and the bounded code writer.
#include "engine/CodeCache.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "code/DataBlock.h"
#include "compiler/asm/Assembler.h"
#include "engine/GlobalEngineMutex.h"

namespace {

// Data-block places of the engine that the snippets use (code/DataBlock.h).
using wb::datablock::kSamplePosOffset;
using wb::datablock::kXmm6Slot;
using wb::datablock::kXmm7Slot;
// Each of these is a displacement from rbp: the start of the probe record in the data block plus
// the place of one field inside it.
constexpr int kProbeOffset = wb::datablock::kProbeRecordOffset + wb::datablock::probe::kWatchedOffset;
constexpr int kProbeDouble = wb::datablock::kProbeRecordOffset + wb::datablock::probe::kPrecision;
constexpr int kProbeIndex = wb::datablock::kProbeRecordOffset + wb::datablock::probe::kWritePosition;
constexpr int kProbeMin = wb::datablock::kProbeRecordOffset + wb::datablock::probe::kMinimum;
constexpr int kProbeMax = wb::datablock::kProbeRecordOffset + wb::datablock::probe::kMaximum;
constexpr int kProbeRing = wb::datablock::kProbeRecordOffset + wb::datablock::probe::kRing;

// The map holds owning pointers, so an object stays at its address while other keys are added.
// That is why a raw pointer may leave the lock; it ends when its own key is assembled again.
struct Cache {
  std::mutex lock;
  std::map<CString, std::unique_ptr<CCompiledCode>> entries;
};

// Made on first use (thread-safe), destroyed at process exit with every cached object.
Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Builds one text with two paths, chosen at run time by the double flag of the record. Each path
// loads the watched value, folds it into the running minimum and maximum and stores it in the
// ring. The labels carry the suffixes 1 and 2 because both paths share one text.
CString ProbeText() {
  CString t;
  t += FormatString("cmp [rbp+%d],1;", kProbeDouble);
  t += "je doubleprecission;";
  t += FormatString("mov eax,[rbp+%d];", kProbeOffset);
  t += "movaps xmm0,[rbp+rax];movaps xmm2,xmm0;movaps xmm4,xmm0;";
  t += FormatString("mov eax,[rbp+%d];", kProbeIndex);
  // A negative index marks a record without samples: the comparison with the stored extremes is
  // skipped, so that the first value itself becomes both minimum and maximum.
  t += "cmp eax,0;jl bypassfirst1;";
  t += FormatString("minps xmm2,[rbp+%d];", kProbeMin);
  t += FormatString("maxps xmm4,[rbp+%d];", kProbeMax);
  t += "bypassfirst1:";
  t += FormatString("movaps [rbp+%d],xmm2;", kProbeMin);
  t += FormatString("movaps [rbp+%d],xmm4;", kProbeMax);
  t += "inc eax;";
  // The ring has 256 entries. Index -1 becomes 0 and 255 wraps to 0, so after the first sample the
  // stored index stays in 0..255 and the first-sample branch is not taken again unless the record
  // is reset.
  t += FormatString("and eax,%d;", 255);
  t += FormatString("mov [rbp+%d],eax;", kProbeIndex);
  // A float entry is 16 bytes, so index 3 lands at byte 48 of the ring.
  t += "shl eax,4;";
  t += FormatString("movaps [rbp+rax+%d],xmm0;", kProbeRing);
  t += "jmp done;doubleprecission:";
  t += FormatString("mov eax,[rbp+%d];", kProbeOffset);
  t += "movapd xmm0,[rbp+rax];movapd xmm1,[rbp+rax+16];movapd xmm2,xmm0;movapd xmm3,xmm1;movapd xmm4,xmm0;movapd "
       "xmm5,xmm1;";
  t += FormatString("mov eax,[rbp+%d];", kProbeIndex);
  t += "cmp eax,0;jl bypassfirst2;";
  t += FormatString("minpd xmm2,[rbp+%d];", kProbeMin);
  t += FormatString("minpd xmm3,[rbp+%d];", kProbeMin + 16);
  t += FormatString("maxpd xmm4,[rbp+%d];", kProbeMax);
  t += FormatString("maxpd xmm5,[rbp+%d];", kProbeMax + 16);
  t += "bypassfirst2:";
  t += FormatString("movapd [rbp+%d],xmm2;", kProbeMin);
  t += FormatString("movapd [rbp+%d],xmm3;", kProbeMin + 16);
  t += FormatString("movapd [rbp+%d],xmm4;", kProbeMax);
  t += FormatString("movapd [rbp+%d],xmm5;", kProbeMax + 16);
  t += "inc eax;";
  t += FormatString("and eax,%d;", 255);
  t += FormatString("mov [rbp+%d],eax;", kProbeIndex);
  // A double value fills two registers, so an entry is 32 bytes here and index 3 lands at byte 96.
  t += "shl eax,5;";
  t += FormatString("movapd [rbp+rax+%d],xmm0;", kProbeRing);
  t += FormatString("movapd [rbp+rax+%d],xmm1;", kProbeRing + 16);
  t += "done:";
  return t;
}

// The conversion texts, indexed by 3 * from + to (load, merge) or by the variant (store).
const char* const kLoadTexts[9] = {
    "movaps xmm0,io;",
    "fld io[0];dfstp tmp[0];fld io[1];dfstp tmp[2];fld io[2];dfstp tmp[4];fld io[3];dfstp tmp[6];movapd "
    "xmm0,tmp[0];movapd xmm1,tmp[4];",
    "xorps xmm0,xmm0; cmpps xmm0,io,4;",
    "dfld io[0];fstp tmp[0];dfld io[2];fstp tmp[1];dfld io[4];fstp tmp[2];dfld io[6];fstp tmp[3];movaps "
    "xmm0,tmp[0];",
    "movapd xmm0,io[0];movapd xmm1,io[4];",
    "xorpd xmm0,xmm0; xorpd xmm1,xmm1;cmppd xmm0,io[0],4; cmppd xmm1,io[4],4;shufps xmm0,xmm1,136;",
    "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];xorps xmm0,xmm0;cmpps xmm0,io,4;andps xmm0,tmp;",
    // A boolean stream is four 32-bit masks: each is widened to a 64-bit mask before it selects
    // 1.0 (a compare of the slot as doubles would pair the lanes and read past the value).
    "fld1;dfst tmp[0];dfstp tmp[2];movaps xmm0,io;movaps xmm1,xmm0;unpcklps xmm0,xmm0;unpckhps xmm1,xmm1;"
    "andpd xmm0,tmp;andpd xmm1,tmp;",
    "movaps xmm0,io;",
};
// The sum so far lives in xmm0, and for a double target also in xmm1, so the incoming value must
// be converted elsewhere: boolean to double (entry 7) works in xmm2 and xmm3, while float targets
// may use xmm1. Subscripts count 32-bit units, so io[4] is byte 16, the second half of a double
// value. The shuffle constant 136 picks the low half of each 64-bit mask, giving four 32-bit
// masks.
const char* const kMergeTexts[9] = {
    "addps xmm0,io;",
    "fld io[0];dfstp tmp[0];fld io[1];dfstp tmp[2];fld io[2];dfstp tmp[4];fld io[3];dfstp tmp[6];addpd "
    "xmm0,tmp[0];addpd xmm1,tmp[4];",
    "xorps xmm1,xmm1; cmpps xmm1,io,4;orps xmm0,xmm1;",
    "dfld io[0];fstp tmp[0];dfld io[2];fstp tmp[1];dfld io[4];fstp tmp[2];dfld io[6];fstp tmp[3];addps "
    "xmm0,tmp[0];",
    "addpd xmm0,io[0];addpd xmm1,io[4];",
    "xorpd xmm1,xmm1; xorpd xmm2,xmm2;cmppd xmm1,io[0],4; cmppd xmm2,io[4],4;shufps xmm1,xmm2,136;orps "
    "xmm0,xmm1;",
    "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];xorps xmm1,xmm1;cmpps xmm1,io,4;andps xmm1,tmp;addps "
    "xmm0,xmm1;",
    "fld1;dfst tmp[0];dfstp tmp[2];movaps xmm2,io;movaps xmm3,xmm2;unpcklps xmm2,xmm2;unpckhps xmm3,xmm3;"
    "andpd xmm2,tmp;andpd xmm3,tmp;addpd xmm0,xmm2;addpd xmm1,xmm3;",
    "orps xmm0,io;",
};
// Float and boolean both fill one 16-byte register, so their stores are alike; a double needs 32
// bytes at io.
const char* const kStoreTexts[3] = {
    "movaps io,xmm0;",
    "movapd io[0],xmm0;movapd io[4],xmm1;",
    "movaps io,xmm0;",
};

// Checked before the number is computed, because a bad pair could hit another valid snippet: load
// from 0 to 3 would give 13, which is double to float.
bool IsVariant(int v) { return v >= 0 && v <= 2; }

// Takes a clone so that binding the offsets leaves the cached object untouched; the caller owns
// the result. The two failures throw different types, a CString for a missing snippet and a string
// literal for a missing scratch area, so a handler for one does not catch the other.
CCompiledCode* Conversion(int number, const char* missing, int ioOffset, int tmpOffset, bool needsTmp) {
  CCompiledCode* code = GetBuiltinSnippet(number, true);
  if (!code) throw FormatString(missing, number);
  // The test follows the variants, not the text: float to boolean also demands a scratch offset
  // although its text does not mention tmp. The clone is deleted first because nobody else owns it
  // yet.
  if (needsTmp && tmpOffset < 0) {
    delete code;
    throw "Unexpected stream type difference";
  }
  code->SetVarOffset("io", ioOffset);
  if (needsTmp) code->SetVarOffset("tmp", tmpOffset);
  return code;
}

// Head of this thread's chain of open scopes, innermost first. A scope opened on one thread does
// not bound writes made by another.
thread_local wb::CodeLinkScope* t_scope = nullptr;

}  // namespace

namespace wb {

// The returned text also serves as the cache key, so any change in an offset or in the wording
// leads to a separate cached object.
CString GetBuiltinSnippetText(int number, int target) {
  const bool x64 = target == CODE_TARGET_X64;
  switch (number) {
    case kSnippetPrologue:
      if (!x64) return "push rbp;mov rbp,rdx;";
      return CString("push rbp;mov rbp,rdx;") + FormatString("movaps [rbp+%d],xmm6;", kXmm6Slot) +
             FormatString("movaps [rbp+%d],xmm7;", kXmm7Slot);
    case kSnippetEpilogue:
      if (!x64) return "pop rbp;ret;";
      // xmm6 first, then xmm7, as the snippet table has it.
      return FormatString("movaps xmm6,[rbp+%d];", kXmm6Slot) + FormatString("movaps xmm7,[rbp+%d];", kXmm7Slot) +
             "pop rbp;ret;";
    // The pushed rcx is not popped in this text: the code that follows has to take it off the
    // stack again.
    case kSnippetVoicePosition:
      return CString("push rcx;") + FormatString("mov eax,[rbp+%d];", kSamplePosOffset) + "sub ecx,eax;";
    case kSnippetStreamProbe:
      return ProbeText();
    default:
      break;
  }
  // Number 17 gives load entry 7, boolean to double. The gaps, such as 19 and 29, fall through to
  // the empty text.
  if (number >= kSnippetLoadBase && number < kSnippetLoadBase + 9) return kLoadTexts[number - kSnippetLoadBase];
  if (number >= kSnippetMergeBase && number < kSnippetMergeBase + 9) return kMergeTexts[number - kSnippetMergeBase];
  if (number >= kSnippetStoreBase && number < kSnippetStoreBase + 3) return kStoreTexts[number - kSnippetStoreBase];
  return CString();
}

CodeLinkScope::CodeLinkScope(BYTE* buffer, int capacity) : m_buffer(buffer), m_capacity(capacity), m_outer(t_scope) {
  t_scope = this;
}

// Restores the scope that was current at construction, so scopes must end in reverse order on the
// thread that opened them, as local variables do.
CodeLinkScope::~CodeLinkScope() { t_scope = m_outer; }

// The innermost scope over the same buffer decides the limit; scopes over other buffers are passed
// by. A null buffer only measures: nothing is copied, but the position advances.
void AppendCode(BYTE* buffer, int& position, const BYTE* bytes, int count) {
  if (count <= 0) return;
  bool fits = true;
  for (const CodeLinkScope* s = t_scope; s; s = s->m_outer)
    if (s->m_buffer == buffer) {
      // Comparing with the remaining room avoids an overflowing sum. With capacity 100, position
      // 90 and count 16 nothing is written and the position becomes 106; later pieces then fail
      // the capacity test too, so no smaller piece slips in after a gap.
      fits = position >= 0 && position <= s->m_capacity && count <= s->m_capacity - position;
      break;
    }
  if (fits && buffer) std::memcpy(buffer + position, bytes, static_cast<size_t>(count));
  position += count;
}

// Returns the full stage size even when the bytes did not fit, in step with the advance of the
// position.
int AppendStageCode(const CCompiledCode& code, int stage, BYTE* buffer, int& position) {
  const int size = code.GetStageSize(stage);
  AppendCode(buffer, position, code.GetStageCode(stage), size);
  return size;
}

}  // namespace wb

CCompiledCode* FindCachedCode(const CString& key, bool clone) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  auto it = cache.entries.find(key);
  // An entry can exist without an object, because CompileAndCacheCode makes the slot before it
  // assembles; such a slot counts as absent.
  if (it == cache.entries.end() || !it->second) return nullptr;
  // The clone is made while the lock is held, so the source cannot be replaced during the copy.
  return clone ? it->second->Clone() : it->second.get();
}

// The lock is held during assembly and is not recursive, so the assembler must not call back into
// the cache. Assembling a key again destroys its former object, and with it the validity of
// uncloned pointers handed out before.
CCompiledCode* CompileAndCacheCode(const CString& key, const CString& text) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  auto& slot = cache.entries[key];
  slot.reset(AssembleCode(text, wb::kBuildCodeTarget));
  return slot.get();
}

// The engine mutex spans lookup, assembly and cloning. Callers that come through here therefore
// cannot both miss the same key, and the new object cannot be replaced by one of them before it is
// cloned.
CCompiledCode* CloneOrCompileCachedCode(const CString& key, const CString& text) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  CCompiledCode* clone = FindCachedCode(key, true);
  return clone ? clone : CompileAndCacheCode(key, text)->Clone();
}

CCompiledCode* GetBuiltinSnippet(int number, bool clone) {
  const CString text = wb::GetBuiltinSnippetText(number);
  if (text.IsEmpty()) return nullptr;
  CCompiledCode* code = FindCachedCode(text);
  if (!code) code = CompileAndCacheCode(text, text);
  if (!clone) return code;
  // Taken only now because the lookup and the assembly above each take this non-recursive lock
  // themselves.
  std::lock_guard guard(TheCache().lock);
  return code->Clone();
}

int CopyBuiltinSnippetStage(int number, BYTE* buffer, int& position, int stage) {
  const CCompiledCode* code = GetBuiltinSnippet(number);
  return code ? wb::AppendStageCode(*code, stage, buffer, position) : 0;
}

// Because the text is the key, a text equal to that of a built-in snippet shares its cached
// object.
int CopyCachedSnippetStage(const CString& text, BYTE* buffer, int& position, int stage) {
  const CCompiledCode* code = FindCachedCode(text);
  if (!code) code = CompileAndCacheCode(text, text);
  return wb::AppendStageCode(*code, stage, buffer, position);
}

// Double to float is 10 + 3 * 1 + 0 = 13. An invalid variant becomes -1, which names no snippet,
// so the error text shows -1 and not the variant.
CCompiledCode* GetStreamLoadConversion(int fromVariant, int toVariant, int ioOffset, int tmpOffset) {
  const int number = IsVariant(fromVariant) && IsVariant(toVariant) ? wb::kSnippetLoadBase + 3 * fromVariant + toVariant : -1;
  return Conversion(number, "Missing type conversion load code %d", ioOffset, tmpOffset, fromVariant != toVariant);
}

CCompiledCode* GetStreamMergeConversion(int fromVariant, int toVariant, int ioOffset, int tmpOffset) {
  const int number = IsVariant(fromVariant) && IsVariant(toVariant) ? wb::kSnippetMergeBase + 3 * fromVariant + toVariant : -1;
  return Conversion(number, "Missing type conversion merge code %d", ioOffset, tmpOffset, fromVariant != toVariant);
}

// A store writes in the variant's own format, so no scratch area is needed and the -1 passed for
// it is not bound.
CCompiledCode* GetStreamStoreConversion(int variant, int ioOffset) {
  const int number = IsVariant(variant) ? wb::kSnippetStoreBase + variant : -1;
  return Conversion(number, "Missing type conversion store code %d", ioOffset, -1, false);
}
