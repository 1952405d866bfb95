// The executable buffers of the engine's code linkers (the audio output's per-sample and init
// code, the poly engines' voice code) and the size they are linked in.
//
// A linker writes into a plain staging buffer of GetCodeBufferSize bytes and then copies the
// code into an executable buffer of exactly its size. Executable pages are never writable: a
// resize copies into a new buffer that is sealed read+execute before it is used.
#pragma once

#include "platform/ExecMemory.h"

// The size in bytes that code buffers are linked in: the setting "Last max code size" (500000),
// read once, unless SetCodeBufferSize gave one (the plug-in passes the size its header records).
int GetCodeBufferSize();
void SetCodeBufferSize(int size);

namespace wb {

// Binds the setting "Last max code size" to that member of the settings object (null: the
// default 500000 stays here).
void BindLastMaxCodeSizeSetting(int* member);

// An executable code buffer with the size its code was given (the pages are rounded up).
struct CodeBuffer {
  ExecBuffer pages;
  int size = 0;

  const BYTE* Data() const { return pages.Data(); }
  bool IsEmpty() const { return pages.IsEmpty(); }
  CodeEntry Entry() const { return pages.Entry<CodeEntry>(); }
};

// Replaces the buffer by a new one of newSize bytes: the first min(old size, newSize) bytes are
// copied from the old one (a buffer without old code starts zero-filled), the new one is sealed
// read+execute and the old one freed. False (the buffer then empty) when the pages cannot be had.
bool ResizeCodeBuffer(CodeBuffer& buffer, int newSize);
// A new sealed buffer holding exactly the given code. False when the pages cannot be had.
bool AssignCodeBuffer(CodeBuffer& buffer, const BYTE* code, int size);

}  // namespace wb
