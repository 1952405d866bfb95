/* A stand-in for the ZigBee library's flat interface (libzbdevice.so, docs/devices.md) with the
 * calls the ZigBee components make. Calls that act are appended as one line ("name args ...",
 * nodes and end points named by their IEEE text) to the file named by ZB_STANDIN_LOG; getters
 * are not logged. Each zb_initialize looks at the file named by ZB_STANDIN_SCRIPT and, when its
 * text changed, starts afresh from it:
 *   init CODE [LATER]          what zb_initialize answers (0 otherwise), and from its second call
 *                              on LATER (CODE when not given)
 *   node IEEE COUNT [AFTER]    a node with COUNT end points, known from the AFTER-th look-up of
 *                              its address on (1 when not given)
 *   dead IEEE [N]              the node's device does not answer the alive check (the first N
 *                              times, every time when N is not given)
 *   value NAME V               what a getter answers: zone_type, flag1, flag2, flag3, zone_power,
 *                              heartbeat, brightness, status, current, voltage, power, energy,
 *                              temperature, humidity, ultraviolet, node_power
 *   notify V                   each added callback is called once with V, from the library's
 *                              own thread, a few milliseconds later
 *   late                       each removed callback is called once more after its removal, as a
 *                              notification racing the removal would be
 */
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tests/tools/standins/standin_files.h"

typedef int (*Callback)(void* context, int a, int b, int value, int c);

typedef struct {
  int32_t reserved, first, second;
  uint8_t zeros[192];
} Settings;

typedef struct EndPoint {
  int node;
} EndPoint;

typedef struct {
  char ieee[64];
  int count, after, lookups, dead, checks;
  EndPoint endPoint;
} Node;

#define MAX_NODES 8
static Node nodes[MAX_NODES];
static int nodeCount, initResult, laterResult, opens, notifyValue, hasNotify, late;
static char text[4096];
static struct { char name[16]; double value; } values[32];
static int valueCount;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
static struct { Callback fn; void* context; int value; } pending[64];
static int pendingCount, threadStarted;

#define Log(...) StandinLog("ZB_STANDIN_LOG", __VA_ARGS__)

static void Read(void) {
  char now[sizeof text];
  StandinReadText("ZB_STANDIN_SCRIPT", now, sizeof now);
  if (!strcmp(now, text)) return;
  strcpy(text, now);
  nodeCount = initResult = laterResult = opens = hasNotify = late = valueCount = 0;
  char* saved = NULL;
  for (char* line = strtok_r(now, "\n", &saved); line; line = strtok_r(NULL, "\n", &saved)) {
    char word[64];
    int a = 0, b = 0;
    double v;
    if (sscanf(line, "init %d %d", &a, &b) >= 1) {
      initResult = a;
      laterResult = sscanf(line, "init %d %d", &a, &b) == 2 ? b : a;
    } else if (nodeCount < MAX_NODES && sscanf(line, "node %63s %d %d", word, &a, &b) >= 2) {
      Node* n = &nodes[nodeCount];
      memset(n, 0, sizeof *n);
      strcpy(n->ieee, word);
      n->count = a;
      n->after = b > 0 ? b : 1;
      n->endPoint.node = nodeCount++;
    } else if (sscanf(line, "dead %63s %d", word, &a) >= 1) {
      if (sscanf(line, "dead %63s %d", word, &a) < 2) a = 1 << 30;
      for (int i = 0; i < nodeCount; ++i)
        if (!strcmp(nodes[i].ieee, word)) nodes[i].dead = a;
    } else if (valueCount < 32 && sscanf(line, "value %15s %lf", values[valueCount].name, &v) == 2) {
      values[valueCount++].value = v;
    } else if (sscanf(line, "notify %d", &a) == 1) {
      notifyValue = a;
      hasNotify = 1;
    } else if (!strncmp(line, "late", 4)) {
      late = 1;
    }
  }
}

static double Value(const char* name) {
  for (int i = 0; i < valueCount; ++i)
    if (!strcmp(values[i].name, name)) return values[i].value;
  return 0;
}

static const char* IeeeOf(EndPoint* e) { return e ? nodes[e->node].ieee : "(null)"; }

static void* Notifier(void* unused) {
  (void)unused;
  pthread_mutex_lock(&lock);
  for (;;) {
    while (!pendingCount) pthread_cond_wait(&wake, &lock);
    pthread_mutex_unlock(&lock);
    struct timespec pause = {0, 5000000};
    nanosleep(&pause, NULL);
    pthread_mutex_lock(&lock);
    while (pendingCount) {
      Callback fn = pending[0].fn;
      void* context = pending[0].context;
      int value = pending[0].value;
      memmove(pending, pending + 1, sizeof pending[0] * (size_t)--pendingCount);
      pthread_mutex_unlock(&lock);
      fn(context, 0, 0, value, 0);
      pthread_mutex_lock(&lock);
    }
  }
  return NULL;
}

static void Notify(Callback fn, void* context, int value) {
  pthread_mutex_lock(&lock);
  if (!threadStarted) {
    pthread_t thread;
    threadStarted = pthread_create(&thread, NULL, Notifier, NULL) == 0;
    if (threadStarted) pthread_detach(thread);
  }
  if (pendingCount < 64) {
    pending[pendingCount].fn = fn;
    pending[pendingCount].context = context;
    pending[pendingCount++].value = value;
  }
  pthread_cond_signal(&wake);
  pthread_mutex_unlock(&lock);
}

static struct { EndPoint* endPoint; void* context; Callback fn; } callbacks[32];
static int callbackCount;

int zb_initialize(const Settings* s, void* context) {
  Read();
  int zeros = 1;
  for (int i = 0; i < 192; ++i) zeros &= s->zeros[i] == 0;
  Log("zb_initialize %d %d %d %s", s->reserved, s->first, s->second, zeros && context ? "ok" : "bad");
  return opens++ ? laterResult : initResult;
}
void zb_invalidate(void* context) { Log("zb_invalidate %s", context ? "ok" : "null"); }
void zb_clear_nodes(void) { Log("zb_clear_nodes"); }
Node* zb_node_by_ieee(const char* ieee) {
  Log("zb_node_by_ieee %s", ieee);
  for (int i = 0; i < nodeCount; ++i)
    if (!strcmp(nodes[i].ieee, ieee) && ++nodes[i].lookups >= nodes[i].after) return &nodes[i];
  return NULL;
}
void zb_add_device_by_ieee(const char* ieee) { Log("zb_add_device_by_ieee %s", ieee); }
int zb_check_device_alive(Node* node, int tries) {
  Log("zb_check_device_alive %s %d", node->ieee, tries);
  return node->checks++ < node->dead ? 1 : 0;
}
int zb_node_endpoint_count(Node* node) { return node->count; }
EndPoint* zb_node_endpoint(Node* node, int index) { return index < node->count ? &node->endPoint : NULL; }
int zb_node_power_level(Node* node) { (void)node; return (int)Value("node_power"); }
int zb_endpoint_ieee(EndPoint* e, char* text, int size) {
  snprintf(text, (size_t)size, "%s", IeeeOf(e));
  return (int)strlen(text);
}
int zb_endpoint_refresh(EndPoint* e, int value) {
  Log("zb_endpoint_refresh %s %d", IeeeOf(e), value);
  return 0;
}
int zb_endpoint_configure_report(EndPoint* e, int cluster, int count, const void* record) {
  char hex[41];
  for (int i = 0; i < 20; ++i) sprintf(hex + 2 * i, "%02x", ((const unsigned char*)record)[i]);
  Log("zb_endpoint_configure_report %s %d %d %s", IeeeOf(e), cluster, count, hex);
  return 0;
}
int zb_device_add_callback(EndPoint* e, void* context, Callback fn) {
  Log("zb_device_add_callback %s", IeeeOf(e));
  if (callbackCount < 32) {
    callbacks[callbackCount].endPoint = e;
    callbacks[callbackCount].context = context;
    callbacks[callbackCount++].fn = fn;
  }
  if (hasNotify) Notify(fn, context, notifyValue);
  return 0;
}
int zb_device_del_callback(EndPoint* e, void* context) {
  Log("zb_device_del_callback %s", IeeeOf(e));
  for (int i = 0; i < callbackCount; ++i) {
    if (callbacks[i].endPoint != e || callbacks[i].context != context) continue;
    if (late) Notify(callbacks[i].fn, context, notifyValue);
    callbacks[i] = callbacks[--callbackCount];
    break;
  }
  return 0;
}
int zb_ias_zone_type(EndPoint* e) { (void)e; return (int)Value("zone_type"); }
int zb_ias_zone_status(EndPoint* e, int32_t* flags, int32_t* power) {
  (void)e;
  flags[0] = (int32_t)Value("flag1");
  flags[1] = (int32_t)Value("flag2");
  flags[2] = (int32_t)Value("flag3");
  *power = (int32_t)Value("zone_power");
  return 0;
}
int zb_ias_heartbeat_period(EndPoint* e) { (void)e; return (int)Value("heartbeat"); }
int zb_ias_write_heartbeat_period(EndPoint* e, int period) {
  Log("zb_ias_write_heartbeat_period %s %d", IeeeOf(e), period);
  return 0;
}
int zb_light_brightness(EndPoint* e) { (void)e; return (int)Value("brightness"); }
int zb_outlet_status(EndPoint* e) { (void)e; return (int)Value("status"); }
int zb_outlet_current(EndPoint* e) { (void)e; return (int)Value("current"); }
int zb_outlet_voltage(EndPoint* e) { (void)e; return (int)Value("voltage"); }
int zb_outlet_power(EndPoint* e) { (void)e; return (int)Value("power"); }
float zb_outlet_energy(EndPoint* e) { (void)e; return (float)Value("energy"); }
int zb_outlet_turn_on(EndPoint* e) { Log("zb_outlet_turn_on %s", IeeeOf(e)); return 0; }
int zb_outlet_turn_off(EndPoint* e) { Log("zb_outlet_turn_off %s", IeeeOf(e)); return 0; }
int zb_outlet_toggle(EndPoint* e) { Log("zb_outlet_toggle %s", IeeeOf(e)); return 0; }
float zb_temperature(EndPoint* e) { (void)e; return (float)Value("temperature"); }
float zb_humidity(EndPoint* e) { (void)e; return (float)Value("humidity"); }
int zb_ultraviolet(EndPoint* e) { (void)e; return (int)Value("ultraviolet"); }
