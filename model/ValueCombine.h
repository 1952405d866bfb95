// How several answers to one pull combine into one (an input with several links, a wireless
// input with several feeding outputs): numbers and points add, texts join in order, a truth is
// true when one answer is, arrays add element by element into the receiver's own array.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/EnginePhases.h"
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
  return owner && owner->GetSynth() ? &PhasesOf(*owner->GetSynth()).GetArrayCombineLock() : nullptr;
}

// The lock under which an input combines the answers of its links to a pull of type Ret: the
// engine's for float and point arrays, none for the rest.
template <typename Ret>
CMutex* ArrayCombineLock(const CInst* owner) {
  return std::is_same_v<Ret, FloatArray*> || std::is_same_v<Ret, PointArray*> ? CombineLockOf(owner) : nullptr;
}

// The receiver's own arrays, one of each kind: a combined answer stays valid until the next pull
// of that kind.
class CombinedArrays {
 public:
  template <typename T>
  std::unique_ptr<std::vector<T>>& Of() {
    return std::get<std::unique_ptr<std::vector<T>>>(m_arrays);
  }

 private:
  std::tuple<std::unique_ptr<FloatArray>, std::unique_ptr<IntArray>, std::unique_ptr<StringArray>,
             std::unique_ptr<PointArray>>
      m_arrays;
};

template <typename T>
struct IsArrayAnswer : std::false_type {};
template <typename T>
struct IsArrayAnswer<std::vector<T>*> : std::true_type {};

// The answer of the sources to one pull, pull(source) asking one of them, in source order. A
// truth asks no further once one source answers true. An array: none without sources, the one
// source's array as it is, else the sources' arrays combined into the receiver's own (made on
// first use in arrays), under lock when one is given.
template <typename Ret, typename Source, typename Pull>
Ret CombineAnswers(const std::vector<Source*>& sources, std::unique_ptr<CombinedArrays>& arrays, CMutex* lock,
                   Pull pull) {
  if constexpr (std::is_same_v<Ret, bool>) {
    for (Source* source : sources)
      if (pull(source)) return true;
    return false;
  } else if constexpr (IsArrayAnswer<Ret>::value) {
    using T = typename std::remove_pointer_t<Ret>::value_type;
    if (sources.empty()) return nullptr;
    if (sources.size() == 1) return pull(sources.front());
    CSingleLock guard(lock, TRUE);
    if (!arrays) arrays = std::make_unique<CombinedArrays>();
    return CombineArrays(sources, arrays->Of<T>(), pull);
  } else {
    Ret sum{};
    for (Source* source : sources) AddInto(sum, pull(source));
    return sum;
  }
}

}  // namespace wb
