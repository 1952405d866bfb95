// The entry points of the Phidgets 2.1 C library that the Phidgets components call, resolved
// once per process from the library the device-library table names (libphidget21.so.0). Handles
// are the library's opaque objects; every call answers the library's result code, which the
// components do not examine. Callbacks run on the library's own threads.
#pragma once

#include <cstdint>

namespace wb::phidgets {

using Handle = void*;

// The spatial board's sample record, as the library passes it (80 bytes).
struct SpatialData {
  double acceleration[3];
  double angularRate[3];
  double magneticField[3];
  int32_t seconds;
  int32_t microseconds;
};
static_assert(sizeof(SpatialData) == 80);

// The infrared board's code description (176 bytes in 44 four-byte places).
struct IRCodeInfo {
  int32_t bitCount;
  int32_t encoding;
  int32_t lengthKind;
  int32_t gap;
  int32_t trail;
  int32_t header[2];
  int32_t one[2];
  int32_t zero[2];
  int32_t repeat[26];  // ends at the first 0
  int32_t minRepeat;
  unsigned char toggleMask[16];
  int32_t carrierFrequency;
  int32_t dutyCycle;
};
static_assert(sizeof(IRCodeInfo) == 176);

using AttachFn = int (*)(Handle, void* user);
using IndexValueFn = int (*)(Handle, void* user, int index, int value);
using SpatialFn = int (*)(Handle, void* user, SpatialData** samples, int count);
using IRCodeFn = int (*)(Handle, void* user, unsigned char* data, int length, int bitCount, int repeat);
using IRLearnFn = int (*)(Handle, void* user, unsigned char* data, int length, IRCodeInfo* info);

#define WB_PHIDGETS_ENTRIES(X)                                                                     \
  X(CPhidget_open, (Handle, int))                                                                  \
  X(CPhidget_openRemote, (Handle, int, const char*, const char*))                                  \
  X(CPhidget_openRemoteIP, (Handle, int, const char*, int, const char*))                           \
  X(CPhidget_close, (Handle))                                                                      \
  X(CPhidget_delete, (Handle))                                                                     \
  X(CPhidget_set_OnAttach_Handler, (Handle, AttachFn, void*))                                      \
  X(CPhidget_set_OnDetach_Handler, (Handle, AttachFn, void*))                                      \
  X(CPhidget_getDeviceID, (Handle, int*))                                                          \
  X(CPhidgetInterfaceKit_create, (Handle*))                                                        \
  X(CPhidgetInterfaceKit_set_OnSensorChange_Handler, (Handle, IndexValueFn, void*))                \
  X(CPhidgetInterfaceKit_set_OnInputChange_Handler, (Handle, IndexValueFn, void*))                 \
  X(CPhidgetInterfaceKit_setOutputState, (Handle, int, int))                                       \
  X(CPhidgetInterfaceKit_setSensorChangeTrigger, (Handle, int, int))                               \
  X(CPhidgetTextLCD_create, (Handle*))                                                             \
  X(CPhidgetTextLCD_setDisplayString, (Handle, int, char*))                                        \
  X(CPhidgetTextLCD_setDisplayCharacter, (Handle, int, int, unsigned char))                        \
  X(CPhidgetTextLCD_setCursorOn, (Handle, int))                                                    \
  X(CPhidgetTextLCD_setCursorBlink, (Handle, int))                                                 \
  X(CPhidgetTextLCD_setBacklight, (Handle, int))                                                   \
  X(CPhidgetTextLCD_setContrast, (Handle, int))                                                    \
  X(CPhidgetTextLCD_setBrightness, (Handle, int))                                                  \
  X(CPhidgetTextLCD_setScreen, (Handle, int))                                                      \
  X(CPhidgetTextLCD_setScreenSize, (Handle, int))                                                  \
  X(CPhidgetSpatial_create, (Handle*))                                                             \
  X(CPhidgetSpatial_set_OnSpatialData_Handler, (Handle, SpatialFn, void*))                         \
  X(CPhidgetSpatial_setDataRate, (Handle, int))                                                    \
  X(CPhidgetSpatial_zeroGyro, (Handle))                                                            \
  X(CPhidgetSpatial_getAccelerationAxisCount, (Handle, int*))                                      \
  X(CPhidgetSpatial_getGyroAxisCount, (Handle, int*))                                              \
  X(CPhidgetSpatial_getCompassAxisCount, (Handle, int*))                                           \
  X(CPhidgetIR_create, (Handle*))                                                                  \
  X(CPhidgetIR_set_OnCode_Handler, (Handle, IRCodeFn, void*))                                      \
  X(CPhidgetIR_set_OnLearn_Handler, (Handle, IRLearnFn, void*))                                    \
  X(CPhidgetIR_Transmit, (Handle, unsigned char*, IRCodeInfo*))

struct Api {
#define WB_PHIDGETS_SLOT(name, params) int(*name) params;
  WB_PHIDGETS_ENTRIES(WB_PHIDGETS_SLOT)
#undef WB_PHIDGETS_SLOT
};

// The entry points, or null when the library or any entry is missing; then the family's message
// shows (when `show`), at most once per process.
const Api* GetApi(bool show = true);

}  // namespace wb::phidgets
