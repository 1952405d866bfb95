// CListenerList<T>: one of the engine's listener lists. It keeps borrowed listener pointers in
// joining order and serves every list of the engine alike: Add, Remove and ForEach.
//
// A walk (ForEach) calls the listeners that were listed when it started, front to back, and skips
// any that left meanwhile; one that joins during a walk waits for the next. So a listener may
// leave (and be freed) from inside a notification, walks may nest, and a walk neither copies the
// list nor allocates: while a walk runs, Remove only clears the listener's slot, and the last walk
// to end closes the gaps. Add appends (the one place that may allocate; the engine reserves room
// up front).
//
// Not thread-safe: a list is joined, left and walked on one thread, or under one lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class CListenerList {
 public:
  CListenerList() = default;
  CListenerList(const CListenerList&) = delete;
  CListenerList& operator=(const CListenerList&) = delete;

  void Reserve(std::size_t count) { m_slots.reserve(count); }

  // Appends the listener unless it is listed already; with `repeat`, appends it in any case.
  // A null listener is ignored.
  void Add(T* listener, bool repeat = false) {
    if (listener && (repeat || !Contains(listener))) m_slots.push_back(listener);
  }

  // Takes out the first entry of the listener, keeping the order of the others; nothing when it
  // is not listed. The listener may be named by a base of T (its destructor's view of itself).
  template <typename U>
  void Remove(const U* listener) {
    if (!listener) return;
    auto it = std::find(m_slots.begin(), m_slots.end(), listener);
    if (it == m_slots.end()) return;
    if (m_walks > 0) {
      *it = nullptr;
      m_gaps = true;
    } else {
      m_slots.erase(it);
    }
  }

  // Calls fn(listener) on each listener listed when the walk starts that is still listed when
  // its turn comes.
  template <typename Fn>
  void ForEach(Fn&& fn) {
    WalkScope walk(*this);
    // During a walk slots are only appended or cleared, never moved: the first `end` slots are
    // the ones listed at the start.
    const std::size_t end = m_slots.size();
    for (std::size_t i = 0; i < end; ++i)
      if (T* listener = m_slots[i]) fn(listener);
  }

  template <typename U>
  bool Contains(const U* listener) const {
    return listener && std::find(m_slots.begin(), m_slots.end(), listener) != m_slots.end();
  }
  // The number of entries (a listener added with `repeat` counts once per entry).
  std::size_t Count() const {
    return static_cast<std::size_t>(std::count_if(m_slots.begin(), m_slots.end(), [](T* l) { return l != nullptr; }));
  }
  bool Empty() const { return Count() == 0; }

 private:
  struct WalkScope {
    explicit WalkScope(CListenerList& list) : list(list) { ++list.m_walks; }
    ~WalkScope() {
      if (--list.m_walks == 0 && list.m_gaps) {
        list.m_slots.erase(std::remove(list.m_slots.begin(), list.m_slots.end(), nullptr), list.m_slots.end());
        list.m_gaps = false;
      }
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
    CListenerList& list;
  };

  std::vector<T*> m_slots;  // null: left during a walk, dropped when the last walk ends
  int m_walks = 0;          // walks in progress (they nest when a listener notifies again)
  bool m_gaps = false;
};
