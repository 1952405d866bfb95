// The UD driver entry points of the LabJack components, as the driver declares them (handles and
// results `long`), resolved once per process from liblabjackud.so (the device-library table).
#pragma once

namespace wb::labjack {

#define WB_LABJACK_ENTRIES(X)                                                                     \
  X(OpenLabJack, (long deviceType, long connectionType, const char* address, long firstFound,    \
                  long* handle))                                                                  \
  X(ePut, (long handle, long ioType, long channel, double value, long x1))                        \
  X(eDAC, (long handle, long channel, double volts, long binary, long reserved1, long reserved2)) \
  X(eDO, (long handle, long channel, long state))                                                 \
  X(eTCConfig, (long handle, long* enableTimers, long* enableCounters, long pinOffset,            \
                long clockBase, long divisor, long* timerModes, double* timerValues,              \
                long reserved1, long reserved2))                                                  \
  X(AddRequest, (long handle, long ioType, long channel, double value, long x1, double userData)) \
  X(GoOne, (long handle))                                                                         \
  X(GetResult, (long handle, long ioType, long channel, double* value))                           \
  X(eTCValues, (long handle, long* readTimers, long* updateResetTimers, long* readCounters,       \
                long* resetCounters, double* timerValues, double* counterValues, long reserved1,  \
                long reserved2))

struct Api {
#define WB_LABJACK_SLOT(name, params) long(*name) params;
  WB_LABJACK_ENTRIES(WB_LABJACK_SLOT)
#undef WB_LABJACK_SLOT
};

// The entry points, or null when the driver or any entry is missing (its message then shows when
// `show`, at most once per process).
const Api* GetApi(bool show = true);

// The UD constants used.
enum : long {
  kDeviceU3 = 3,
  kConnectionUsb = 1,
  kIoAnalogInput = 10,
  kIoAnalogInputNegative = 15,
  kIoDigitalBit = 30,
  kIoAnalogEnablePort = 2015,
  kIoPinConfigurationReset = 2017,
  kChannelTemperature = 30,
};

}  // namespace wb::labjack
