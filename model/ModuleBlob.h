// Module blobs: a module tree in the layout of the built-in "MODULE" resources and module files:
// u32 byte count (of what follows the version), u16 file version, u16 type id (1), then the
// module body record read with that version.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/WinTypes.h"

class CInstCustom;
class CSynth;

namespace wb {

// Reads a blob into a new root module (no parent, the given engine or none). Throws
// std::runtime_error for a blob too short for its header, a type id other than 1, a file version
// above the current one, and bytes left over; the archive's exception for a short body; and the
// errors of the module record.
std::unique_ptr<CInstCustom> ReadModuleBlob(std::span<const BYTE> bytes, CSynth* synth = nullptr);
// The blob of a module at the current file version.
std::vector<BYTE> WriteModuleBlob(CInstCustom& module);

}  // namespace wb
