// CCpuLoad: how much of the available processor time the device render paths take. Each device
// block adds its wall-clock seconds and its seconds of audio; every half second of audio the load
// becomes busy / elapsed scaled by 1 / the number of processors, and the sums restart. -1 means
// not measured yet (the host render path does not feed the meter, so in the plug-in it stays -1).
#pragma once

#include <atomic>

class CCpuLoad {
 public:
  CCpuLoad();
  // Load -1, both sums 0.
  void Reset();
  // Called once per device block on the device thread.
  void Add(float busySeconds, float elapsedSeconds);
  // Read from any thread.
  float GetLoad() const { return m_load.load(std::memory_order_relaxed); }
  float GetProcessorFactor() const { return m_processorFactor; }

 private:
  float m_busySum = 0.0f;
  float m_elapsedSum = 0.0f;
  std::atomic<float> m_load{-1.0f};
  float m_processorFactor;
};
