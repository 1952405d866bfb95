/* A stand-in for libxwiimote with the entry points the Wii remote components call. The monitor
 * lists WIIMOTE_STANDIN_REMOTES remotes (default 1) as "/sys/fake/wiimote<N>". Every call that
 * changes a remote is appended as one line to the file named by WIIMOTE_STANDIN_LOG. Events come
 * as lines from the FIFO named by WIIMOTE_STANDIN_EVENTS (read without blocking):
 *   key CODE STATE | accel X Y Z | ir X0 Y0 X1 Y1 X2 Y2 X3 Y3 | gone
 * and go to the remote opened first. */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/tools/standins/standin_files.h"

struct xwii_monitor {
  int next;
};
struct xwii_iface {
  int number, fd, gone;
  char pending[4096];
  size_t used;
};
struct xwii_event {
  struct timeval time;
  unsigned int type;
  union {
    struct {
      unsigned int code, state;
    } key;
    struct {
      int32_t x, y, z;
    } abs[4];
    uint8_t reserved[128];
  } v;
};

static int firstRemote = -1;

#define Log(...) StandinLog("WIIMOTE_STANDIN_LOG", __VA_ARGS__)

struct xwii_monitor* xwii_monitor_new(bool poll, bool direct) {
  (void)poll;
  (void)direct;
  return calloc(1, sizeof(struct xwii_monitor));
}

char* xwii_monitor_poll(struct xwii_monitor* monitor) {
  const char* count = getenv("WIIMOTE_STANDIN_REMOTES");
  if (monitor->next >= (count ? atoi(count) : 1)) return NULL;
  char* path = malloc(32);
  snprintf(path, 32, "/sys/fake/wiimote%d", ++monitor->next);
  return path;
}

void xwii_monitor_unref(struct xwii_monitor* monitor) { free(monitor); }

int xwii_iface_new(struct xwii_iface** dev, const char* syspath) {
  struct xwii_iface* iface = calloc(1, sizeof *iface);
  iface->number = atoi(syspath + strlen("/sys/fake/wiimote"));
  iface->fd = -1;
  if (firstRemote < 0 || firstRemote == iface->number) {
    const char* events = getenv("WIIMOTE_STANDIN_EVENTS");
    iface->fd = events ? open(events, O_RDONLY | O_NONBLOCK) : -1;
    firstRemote = iface->number;
  }
  *dev = iface;
  return 0;
}

void xwii_iface_unref(struct xwii_iface* dev) {
  Log("unref %d", dev->number);
  if (dev->fd >= 0) close(dev->fd);
  if (dev->number == firstRemote) firstRemote = -1;
  free(dev);
}

int xwii_iface_open(struct xwii_iface* dev, unsigned int ifaces) {
  Log("open %d 0x%x", dev->number, ifaces);
  return 0;
}

void xwii_iface_close(struct xwii_iface* dev, unsigned int ifaces) { Log("close %d 0x%x", dev->number, ifaces); }

unsigned int xwii_iface_available(struct xwii_iface* dev) { return dev->gone ? 0 : 0x7; }

int xwii_iface_rumble(struct xwii_iface* dev, bool on) {
  Log("rumble %d %d", dev->number, on);
  return 0;
}

int xwii_iface_set_led(struct xwii_iface* dev, unsigned int led, bool state) {
  Log("led %d %u %d", dev->number, led, state);
  return 0;
}

int xwii_iface_dispatch(struct xwii_iface* dev, struct xwii_event* ev, size_t size) {
  if (dev->fd >= 0 && dev->used < sizeof dev->pending - 1) {
    const ssize_t n = read(dev->fd, dev->pending + dev->used, sizeof dev->pending - 1 - dev->used);
    if (n > 0) dev->used += (size_t)n;
  }
  char* end = memchr(dev->pending, '\n', dev->used);
  if (!end) return -EAGAIN;
  *end = 0;
  memset(ev, 0, size);
  char word[16] = "";
  int a[8] = {0};
  const int got = sscanf(dev->pending, "%15s %d %d %d %d %d %d %d %d", word, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5],
                         &a[6], &a[7]);
  if (!strcmp(word, "key") && got >= 3) {
    ev->type = 0;
    ev->v.key.code = (unsigned)a[0];
    ev->v.key.state = (unsigned)a[1];
  } else if (!strcmp(word, "accel") && got >= 4) {
    ev->type = 1;
    ev->v.abs[0].x = a[0];
    ev->v.abs[0].y = a[1];
    ev->v.abs[0].z = a[2];
  } else if (!strcmp(word, "ir") && got >= 9) {
    ev->type = 2;
    for (int d = 0; d < 4; ++d) {
      ev->v.abs[d].x = a[2 * d];
      ev->v.abs[d].y = a[2 * d + 1];
    }
  } else {
    ev->type = 7;
    dev->gone = 1;
  }
  const size_t line = (size_t)(end - dev->pending) + 1;
  memmove(dev->pending, dev->pending + line, dev->used - line);
  dev->used -= line;
  return 0;
}
