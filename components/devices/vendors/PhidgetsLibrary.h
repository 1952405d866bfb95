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
  // Acceleration in g. The library fills this record, so the order and types of the fields must
  // match its own: three 8-byte doubles take bytes 0 to 23, and a float here would shift all that
  // follows.
  double acceleration[3];
  // Bytes 24 to 47, in degrees per second. The array has three places whatever the board, and
  // CPhidgetSpatial_getGyroAxisCount tells how many axes the board has.
  double angularRate[3];
  // Bytes 48 to 71, in gauss. CPhidgetSpatial_getCompassAxisCount gives the number of axes here,
  // as the gyro's count does for the array above.
  double magneticField[3];
  // The sample's time in whole seconds, bytes 72 to 75. Widen it to 64 bits before turning it into
  // microseconds: in 32 bits, times 1000000 overflows beyond 2147 seconds.
  int32_t seconds;
  // The part of the time below a second, to be added to seconds: 12 and 250000 mean 12.25 s. It
  // ends at byte 80, a multiple of the doubles' eight, so no padding follows.
  int32_t microseconds;
};
// Nine doubles and two four-byte integers: 9 * 8 + 2 * 4 = 80. The check catches an added, dropped
// or widened field, but not two swapped fields of the same type.
static_assert(sizeof(SpatialData) == 80);

// The infrared board's code description (176 bytes in 44 four-byte places).
struct IRCodeInfo {
  // Bits in the code. CPhidgetIR_Transmit takes the data without a length, so this count alone
  // says how much of it belongs to the code: 32 bits are 4 bytes, and 12 bits need 2.
  int32_t bitCount;
  // The library's number for the way bits are told apart by pulses and spaces. A plain int32_t
  // keeps it at four bytes, as the layout needs.
  int32_t encoding;
  // The library's number for constant or variable code length. It is a kind and not a count; the
  // count of bits is bitCount.
  int32_t lengthKind;
  // Microseconds of silence between one sending of the code and the next. This and the other times
  // of the record are whole numbers, not floating point.
  int32_t gap;
  // The pulse that closes the code, in microseconds, at bytes 16 to 19.
  int32_t trail;
  // The pulse and then the space that come before the first bit, in microseconds. In the common
  // NEC remote code they are 9000 and 4500.
  int32_t header[2];
  // Pulse and space of a 1 bit, in the same order and unit as the header. For NEC these are about
  // 560 and 1690.
  int32_t one[2];
  // Pulse and space of a 0 bit, for NEC about 560 and 560. There only the space differs from a 1
  // bit, so swapping one and zero would invert every bit sent.
  int32_t zero[2];
  // Pulses and spaces in turn, in microseconds, for remotes that send a shorter signal while a key
  // is held. It fills bytes 44 to 147. A loop looking for the closing 0 should also stop after 26
  // places, or a full array would lead it on into minRepeat.
  int32_t repeat[26];  // ends at the first 0
  // The least number of times the code is to be sent, a count among fields that are mostly times.
  // It sits at bytes 148 to 151.
  int32_t minRepeat;
  // Marks the code's bits that change from one key press to the next, with room for 16 * 8 = 128
  // bits. It fills bytes 152 to 167; as 16 is a multiple of four, carrierFrequency follows without
  // padding.
  unsigned char toggleMask[16];
  // In hertz, not kilohertz: the usual 38 kHz remote is 38000 here.
  int32_t carrierFrequency;
  // Share of each carrier period in which the light is on, in percent. It is the last of the 44
  // places, bytes 172 to 175.
  int32_t dutyCycle;
};
// In four-byte places: 5 single fields, 6 for the three pairs, 26 for repeat, 1 for minRepeat, 4
// for toggleMask and 2 at the end make 44, and 44 * 4 = 176. Since nearly all fields are int32_t,
// a wrong order would still pass, so compare it with the library's own record after any change.
static_assert(sizeof(IRCodeInfo) == 176);

using AttachFn = int (*)(Handle, void* user);
using IndexValueFn = int (*)(Handle, void* user, int index, int value);
using SpatialFn = int (*)(Handle, void* user, SpatialData** samples, int count);
using IRCodeFn = int (*)(Handle, void* user, unsigned char* data, int length, int bitCount, int repeat);
using IRLearnFn = int (*)(Handle, void* user, unsigned char* data, int length, IRCodeInfo* info);
using IndexDoubleFn = int (*)(Handle, void* user, int index, double value);
using IndexInt64Fn = int (*)(Handle, void* user, int index, long long value);
using EncoderFn = int (*)(Handle, void* user, int index, int time, int change);
using PositionFn = int (*)(Handle, void* user, double latitude, double longitude, double altitude);
using StatusFn = int (*)(Handle, void* user, int status);
using TagFn = int (*)(Handle, void* user, char* tag, int protocol);

// Each entry gives a function's name and its parameters. A handle starts with a create call of its
// device kind, which takes a Handle* to fill in; the other calls take the handle itself. Set the
// handlers before opening, so that no attach event is lost, then close before deleting. The void*
// given with a handler comes back as the callback's user argument on a library thread, so what it
// points to must live as long as callbacks can come. Each line but the last needs its backslash,
// and a // comment inside would swallow the entries after it.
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
  X(CPhidgetIR_Transmit, (Handle, unsigned char*, IRCodeInfo*))                                 \
  X(CPhidgetMotorControl_create, (Handle*))                                                        \
  X(CPhidgetMotorControl_set_OnVelocityChange_Handler, (Handle, IndexDoubleFn, void*))             \
  X(CPhidgetMotorControl_set_OnInputChange_Handler, (Handle, IndexValueFn, void*))                 \
  X(CPhidgetMotorControl_set_OnSensorUpdate_Handler, (Handle, IndexValueFn, void*))                \
  X(CPhidgetMotorControl_set_OnEncoderPositionChange_Handler, (Handle, EncoderFn, void*))          \
  X(CPhidgetMotorControl_set_OnBackEMFUpdate_Handler, (Handle, IndexDoubleFn, void*))              \
  X(CPhidgetMotorControl_getMotorCount, (Handle, int*))                                            \
  X(CPhidgetMotorControl_getVelocity, (Handle, int, double*))                                      \
  X(CPhidgetMotorControl_getAccelerationMin, (Handle, int, double*))                               \
  X(CPhidgetMotorControl_getAccelerationMax, (Handle, int, double*))                               \
  X(CPhidgetMotorControl_setVelocity, (Handle, int, double))                                       \
  X(CPhidgetMotorControl_setAcceleration, (Handle, int, double))                                   \
  X(CPhidgetMotorControl_setBraking, (Handle, int, double))                                        \
  X(CPhidgetMotorControl_setEncoderPosition, (Handle, int, int))                                   \
  X(CPhidgetMotorControl_getEncoderPosition, (Handle, int, int*))                                  \
  X(CPhidgetMotorControl_setBackEMFSensingState, (Handle, int, int))                               \
  X(CPhidgetAdvancedServo_create, (Handle*))                                                       \
  X(CPhidgetAdvancedServo_set_OnPositionChange_Handler, (Handle, IndexDoubleFn, void*))            \
  X(CPhidgetAdvancedServo_set_OnVelocityChange_Handler, (Handle, IndexDoubleFn, void*))            \
  X(CPhidgetAdvancedServo_getMotorCount, (Handle, int*))                                           \
  X(CPhidgetAdvancedServo_getStopped, (Handle, int, int*))                                         \
  X(CPhidgetAdvancedServo_setServoType, (Handle, int, int))                                        \
  X(CPhidgetAdvancedServo_getVelocityMin, (Handle, int, double*))                                  \
  X(CPhidgetAdvancedServo_getVelocityMax, (Handle, int, double*))                                  \
  X(CPhidgetAdvancedServo_getAccelerationMin, (Handle, int, double*))                              \
  X(CPhidgetAdvancedServo_getAccelerationMax, (Handle, int, double*))                              \
  X(CPhidgetAdvancedServo_getPositionMin, (Handle, int, double*))                                  \
  X(CPhidgetAdvancedServo_getPositionMax, (Handle, int, double*))                                  \
  X(CPhidgetAdvancedServo_setEngaged, (Handle, int, int))                                          \
  X(CPhidgetAdvancedServo_setSpeedRampingOn, (Handle, int, int))                                   \
  X(CPhidgetAdvancedServo_setPosition, (Handle, int, double))                                      \
  X(CPhidgetAdvancedServo_setVelocityLimit, (Handle, int, double))                                 \
  X(CPhidgetAdvancedServo_setAcceleration, (Handle, int, double))                                  \
  X(CPhidgetAdvancedServo_setPositionMin, (Handle, int, double))                                   \
  X(CPhidgetAdvancedServo_setPositionMax, (Handle, int, double))                                   \
  X(CPhidgetStepper_create, (Handle*))                                                             \
  X(CPhidgetStepper_set_OnPositionChange_Handler, (Handle, IndexInt64Fn, void*))                   \
  X(CPhidgetStepper_set_OnVelocityChange_Handler, (Handle, IndexDoubleFn, void*))                  \
  X(CPhidgetStepper_set_OnInputChange_Handler, (Handle, IndexValueFn, void*))                      \
  X(CPhidgetStepper_getMotorCount, (Handle, int*))                                                 \
  X(CPhidgetStepper_getStopped, (Handle, int, int*))                                               \
  X(CPhidgetStepper_getCurrentPosition, (Handle, int, long long*))                                 \
  X(CPhidgetStepper_getVelocity, (Handle, int, double*))                                           \
  X(CPhidgetStepper_getVelocityMin, (Handle, int, double*))                                        \
  X(CPhidgetStepper_getVelocityMax, (Handle, int, double*))                                        \
  X(CPhidgetStepper_getAccelerationMin, (Handle, int, double*))                                    \
  X(CPhidgetStepper_getAccelerationMax, (Handle, int, double*))                                    \
  X(CPhidgetStepper_getCurrentMin, (Handle, int, double*))                                         \
  X(CPhidgetStepper_getCurrentMax, (Handle, int, double*))                                         \
  X(CPhidgetStepper_getPositionMin, (Handle, int, long long*))                                     \
  X(CPhidgetStepper_getPositionMax, (Handle, int, long long*))                                     \
  X(CPhidgetStepper_setEngaged, (Handle, int, int))                                                \
  X(CPhidgetStepper_setTargetPosition, (Handle, int, long long))                                   \
  X(CPhidgetStepper_setVelocityLimit, (Handle, int, double))                                       \
  X(CPhidgetStepper_setAcceleration, (Handle, int, double))                                        \
  X(CPhidgetStepper_setCurrentLimit, (Handle, int, double))                                        \
  X(CPhidgetStepper_setCurrentPosition, (Handle, int, long long))                                  \
  X(CPhidgetAnalog_create, (Handle*))                                                              \
  X(CPhidgetAnalog_setEnabled, (Handle, int, int))                                                 \
  X(CPhidgetAnalog_setVoltage, (Handle, int, double))                                              \
  X(CPhidgetLED_create, (Handle*))                                                                 \
  X(CPhidgetLED_getLEDCount, (Handle, int*))                                                       \
  X(CPhidgetLED_getBrightness, (Handle, int, double*))                                             \
  X(CPhidgetLED_setBrightness, (Handle, int, double))                                              \
  X(CPhidgetLED_setVoltage, (Handle, int))                                                         \
  X(CPhidgetLED_setCurrentLimit, (Handle, int))                                                    \
  X(CPhidgetTemperatureSensor_create, (Handle*))                                                   \
  X(CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler, (Handle, IndexDoubleFn, void*))     \
  X(CPhidgetTemperatureSensor_setThermocoupleType, (Handle, int, int))                             \
  X(CPhidgetTemperatureSensor_setTemperatureChangeTrigger, (Handle, int, double))                  \
  X(CPhidgetTemperatureSensor_getAmbientTemperature, (Handle, double*))                            \
  X(CPhidgetAccelerometer_create, (Handle*))                                                       \
  X(CPhidgetAccelerometer_set_OnAccelerationChange_Handler, (Handle, IndexDoubleFn, void*))        \
  X(CPhidgetAccelerometer_setAccelerationChangeTrigger, (Handle, int, double))                     \
  X(CPhidgetBridge_create, (Handle*))                                                              \
  X(CPhidgetBridge_set_OnBridgeData_Handler, (Handle, IndexDoubleFn, void*))                       \
  X(CPhidgetBridge_setDataRate, (Handle, int))                                                     \
  X(CPhidgetBridge_setEnabled, (Handle, int, int))                                                 \
  X(CPhidgetBridge_setGain, (Handle, int, int))                                                    \
  X(CPhidgetEncoder_create, (Handle*))                                                             \
  X(CPhidgetEncoder_set_OnPositionChange_Handler, (Handle, EncoderFn, void*))                      \
  X(CPhidgetEncoder_set_OnInputChange_Handler, (Handle, IndexValueFn, void*))                      \
  X(CPhidgetEncoder_getEncoderCount, (Handle, int*))                                               \
  X(CPhidgetEncoder_getPosition, (Handle, int, int*))                                              \
  X(CPhidgetEncoder_getIndexPosition, (Handle, int, int*))                                         \
  X(CPhidgetEncoder_setEnabled, (Handle, int, int))                                                \
  X(CPhidgetEncoder_setPosition, (Handle, int, int))                                               \
  X(CPhidgetFrequencyCounter_create, (Handle*))                                                    \
  X(CPhidgetFrequencyCounter_set_OnCount_Handler, (Handle, EncoderFn, void*))                      \
  X(CPhidgetFrequencyCounter_getFrequency, (Handle, int, double*))                                 \
  X(CPhidgetFrequencyCounter_getTotalCount, (Handle, int, long long*))                             \
  X(CPhidgetFrequencyCounter_getTotalTime, (Handle, int, long long*))                              \
  X(CPhidgetFrequencyCounter_setEnabled, (Handle, int, int))                                       \
  X(CPhidgetFrequencyCounter_setFilter, (Handle, int, int))                                        \
  X(CPhidgetFrequencyCounter_setTimeout, (Handle, int, int))                                       \
  X(CPhidgetFrequencyCounter_reset, (Handle, int))                                                 \
  X(CPhidgetGPS_create, (Handle*))                                                                 \
  X(CPhidgetGPS_set_OnPositionChange_Handler, (Handle, PositionFn, void*))                         \
  X(CPhidgetGPS_set_OnPositionFixStatusChange_Handler, (Handle, StatusFn, void*))                  \
  X(CPhidgetGPS_getHeading, (Handle, double*))                                                     \
  X(CPhidgetGPS_getVelocity, (Handle, double*))                                                    \
  X(CPhidgetRFID_create, (Handle*))                                                                \
  X(CPhidgetRFID_set_OnTag2_Handler, (Handle, TagFn, void*))                                       \
  X(CPhidgetRFID_set_OnTagLost2_Handler, (Handle, TagFn, void*))                                   \
  X(CPhidgetRFID_setAntennaOn, (Handle, int))                                                      \
  X(CPhidgetRFID_getAntennaOn, (Handle, int*))                                                     \
  X(CPhidgetRFID_setLEDOn, (Handle, int))                                                          \
  X(CPhidgetRFID_setOutputState, (Handle, int, int))

// The library's functions as pointers, called as in api->CPhidget_close(handle). Callers check the
// table for null once and not each pointer, because GetApi hands out no table with a gap. The
// price is that one absent function makes GetApi answer null for every Phidgets component, so an
// entry added to the list raises what all of them ask of the installed library.
struct Api {
// Turns X(CPhidget_close, (Handle)) into the member int(*CPhidget_close) (Handle);. The
// parentheses around the parameters make them a single macro argument in spite of their commas,
// and they serve as the function type's own. The int result is fixed here for all entries, so a
// function with another result type would not fit this list.
#define WB_PHIDGETS_SLOT(name, params) int(*name) params;
  // The compiler checks calls against the types in the list, but nothing checks the list against
  // the library: no header of the library is included. A wrong parameter type compiles and then
  // passes wrong arguments at run time. Mind the pairs that look alike: stepper positions are long
  // long while encoder positions are int, and EncoderFn serves three events, the encoder's, the
  // motor control's and the frequency counter's.
  WB_PHIDGETS_ENTRIES(WB_PHIDGETS_SLOT)
#undef WB_PHIDGETS_SLOT
};

// The entry points, or null when the library or any entry is missing; then the family's message
// shows (when `show`), at most once per process.
const Api* GetApi(bool show = true);

}  // namespace wb::phidgets
