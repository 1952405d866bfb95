/* What the stand-in libraries share: the call log and the script, each a file named by an
 * environment variable. */
#ifndef WB_STANDIN_FILES_H
#define WB_STANDIN_FILES_H

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* Appends one line to the file named by `variable` (nothing without it). */
static inline void StandinLog(const char* variable, const char* format, ...) {
  const char* path = getenv(variable);
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

/* The text of the file named by `variable` into `text` (empty without it). */
static inline void StandinReadText(const char* variable, char* text, size_t size) {
  const char* path = getenv(variable);
  FILE* f = path ? fopen(path, "r") : NULL;
  text[0] = 0;
  if (!f) return;
  text[fread(text, 1, size - 1, f)] = 0;
  fclose(f);
}

#endif
