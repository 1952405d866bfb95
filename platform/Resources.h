// The library's own resources: string tables by id and binary resources by type and id
// ("MODULE", "SETTING", "CURSOR"). They are compiled in from resources/; tests may add or
// replace entries at run time. Besides them, resources by type and name that a product carries
// (the "WAVE" and "WAV" sounds of its own file, see startup/AppendedArchive.h) are added at its
// start-up.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// The text of a string resource; empty when the id has none.
CString LoadStringResource(UINT id);

// The bytes of a binary resource; an empty span when there is none.
std::span<const BYTE> FindBinaryResource(const char* type, UINT id);

// Adds or replaces a resource for the rest of the process (tests and generated content).
void SetStringResource(UINT id, const CString& text);
void SetBinaryResource(const char* type, UINT id, std::span<const BYTE> data);

// A copy of the bytes of the resource of a type by name, both compared without regard to case,
// as resource names are; empty when there is none.
std::vector<BYTE> FindNamedResource(const CString& type, const CString& name);
void SetNamedResource(const CString& type, const CString& name, std::span<const BYTE> data);

}  // namespace wb
