/* A stand-in for the Phidgets 2.1 library with the entry points the Phidgets components call.
 * Every call is appended as one line ("name arg arg ...") to the file named by
 * PHIDGET_STANDIN_LOG. Each open starts a thread of the device that plays the file named by
 * PHIDGET_STANDIN_SCRIPT, one event a line, through the handlers the component installed:
 *   attach ID | detach | sensor I V | input I S | axes A G C
 *   spatial N a0 a1 a2 g0 g1 g2 m0 m1 m2      (a batch of N samples, the first one given)
 *   code HEX REPEAT
 *   learn HEX n0 .. n10 R r1 .. rR MIN MASKHEX FREQ DUTY
 *   value NAME V             what the getter NAME answers (NAME.I for index I first, then NAME)
 *   fire NAME ARGS...        calls the handler installed by NAME with the arguments
 *   await NAME               waits (5 s at most) until the entry NAME has been called, so that
 *                            later events find what the component set then
 */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/tools/standins/standin_files.h"

/* Imitates a device library by running a text script on one thread per opened device. Creating a
   device gives a zeroed record; setters store handlers in it or in a table keyed by device and
   entry name; opening starts the thread, which turns script lines into handler calls on that
   thread. Calls coming back from the component are logged, and their names are kept so that the
   script can wait for them. Handlers therefore have to be in place before the open, or before the
   await that precedes their event. Closing or deleting waits for the script to end. One lock
   guards the log and noted names, another the value and handler tables. */
typedef struct {
  /* The three arrays must stay adjacent and in this order, because a spatial line fills them as
     nine doubles in one run. */
  double acceleration[3], angularRate[3], magneticField[3];
  int seconds, microseconds;
} SpatialData;

/* The members from bitCount to zero[1] are eleven ints in a row (five single ones and three
   pairs). A learn line fills them by position, so reordering them changes what the script's n0 ..
   n10 mean. */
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

/* The state of one device of whatever kind. Handlers with a script word of their own (attach,
   sensor, spatial, code, learn and so on) are held here, each with the user pointer handed back to
   it; those reached by fire are in the handlers table instead. */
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
  /* Both are set by script lines and stay 0 until those lines have been played. */
  int id, axes[3];
  pthread_t thread;
  /* Nonzero while there is a thread still to be joined, even if that thread has already finished
     its script. */
  int running;
};

static pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;
/* The names noted so far, each followed by a space, as one terminated string. Names are not
   removed, so an await for an entry called earlier returns at once. */
static char seen[4096];

/* Notes that an entry was called (log lines and getters). */
static void Seen(const char* name) {
  pthread_mutex_lock(&logLock);
  size_t used = strlen(seen), length = strlen(name);
  /* The 2 leaves room for the space and the closing zero. A name already found in the text is not
     added again, because WasSeen uses the same search and would find it anyway. */
  if (used + length + 2 < sizeof seen && !strstr(seen, name)) {
    memcpy(seen + used, name, length);
    seen[used + length] = ' ';
    seen[used + length + 1] = 0;
  }
  pthread_mutex_unlock(&logLock);
}

/* Takes the lock because the script's thread asks here while other threads may be adding names. */
static int WasSeen(const char* name) {
  pthread_mutex_lock(&logLock);
  int found = strstr(seen, name) != NULL;
  pthread_mutex_unlock(&logLock);
  return found;
}

/* Notes the entry's name and then appends the formatted line. The name is read from the format
   itself, so a format should begin with the entry's name: "setDataRate %d" notes setDataRate. */
static void Log(const char* format, ...) {
  char name[96];
  sscanf(format, "%95[A-Za-z0-9_]", name);
  /* Done before the path is looked up, so that await works without a log file too. It must also
     stay ahead of the lock below: Seen takes the same lock, which is not recursive. */
  Seen(name);
  const char* path = getenv("PHIDGET_STANDIN_LOG");
  if (!path) return;
  /* Held over the whole append so that lines from several threads are written one at a time. */
  pthread_mutex_lock(&logLock);
  va_list args;
  va_start(args, format);
  StandinAppendLine(path, "", format, args);
  va_end(args);
  pthread_mutex_unlock(&logLock);
}

/* Turns pairs of hex digits into bytes and returns their number, at most max: "0a1f" gives 0x0a,
   0x1f and 2. A single digit left at the end is dropped. */
static int Hex(const char* text, unsigned char* out, int max) {
  int n = 0;
  for (; text[0] && text[1] && n < max; text += 2) {
    unsigned v;
    sscanf(text, "%2x", &v);
    out[n++] = (unsigned char)v;
  }
  return n;
}

/* The capacity of the value table and of the handler table. Further new names are ignored once a
   table is full, while names already in it can still be updated. */
#define MAX_ENTRIES 64
static struct { char name[96]; double value; } values[MAX_ENTRIES];
static int valueCount;
/* Guards both tables, values and handlers, with their counts. */
static pthread_mutex_t valueLock = PTHREAD_MUTEX_INITIALIZER;

/* Replaces the value of a known name or adds a new one, so a later value line changes what the
   getter answers from then on. */
static void SetValue(const char* name, double value) {
  pthread_mutex_lock(&valueLock);
  int i = 0;
  while (i < valueCount && strcmp(values[i].name, name)) ++i;
  if (i < MAX_ENTRIES) {
    snprintf(values[i].name, sizeof values[i].name, "%s", name);
    values[i].value = value;
    /* The search stops at valueCount when the name is new, and just then does the table grow. */
    if (i == valueCount) ++valueCount;
  }
  pthread_mutex_unlock(&valueLock);
}

/* Looks up "NAME.I" in the first pass and plain NAME in the second, and answers 0 when neither is
   set. With "value NAME.1 2.5" and "value NAME 7", index 1 gives 2.5 and index 0 gives 7. */
static double Value(const char* name, int index) {
  /* Getters are noted but not logged, so a script can await one although no line for it appears in
     the log. */
  Seen(name);
  char key[128];
  snprintf(key, sizeof key, "%s.%d", name, index);
  double v = 0;
  pthread_mutex_lock(&valueLock);
  int found = 0;
  for (int pass = 0; pass < 2 && !found; ++pass)
    for (int i = 0; i < valueCount; ++i)
      if (!strcmp(values[i].name, pass ? name : key)) {
        v = values[i].value;
        found = 1;
        break;
      }
  pthread_mutex_unlock(&valueLock);
  return v;
}

/* Handlers by the entry that installed them, with their argument shapes. */
typedef struct {
  Device* device;
  char name[96];
  /* One letter for each argument after the device and user pointer: i for int, d for double, l for
     long long, s for text. Only the pointer is kept, so it has to outlive the entry, as the
     macros' string literals do. */
  const char* shape;
  void* fn;
  void* user;
} Handler;
static Handler handlers[MAX_ENTRIES];
static int handlerCount;

/* Files a handler under its device and the name of the entry that installed it. Installing again
   under the same pair overwrites the earlier handler, and a null handler makes later fire lines do
   nothing. */
static void Install(Device* d, const char* name, const char* shape, void* fn, void* user) {
  pthread_mutex_lock(&valueLock);
  int i = 0;
  while (i < handlerCount && !(handlers[i].device == d && !strcmp(handlers[i].name, name))) ++i;
  if (i < MAX_ENTRIES) {
    handlers[i].device = d;
    snprintf(handlers[i].name, sizeof handlers[i].name, "%s", name);
    handlers[i].shape = shape;
    handlers[i].fn = fn;
    handlers[i].user = user;
    if (i == handlerCount) ++handlerCount;
  }
  pthread_mutex_unlock(&valueLock);
}

/* Finds the handler installed as words[1] on this device and calls it with the remaining words
   converted to its shape. An unknown name, or too few words for the shape, makes the line do
   nothing. */
static void Fire(Device* d, char** words, int n) {
  Handler h = {0};
  pthread_mutex_lock(&valueLock);
  for (int i = 0; i < handlerCount; ++i)
    if (handlers[i].device == d && !strcmp(handlers[i].name, words[1])) h = handlers[i];
  /* The entry was copied so that the lock can be released before the call: a handler may call a
     getter or install another handler, and both take this lock. */
  pthread_mutex_unlock(&valueLock);
  if (!h.fn) return;
  const char* s = h.shape;
  /* Each shape needs a cast to the exact signature, since ints, doubles and pointers are passed
     differently. The counts include "fire" and the name, so "id" needs four words. For "si" the
     word "-" means empty text, which splitting at blanks could not produce, and the last int is 0. */
  if (!strcmp(s, "id") && n > 3) ((int (*)(Device*, void*, int, double))h.fn)(d, h.user, atoi(words[2]), strtod(words[3], NULL));
  else if (!strcmp(s, "ii") && n > 3) ((int (*)(Device*, void*, int, int))h.fn)(d, h.user, atoi(words[2]), atoi(words[3]));
  else if (!strcmp(s, "il") && n > 3) ((int (*)(Device*, void*, int, long long))h.fn)(d, h.user, atoi(words[2]), atoll(words[3]));
  else if (!strcmp(s, "iii") && n > 4) ((int (*)(Device*, void*, int, int, int))h.fn)(d, h.user, atoi(words[2]), atoi(words[3]), atoi(words[4]));
  else if (!strcmp(s, "ddd") && n > 4) ((int (*)(Device*, void*, double, double, double))h.fn)(d, h.user, strtod(words[2], NULL), strtod(words[3], NULL), strtod(words[4], NULL));
  else if (!strcmp(s, "i") && n > 2) ((int (*)(Device*, void*, int))h.fn)(d, h.user, atoi(words[2]));
  else if (!strcmp(s, "si") && n > 2) ((int (*)(Device*, void*, char*, int))h.fn)(d, h.user, strcmp(words[2], "-") ? words[2] : "", 0);
}

/* Carries out one script line. The line is cut up in place and the words point into it, so they
   are valid only during this call. Blank lines, unknown words and lines with too few words are
   skipped, as are events without a handler. */
static void Play(Device* d, char* line) {
  char* words[64];
  int n = 0;
  for (char* w = strtok(line, " \t\r\n"); w && n < 64; w = strtok(NULL, " \t\r\n")) words[n++] = w;
  if (n == 0) return;
  if (!strcmp(words[0], "attach") && n > 1) {
    /* Set before the handler runs, so that CPhidget_getDeviceID called from within it answers the
       new ID. */
    d->id = atoi(words[1]);
    if (d->attach) d->attach(d, d->attachUser);
  } else if (!strcmp(words[0], "detach")) {
    if (d->detach) d->detach(d, d->detachUser);
  } else if (!strcmp(words[0], "sensor") && n > 2) {
    if (d->sensor) d->sensor(d, d->sensorUser, atoi(words[1]), atoi(words[2]));
  } else if (!strcmp(words[0], "input") && n > 2) {
    if (d->input) d->input(d, d->inputUser, atoi(words[1]), atoi(words[2]));
  } else if (!strcmp(words[0], "axes") && n > 3) {
    /* Calls no handler. Place this line before attach if the attach handler is to read the axis
       counts. */
    for (int i = 0; i < 3; ++i) d->axes[i] = atoi(words[1 + i]);
  } else if (!strcmp(words[0], "spatial") && n > 10) {
    int count = atoi(words[1]);
    SpatialData samples[8];
    SpatialData* pointers[8];
    /* Only the first sample is filled from the line; the others in the batch, and the times of
       all, stay zero. */
    memset(samples, 0, sizeof samples);
    if (count < 1) count = 1;
    /* Keeps the count within the two local arrays: 0 becomes 1 and 20 becomes 8. */
    if (count > 8) count = 8;
    /* Runs on from acceleration through angularRate into magneticField: v[3] is angularRate[0] and
       v[8] is magneticField[2]. */
    double* v = samples[0].acceleration;
    for (int i = 0; i < 9; ++i) v[i] = strtod(words[2 + i], NULL);
    for (int i = 0; i < count; ++i) pointers[i] = &samples[i];
    if (d->spatial) d->spatial(d, d->spatialUser, pointers, count);
  } else if (!strcmp(words[0], "code") && n > 2) {
    unsigned char bytes[64];
    int length = Hex(words[1], bytes, 64);
    /* The bit count is derived from the bytes: "code 1a2b 1" passes 2 bytes, 16 bits and repeat 1. */
    if (d->code) d->code(d, d->codeUser, bytes, length, length * 8, atoi(words[2]));
  } else if (!strcmp(words[0], "value") && n > 2) {
    SetValue(words[1], strtod(words[2], NULL));
  } else if (!strcmp(words[0], "await") && n > 1) {
    /* Checks about once a millisecond. When the time runs out the script simply goes on with the
       next line. */
    for (int i = 0; i < 5000 && !WasSeen(words[1]); ++i) usleep(1000);
  } else if (!strcmp(words[0], "fire") && n > 1) {
    Fire(d, words, n);
  } else if (!strcmp(words[0], "learn") && n > 14) {
    unsigned char bytes[64];
    int length = Hex(words[1], bytes, 64);
    CodeInfo info;
    memset(&info, 0, sizeof info);
    /* Walks the eleven leading ints as one array: words[2] goes to bitCount, words[7] to header[0]
       and words[12] to zero[1]. */
    int* fields = &info.bitCount;
    for (int i = 0; i < 11; ++i) fields[i] = atoi(words[2 + i]);
    /* The repeat count is words[13], which leaves k at 14. With a count of 2 the repeats are words
       14 and 15, and the four closing fields are words 16 to 19, so a full line has 20 words. */
    int k = 13, repeats = atoi(words[k++]);
    for (int i = 0; i < repeats && i < 26 && k < n; ++i) info.repeat[i] = atoi(words[k++]);
    /* A line that ends early leaves all four closing fields zero, and the handler is still called. */
    if (k + 3 < n) {
      info.minRepeat = atoi(words[k]);
      Hex(words[k + 1], info.toggleMask, 16);
      info.carrierFrequency = atoi(words[k + 2]);
      info.dutyCycle = atoi(words[k + 3]);
    }
    if (d->learn) d->learn(d, d->learnUser, bytes, length, &info);
  }
}

/* The thread's body: plays the script from its first line, without pauses except for await. Every
   open reads the file afresh, so two open devices each play all of it. Without a script the thread
   ends at once and no event occurs. */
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

/* Waits for the script to reach its end rather than cutting it short, so the caller must not hold
   a lock that a handler needs. It must not run on the device's own thread, which cannot join
   itself. A device that was never opened returns at once. */
static void Stop(Device* d) {
  if (d->running) pthread_join(d->thread, NULL);
  d->running = 0;
}

static void Start(Device* d) {
  /* Opening again first waits for the earlier thread, so one device does not have two scripts
     running and its thread handle is not overwritten unjoined. */
  Stop(d);
  /* Remembers whether a thread really began, because Stop may join only then. */
  d->running = pthread_create(&d->thread, NULL, Run, d) == 0;
}

static int Create(Device** out, const char* kind) {
  /* Zeroed memory matters here: null handlers are skipped by Play, and running is 0 so that Stop
     has nothing to join. */
  Device* d = calloc(1, sizeof(Device));
  d->kind = kind;
  *out = d;
  Log("%s_create", kind);
  return 0;
}

/* Logged before the thread starts, so this line comes ahead of anything the handlers cause to be
   logged. */
int CPhidget_open(Device* d, int serial) { Log("CPhidget_open %d", serial); Start(d); return 0; }
int CPhidget_openRemote(Device* d, int serial, const char* server, const char* password) {
  /* The brackets keep an empty password visible in the log. */
  Log("CPhidget_openRemote %d %s [%s]", serial, server, password);
  Start(d);
  return 0;
}
int CPhidget_openRemoteIP(Device* d, int serial, const char* address, int port, const char* password) {
  Log("CPhidget_openRemoteIP %d %s %d [%s]", serial, address, port, password);
  Start(d);
  return 0;
}
/* The line is written before the wait, so calls made by handlers in the rest of the script can be
   logged after it. */
int CPhidget_close(Device* d) { Log("CPhidget_close"); Stop(d); return 0; }
/* The thread works on the record until it ends, so it has to be joined before the memory is freed.
   Closing first is not required. */
int CPhidget_delete(Device* d) { Log("CPhidget_delete"); Stop(d); free(d); return 0; }
/* Handler setters are neither logged nor noted, so a script should await a logged call or a getter
   instead. */
int CPhidget_set_OnAttach_Handler(Device* d, AttachFn f, void* u) { d->attach = f; d->attachUser = u; return 0; }
int CPhidget_set_OnDetach_Handler(Device* d, AttachFn f, void* u) { d->detach = f; d->detachUser = u; return 0; }
int CPhidget_getDeviceID(Device* d, int* id) { *id = d->id; return 0; }

int CPhidgetInterfaceKit_create(Device** d) { return Create(d, "CPhidgetInterfaceKit"); }
int CPhidgetInterfaceKit_set_OnSensorChange_Handler(Device* d, IndexFn f, void* u) { d->sensor = f; d->sensorUser = u; return 0; }
int CPhidgetInterfaceKit_set_OnInputChange_Handler(Device* d, IndexFn f, void* u) { d->input = f; d->inputUser = u; return 0; }
/* Logged under the short name, without the CPhidgetInterfaceKit prefix; a script that awaits the
   call has to use the same short form. */
int CPhidgetInterfaceKit_setOutputState(Device* d, int i, int s) { (void)d; Log("setOutputState %d %d", i, s); return 0; }
int CPhidgetInterfaceKit_setSensorChangeTrigger(Device* d, int i, int t) { (void)d; Log("setSensorChangeTrigger %d %d", i, t); return 0; }

int CPhidgetTextLCD_create(Device** d) { return Create(d, "CPhidgetTextLCD"); }
/* The brackets show blanks at either end of the text, and an empty text, in the log. */
int CPhidgetTextLCD_setDisplayString(Device* d, int row, char* text) { (void)d; Log("setDisplayString %d [%s]", row, text); return 0; }
int CPhidgetTextLCD_setDisplayCharacter(Device* d, int row, int column, unsigned char c) {
  (void)d;
  Log("setDisplayCharacter %d %d %c", row, column, c);
  return 0;
}
/* Pastes the name into the entry's full name but logs only the short one: setContrast with 40
   gives the line "setContrast 40". */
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
/* Has a field of its own because its array of sample pointers fits none of the shapes that Fire
   can call. */
int CPhidgetSpatial_set_OnSpatialData_Handler(Device* d, SpatialFn f, void* u) { d->spatial = f; d->spatialUser = u; return 0; }
int CPhidgetSpatial_setDataRate(Device* d, int rate) { (void)d; Log("setDataRate %d", rate); return 0; }
int CPhidgetSpatial_zeroGyro(Device* d) { (void)d; Log("zeroGyro"); return 0; }
/* The three counts answer the last axes line played: after "axes 3 3 0" there are three
   acceleration axes, three gyro axes and no compass axis. */
int CPhidgetSpatial_getAccelerationAxisCount(Device* d, int* n) { *n = d->axes[0]; return 0; }
int CPhidgetSpatial_getGyroAxisCount(Device* d, int* n) { *n = d->axes[1]; return 0; }
int CPhidgetSpatial_getCompassAxisCount(Device* d, int* n) { *n = d->axes[2]; return 0; }

int CPhidgetIR_create(Device** d) { return Create(d, "CPhidgetIR"); }
int CPhidgetIR_set_OnCode_Handler(Device* d, CodeFn f, void* u) { d->code = f; d->codeUser = u; return 0; }
int CPhidgetIR_set_OnLearn_Handler(Device* d, LearnFn f, void* u) { d->learn = f; d->learnUser = u; return 0; }
/* Writes the code and all its settings as one line, so that a test can compare everything the
   component filled in. The text is built first and logged by a single call. */
int CPhidgetIR_Transmit(Device* d, unsigned char* data, CodeInfo* info) {
  (void)d;
  char text[1024];
  int n = 0;
  /* Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2. A count of zero or less gives none. */
  const int bytes = info->bitCount > 0 ? (info->bitCount + 7) / 8 : 0;
  /* At most 16 bytes are written, and none when data is null. Appending at n relies on the whole
     text fitting: with every int at its longest it stays near 550 characters, well below 1024. */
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

/* The entries of the other kinds: handlers kept by name, setters logged, getters answering the
 * script's values. */
#define WB_HANDLER(name, shape) \
  int name(Device* d, void* f, void* u) { Install(d, #name, shape, f, u); return 0; }
/* Unlike the short names above, these macros log and note the full entry name, and that is the
   name to await. */
#define WB_SET1(name) \
  int name(Device* d, int a) { (void)d; Log(#name " %d", a); return 0; }
/* The format must match the type, because b travels through variable arguments: "%g" for double,
   "%d" for int, "%lld" for long long. */
#define WB_SET2(name, type, format) \
  int name(Device* d, int a, type b) { (void)d; Log(#name " %d " format, a, b); return 0; }
/* Index -1 stands for no index: the key "NAME.-1" is not expected in a script, so the lookup falls
   through to plain NAME. */
#define WB_GET0(name, type) \
  int name(Device* d, type* v) { (void)d; *v = (type)Value(#name, -1); return 0; }
/* The value is stored as a double and cast to the entry's type, so an int getter drops any
   fraction: 2.9 answers 2. */
#define WB_GET1(name, type) \
  int name(Device* d, int a, type* v) { (void)d; *v = (type)Value(#name, a); return 0; }
int CPhidgetMotorControl_create(Device** d) { return Create(d, "CPhidgetMotorControl"); }
/* The shape has to agree with the handler's real signature, as nothing else checks it. "fire
   CPhidgetMotorControl_set_OnVelocityChange_Handler 0 50.5" passes index 0 and 50.5. */
WB_HANDLER(CPhidgetMotorControl_set_OnVelocityChange_Handler, "id")
WB_HANDLER(CPhidgetMotorControl_set_OnInputChange_Handler, "ii")
WB_HANDLER(CPhidgetMotorControl_set_OnSensorUpdate_Handler, "ii")
WB_HANDLER(CPhidgetMotorControl_set_OnEncoderPositionChange_Handler, "iii")
WB_HANDLER(CPhidgetMotorControl_set_OnBackEMFUpdate_Handler, "id")
WB_GET0(CPhidgetMotorControl_getMotorCount, int)
WB_GET1(CPhidgetMotorControl_getVelocity, double)
WB_GET1(CPhidgetMotorControl_getAccelerationMin, double)
WB_GET1(CPhidgetMotorControl_getAccelerationMax, double)
WB_SET2(CPhidgetMotorControl_setVelocity, double, "%g")
WB_SET2(CPhidgetMotorControl_setAcceleration, double, "%g")
WB_SET2(CPhidgetMotorControl_setBraking, double, "%g")
WB_SET2(CPhidgetMotorControl_setEncoderPosition, int, "%d")
WB_GET1(CPhidgetMotorControl_getEncoderPosition, int)
WB_SET2(CPhidgetMotorControl_setBackEMFSensingState, int, "%d")
int CPhidgetAdvancedServo_create(Device** d) { return Create(d, "CPhidgetAdvancedServo"); }
WB_HANDLER(CPhidgetAdvancedServo_set_OnPositionChange_Handler, "id")
WB_HANDLER(CPhidgetAdvancedServo_set_OnVelocityChange_Handler, "id")
WB_GET0(CPhidgetAdvancedServo_getMotorCount, int)
WB_GET1(CPhidgetAdvancedServo_getStopped, int)
WB_SET2(CPhidgetAdvancedServo_setServoType, int, "%d")
WB_GET1(CPhidgetAdvancedServo_getVelocityMin, double)
WB_GET1(CPhidgetAdvancedServo_getVelocityMax, double)
WB_GET1(CPhidgetAdvancedServo_getAccelerationMin, double)
WB_GET1(CPhidgetAdvancedServo_getAccelerationMax, double)
WB_GET1(CPhidgetAdvancedServo_getPositionMin, double)
WB_GET1(CPhidgetAdvancedServo_getPositionMax, double)
WB_SET2(CPhidgetAdvancedServo_setEngaged, int, "%d")
WB_SET2(CPhidgetAdvancedServo_setSpeedRampingOn, int, "%d")
WB_SET2(CPhidgetAdvancedServo_setPosition, double, "%g")
WB_SET2(CPhidgetAdvancedServo_setVelocityLimit, double, "%g")
WB_SET2(CPhidgetAdvancedServo_setAcceleration, double, "%g")
WB_SET2(CPhidgetAdvancedServo_setPositionMin, double, "%g")
WB_SET2(CPhidgetAdvancedServo_setPositionMax, double, "%g")
int CPhidgetStepper_create(Device** d) { return Create(d, "CPhidgetStepper"); }
/* Stepper positions are long long, hence "il" here, against "id" for the servo's position. */
WB_HANDLER(CPhidgetStepper_set_OnPositionChange_Handler, "il")
WB_HANDLER(CPhidgetStepper_set_OnVelocityChange_Handler, "id")
WB_HANDLER(CPhidgetStepper_set_OnInputChange_Handler, "ii")
WB_GET0(CPhidgetStepper_getMotorCount, int)
WB_GET1(CPhidgetStepper_getStopped, int)
WB_GET1(CPhidgetStepper_getCurrentPosition, long long)
WB_GET1(CPhidgetStepper_getVelocity, double)
WB_GET1(CPhidgetStepper_getVelocityMin, double)
WB_GET1(CPhidgetStepper_getVelocityMax, double)
WB_GET1(CPhidgetStepper_getAccelerationMin, double)
WB_GET1(CPhidgetStepper_getAccelerationMax, double)
WB_GET1(CPhidgetStepper_getCurrentMin, double)
WB_GET1(CPhidgetStepper_getCurrentMax, double)
WB_GET1(CPhidgetStepper_getPositionMin, long long)
WB_GET1(CPhidgetStepper_getPositionMax, long long)
WB_SET2(CPhidgetStepper_setEngaged, int, "%d")
WB_SET2(CPhidgetStepper_setTargetPosition, long long, "%lld")
WB_SET2(CPhidgetStepper_setVelocityLimit, double, "%g")
WB_SET2(CPhidgetStepper_setAcceleration, double, "%g")
WB_SET2(CPhidgetStepper_setCurrentLimit, double, "%g")
WB_SET2(CPhidgetStepper_setCurrentPosition, long long, "%lld")
int CPhidgetAnalog_create(Device** d) { return Create(d, "CPhidgetAnalog"); }
WB_SET2(CPhidgetAnalog_setEnabled, int, "%d")
WB_SET2(CPhidgetAnalog_setVoltage, double, "%g")
int CPhidgetLED_create(Device** d) { return Create(d, "CPhidgetLED"); }
WB_GET0(CPhidgetLED_getLEDCount, int)
WB_GET1(CPhidgetLED_getBrightness, double)
WB_SET2(CPhidgetLED_setBrightness, double, "%g")
WB_SET1(CPhidgetLED_setVoltage)
WB_SET1(CPhidgetLED_setCurrentLimit)
int CPhidgetTemperatureSensor_create(Device** d) { return Create(d, "CPhidgetTemperatureSensor"); }
WB_HANDLER(CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler, "id")
WB_SET2(CPhidgetTemperatureSensor_setThermocoupleType, int, "%d")
WB_SET2(CPhidgetTemperatureSensor_setTemperatureChangeTrigger, double, "%g")
WB_GET0(CPhidgetTemperatureSensor_getAmbientTemperature, double)
int CPhidgetAccelerometer_create(Device** d) { return Create(d, "CPhidgetAccelerometer"); }
WB_HANDLER(CPhidgetAccelerometer_set_OnAccelerationChange_Handler, "id")
WB_SET2(CPhidgetAccelerometer_setAccelerationChangeTrigger, double, "%g")
int CPhidgetBridge_create(Device** d) { return Create(d, "CPhidgetBridge"); }
WB_HANDLER(CPhidgetBridge_set_OnBridgeData_Handler, "id")
WB_SET1(CPhidgetBridge_setDataRate)
WB_SET2(CPhidgetBridge_setEnabled, int, "%d")
WB_SET2(CPhidgetBridge_setGain, int, "%d")
int CPhidgetEncoder_create(Device** d) { return Create(d, "CPhidgetEncoder"); }
WB_HANDLER(CPhidgetEncoder_set_OnPositionChange_Handler, "iii")
WB_HANDLER(CPhidgetEncoder_set_OnInputChange_Handler, "ii")
WB_GET0(CPhidgetEncoder_getEncoderCount, int)
WB_GET1(CPhidgetEncoder_getPosition, int)
WB_GET1(CPhidgetEncoder_getIndexPosition, int)
WB_SET2(CPhidgetEncoder_setEnabled, int, "%d")
WB_SET2(CPhidgetEncoder_setPosition, int, "%d")
int CPhidgetFrequencyCounter_create(Device** d) { return Create(d, "CPhidgetFrequencyCounter"); }
WB_HANDLER(CPhidgetFrequencyCounter_set_OnCount_Handler, "iii")
WB_GET1(CPhidgetFrequencyCounter_getFrequency, double)
WB_GET1(CPhidgetFrequencyCounter_getTotalCount, long long)
WB_GET1(CPhidgetFrequencyCounter_getTotalTime, long long)
WB_SET2(CPhidgetFrequencyCounter_setEnabled, int, "%d")
WB_SET2(CPhidgetFrequencyCounter_setFilter, int, "%d")
WB_SET2(CPhidgetFrequencyCounter_setTimeout, int, "%d")
WB_SET1(CPhidgetFrequencyCounter_reset)
int CPhidgetGPS_create(Device** d) { return Create(d, "CPhidgetGPS"); }
/* This handler takes no index, so its three numbers follow the name directly in the fire line. */
WB_HANDLER(CPhidgetGPS_set_OnPositionChange_Handler, "ddd")
WB_HANDLER(CPhidgetGPS_set_OnPositionFixStatusChange_Handler, "i")
WB_GET0(CPhidgetGPS_getHeading, double)
WB_GET0(CPhidgetGPS_getVelocity, double)
int CPhidgetRFID_create(Device** d) { return Create(d, "CPhidgetRFID"); }
/* The tag is a single word of the script line and so cannot contain blanks. */
WB_HANDLER(CPhidgetRFID_set_OnTag2_Handler, "si")
WB_HANDLER(CPhidgetRFID_set_OnTagLost2_Handler, "si")
WB_SET1(CPhidgetRFID_setAntennaOn)
WB_GET0(CPhidgetRFID_getAntennaOn, int)
WB_SET1(CPhidgetRFID_setLEDOn)
WB_SET2(CPhidgetRFID_setOutputState, int, "%d")
