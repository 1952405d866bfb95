// How several answers to one pull combine into one (an input with several links, a wireless
// input with several feeding outputs): numbers and points add, texts join in order, arrays add
// element by element into the receiver's own array.
#pragma once

#include <memory>
#include <vector>

#include "engine/Synth.h"
#include "model/Inst.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {

inline void AddInto(float& a, float b) { a += b; }
// Integers wrap around like 32-bit sums.
inline void AddInto(int& a, int b) { a = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
inline void AddInto(CString& a, const CString& b) { a += b; }
inline void AddInto(Gdiplus::PointF& a, const Gdiplus::PointF& b) {
  a.X += b.X;
  a.Y += b.Y;
}

// Combines the arrays that pull(source) yields for each source, in order, into own, which grows
// to the longest answer (new elements zero or empty); null answers are skipped.
template <typename T, typename Source, typename Pull>
std::vector<T>* CombineArrays(const std::vector<Source*>& sources, std::unique_ptr<std::vector<T>>& own, Pull pull) {
  if (!own) own = std::make_unique<std::vector<T>>();
  own->clear();
  for (Source* source : sources) {
    const std::vector<T>* part = pull(source);
    if (!part) continue;
    if (part->size() > own->size()) own->resize(part->size());
    for (size_t k = 0; k < part->size(); ++k) AddInto((*own)[k], (*part)[k]);
  }
  return own.get();
}

// The engine's lock around combining float and point arrays; null without an engine.
inline CMutex* CombineLockOf(const CInst* owner) {
  return owner && owner->GetSynth() ? &owner->GetSynth()->GetArrayCombineLock() : nullptr;
}

}  // namespace wb
