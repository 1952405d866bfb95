// The module files that the commands take, in either of their two forms, told apart by content:
// a module blob (model/ModuleBlob.h: u32 byte count of what follows the file version, u16 file
// version, u16 type id, the module record) or the JSON tree of one (tools/ModuleJson.h), which is
// built into a blob first. A file that is neither is refused in plain words, never by a version
// number read out of bytes that hold none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CInstCustom;
class CSynth;

namespace wb::tool {

enum class ModuleFileForm {
  Blob,     // a blob of a file version this build reads, or one whose byte count fits the file
  Json,     // text whose first character that is not white space is "{" and that parses as JSON
  Neither,  // anything else: random bytes, other files, cut or broken JSON
};

// The form of a file's bytes. A blob whose version this build reads counts as one even when
// damaged (cut short, say), so that its load says what is wrong with it; a newer version counts
// only when the byte count in front of it fits the file.
ModuleFileForm ModuleFileFormOf(const std::vector<BYTE>& bytes);

// The module blob of a module file's bytes: a blob as it is, a JSON tree built into one (in an
// engine of its own, tools/ModuleJson.h). `name` stands for the file in the messages. Throws
// std::runtime_error "NAME: not a module file: neither a module blob nor module JSON", for text
// that starts as JSON but does not parse "NAME: " and JsonParseFailure's message, or "NAME: " and
// why the JSON tree does not build.
std::vector<BYTE> ModuleBlobOf(const std::vector<BYTE>& bytes, const std::string& name);

// The module blob of the module file at `path`; throws "cannot read PATH: why" and what ModuleBlobOf
// throws.
std::vector<BYTE> ReadModuleFile(const std::string& path);

// A module blob read into a new module as wb::ReadModuleBlob reads it (model/ModuleBlob.h), its
// errors (the archive's and the record's too) thrown as std::runtime_error "NAME: why".
std::unique_ptr<CInstCustom> ReadNamedModuleBlob(const std::vector<BYTE>& blob, const std::string& name,
                                                 CSynth* synth = nullptr, WORD* headerTypeId = nullptr,
                                                 CInstCustom* parent = nullptr);

// The module file at `path`, read without an engine or, with one, as the editor reads a module
// file (the engine's loading phase around the record); `headerTypeId` takes its header's type id.
// Throws std::runtime_error "cannot read PATH" or "PATH: why".
std::unique_ptr<CInstCustom> LoadModuleFile(const std::string& path, CSynth* synth = nullptr,
                                            WORD* headerTypeId = nullptr);

}  // namespace wb::tool
