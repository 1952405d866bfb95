/* A stand-in for the Ximea camera library with the four entry points the camera component calls.
 * Calls are logged one a line to the file named by XIMEA_STANDIN_LOG; the file named by
 * XIMEA_STANDIN_SCRIPT, read at each grab, says what xiGetImage returns: "image FORMAT WIDTH
 * HEIGHT" (pixel bytes (x * 7 + y * 13 + channel * 50) mod 256) or "timeout". */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  uint32_t size;
  void* buffer;
  uint32_t bufferSize;
  uint32_t format, width, height;
  unsigned char rest[32];
} Image;

static unsigned char* pixels;

static void Log(const char* text) {
  const char* path = getenv("XIMEA_STANDIN_LOG");
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return;
  fprintf(f, "%s\n", text);
  fclose(f);
}

int xiOpenDevice(uint32_t index, void** handle) {
  char line[64];
  snprintf(line, sizeof line, "xiOpenDevice %u", index);
  Log(line);
  *handle = (void*)(uintptr_t)(0x100 + index);
  return 0;
}

int xiSetParam(void* handle, const char* name, void* value, uint32_t size, int type) {
  (void)handle;
  char line[128];
  if (type == 1) snprintf(line, sizeof line, "xiSetParam %s %g %u float", name, *(float*)value, size);
  else snprintf(line, sizeof line, "xiSetParam %s %d %u int", name, *(int*)value, size);
  Log(line);
  return 0;
}

int xiGetImage(void* handle, uint32_t timeout, Image* image) {
  (void)handle;
  char line[64];
  snprintf(line, sizeof line, "xiGetImage %u %u", timeout, image->size);
  Log(line);
  const char* path = getenv("XIMEA_STANDIN_SCRIPT");
  FILE* f = path ? fopen(path, "r") : NULL;
  unsigned format = 0, width = 0, height = 0;
  int ok = f && fscanf(f, "image %u %u %u", &format, &width, &height) == 3;
  if (f) fclose(f);
  if (!ok) return 10; /* a time-out */
  unsigned bytes = format <= 2 ? format + 1 : 4;
  free(pixels);
  pixels = malloc((size_t)bytes * width * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      for (unsigned c = 0; c < bytes; ++c) pixels[(y * width + x) * bytes + c] = (unsigned char)((x * 7 + y * 13 + c * 50) % 256);
  image->buffer = pixels;
  image->bufferSize = bytes * width * height;
  image->format = format;
  image->width = width;
  image->height = height;
  return 0;
}

int xiCloseDevice(void* handle) {
  (void)handle;
  Log("xiCloseDevice");
  return 0;
}
