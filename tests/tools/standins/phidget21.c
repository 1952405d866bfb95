/* A stand-in for the Phidgets 2.1 library with the entry points the Phidgets components call.
 * Every call is appended as one line ("name arg arg ...") to the file named by
 * PHIDGET_STANDIN_LOG. Each open starts a thread of the device that plays the file named by
 * PHIDGET_STANDIN_SCRIPT, one event a line, through the handlers the component installed:
 *   attach ID | detach | sensor I V | input I S | axes A G C
 *   spatial N a0 a1 a2 g0 g1 g2 m0 m1 m2      (a batch of N samples, the first one given)
 *   code HEX REPEAT
 *   learn HEX n0 .. n10 R r1 .. rR MIN MASKHEX FREQ DUTY
 */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  double acceleration[3], angularRate[3], magneticField[3];
  int seconds, microseconds;
} SpatialData;

typedef struct {
  int bitCount, encoding, lengthKind, gap, trail, header[2], one[2], zero[2], repeat[26], minRepeat;
  unsigned char toggleMask[16];
  int carrierFrequency, dutyCycle;
} CodeInfo;

typedef struct Device Device;
typedef int (*AttachFn)(Device*, void*);
typedef int (*IndexFn)(Device*, void*, int, int);
typedef int (*SpatialFn)(Device*, void*, SpatialData**, int);
typedef int (*CodeFn)(Device*, void*, unsigned char*, int, int, int);
typedef int (*LearnFn)(Device*, void*, unsigned char*, int, CodeInfo*);

struct Device {
  const char* kind;
  AttachFn attach, detach;
  void *attachUser, *detachUser;
  IndexFn sensor, input;
  void *sensorUser, *inputUser;
  SpatialFn spatial;
  void* spatialUser;
  CodeFn code;
  LearnFn learn;
  void *codeUser, *learnUser;
  int id, axes[3];
  pthread_t thread;
  int running;
};

static pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;

static void Log(const char* format, ...) {
  const char* path = getenv("PHIDGET_STANDIN_LOG");
  if (!path) return;
  pthread_mutex_lock(&logLock);
  FILE* f = fopen(path, "a");
  if (f) {
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
  }
  pthread_mutex_unlock(&logLock);
}

static int Hex(const char* text, unsigned char* out, int max) {
  int n = 0;
  for (; text[0] && text[1] && n < max; text += 2) {
    unsigned v;
    sscanf(text, "%2x", &v);
    out[n++] = (unsigned char)v;
  }
  return n;
}

static void Play(Device* d, char* line) {
  char* words[64];
  int n = 0;
  for (char* w = strtok(line, " \t\r\n"); w && n < 64; w = strtok(NULL, " \t\r\n")) words[n++] = w;
  if (n == 0) return;
  if (!strcmp(words[0], "attach") && n > 1) {
    d->id = atoi(words[1]);
    if (d->attach) d->attach(d, d->attachUser);
  } else if (!strcmp(words[0], "detach")) {
    if (d->detach) d->detach(d, d->detachUser);
  } else if (!strcmp(words[0], "sensor") && n > 2) {
    if (d->sensor) d->sensor(d, d->sensorUser, atoi(words[1]), atoi(words[2]));
  } else if (!strcmp(words[0], "input") && n > 2) {
    if (d->input) d->input(d, d->inputUser, atoi(words[1]), atoi(words[2]));
  } else if (!strcmp(words[0], "axes") && n > 3) {
    for (int i = 0; i < 3; ++i) d->axes[i] = atoi(words[1 + i]);
  } else if (!strcmp(words[0], "spatial") && n > 10) {
    int count = atoi(words[1]);
    SpatialData samples[8];
    SpatialData* pointers[8];
    memset(samples, 0, sizeof samples);
    if (count < 1) count = 1;
    if (count > 8) count = 8;
    double* v = samples[0].acceleration;
    for (int i = 0; i < 9; ++i) v[i] = strtod(words[2 + i], NULL);
    for (int i = 0; i < count; ++i) pointers[i] = &samples[i];
    if (d->spatial) d->spatial(d, d->spatialUser, pointers, count);
  } else if (!strcmp(words[0], "code") && n > 2) {
    unsigned char bytes[64];
    int length = Hex(words[1], bytes, 64);
    if (d->code) d->code(d, d->codeUser, bytes, length, length * 8, atoi(words[2]));
  } else if (!strcmp(words[0], "learn") && n > 14) {
    unsigned char bytes[64];
    int length = Hex(words[1], bytes, 64);
    CodeInfo info;
    memset(&info, 0, sizeof info);
    int* fields = &info.bitCount;
    for (int i = 0; i < 11; ++i) fields[i] = atoi(words[2 + i]);
    int k = 13, repeats = atoi(words[k++]);
    for (int i = 0; i < repeats && i < 26 && k < n; ++i) info.repeat[i] = atoi(words[k++]);
    if (k + 3 < n) {
      info.minRepeat = atoi(words[k]);
      Hex(words[k + 1], info.toggleMask, 16);
      info.carrierFrequency = atoi(words[k + 2]);
      info.dutyCycle = atoi(words[k + 3]);
    }
    if (d->learn) d->learn(d, d->learnUser, bytes, length, &info);
  }
}

static void* Run(void* arg) {
  Device* d = arg;
  const char* path = getenv("PHIDGET_STANDIN_SCRIPT");
  FILE* f = path ? fopen(path, "r") : NULL;
  if (!f) return NULL;
  char line[1024];
  while (fgets(line, sizeof line, f)) Play(d, line);
  fclose(f);
  return NULL;
}

static void Stop(Device* d) {
  if (d->running) pthread_join(d->thread, NULL);
  d->running = 0;
}

static void Start(Device* d) {
  Stop(d);
  d->running = pthread_create(&d->thread, NULL, Run, d) == 0;
}

static int Create(Device** out, const char* kind) {
  Device* d = calloc(1, sizeof(Device));
  d->kind = kind;
  *out = d;
  Log("%s_create", kind);
  return 0;
}

int CPhidget_open(Device* d, int serial) { Log("CPhidget_open %d", serial); Start(d); return 0; }
int CPhidget_openRemote(Device* d, int serial, const char* server, const char* password) {
  Log("CPhidget_openRemote %d %s [%s]", serial, server, password);
  Start(d);
  return 0;
}
int CPhidget_openRemoteIP(Device* d, int serial, const char* address, int port, const char* password) {
  Log("CPhidget_openRemoteIP %d %s %d [%s]", serial, address, port, password);
  Start(d);
  return 0;
}
int CPhidget_close(Device* d) { Log("CPhidget_close"); Stop(d); return 0; }
int CPhidget_delete(Device* d) { Log("CPhidget_delete"); Stop(d); free(d); return 0; }
int CPhidget_set_OnAttach_Handler(Device* d, AttachFn f, void* u) { d->attach = f; d->attachUser = u; return 0; }
int CPhidget_set_OnDetach_Handler(Device* d, AttachFn f, void* u) { d->detach = f; d->detachUser = u; return 0; }
int CPhidget_getDeviceID(Device* d, int* id) { *id = d->id; return 0; }

int CPhidgetInterfaceKit_create(Device** d) { return Create(d, "CPhidgetInterfaceKit"); }
int CPhidgetInterfaceKit_set_OnSensorChange_Handler(Device* d, IndexFn f, void* u) { d->sensor = f; d->sensorUser = u; return 0; }
int CPhidgetInterfaceKit_set_OnInputChange_Handler(Device* d, IndexFn f, void* u) { d->input = f; d->inputUser = u; return 0; }
int CPhidgetInterfaceKit_setOutputState(Device* d, int i, int s) { (void)d; Log("setOutputState %d %d", i, s); return 0; }
int CPhidgetInterfaceKit_setSensorChangeTrigger(Device* d, int i, int t) { (void)d; Log("setSensorChangeTrigger %d %d", i, t); return 0; }

int CPhidgetTextLCD_create(Device** d) { return Create(d, "CPhidgetTextLCD"); }
int CPhidgetTextLCD_setDisplayString(Device* d, int row, char* text) { (void)d; Log("setDisplayString %d [%s]", row, text); return 0; }
int CPhidgetTextLCD_setDisplayCharacter(Device* d, int row, int column, unsigned char c) {
  (void)d;
  Log("setDisplayCharacter %d %d %c", row, column, c);
  return 0;
}
#define WB_SETTER(name) \
  int CPhidgetTextLCD_##name(Device* d, int v) { (void)d; Log(#name " %d", v); return 0; }
WB_SETTER(setCursorOn)
WB_SETTER(setCursorBlink)
WB_SETTER(setBacklight)
WB_SETTER(setContrast)
WB_SETTER(setBrightness)
WB_SETTER(setScreen)
WB_SETTER(setScreenSize)

int CPhidgetSpatial_create(Device** d) { return Create(d, "CPhidgetSpatial"); }
int CPhidgetSpatial_set_OnSpatialData_Handler(Device* d, SpatialFn f, void* u) { d->spatial = f; d->spatialUser = u; return 0; }
int CPhidgetSpatial_setDataRate(Device* d, int rate) { (void)d; Log("setDataRate %d", rate); return 0; }
int CPhidgetSpatial_zeroGyro(Device* d) { (void)d; Log("zeroGyro"); return 0; }
int CPhidgetSpatial_getAccelerationAxisCount(Device* d, int* n) { *n = d->axes[0]; return 0; }
int CPhidgetSpatial_getGyroAxisCount(Device* d, int* n) { *n = d->axes[1]; return 0; }
int CPhidgetSpatial_getCompassAxisCount(Device* d, int* n) { *n = d->axes[2]; return 0; }

int CPhidgetIR_create(Device** d) { return Create(d, "CPhidgetIR"); }
int CPhidgetIR_set_OnCode_Handler(Device* d, CodeFn f, void* u) { d->code = f; d->codeUser = u; return 0; }
int CPhidgetIR_set_OnLearn_Handler(Device* d, LearnFn f, void* u) { d->learn = f; d->learnUser = u; return 0; }
int CPhidgetIR_Transmit(Device* d, unsigned char* data, CodeInfo* info) {
  (void)d;
  char text[1024];
  int n = 0;
  const int bytes = info->bitCount > 0 ? (info->bitCount + 7) / 8 : 0;
  for (int i = 0; i < bytes && i < 16 && data; ++i) n += snprintf(text + n, sizeof text - n, "%02x", data[i]);
  n += snprintf(text + n, sizeof text - n, " %d %d %d %d %d %d %d %d %d %d %d r", info->bitCount, info->encoding,
                info->lengthKind, info->gap, info->trail, info->header[0], info->header[1], info->one[0],
                info->one[1], info->zero[0], info->zero[1]);
  for (int i = 0; i < 26; ++i) n += snprintf(text + n, sizeof text - n, " %d", info->repeat[i]);
  n += snprintf(text + n, sizeof text - n, " m %d ", info->minRepeat);
  for (int i = 0; i < 16; ++i) n += snprintf(text + n, sizeof text - n, "%02x", info->toggleMask[i]);
  snprintf(text + n, sizeof text - n, " %d %d", info->carrierFrequency, info->dutyCycle);
  Log("CPhidgetIR_Transmit %s", text);
  return 0;
}
