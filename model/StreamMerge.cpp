// The sum of several stream sources and the slots of a bus merge.
#include "model/StreamMerge.h"

#include <memory>

#include "engine/CodeCache.h"
#include "code/CompiledCode.h"

namespace wb {

namespace {
// Appends one stage of a conversion snippet and frees it.
void AppendConversion(CCompiledCode* code, int stage, BYTE* buffer, int& position) {
  std::unique_ptr<CCompiledCode> owned(code);
  AppendStageCode(*owned, stage, buffer, position);
}
}  // namespace

void AppendStreamSum(const std::vector<StreamSumSource>& sources, int to, int scratch, int target, int stage,
                     BYTE* buffer, int& position) {
  for (size_t i = 0; i < sources.size(); ++i) {
    const StreamSumSource& s = sources[i];
    // The first source has to load, since nothing has been summed yet; three sources give load,
    // merge, merge, and one store after the loop.
    AppendConversion(i == 0 ? GetStreamLoadConversion(s.variant, to, s.offset, scratch)
                            : GetStreamMergeConversion(s.variant, to, s.offset, scratch),
                     stage, buffer, position);
  }
  AppendConversion(GetStreamStoreConversion(to, target), stage, buffer, position);
}

// The pointer leads into names, so it holds only until the next Allocate clears and refills the
// list.
const int* BusMergeSlots::Find(const CString& name) const {
  for (const auto& entry : names)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

// With position 64 and the names a, b, a, the bus area lands at 64, a at 96, b at 128, and
// position ends at 160.
void BusMergeSlots::Allocate(const StringArray& reported, int& position) {
  busOffset = position;
  position += 32;
  names.clear();
  for (const CString& name : reported) {
    if (Find(name)) continue;
    names.emplace_back(name, position);
    position += 32;
  }
}

// Only the latest pair is kept: within pass 5, the names a, a, b, a give false, true, false,
// false.
bool BusMergeSlots::RepeatsInit(DWORD passId, const CString& name) {
  if (initPassId == passId && initName == name) return true;
  initPassId = passId;
  initName = name;
  return false;
}

}  // namespace wb
