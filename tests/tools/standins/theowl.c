/* A stand-in for the OWL energy monitor's bridge library (libtheowl.so) with its three calls.
 * Every call is appended as one line to the file named by OWL_STANDIN_LOG. Answers come from the
 * file named by OWL_STANDIN_SCRIPT, one line each, "METHOD ANSWER" with METHOD init, available or
 * query: a method's calls take its lines in order, the last one again once they run out, and a
 * method without a line fails. ANSWER is the number (init, available) or the rest of the line as
 * the data text (query); "fail" makes the call fail.
 *
 * Built with WB_OWL_NO_BRIDGE it exports none of them: a library of that name that is no bridge.
 * Built with WB_OWL_VENDOR it is one of the maker's libraries beside the bridge, with nothing in
 * it the component calls. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/tools/standins/standin_files.h"

#if defined(WB_OWL_NO_BRIDGE) || defined(WB_OWL_VENDOR)
int wb_owl_standin_without_bridge;
#else

#define Log(...) StandinLog("OWL_STANDIN_LOG", __VA_ARGS__)

static char answer[4096];

/* The answer of call `index` (from 0) of the method into `answer`; 0 when the script has none. */
static int Answer(const char* method, int index) {
  const char* path = getenv("OWL_STANDIN_SCRIPT");
  FILE* f = path ? fopen(path, "r") : NULL;
  char line[4096];
  int found = 0, seen = 0;
  size_t length = strlen(method);
  if (!f) return 0;
  while (fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = 0;
    if (strncmp(line, method, length) != 0 || line[length] != ' ') continue;
    strcpy(answer, line + length + 1);
    found = 1;
    if (seen++ == index) break;
  }
  fclose(f);
  return found;
}

static int calls[3];

static int Number(int which, const char* method, int* result) {
  Log("%s", method);
  if (!Answer(method, calls[which]++) || !strcmp(answer, "fail")) return -1;
  *result = atoi(answer);
  return 0;
}

int owl_init(int* started) { return Number(0, "init", started); }
int owl_available(int* connected) { return Number(1, "available", connected); }
int owl_query(const char** text) {
  Log("query");
  if (!Answer("query", calls[2]++) || !strcmp(answer, "fail")) return -1;
  *text = answer;
  return 0;
}
#endif
