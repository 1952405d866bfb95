// CRestartPoster: tells the host to restart (re-read) parts of the plug-in after the call that
// changed them has returned. A host may hold its own locks while it calls the plug-in (Ardour
// holds the plug-in's process lock while it sets a program) and take them again in its handling
// of IComponentHandler::restartComponent, so the plug-in never calls restartComponent from inside
// a host call: Post gathers the flags and posts one delivery to the process's UI loop (the
// plug-in's UI thread; without one, the message loop of the calling thread), which calls the
// handler with all flags gathered until then.
//
// The handler is held with a reference of the poster's own; Close (terminate, destruction) drops
// it, and a delivery that comes after that does nothing. The delivery and Close exclude each
// other, so the host never hears of a plug-in it has let go. Post never waits for a delivery: a
// host may call back into the plug-in from restartComponent (and wait for the engine's lock) while
// another thread posts with the engine's lock held.
#pragma once

#include <memory>
#include <mutex>

#include "vst3/Interfaces.h"

namespace wb {

class CRestartPoster {
 public:
  CRestartPoster();
  ~CRestartPoster();
  CRestartPoster(const CRestartPoster&) = delete;
  CRestartPoster& operator=(const CRestartPoster&) = delete;

  // The host's handler (null: none); the poster keeps its own reference.
  void SetHandler(vst3::IComponentHandler* handler);
  // Gathers the restart flags and posts their delivery unless one is on its way.
  void Post(vst3::int32 flags);
  // Drops the handler; deliveries still on their way do nothing.
  void Close() { SetHandler(nullptr); }
  // The flags gathered and not yet delivered.
  vst3::int32 Pending() const;

 private:
  struct State {
    std::mutex delivering;  // held across the call to the host: a delivery and Close
    mutable std::mutex mutex;  // guards the fields below, never held across a call to the host
    vst3::IComponentHandler* handler = nullptr;
    vst3::int32 pending = 0;
    bool posted = false;
  };
  static void Deliver(const std::shared_ptr<State>& state);

  std::shared_ptr<State> m_state;
};

}  // namespace wb
