// The sequencer's tracks in a product: an archive entry of its own (type 5, "seq.wbsq") that the
// bundle writes beside the exported schematic, whose stream carries no track, and that a product
// applies once its schematic has loaded. Without the entry a product's tracks are empty.
//
// Layout (little-endian): "WbSq", u16 file version, i32 track count; per track the item path of
// its component below the top module (i32 count, then the entries, item level first), u32 byte
// count and the track record as the component saves it (order index and track). The media of
// all tracks are numbered across the entry, so a medium two clips share is carried once.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CInst;
class CInstCustom;
class CSynth;
class ISeqIO;

namespace wb {

// The sequencer part of a component: the track components and the float and boolean preset
// parameters; null for any other.
ISeqIO* SeqIOOf(CInst* component);
// The entry for every track of the engine's sequencer whose component lies below `top`.
std::vector<BYTE> WriteSequencerEntry(CSynth& engine, CInstCustom& top);
// Gives each component the entry names its track record. A damaged entry changes nothing it has
// not read yet and answers false with the reason; a path that leads to no sequenceable component
// is skipped.
bool ApplySequencerEntry(CSynth& engine, CInstCustom& top, const std::vector<BYTE>& entry, CString* reason = nullptr);

}  // namespace wb
