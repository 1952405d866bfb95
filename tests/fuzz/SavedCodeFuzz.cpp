// The saved compiled-code record: the first two bytes choose the file version it is read at (as
// the module around it would), the rest is the record. Any input loads or is refused with a clear
// error; a record that loads saves, and that save reads back at the current version and saves to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code/CompiledCode.h"
#include "model/FileVersion.h"
#include "platform/RunMode.h"
#include "tests/fuzz/FuzzSupport.h"

using wb::fuzz::LoadCode;
using wb::fuzz::SaveCode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  wb::ScopedRunMode mode(3);
  const int version = (data[0] | data[1] << 8) % (wb::kCurrentFileVersion + 1);
  CCompiledCode code;
  if (!LoadCode(code, std::vector<BYTE>(data + 2, data + size), version)) return 0;
  const std::vector<BYTE> saved = SaveCode(code);
  CCompiledCode again;
  if (!LoadCode(again, saved, wb::kCurrentFileVersion)) wb::fuzz::Broken("saved code does not load");
  wb::fuzz::ExpectSameBytes(saved, SaveCode(again), "reloaded code saves other bytes");
  return 0;
}
