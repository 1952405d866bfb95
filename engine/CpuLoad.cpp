/*
 * Divides busy time by audio time over windows of just over half a second, keeping plain running
 * sums and publishing each result through an atomic.
 */
#include "engine/CpuLoad.h"

#include <thread>

CCpuLoad::CCpuLoad() {
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown.
  m_processorFactor = 1.0f / static_cast<float>(processors ? processors : 1);
}

void CCpuLoad::Reset() {
  m_load.store(-1.0f, std::memory_order_relaxed);
  m_busySum = 0.0f;
  m_elapsedSum = 0.0f;
}

void CCpuLoad::Add(float busySeconds, float elapsedSeconds) {
  m_busySum += busySeconds;
  m_elapsedSum += elapsedSeconds;
  // Exactly half a second is not yet above it.
  if (m_elapsedSum > 0.5f) {
    // With 8 processors, 0.15 busy seconds in 0.6 elapsed give 0.15 * 0.125 / 0.6 = 0.03125.
    m_load.store(m_busySum * m_processorFactor / m_elapsedSum, std::memory_order_relaxed);
    m_busySum = 0.0f;
    m_elapsedSum = 0.0f;
  }
}
