// Flips a process-wide setting for one scope and puts back the value it had, even when an
// assertion ends the test early: tests never leak a flag into the tests that follow.
//
//   wb::test::ScopedSetting bytes(wb::SavePositionsAsBytes, wb::SetSavePositionsAsBytes, true);
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace wb::test {

class ScopedSetting {
 public:
  template <typename Get, typename Set, typename T>
  ScopedSetting(Get get, Set set, T value) : m_restore([set, old = get()] { set(old); }) {
    set(value);
  }
  ~ScopedSetting() { m_restore(); }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::function<void()> m_restore;
};

// Sets an environment variable for one scope (unsets it with a null value) and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    Put(value);
  }
  ~ScopedEnv() { Put(m_old ? m_old->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Put(const char* value) {
    if (value)
      setenv(m_name.c_str(), value, 1);
    else
      unsetenv(m_name.c_str());
  }
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace wb::test
