/* A stand-in for the Universal Library of the data-acquisition boards with the entry points their
 * components call (libcbw.so). Every call is appended as one line ("name arg arg ...") to the
 * file named by CBW_STANDIN_LOG. Answers come from the file named by CBW_STANDIN_SCRIPT, looked at
 * again at each call (so one process can play several scripts; a changed text starts afresh),
 * one answer a line:
 *   fail NAME ARG CODE [FROM]
 *                          NAME answers CODE when its argument after the board number is ARG
 *                          (-1: any), from the FROM-th such call on (1 when not given); a failing
 *                          reading call writes nothing
 *   raw CHANNEL VALUE      what cbAIn reads on the channel (0 otherwise)
 *   port PORT VALUE        what cbDIn reads on the port (0 otherwise)
 *   count VALUE            what cbCIn reads
 *   temp CHANNEL VALUE     what cbTIn and cbVIn read on the channel
 * cbToEngUnits gives raw / 100 + 1000 x range, so that a value shows the range it was taken in.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/tools/standins/standin_files.h"

#define MAX_ANSWERS 64

static struct { char name[32]; int arg, code, from, calls; } fails[MAX_ANSWERS];
static char text[4096];
static int failCount;
static int raws[16], ports[16], count;
static float temps[8];

#define Log(...) StandinLog("CBW_STANDIN_LOG", __VA_ARGS__)

static void Read(void) {
  char now[sizeof text];
  StandinReadText("CBW_STANDIN_SCRIPT", now, sizeof now);
  if (!strcmp(now, text) && text[0]) return;
  strcpy(text, now);
  failCount = count = 0;
  memset(raws, 0, sizeof raws);
  memset(ports, 0, sizeof ports);
  memset(temps, 0, sizeof temps);
  char* saved = NULL;
  for (char* line = strtok_r(now, "\n", &saved); line; line = strtok_r(NULL, "\n", &saved)) {
    char word[32];
    int a, b;
    float v;
    if (sscanf(line, "%31s", word) != 1) continue;
    if (!strcmp(word, "fail") && failCount < MAX_ANSWERS) {
      fails[failCount].from = 1;
      fails[failCount].calls = 0;
      if (sscanf(line, "fail %31s %d %d %d", fails[failCount].name, &fails[failCount].arg, &fails[failCount].code,
                 &fails[failCount].from) >= 3)
        ++failCount;
    } else if (sscanf(line, "raw %d %d", &a, &b) == 2 && a >= 0 && a < 16) {
      raws[a] = b;
    } else if (sscanf(line, "port %d %d", &a, &b) == 2 && a >= 0 && a < 16) {
      ports[a] = b;
    } else if (sscanf(line, "count %d", &a) == 1) {
      count = a;
    } else if (sscanf(line, "temp %d %f", &a, &v) == 2 && a >= 0 && a < 8) {
      temps[a] = v;
    }
  }
}

static int Result(const char* name, int arg) {
  for (int i = 0; i < failCount; ++i)
    if (!strcmp(fails[i].name, name) && (fails[i].arg == -1 || fails[i].arg == arg) &&
        ++fails[i].calls >= fails[i].from)
      return fails[i].code;
  return 0;
}

int cbAIn(int board, int channel, int range, unsigned short* raw) {
  Read();
  Log("cbAIn %d %d %d", board, channel, range);
  int r = Result("cbAIn", channel);
  if (!r) *raw = (unsigned short)raws[channel & 15];
  return r;
}
int cbToEngUnits(int board, int range, unsigned short raw, float* value) {
  Read();
  Log("cbToEngUnits %d %d %u", board, range, raw);
  int r = Result("cbToEngUnits", range);
  if (!r) *value = raw / 100.0f + 1000.0f * range;
  return r;
}
int cbCIn(int board, int counter, unsigned short* value) {
  Read();
  Log("cbCIn %d %d", board, counter);
  int r = Result("cbCIn", counter);
  if (!r) *value = (unsigned short)count;
  return r;
}
int cbCLoad(int board, int reg, unsigned int value) {
  Read();
  Log("cbCLoad %d %d %u", board, reg, value);
  return Result("cbCLoad", reg);
}
int cbDIn(int board, int port, unsigned short* value) {
  Read();
  Log("cbDIn %d %d", board, port);
  int r = Result("cbDIn", port);
  if (!r) *value = (unsigned short)ports[port & 15];
  return r;
}
int cbDBitOut(int board, int port, int bit, unsigned short value) {
  Read();
  Log("cbDBitOut %d %d %d %u", board, port, bit, value);
  return Result("cbDBitOut", port);
}
int cbAOut(int board, int channel, int range, unsigned short value) {
  Read();
  Log("cbAOut %d %d %d %u", board, channel, range, value);
  return Result("cbAOut", channel);
}
int cbDConfigPort(int board, int port, int direction) {
  Read();
  Log("cbDConfigPort %d %d %d", board, port, direction);
  return Result("cbDConfigPort", port);
}
int cbDConfigBit(int board, int port, int bit, int direction) {
  Read();
  Log("cbDConfigBit %d %d %d %d", board, port, bit, direction);
  return Result("cbDConfigBit", port);
}
int cbSetConfig(int infoType, int board, int device, int item, int value) {
  Read();
  Log("cbSetConfig %d %d %d %d %d", infoType, board, device, item, value);
  return Result("cbSetConfig", device);
}
/* cbVIn and cbTIn: the channel's temp line; `mode` is the range or the scale. */
static int TempIn(const char* name, int board, int channel, int mode, float* value, int options) {
  Read();
  Log("%s %d %d %d %d", name, board, channel, mode, options);
  int r = Result(name, channel);
  if (!r) *value = temps[channel & 7];
  return r;
}
int cbVIn(int board, int channel, int range, float* value, int options) {
  return TempIn("cbVIn", board, channel, range, value, options);
}
int cbTIn(int board, int channel, int scale, float* value, int options) {
  return TempIn("cbTIn", board, channel, scale, value, options);
}
