// The web-address opener.
#include "platform/WebAddress.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace wb {

bool IsWebAddress(const CString& text) {
  const std::string s(text.GetString(), static_cast<size_t>(text.GetLength()));
  size_t rest = 0;
  auto startsWithNoCase = [&](const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t k = 0; k < n; ++k)
      if (std::tolower(static_cast<unsigned char>(s[k])) != prefix[k]) return false;
    rest = n;
    return true;
  };
  if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
  if (rest >= s.size() || s[rest] == '/' || s[rest] == '?' || s[rest] == '#') return false;  // no host
  // Bytes above 0x7F pass, so UTF-8 letters in an address are accepted.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool OpenWebAddress(const CString& text) {
  if (!IsWebAddress(text)) return false;
  std::string address(text.GetString());
  // argv wants writable strings, hence this array and the std::string copy of the address.
  char program[] = "xdg-open";
  char* argv[] = {program, address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped on a thread of its own: the caller does not wait for the browser.
  std::thread([pid] {
    // Without this wait the ended child would stay a zombie; the pid is captured by value as the
    // caller may have returned.
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace wb
