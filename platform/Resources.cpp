// Lookups in the compiled-in resource tables, with a small overlay for entries added at run time.
#include "platform/Resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ResourceData.h"

namespace wb {
namespace {

// Entries set at run time, which the lookups consult before the compiled-in tables, so an entry
// here hides a table entry with the same key. The mutex guards all three maps.
struct Overlay {
  std::mutex mutex;
  std::map<UINT, CString> strings;
  std::map<std::pair<std::string, UINT>, std::vector<BYTE>> binaries;
  std::map<std::pair<std::string, std::string>, std::vector<BYTE>> named;  // upper-case keys
};

// Setting and finding both build their key here, so "wav" and "WAV" reach the same entry.
std::pair<std::string, std::string> NamedKey(const CString& type, const CString& name) {
  CString t = type, n = name;
  t.MakeUpper();
  n.MakeUpper();
  return {t.str(), n.str()};
}

Overlay& GetOverlay() {
  static Overlay overlay;
  return overlay;
}

}  // namespace

// The inner block releases the lock before the table search, which needs none because the tables
// are constant.
CString LoadStringResource(UINT id) {
  {
    Overlay& o = GetOverlay();
    std::lock_guard lock(o.mutex);
    if (auto it = o.strings.find(id); it != o.strings.end()) return it->second;
  }
  const StringResource* first = kStringResources;
  const StringResource* last = kStringResources + kStringResourceCount;
  // The binary search relies on the table being sorted by id. It gives the first id not below the
  // wanted one, so equality is checked after it: with ids 10 and 20, asking for 15 lands on 20 and
  // yields an empty string.
  const StringResource* hit =
      std::lower_bound(first, last, id, [](const StringResource& r, UINT key) { return r.id < key; });
  if (hit != last && hit->id == id) return CString(hit->text, static_cast<int>(hit->length));
  return CString();
}

// A span from the overlay points into the stored vector, so it holds until the same type and id
// are set again; a span from the tables stays valid for the life of the process.
std::span<const BYTE> FindBinaryResource(const char* type, UINT id) {
  {
    Overlay& o = GetOverlay();
    std::lock_guard lock(o.mutex);
    if (auto it = o.binaries.find({type, id}); it != o.binaries.end()) return it->second;
  }
  for (unsigned i = 0; i < kBinaryResourceCount; ++i) {
    const BinaryResource& r = kBinaryResources[i];
    if (r.id == id && std::strcmp(r.type, type) == 0) return {r.data, r.size};
  }
  // Searched last, so the first table wins when both hold the same type and id.
  for (unsigned i = 0; i < kBuiltModuleResourceCount; ++i) {
    const BinaryResource& r = kBuiltModuleResources[i];
    if (r.id == id && std::strcmp(r.type, type) == 0) return {r.data, r.size};
  }
  return {};
}

void SetStringResource(UINT id, const CString& text) {
  Overlay& o = GetOverlay();
  std::lock_guard lock(o.mutex);
  o.strings[id] = text;
}

void SetBinaryResource(const char* type, UINT id, std::span<const BYTE> data) {
  Overlay& o = GetOverlay();
  std::lock_guard lock(o.mutex);
  // std::map keeps node addresses stable, so spans handed out earlier for other keys stay valid.
  o.binaries[{type, id}] = std::vector<BYTE>(data.begin(), data.end());
}

std::vector<BYTE> FindNamedResource(const CString& type, const CString& name) {
  Overlay& o = GetOverlay();
  std::lock_guard lock(o.mutex);
  auto it = o.named.find(NamedKey(type, name));
  return it != o.named.end() ? it->second : std::vector<BYTE>();
}

void SetNamedResource(const CString& type, const CString& name, std::span<const BYTE> data) {
  Overlay& o = GetOverlay();
  std::lock_guard lock(o.mutex);
  o.named[NamedKey(type, name)] = std::vector<BYTE>(data.begin(), data.end());
}

}  // namespace wb
