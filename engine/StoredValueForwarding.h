// Stored values forwarded in the copies of linked code that the engine runs instead of the
// buffers it lists (x64, and 32-bit x86 with ebp for rbp).
//
// Every piece of stream code keeps its values in the data block, so a value stored to a slot is
// often read again a few instructions later, by the same piece or the next one in the sample. The
// reload waits for the store to reach the load unit, on the path from one sample to the next.
// ForwardStoredValues rewrites such a read into the same operation on the register that was
// stored, where that register and the slot are provably unchanged since the store:
//  - the store stays (anything else may read the slot: later samples, other code, the engine);
//  - only whole 16-byte stores (movaps, movups, movdqa, movdqu to [rbp+disp]) are forwarded, to
//    whole 16-byte reads of the same slot by the packed single operations (movaps, movups, the
//    arithmetic, logic, compares and shuffles), which compute the same bits from a register as
//    from memory; a read that needs an aligned address is forwarded only from an aligned store
//    (which would have faulted first);
//  - what is known ends at any instruction it does not model (a call, a jump, a write through
//    another register than rbp, a change of rbp, ...) and at every place a branch of the stretch
//    lands (a conditional branch not taken goes on with it); a stretch with an indirect branch or an instruction it cannot decode is left as it is;
//  - each rewritten instruction keeps its length (filler of engine/LinkedCodeReading.h, then the
//    register form), so every instruction of the linked buffer starts where it did: branches, the listing's
//    addresses and the fault addresses told for the copy are those of the linked buffer.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace wb {

// Forwards stored values in code[stretchStart, stretchStart + stretchSize); returns how many
// reads it rewrote.
int ForwardStoredValues(std::vector<BYTE>& code, int stretchStart, int stretchSize);

}  // namespace wb
