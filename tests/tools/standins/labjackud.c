/* A stand-in for the LabJack UD driver with the entry points the LabJack components call. Every
 * call but GetResult is appended as one line to the file named by LABJACK_STANDIN_LOG. Answers
 * come from the file named by LABJACK_STANDIN_SCRIPT, read again at each open and each GoOne:
 *   refuse                    the open fails
 *   result IOTYPE CHANNEL V   what GetResult answers (0 otherwise)
 *   timers T0 T1 | counters C0 C1   what eTCValues answers
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/tools/standins/standin_files.h"

static struct { long ioType, channel; double value; } results[64];
static int resultCount, refuse;
static double timerValues[2], counterValues[2];

#define Log(...) StandinLog("LABJACK_STANDIN_LOG", __VA_ARGS__)

static void Read(void) {
  const char* path = getenv("LABJACK_STANDIN_SCRIPT");
  FILE* f = path ? fopen(path, "r") : NULL;
  resultCount = refuse = 0;
  if (!f) return;
  char word[32];
  while (fscanf(f, "%31s", word) == 1) {
    if (!strcmp(word, "refuse")) refuse = 1;
    else if (!strcmp(word, "result") && resultCount < 64 &&
             fscanf(f, "%ld %ld %lf", &results[resultCount].ioType, &results[resultCount].channel,
                    &results[resultCount].value) == 3)
      ++resultCount;
    else if (!strcmp(word, "timers")) (void)!fscanf(f, "%lf %lf", &timerValues[0], &timerValues[1]);
    else if (!strcmp(word, "counters")) (void)!fscanf(f, "%lf %lf", &counterValues[0], &counterValues[1]);
  }
  fclose(f);
}

long OpenLabJack(long type, long connection, const char* address, long firstFound, long* handle) {
  Read();
  Log("OpenLabJack %ld %ld %s %ld", type, connection, address, firstFound);
  if (refuse) return 1001;
  *handle = 7;
  return 0;
}
long ePut(long h, long ioType, long channel, double value, long x1) {
  Log("ePut %ld %ld %ld %g %ld", h, ioType, channel, value, x1);
  return 0;
}
long eDAC(long h, long channel, double volts, long binary, long r1, long r2) {
  Log("eDAC %ld %ld %g %ld %ld %ld", h, channel, volts, binary, r1, r2);
  return 0;
}
long eDO(long h, long channel, long state) {
  Log("eDO %ld %ld %ld", h, channel, state);
  return 0;
}
long eTCConfig(long h, long* timers, long* counters, long offset, long base, long divisor, long* modes, double* values,
               long r1, long r2) {
  Log("eTCConfig %ld [%ld %ld] [%ld %ld] %ld %ld %ld [%ld %ld] [%g %g] %ld %ld", h, timers[0], timers[1], counters[0],
      counters[1], offset, base, divisor, modes[0], modes[1], values[0], values[1], r1, r2);
  return 0;
}
long AddRequest(long h, long ioType, long channel, double value, long x1, double user) {
  Log("AddRequest %ld %ld %ld %g %ld %g", h, ioType, channel, value, x1, user);
  return 0;
}
long GoOne(long h) {
  Read();
  Log("GoOne %ld", h);
  return 0;
}
long GetResult(long h, long ioType, long channel, double* value) {
  (void)h;
  *value = 0;
  for (int i = 0; i < resultCount; ++i)
    if (results[i].ioType == ioType && results[i].channel == channel) *value = results[i].value;
  return 0;
}
long eTCValues(long h, long* readTimers, long* resetTimers, long* readCounters, long* resetCounters, double* timers,
               double* counters, long r1, long r2) {
  Log("eTCValues %ld [%ld %ld] [%ld %ld] [%ld %ld] [%ld %ld] %ld %ld", h, readTimers[0], readTimers[1], resetTimers[0],
      resetTimers[1], readCounters[0], readCounters[1], resetCounters[0], resetCounters[1], r1, r2);
  for (int i = 0; i < 2; ++i) {
    if (readTimers[i]) timers[i] = timerValues[i];
    if (readCounters[i]) counters[i] = counterValues[i];
  }
  return 0;
}
