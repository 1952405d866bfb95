// Module blobs: a module tree in the layout of the built-in "MODULE" resources and module files:
// u32 byte count (of what follows the version), u16 file version, u16 type id (a module's), then the
// module body record read with that version. Neither the byte count nor the type id is checked:
// the root is read as a module whatever the type id says.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "platform/WinTypes.h"

class CInstCustom;
class CSynth;

namespace wb {

// Reads a blob into a new module (with the parent, or none for a root; the given engine or none);
// the header's type id goes to *headerTypeId when asked for. The module is not added to the
// parent's contents. Throws std::runtime_error for a blob too short for its
// header, a file version above the current one, and bytes left over; the archive's exception for
// a short body; and the errors of the module record.
std::unique_ptr<CInstCustom> ReadModuleBlob(std::span<const BYTE> bytes, CSynth* synth = nullptr,
                                            WORD* headerTypeId = nullptr, CInstCustom* parent = nullptr);
// The blob of a module at the current file version, with the type id of the header (a blob read
// with another value keeps it when it is written again). Always the ordinary form, also while
// the engine is in an export's save state.
std::vector<BYTE> WriteModuleBlob(CInstCustom& module, WORD headerTypeId = TypeIds::Custom);

}  // namespace wb
