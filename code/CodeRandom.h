// The generator behind the random fill of code arrays ("rand(low, high)" initialisers).
//
// The fill was written for a C library rand with values 0..32767 and scales them into its
// bounds. This is that generator, the linear congruential one of the Windows runtime's rand,
// kept as an object of our own: the host process may seed or draw from std::rand as it likes
// without changing our fills, and ours never disturbs its sequence. It starts from seed 1, as an
// unseeded rand does, and is safe to draw from on several threads at once (without a lock).
#pragma once

#include <atomic>
#include <cstdint>

namespace wb {

class CodeRandom {
 public:
  static constexpr int kMax = 32767;

  explicit CodeRandom(uint32_t seed = 1) : m_state(seed) {}

  // Starts the sequence again from a seed.
  void Seed(uint32_t seed) { m_state.store(seed, std::memory_order_relaxed); }

  // The next value, 0..kMax.
  int Next() {
    uint32_t state = m_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
      next = state * 214013u + 2531011u;
    } while (!m_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>(next >> 16 & kMax);
  }

 private:
  std::atomic<uint32_t> m_state;
};

// The one generator of the process that every code array's random fill draws from.
CodeRandom& CodeArrayRandom();

}  // namespace wb
