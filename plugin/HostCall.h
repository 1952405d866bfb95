// The wall between the host and the plug-in: every method a host calls runs its body inside
// HostCall, which turns whatever the body throws (archive and container errors, a damaged
// header's int, std::bad_alloc, anything) into the host's error result and a line in the log.
#pragma once

#include <atomic>
#include <exception>
#include <new>

#include "platform/CString.h"

namespace wb {

// A line in the plug-in's log (standard error and the debug output).
void LogPluginMessage(const CString& text);

// The text of the exception being handled (call inside a catch block).
CString DescribeCurrentException();

template <typename Result, typename Body>
Result HostCall(const char* method, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    try {
      LogPluginMessage(CString(method) + ": " + DescribeCurrentException());
    } catch (...) {
    }
    return failure;
  }
}

// Claims a flag for one change: a change that finds it set already is the echo of another one
// and is not passed on (the plug-in's in-edit flag between host and engine).
class EditClaim {
 public:
  explicit EditClaim(std::atomic<bool>& flag)
      : m_flag(flag), m_claimed(!flag.exchange(true, std::memory_order_acq_rel)) {}
  ~EditClaim() {
    if (m_claimed) m_flag.store(false, std::memory_order_release);
  }
  EditClaim(const EditClaim&) = delete;
  EditClaim& operator=(const EditClaim&) = delete;
  bool Claimed() const { return m_claimed; }

 private:
  std::atomic<bool>& m_flag;
  bool m_claimed;
};

}  // namespace wb
