// Where several stream sources meet at one receiver (an input with several links, a wireless
// input with several feeding outputs): the code that sums them into the receiver's own slot, and
// the slots of a bus merge.
#pragma once

#include <utility>
#include <vector>

#include "model/values/InstTypes.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// One source of a stream sum: its stream variant and the data-block offset of its stream.
struct StreamSumSource {
  int variant;
  int offset;
};

// Appends one stage of the code that sums the sources into the slot at target: the first source
// loaded, each further one merged, converted from its variant to the variant `to`, through the
// scratch area at scratch (-1 for none), then the sum stored.
void AppendStreamSum(const std::vector<StreamSumSource>& sources, int to, int scratch, int target, int stage,
                     BYTE* buffer, int& position);

// The bus merge of several sources: a 32-byte area, then a 32-byte slot for each member name the
// sources report (each name once, in the order first reported); and the bus init pass that ran
// last, which runs once per pass id and member name.
struct BusMergeSlots {
  int busOffset = 0;
  std::vector<std::pair<CString, int>> names;
  DWORD initPassId = 0xFFFFFFFFu;
  CString initName;

  // The member's slot; null when no source reported the name.
  const int* Find(const CString& name) const;
  // Lays out the area and the slots of the reported names from position on.
  void Allocate(const StringArray& reported, int& position);
  // True when the init pass already ran for this pass id and name; else it is marked as run.
  bool RepeatsInit(DWORD passId, const CString& name);
};

}  // namespace wb
