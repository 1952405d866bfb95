/* SDK modules for the checks, one source: -DMODULE_PROBE, -DMODULE_REFUSE, -DMODULE_EMPTY (no
 * pins) or -DMODULE_DOUBLER (with -DEMBED_MODE=n); -DLOG_NAME=\"x\" logs under another name;
 * -DTRIGGER_ON_LINK asks for a trigger at the probe's input 0 when its links change.
 * Every call of WbSdkMain is appended to the file that $WBSDK_TEST_LOG names, one line
 * "NAME OPCODE[:EVENT]", so a check reads which opcodes reached the library and in what order. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "components/devices/sdk/WbSdk.h"

#ifndef EMBED_MODE
#define EMBED_MODE 0
#endif

#if defined(LOG_NAME)
#define NAME LOG_NAME
#elif defined(MODULE_PROBE)
#define NAME "probe"
#elif defined(MODULE_REFUSE)
#define NAME "refuse"
#elif defined(MODULE_EMPTY)
#define NAME "empty"
#else
#define NAME "doubler"
#endif

/* The file is opened and closed for each call, so a line is already written out when the call it
   names goes on to fail. Without the variable, or when the file can't be opened, the call goes
   unlogged and the module behaves the same. */
static void Log(int opcode, const void* argument) {
  const char* path = getenv("WBSDK_TEST_LOG");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  /* What the argument points to depends on the opcode, so it is read only for the two opcodes that
     add a suffix. */
  if (opcode == WB_SDK_OP_EVENT)
    fprintf(f, "%s %d:%d\n", NAME, opcode, ((const WbSdkInstanceInfo*)argument)->event);
  else if (opcode == WB_SDK_OP_PROCESS)
    fprintf(f, "%s %d:%u\n", NAME, opcode, ((const WbSdkProcessInfo*)argument)->counter);
  else
    fprintf(f, "%s %d\n", NAME, opcode);
  fclose(f);
}

/* The size less one cuts an overlong text and leaves the field's last byte unwritten, so the
   terminator of such a text has to come from the caller's memory. */
static void Pin(WbSdkPinInfo* pin, uint32_t type, const char* name, const char* help) {
  pin->connectorType = type;
  strncpy(pin->name, name, sizeof pin->name - 1);
  strncpy(pin->help, help, sizeof pin->help - 1);
}

/* The first two fields are the 8 bytes that get saved and restored as they lie in memory, so they
   must stay first and keep their sizes. */
typedef struct Instance {
  uint32_t count;      /* triggers at input 0, plus the saved count */
  uint32_t generation; /* instances this state has passed through */
  /* Outside the saved bytes, so it starts at 0 in every new instance. */
  int32_t ticks;
} Instance;

static bool Describe(WbSdkModuleInfo* info) {
  info->embedMode = EMBED_MODE;
  strcpy(info->name, NAME);
  strcpy(info->description, "a module of the checks");
  strcpy(info->caption, NAME);
#if defined(MODULE_PROBE)
  /* These counts must agree with the indices that Pins fills and Event reads and writes. */
  info->inputCount = 3;
  info->outputCount = 6;
  info->timerPeriodMs = 100;
#elif defined(MODULE_EMPTY)
  info->inputCount = 0;
  info->outputCount = 0;
#else
  info->inputCount = 1;
  info->outputCount = 1;
#endif
  return true;
}

static bool Pins(WbSdkPinArrays* pins) {
#if defined(MODULE_PROBE)
  Pin(&pins->inputs[0], 2, "x", "a number");
  Pin(&pins->inputs[1], 1, "s", "a text");
  Pin(&pins->inputs[2], 4, "m", "MIDI, which has no value for a module");
#ifdef TRIGGER_ON_LINK
  pins->inputs[0].triggerOnLink = 1;
#endif
  Pin(&pins->outputs[0], 2, "y", "twice x");
  Pin(&pins->outputs[1], 1, "echo", "s with !");
  Pin(&pins->outputs[2], 15, "same", "two reads of s gave one pointer");
  Pin(&pins->outputs[3], 3, "count", "triggers at x and the saved count");
  Pin(&pins->outputs[4], 3, "ticks", "timer events");
  Pin(&pins->outputs[5], 15, "none", "reading m gave no pointer");
#elif defined(MODULE_EMPTY)
  /* Having declared no pins, this module accepts only null arrays and answers false to anything
     else. */
  if (pins->inputs || pins->outputs) return false;
#else
  Pin(&pins->inputs[0], 6, "in", "a stream");
  Pin(&pins->outputs[0], 6, "out", "twice the stream");
#endif
  return true;
}

static void Event(WbSdkInstanceInfo* info) {
  Instance* self = (Instance*)info->instance;
#if defined(MODULE_PROBE)
  if (info->event == 0) {
    const float* x = (const float*)info->input(info->context, 0);
    const char* s1 = (const char*)info->input(info->context, 1);
    const char* s2 = (const char*)info->input(info->context, 1);
    /* An x of 3 gives 6; a null pointer gives -1. */
    float y = x ? 2 * *x : -1;
    char echo[256];
    snprintf(echo, sizeof echo, "%s!", s1 ? s1 : "(none)");
    /* Compares the addresses of the two reads, not their characters; a missing text gives 0. */
    uint8_t same = s1 && s1 == s2;
    /* Counts before sending, so an instance restored with 4 sends 5 at its first trigger. */
    int32_t count = (int32_t)++self->count;
    uint8_t none = info->input(info->context, 2) == NULL;
    info->output(info->context, 0, &y);
    info->output(info->context, 1, echo);
    info->output(info->context, 2, &same);
    info->output(info->context, 3, &count);
    info->output(info->context, 5, &none);
  } else if (info->event == WB_SDK_EVENT_TIMER) {
    /* Output 4 is written only here; a trigger at input 0 leaves it alone. */
    ++self->ticks;
    info->output(info->context, 4, &self->ticks);
  }
#else
  (void)self;
#endif
}

static void Process(WbSdkProcessInfo* info) {
#if defined(MODULE_DOUBLER)
  for (uint32_t i = 0; i < info->counter; ++i) info->outputs[0][i] = 2 * info->inputs[0][i];
#else
  (void)info;
#endif
}

WB_SDK_EXPORT bool WbSdkMain(int opcode, void* argument) {
  /* Logged before the dispatch, so calls answered with false and unknown opcodes appear too. */
  Log(opcode, argument);
  switch (opcode) {
    case WB_SDK_OP_INIT:
#if defined(MODULE_REFUSE)
      return false;
#else
      return true;
#endif
    case WB_SDK_OP_GET_MODULE_INFO: return Describe((WbSdkModuleInfo*)argument);
    case WB_SDK_OP_GET_PIN_INFO: return Pins((WbSdkPinArrays*)argument);
    case WB_SDK_OP_CREATE_INSTANCE: {
      WbSdkCreateInfo* create = (WbSdkCreateInfo*)argument;
      Instance* self = (Instance*)calloc(1, sizeof(Instance));
      if (!self) return false;
      /* A state of any other size is ignored and the zeros from calloc stand. A fresh instance
         ends with generation 1, one restored from it with 2. */
      if (create->state && create->stateSize == 8) memcpy(self, create->state, 8);
      ++self->generation;
      create->instance = self;
      return true;
    }
    /* Here the argument is the instance itself, not a struct that holds it. */
    case WB_SDK_OP_DESTROY_INSTANCE: free(argument); return true;
    /* The same 8 as in the create and get-state cases; all three must change together. */
    case WB_SDK_OP_GET_STATE_SIZE: ((WbSdkStateSize*)argument)->stateSize = 8; return true;
    case WB_SDK_OP_GET_STATE: {
      WbSdkState* state = (WbSdkState*)argument;
      memcpy(state->buffer, state->instance, 8);
      return true;
    }
    case WB_SDK_OP_EVENT: Event((WbSdkInstanceInfo*)argument); return true;
    case WB_SDK_OP_PROCESS: Process((WbSdkProcessInfo*)argument); return true;
    default: return true;
  }
}
