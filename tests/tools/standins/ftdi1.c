/* A stand-in for libftdi1 with the entry points the DMX output calls. Every call is appended as
 * one line, "MS NAME ARGS" with MS the monotonic clock in milliseconds, to the file named by
 * FTDI_STANDIN_LOG; a write logs its byte count and its bytes in hexadecimal. FTDI_STANDIN_DEVICES
 * (default 1) is the number of devices found; the device of index FTDI_STANDIN_BAD_INDEX refuses
 * its baud rate. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tests/tools/standins/standin_files.h"

struct ftdi_context {
  int device;
};
struct ftdi_device_list {
  struct ftdi_device_list* next;
  void* dev;
};

static void Log(const char* format, ...) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%lld ", (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
  va_list args;
  va_start(args, format);
  StandinAppendLine(getenv("FTDI_STANDIN_LOG"), stamp, format, args);
  va_end(args);
}

static int EnvInt(const char* name, int fallback) {
  const char* text = getenv(name);
  return text ? atoi(text) : fallback;
}

struct ftdi_context* ftdi_new(void) {
  struct ftdi_context* ctx = calloc(1, sizeof *ctx);
  ctx->device = -1;
  Log("new");
  return ctx;
}

void ftdi_free(struct ftdi_context* ctx) {
  Log("free");
  free(ctx);
}

int ftdi_usb_find_all(struct ftdi_context* ctx, struct ftdi_device_list** list, int vendor, int product) {
  (void)ctx;
  const int count = EnvInt("FTDI_STANDIN_DEVICES", 1);
  *list = NULL;
  for (long k = count - 1; k >= 0; --k) {
    struct ftdi_device_list* node = malloc(sizeof *node);
    node->next = *list;
    node->dev = (void*)(k + 1);
    *list = node;
  }
  Log("find_all %d %d", vendor, product);
  return count;
}

void ftdi_list_free(struct ftdi_device_list** list) {
  while (*list) {
    struct ftdi_device_list* next = (*list)->next;
    free(*list);
    *list = next;
  }
}

int ftdi_usb_open_dev(struct ftdi_context* ctx, void* dev) {
  ctx->device = (int)(long)dev - 1;
  Log("open_dev %d", ctx->device);
  return 0;
}

int ftdi_usb_close(struct ftdi_context* ctx) {
  Log("close %d", ctx->device);
  return 0;
}

int ftdi_usb_reset(struct ftdi_context* ctx) {
  (void)ctx;
  Log("reset");
  return 0;
}

int ftdi_set_baudrate(struct ftdi_context* ctx, int baud) {
  Log("baud %d", baud);
  return ctx->device == EnvInt("FTDI_STANDIN_BAD_INDEX", -1) ? -1 : 0;
}

int ftdi_set_line_property(struct ftdi_context* ctx, int bits, int stop, int parity) {
  (void)ctx;
  Log("line %d %d %d", bits, stop, parity);
  return 0;
}

int ftdi_set_line_property2(struct ftdi_context* ctx, int bits, int stop, int parity, int brk) {
  (void)ctx;
  Log("line2 %d %d %d break %d", bits, stop, parity, brk);
  return 0;
}

int ftdi_setflowctrl(struct ftdi_context* ctx, int flow) {
  (void)ctx;
  Log("flow %d", flow);
  return 0;
}

int ftdi_setrts(struct ftdi_context* ctx, int state) {
  (void)ctx;
  Log("rts %d", state);
  return 0;
}

int ftdi_usb_purge_buffers(struct ftdi_context* ctx) {
  (void)ctx;
  Log("purge");
  return 0;
}

int ftdi_write_data(struct ftdi_context* ctx, const unsigned char* buf, int size) {
  (void)ctx;
  char* hex = malloc((size_t)size * 2 + 1);
  for (int i = 0; i < size; ++i) sprintf(hex + 2 * i, "%02X", buf[i]);
  hex[size * 2] = 0;
  Log("write %d %s", size, hex);
  free(hex);
  return size;
}
