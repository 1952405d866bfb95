// What every harness shares: Ruby scripts kept from running, running a reader on fuzzed input and
// telling a clear error (the reader threw one of the system's exceptions or a message text) from
// a fault (anything else escapes: libFuzzer reports it as a crash), and the check that a
// successful read, saved and read again, saves the same bytes. Records go to and from bytes through the tests' archive
// helpers (wb::test::StoreBytes, wb::test::ArchiveOver).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "code/CompiledCode.h"
#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "ruby/RubySettings.h"
#include "tests/support/ArchiveInMemory.h"

namespace wb::fuzz {

// Fuzzed schematics run none of their Ruby components' scripts: a made-up script may do
// anything a script may (start programs, write files), and every component loads switched off,
// as the setting "ADV Force Off All Ruby Components" makes them.
inline const bool kScriptsStayOff = (wb::SetForceOffAllRubyComponents(true), true);

// Runs read(); true when it finished, false when it refused the input with a clear error.
template <typename Read>
bool Refuses(Read&& read) {
  try {
    read();
    return false;
  } catch (const std::exception&) {
    return true;
  } catch (const CString&) {
    return true;
  } catch (int) {  // the plug-in header's bad magic
    return true;
  }
}

// A reader's promise broken: print what and stop, so that libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

inline void ExpectSameBytes(const std::vector<BYTE>& first, const std::vector<BYTE>& second, const char* what) {
  if (first != second) Broken(what);
}

// The saved record of a code object.
inline std::vector<BYTE> SaveCode(const CCompiledCode& code) {
  return wb::test::StoreBytes([&](CArchive& ar) { code.Save(ar); });
}

// Reads a code record at a file version; false when it is refused with a clear error.
inline bool LoadCode(CCompiledCode& code, std::vector<BYTE> bytes, int version) {
  return !Refuses([&] {
    wb::test::ArchiveOver over(std::move(bytes));
    code.Load(over.ar, version);
  });
}

}  // namespace wb::fuzz
