// CPlayStateNotifier: one per engine. It holds the host's playing flag as the engine sees it and
// the is-playing components of the schematic (IPlayStateListener); a change of the flag reaches each of them
// sample-accurately as a value event on the engine's event queue, and All Sound Off lets them
// fire their reset. Its reset-done flag arms All Sound Off: set by the reset, cleared by a play
// state change and by CSynth::AllowSoundReset.
#pragma once

#include <atomic>
#include <vector>

class CInst;

// What the notifier asks of an is-playing component.
class IPlayStateListener {
 public:
  virtual ~IPlayStateListener() = default;
  // The component that carries the interface: its output 1 takes the value event.
  virtual CInst* GetComponent() = 0;
  // The state changed (under the global engine mutex).
  virtual void MarkChanged() = 0;
  // All Sound Off (under the global engine mutex).
  virtual void OnSoundReset() = 0;
};

class CPlayStateNotifier {
 public:
  // Under the global engine mutex, when the state changes: stores it, re-arms the sound reset and
  // marks every registered component changed, queueing a value event (2 playing, 0 stopped) for
  // its output 1 at the engine's current event time.
  void SetPlaying(bool playing);
  // Under the global engine mutex: every registered component fires its reset.
  void ResetListeners();
  bool IsPlaying() const { return m_playing.load(std::memory_order_relaxed); }

  void Add(IPlayStateListener* component);
  // Removes every entry of the component.
  void Remove(IPlayStateListener* component);
  const std::vector<IPlayStateListener*>& GetComponents() const { return m_components; }

  std::atomic<bool> m_resetDone{false};

 private:
  std::atomic<bool> m_playing{false};
  std::vector<IPlayStateListener*> m_components;
};
