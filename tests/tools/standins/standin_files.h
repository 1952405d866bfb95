/* What the stand-in libraries share: the call log and the script, each a file named by an
 * environment variable. */
#ifndef WB_STANDIN_FILES_H
#define WB_STANDIN_FILES_H

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* Appends one line, `prefix` and then `format` with `args`, to the file at `path` (nothing when
 * the path is null or the file does not open). */
static inline void StandinAppendLine(const char* path, const char* prefix, const char* format, va_list args) {
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return;
  fputs(prefix, f);
  vfprintf(f, format, args);
  fputc('\n', f);
  fclose(f);
}

/* Appends one line to the file named by `variable` (nothing without it). */
static inline void StandinLog(const char* variable, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StandinAppendLine(getenv(variable), "", format, args);
  va_end(args);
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
