/* WbSdk.h: the binary interface between Wirebench and an SDK module library.
 *
 * A module library is an ELF shared object named NAME.wb64 (NAME.wb32 for a 32-bit host) that
 * exports one function with C linkage:
 *
 *     WB_SDK_EXPORT bool WbSdkMain(int opcode, void* argument);
 *
 * The host calls it with the opcodes below; each record that crosses the boundary is laid out
 * exactly as declared here, in both builds (pointer fields are 8 bytes on x86-64 and 4 on x86;
 * the static assertions at the end hold the offsets). Every record that the host passes by
 * pointer ends with 256 reserved bytes that the host neither sets nor reads. Texts are
 * NUL-terminated ANSI and end inside their field.
 *
 * WbSdkMain and the three callbacks of WbSdkInstanceInfo are called on whatever thread the host
 * is on: an instance may receive WB_SDK_OP_EVENT on one thread while WB_SDK_OP_PROCESS runs on the
 * audio thread (the host delivers the events of one component one at a time).
 *
 * This header is plain C (C11 or later, or C++11 or later); it needs only the compiler's own <stdint.h>,
 * <stddef.h> and <stdbool.h>.
 */
#ifndef WB_SDK_H
#define WB_SDK_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
#define WB_SDK_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define WB_SDK_EXPORT __attribute__((visibility("default")))
#endif

/* The opcodes of WbSdkMain and their arguments. */
enum WbSdkOpcode {
  WB_SDK_OP_INIT = 0,              /* null; false: the library is not a module */
  WB_SDK_OP_UNLOAD = 1,            /* null; sent once before the library is freed, only after INIT succeeded */
  WB_SDK_OP_GET_MODULE_INFO = 2,   /* WbSdkModuleInfo* (zero-filled by the host) */
  WB_SDK_OP_GET_PIN_INFO = 3,      /* WbSdkPinArrays* (both arrays zero-filled; null when a count is 0) */
  WB_SDK_OP_CREATE_INSTANCE = 4,   /* WbSdkCreateInfo*: write the instance handle */
  WB_SDK_OP_DESTROY_INSTANCE = 5,  /* the instance handle itself, in place of the pointer */
  WB_SDK_OP_GET_STATE_SIZE = 6,    /* WbSdkStateSize* */
  WB_SDK_OP_GET_STATE = 7,         /* WbSdkState*: fill the buffer (of the size just reported) */
  WB_SDK_OP_EVENT = 8,             /* WbSdkInstanceInfo* of the instance (its event code says what happened) */
  WB_SDK_OP_PROCESS = 9            /* WbSdkProcessInfo* of the instance, after every rendered block */
};

/* Event codes of WB_SDK_OP_EVENT besides an input index (0, 1, ...) that received a trigger. */
enum WbSdkEventCode {
  WB_SDK_EVENT_TIMER = -1,
  WB_SDK_EVENT_AFTER_LOAD = -2,
  WB_SDK_EVENT_START_UP = -3,
  WB_SDK_EVENT_REFRESH = -4 /* after every -2 and -3, and on sample-rate and host-transport changes */
};

/* Embedding modes (WbSdkModuleInfo.embedMode): how an exported product carries the library. */
enum WbSdkEmbedMode {
  WB_SDK_EMBED_IN_MEMORY = 0, /* loaded from memory at the product's start-up */
  WB_SDK_EMBED_AS_FILE = 1,   /* written to the product's temporary folder and loaded from there */
  WB_SDK_EMBED_NEVER = 2      /* not carried; the export names the module as missing */
};

typedef struct WbSdkModuleInfo {
  uint32_t userData;      /* 0: not read by the host */
  uint32_t embedMode;     /* 4: WbSdkEmbedMode */
  char name[128];         /* 8: the component's name */
  char description[256];  /* 136: the component's help text */
  char caption[32];       /* 392: the symbol's title */
  uint32_t inputCount;    /* 424 */
  uint32_t outputCount;   /* 428 */
  uint32_t timerPeriodMs; /* 432: 0 = no timer events */
  uint8_t reserved[256];  /* 436 */
} WbSdkModuleInfo;

typedef struct WbSdkPinInfo {
  uint32_t connectorType; /* 0: the connector type number (1 String, 2 Float, 3 Int, 6 Mono ...) */
  char name[16];          /* 4 */
  char help[64];          /* 20 */
  uint8_t triggerOnLink;  /* 84: inputs: a trigger arrives on this input when its links change */
  uint8_t padding[3];     /* 85 */
  uint8_t reserved[256];  /* 88 */
} WbSdkPinInfo;

typedef struct WbSdkPinArrays {
  WbSdkPinInfo* inputs;  /* 0: inputCount records */
  WbSdkPinInfo* outputs; /* 8 / 4: outputCount records */
  uint8_t reserved[256];
} WbSdkPinArrays;

typedef struct WbSdkCreateInfo {
  void* instance;     /* 0: written by the module */
  uint32_t stateSize; /* 8 / 4: 0 for a fresh instance */
  const void* state;  /* 16 / 8: the bytes the module gave on WB_SDK_OP_GET_STATE, or null */
  uint8_t reserved[256];
} WbSdkCreateInfo;

typedef struct WbSdkStateSize {
  void* instance;     /* 0 */
  uint32_t stateSize; /* 8 / 4: written by the module */
  uint8_t reserved[256];
} WbSdkStateSize;

typedef struct WbSdkState {
  void* instance; /* 0 */
  void* buffer;   /* 8 / 4: exactly the size the module reported */
  uint8_t reserved[256];
} WbSdkState;

typedef struct WbSdkHostInfo {
  float sampleRate;       /* 0 */
  float tempo;            /* 4: beats per minute */
  float numerator;        /* 8 */
  float denominator;      /* 12 */
  uint8_t playing;        /* 16: 1 while the host transport plays */
  uint8_t offline;        /* 17: 1 while the host renders offline */
  uint8_t reserved[256];  /* 18 */
} WbSdkHostInfo;

typedef struct WbSdkBlockInfo {
  float positionBeats; /* 0 */
  float barStartBeats; /* 4 */
  uint8_t reserved[256];
} WbSdkBlockInfo;

/* The payload of an input (see the value records below), or null. */
typedef const void* (*WbSdkInputCallback)(void* context, int input);
/* Sets an output from a payload (null gives the type's default) and triggers it. */
typedef void (*WbSdkOutputCallback)(void* context, int output, const void* payload);
typedef WbSdkHostInfo* (*WbSdkHostInfoCallback)(void* context);

typedef struct WbSdkInstanceInfo {
  void* instance;                  /* 0 */
  void* context;                   /* 8 / 4: first argument of the callbacks */
  WbSdkInputCallback input;        /* 16 / 8 */
  WbSdkOutputCallback output;      /* 24 / 12 */
  WbSdkHostInfoCallback hostInfo;  /* 32 / 16 */
  int32_t event;                   /* 40 / 20: an input index or a WbSdkEventCode */
  uint8_t reserved[256];           /* 44 / 24 */
} WbSdkInstanceInfo;

/* Stream pins: each rendered sample the host writes the four lanes of every stream input into its
 * buffer at float index `counter` (then counter += 4) and plays the four lanes at the same index
 * of every stream output buffer. After the block, WB_SDK_OP_PROCESS hands `counter` floats of each
 * input; the module writes as many into each output from the start, heard during the next block. */
typedef struct WbSdkProcessInfo {
  void* instance;             /* 0 */
  uint32_t counter;           /* 8 / 4: floats written into each stream buffer (4 per sample) */
  float** inputs;             /* 16 / 8: one buffer per stream input, in pin order */
  float** outputs;            /* 24 / 12: one buffer per stream output, in pin order */
  WbSdkHostInfo* hostInfo;    /* 32 / 16 */
  WbSdkBlockInfo* blockInfo;  /* 40 / 20 */
  uint8_t reserved[256];      /* 48 / 24 */
} WbSdkProcessInfo;

/* Value payloads. A String input is the pointer to its characters; Float, Int, Boolean (one byte)
 * and Colour (a 32-bit ARGB word) point at the value itself. */
typedef struct WbSdkPoint {
  float x, y;
} WbSdkPoint;

typedef struct WbSdkArea {
  float x, y, width, height;
} WbSdkArea;

typedef struct WbSdkFloatArray {
  uint32_t count;
  float* items;
} WbSdkFloatArray;

typedef struct WbSdkIntArray {
  uint32_t count;
  int32_t* items;
} WbSdkIntArray;

typedef struct WbSdkPointArray {
  uint32_t count;
  WbSdkPoint* items;
} WbSdkPointArray;

typedef struct WbSdkStringArray {
  uint32_t count;
  char** items;
} WbSdkStringArray;

/* 32 bits per pixel, ARGB, rows from the top. */
typedef struct WbSdkBitmap {
  uint32_t width;
  uint32_t height;
  int32_t stride;
  uint8_t* pixels;
} WbSdkBitmap;

typedef bool (*WbSdkMainFunction)(int opcode, void* argument);

/* --- the layout, held in both builds --- */
#ifdef __cplusplus
#define WB_SDK_ASSERT(condition, text) static_assert(condition, text)
#else
#define WB_SDK_ASSERT(condition, text) _Static_assert(condition, text)
#endif
#define WB_SDK_AT(type, field, at64, at32) \
  WB_SDK_ASSERT(offsetof(type, field) == (sizeof(void*) == 8 ? (at64) : (at32)), #type "." #field)
#define WB_SDK_SIZE(type, size64, size32) \
  WB_SDK_ASSERT(sizeof(type) == (sizeof(void*) == 8 ? (size64) : (size32)), "size of " #type)

WB_SDK_ASSERT(sizeof(void*) == 8 || sizeof(void*) == 4, "a 32-bit or 64-bit build");
WB_SDK_AT(WbSdkModuleInfo, embedMode, 4, 4);
WB_SDK_AT(WbSdkModuleInfo, name, 8, 8);
WB_SDK_AT(WbSdkModuleInfo, description, 136, 136);
WB_SDK_AT(WbSdkModuleInfo, caption, 392, 392);
WB_SDK_AT(WbSdkModuleInfo, inputCount, 424, 424);
WB_SDK_AT(WbSdkModuleInfo, outputCount, 428, 428);
WB_SDK_AT(WbSdkModuleInfo, timerPeriodMs, 432, 432);
WB_SDK_AT(WbSdkModuleInfo, reserved, 436, 436);
WB_SDK_SIZE(WbSdkModuleInfo, 692, 692);
WB_SDK_AT(WbSdkPinInfo, name, 4, 4);
WB_SDK_AT(WbSdkPinInfo, help, 20, 20);
WB_SDK_AT(WbSdkPinInfo, triggerOnLink, 84, 84);
WB_SDK_AT(WbSdkPinInfo, reserved, 88, 88);
WB_SDK_SIZE(WbSdkPinInfo, 344, 344);
WB_SDK_AT(WbSdkPinArrays, outputs, 8, 4);
WB_SDK_AT(WbSdkPinArrays, reserved, 16, 8);
WB_SDK_AT(WbSdkCreateInfo, stateSize, 8, 4);
WB_SDK_AT(WbSdkCreateInfo, state, 16, 8);
WB_SDK_AT(WbSdkCreateInfo, reserved, 24, 12);
WB_SDK_AT(WbSdkStateSize, stateSize, 8, 4);
WB_SDK_AT(WbSdkStateSize, reserved, 12, 8);
WB_SDK_AT(WbSdkState, buffer, 8, 4);
WB_SDK_AT(WbSdkState, reserved, 16, 8);
WB_SDK_AT(WbSdkHostInfo, tempo, 4, 4);
WB_SDK_AT(WbSdkHostInfo, numerator, 8, 8);
WB_SDK_AT(WbSdkHostInfo, denominator, 12, 12);
WB_SDK_AT(WbSdkHostInfo, playing, 16, 16);
WB_SDK_AT(WbSdkHostInfo, offline, 17, 17);
WB_SDK_AT(WbSdkHostInfo, reserved, 18, 18);
WB_SDK_SIZE(WbSdkHostInfo, 276, 276);
WB_SDK_AT(WbSdkBlockInfo, barStartBeats, 4, 4);
WB_SDK_SIZE(WbSdkBlockInfo, 264, 264);
WB_SDK_AT(WbSdkInstanceInfo, context, 8, 4);
WB_SDK_AT(WbSdkInstanceInfo, input, 16, 8);
WB_SDK_AT(WbSdkInstanceInfo, output, 24, 12);
WB_SDK_AT(WbSdkInstanceInfo, hostInfo, 32, 16);
WB_SDK_AT(WbSdkInstanceInfo, event, 40, 20);
WB_SDK_AT(WbSdkInstanceInfo, reserved, 44, 24);
WB_SDK_SIZE(WbSdkInstanceInfo, 304, 280);
WB_SDK_AT(WbSdkProcessInfo, counter, 8, 4);
WB_SDK_AT(WbSdkProcessInfo, inputs, 16, 8);
WB_SDK_AT(WbSdkProcessInfo, outputs, 24, 12);
WB_SDK_AT(WbSdkProcessInfo, hostInfo, 32, 16);
WB_SDK_AT(WbSdkProcessInfo, blockInfo, 40, 20);
WB_SDK_AT(WbSdkProcessInfo, reserved, 48, 24);
WB_SDK_SIZE(WbSdkProcessInfo, 304, 280);
WB_SDK_SIZE(WbSdkPoint, 8, 8);
WB_SDK_SIZE(WbSdkArea, 16, 16);
WB_SDK_AT(WbSdkFloatArray, items, 8, 4);
WB_SDK_AT(WbSdkIntArray, items, 8, 4);
WB_SDK_AT(WbSdkPointArray, items, 8, 4);
WB_SDK_AT(WbSdkStringArray, items, 8, 4);
WB_SDK_AT(WbSdkBitmap, stride, 8, 8);
WB_SDK_AT(WbSdkBitmap, pixels, 16, 12);

#endif /* WB_SDK_H */
