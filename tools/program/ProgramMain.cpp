// wbprogram: the template of an exported program. The export copies it and appends the archive
// with the program stream; run, it plays that schematic (startup/ExportedProgram.h).
//   PROGRAM [--seconds S]   ends after S seconds (without: runs until it is stopped)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "startup/ExportedProgram.h"

int main(int argc, char** argv) {
  double seconds = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      if (!end || *end || seconds < 0) {
        std::fprintf(stderr, "%s: --seconds takes a number of seconds\n", argv[0]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: %s [--seconds S]\n\nPlays the schematic this program carries; --seconds S ends it after S "
                  "seconds.\n", argv[0]);
      return 0;
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\nusage: %s [--seconds S]\n", argv[0], argv[i], argv[0]);
      return 2;
    }
  }
  return wb::RunExportedProgram("/proc/self/exe", seconds);
}
