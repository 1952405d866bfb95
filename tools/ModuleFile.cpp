// Reading module files in either form.
#include "tools/ModuleFile.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/EnginePhases.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "tools/Command.h"
#include "tools/ModuleJson.h"

namespace wb::tool {

namespace {

constexpr const char* kNeither = "not a module file: neither a module blob nor module JSON";

bool IsBlank(BYTE b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// The header of a blob: the byte count of what follows the version, and the version.
bool LooksLikeBlob(const std::vector<BYTE>& bytes) {
  if (bytes.size() < 8) return false;
  const std::uint32_t count = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  const unsigned version = bytes[4] | (bytes[5] << 8);
  return (version >= 1 && version <= kCurrentFileVersion) || count == bytes.size() - 6;
}

bool StartsAsJson(const std::vector<BYTE>& bytes) {
  for (const BYTE b : bytes)
    if (!IsBlank(b)) return b == '{';
  return false;
}

}  // namespace

ModuleFileForm ModuleFileFormOf(const std::vector<BYTE>& bytes) {
  // Text never holds the zero byte that the version of a blob this build reads has at byte 5, and
  // the four characters in front of it make a byte count far larger than any file of text.
  if (LooksLikeBlob(bytes)) return ModuleFileForm::Blob;
  if (StartsAsJson(bytes) && JsonParseFailure(std::string(bytes.begin(), bytes.end())).empty()) return ModuleFileForm::Json;
  return ModuleFileForm::Neither;
}

std::vector<BYTE> ModuleBlobOf(const std::vector<BYTE>& bytes, const std::string& name) {
  const ModuleFileForm form = ModuleFileFormOf(bytes);
  if (form == ModuleFileForm::Blob) return bytes;
  if (form == ModuleFileForm::Json) {
    try {
      return BuildModuleBlob(std::string(bytes.begin(), bytes.end()));
    } catch (const std::exception& e) {
      throw std::runtime_error(name + ": " + e.what());
    }
  }
  // Text that starts as JSON is taken for JSON: where and why it does not parse.
  const std::string failure = StartsAsJson(bytes) ? JsonParseFailure(std::string(bytes.begin(), bytes.end())) : std::string();
  throw std::runtime_error(name + ": " + (failure.empty() ? std::string(kNeither) : failure));
}

std::vector<BYTE> ReadModuleFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) throw std::runtime_error(CannotRead(path, errno));
  return ModuleBlobOf(std::vector<BYTE>(text.begin(), text.end()), path);
}

std::unique_ptr<CInstCustom> ReadNamedModuleBlob(const std::vector<BYTE>& blob, const std::string& name,
                                                 CSynth* synth, WORD* headerTypeId, CInstCustom* parent) {
  try {
    return wb::ReadModuleBlob(blob, synth, headerTypeId, parent);
  } catch (const std::exception& e) {
    throw std::runtime_error(name + ": " + e.what());
  } catch (const CString& text) {
    throw std::runtime_error(name + ": " + text.str());
  }
}

std::unique_ptr<CInstCustom> LoadModuleFile(const std::string& path, CSynth* synth, WORD* headerTypeId) {
  const std::vector<BYTE> blob = ReadModuleFile(path);
  struct Loading {
    CSynth* synth;
    explicit Loading(CSynth* s) : synth(s) {
      if (synth) PhasesOf(*synth).SetLoading(true);
    }
    ~Loading() {
      if (synth) PhasesOf(*synth).SetLoading(false);
    }
  } loading(synth);
  return ReadNamedModuleBlob(blob, path, synth, headerTypeId);
}

}  // namespace wb::tool
