// The compiled-code cache and the built-in snippets.
//
// The cache keeps one CCompiledCode per key for the life of the process: a stream component
// uses its class name (plus a variant suffix) as the key, a snippet its own text. Each key is
// assembled once, for the build's target. Owners never run or bind a cached object: they take
// a clone. Only the code linkers copy snippet code straight out of the cached object.
//
// The built-in snippets, by number:
//    0     prologue: rbp := the data block; in x64 code xmm6 and xmm7 are saved in their slots
//          of the data block (code/DataBlock.h)
//    1     epilogue: restores them, pops rbp, returns
//    2     voice position: the counter relative to the voice's start (voice buffers)
//    3     stream probe: feeds the editor's readout ring of one watched stream (the probe record)
//   10..18 load conversion   10 + 3 * from + to   (stream variants: 0 float, 1 double, 2 boolean)
//   20..28 merge conversion  20 + 3 * from + to
//   30..32 store             30 + variant
// No snippet text selects a stage, so their code lies in stage slot 1.
//
// The conversions move one stream value between its slot "io" of the data block and the
// registers (xmm0, or xmm0 and xmm1 for a double), through the 32-byte scratch area "tmp"
// when the variants differ: a load takes the first linked output, a merge adds (or, for
// booleans, ors) every further one in, a store writes the registers to the input's own slot.
//
// The cache takes its own lock around each lookup, so that it is safe without the engine; the
// engine still holds its global mutex around compiling and linking.
#pragma once

#include "code/CompiledCode.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// The three kinds of stream value that the conversions tell apart.
enum StreamVariant : int {
  STREAM_VARIANT_FLOAT = 0,
  STREAM_VARIANT_DOUBLE = 1,
  STREAM_VARIANT_BOOLEAN = 2,
};

// Snippet numbers.
constexpr int kSnippetPrologue = 0;
constexpr int kSnippetEpilogue = 1;
constexpr int kSnippetVoicePosition = 2;
constexpr int kSnippetStreamProbe = 3;
constexpr int kSnippetLoadBase = 10;
constexpr int kSnippetMergeBase = 20;
constexpr int kSnippetStoreBase = 30;

// The assembler text of snippet `number` for a target (the prologue and epilogue differ between
// x64 and x86); empty for a number that names no snippet.
CString GetBuiltinSnippetText(int number, int target = kBuildCodeTarget);

}  // namespace wb

// The cached object of the key (owned by the cache), a clone of it when `clone` is set (owned by
// the caller), or null when the key is absent.
CCompiledCode* FindCachedCode(const CString& key, bool clone = false);
// Assembles the text for the build's target and stores the result under the key (also when the
// text did not assemble: an empty object). Returns the cached object, not a clone.
CCompiledCode* CompileAndCacheCode(const CString& key, const CString& text);
// A clone of the object cached under the key, the text assembled and cached under it first when
// the key is absent (owned by the caller). Takes the global engine mutex: the cache's objects are
// bound and linked under it.
CCompiledCode* CloneOrCompileCachedCode(const CString& key, const CString& text);

// Snippet `number`, assembled and cached under its own text on first use; a clone with the
// flag. Null for a number that names no snippet.
CCompiledCode* GetBuiltinSnippet(int number, bool clone = false);
// Appends that stage of the snippet at buffer + position (wb::AppendCode) and returns the
// byte count; 0 for an unknown number.
int CopyBuiltinSnippetStage(int number, BYTE* buffer, int& position, int stage = 1);
// The same for any text, compiled and cached under itself on first use.
int CopyCachedSnippetStage(const CString& text, BYTE* buffer, int& position, int stage = 1);

// Clones of the conversion snippets with "io" (and "tmp" when the variants differ) placed at
// the given offsets; the caller copies their code and deletes them. A variant outside 0..2
// throws the CString "Missing type conversion load code %d" (merge, store alike); differing
// variants with a negative tmp offset throw "Unexpected stream type difference".
CCompiledCode* GetStreamLoadConversion(int fromVariant, int toVariant, int ioOffset, int tmpOffset);
CCompiledCode* GetStreamMergeConversion(int fromVariant, int toVariant, int ioOffset, int tmpOffset);
CCompiledCode* GetStreamStoreConversion(int variant, int ioOffset);

namespace wb {

// Bounded writing of linked code. A linker opens a scope over its staging buffer with the
// buffer's capacity; while it is open on this thread, AppendCode into that buffer writes only
// what fits and always advances the position, so that an overflow is seen in the final
// position and nothing is written past the end. Outside a scope AppendCode writes (the caller
// guarantees the room).
class CodeLinkScope {
 public:
  CodeLinkScope(BYTE* buffer, int capacity);
  ~CodeLinkScope();
  CodeLinkScope(const CodeLinkScope&) = delete;
  CodeLinkScope& operator=(const CodeLinkScope&) = delete;

 private:
  BYTE* m_buffer;
  int m_capacity;
  CodeLinkScope* m_outer;
  friend void AppendCode(BYTE*, int&, const BYTE*, int);
};

void AppendCode(BYTE* buffer, int& position, const BYTE* bytes, int count);
// Appends a stage of a code object; returns the byte count.
int AppendStageCode(const CCompiledCode& code, int stage, BYTE* buffer, int& position);

}  // namespace wb
