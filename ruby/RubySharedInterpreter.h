// The one interpreter of a process, shared by every Wirebench library loaded in it.
//
// The interpreter library is shared by all libraries of the process and holds one interpreter.
// Every product library carries its own copy of the Ruby host (two different products in one
// host, or products of different builds), so the first copy that starts the interpreter hosts it
// for the process and publishes this interface; a later copy finds it and asks it for a thread
// of the interpreter, on which it runs its own Ruby thread: its own event queue, time-outs,
// pending lists, owners and script classes.
//
// The script classes are top-level constants and global functions, which every copy defines
// under the same names with functions of its own code. Each copy keeps the set it defined (a
// Ruby hash) and puts it in place before it runs events; what a copy's scripts define at top
// level (their classes, modules, constants and global variables) goes out of sight with that set
// and comes back with it. The events of all copies run under one lock, so a copy's events always
// see its own set; a script that blocks (sleeps, waits for input or output, a thread or a
// process) gives the lock up while it waits and takes it back, with its set, after. Scripts' own
// threads that run on between events see the set of whichever copy runs events.
//
// The interface is plain C and versioned: a copy uses another's only at the same version, so
// products of another build of the same version meet through it too.
#pragma once

#include <cstdint>

extern "C" {

struct WbRubySharedInterpreter {
  // kWbRubySharedVersion, and the size of the structure as its maker knew it.
  uint32_t version;
  uint32_t size;
  // 1 once the interpreter runs and takes requests, 0 before and after.
  int (*isUp)();
  // Runs `proc(argument)` on a new thread of the interpreter (it holds the interpreter's lock as
  // it starts); answers 0 when the request cannot be taken. Any thread.
  int (*startThread)(void (*proc)(void* argument), void* argument);
  // The lock of the events of all copies, taken by an interpreter thread that holds the
  // interpreter's lock (which it lets go while it waits) for the copy `copy` (any value of its
  // own, not 0): its set of script classes `set` (a Ruby hash, 0 for none) is put in place, and
  // the calling thread is the one that runs the copy's script code. With a limit (`limitMs`,
  // UINT32_MAX: none) it waits that long, and longer while the holder has kept the lock less than
  // 200 ms at a stretch; answers 0 when the lock was not taken. A copy that holds it takes it
  // again at once.
  int (*enterEvents)(uintptr_t copy, uintptr_t set, uint32_t limitMs);
  void (*leaveEvents)(uintptr_t copy);
  // The set of script classes of `copy`, which holds the lock, from now on (its definitions made
  // it).
  void (*adoptClassSet)(uintptr_t copy, uintptr_t set);
  // The thread that runs the holding copy's script code from now on (a timed call's own thread,
  // and back); answers the former one.
  uintptr_t (*setRunner)(uintptr_t thread);
};

}

// The name under which a plug-in library exports the function that answers its copy's interface
// (as `const void*`, a function of no arguments).
constexpr const char kWbRubySharedSymbol[] = "WirebenchRubySharedInterpreter";

constexpr uint32_t kWbRubySharedVersion = 2;

namespace wb {

// This copy's interface.
const WbRubySharedInterpreter* OwnSharedInterpreter();

// The interface of another copy in the process whose interpreter runs, at this version; null
// when there is none.
const WbRubySharedInterpreter* FindSharedInterpreter();

}  // namespace wb
