// How start-up and shut-down reach the Ruby host: its folder of library files, its start and
// its end. By default these go to the process's Ruby interpreter host (ruby/RubyInterpreter.h);
// tests may register a host of their own.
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
  // Takes the host out of use (the interpreter's host parks its thread, see RubyInterpreter.h);
  // harmless when it never started.
  virtual void Destroy() = 0;
};

// The registered host, or the interpreter's.
IRubyHost& GetRubyHost();
// Registers a host (null brings the interpreter's back); answers the former one (null for the
// interpreter's).
IRubyHost* SetRubyHost(IRubyHost* host);

}  // namespace wb
