// The module blob reader in the editing environment (run mode 0) without an engine: any input
// loads or is refused with a clear error; a blob that loads saves, and that save reads back and
// saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "platform/RunMode.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::ScopedRunMode mode(0);
  std::unique_ptr<CInstCustom> root;
  if (wb::fuzz::Refuses([&] { root = wb::ReadModuleBlob(std::span<const BYTE>(data, size)); })) return 0;
  std::vector<BYTE> saved = wb::WriteModuleBlob(*root);
  std::unique_ptr<CInstCustom> again;
  if (wb::fuzz::Refuses([&] { again = wb::ReadModuleBlob(saved); })) wb::fuzz::Broken("a saved module does not load");
  wb::fuzz::ExpectSameBytes(saved, wb::WriteModuleBlob(*again), "a reloaded module saves other bytes");
  return 0;
}
