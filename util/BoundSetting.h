// A process-wide setting value that a part of the system below the settings object reads: it
// keeps its own value (the setting's default) until the settings object (startup/AppSettings.h),
// when it is made, binds it to its member; from then on reads and writes go to that member, the
// one home of the value. Reads and writes are atomic; members live until the process ends.
#pragma once

#include <atomic>

namespace wb {

template <typename T>
class BoundSetting {
 public:
  constexpr explicit BoundSetting(T value) : m_own(value) {}
  BoundSetting(const BoundSetting&) = delete;
  BoundSetting& operator=(const BoundSetting&) = delete;

  // A null member keeps the value here.
  void Bind(T* member) {
    if (member) m_bound.store(member);
  }
  T Get() const { return std::atomic_ref<T>(*Target()).load(std::memory_order_relaxed); }
  void Set(T value) { std::atomic_ref<T>(*Target()).store(value, std::memory_order_relaxed); }

 private:
  T* Target() const {
    T* bound = m_bound.load();
    return bound ? bound : &m_own;
  }
  alignas(std::atomic_ref<T>::required_alignment) mutable T m_own;
  std::atomic<T*> m_bound{nullptr};
};

}  // namespace wb
