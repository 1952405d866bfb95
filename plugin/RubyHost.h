// How start-up and shut-down reach the Ruby host: its folder of library files, its start and
// its end. The Ruby subsystem registers its interpreter here; until one is registered a
// stand-in answers that Ruby is not available, and start-up goes on without it.
#pragma once

#include "platform/CString.h"

namespace wb {

class IRubyHost {
 public:
  virtual ~IRubyHost() = default;
  // The folder that holds the Ruby library files (the private temporary folder in a plug-in).
  virtual void SetFolder(const CString& folder) = 0;
  // Starts the Ruby thread; false when it does not run (the host has said why).
  virtual bool Start() = 0;
  // Stops the thread and frees the interpreter; harmless when it never started.
  virtual void Destroy() = 0;
};

// The registered host, or the stand-in.
IRubyHost& GetRubyHost();
// Registers a host (null brings the stand-in back); answers the former one (null for the
// stand-in). LATER(ruby): the interpreter registers itself here.
IRubyHost* SetRubyHost(IRubyHost* host);

}  // namespace wb
