// The Universal Library entry points of the data-acquisition board components, resolved once per
// process from libcbw.so (the device-library table, components/devices/DeviceLibraries.h). Each
// answers the library's result code: 0 done, 1 no such board, other codes the library's errors.
// Counts and raw samples are 16-bit unsigned; the counter load value is a 32-bit unsigned.
#pragma once

namespace wb::mcdaq {

#define WB_MCDAQ_ENTRIES(X)                                                                        \
  X(cbAIn, (int board, int channel, int range, unsigned short* raw))                              \
  X(cbToEngUnits, (int board, int range, unsigned short raw, float* value))                       \
  X(cbCIn, (int board, int counter, unsigned short* count))                                       \
  X(cbCLoad, (int board, int registerNumber, unsigned int value))                                 \
  X(cbDIn, (int board, int port, unsigned short* value))                                          \
  X(cbDBitOut, (int board, int port, int bit, unsigned short value))                              \
  X(cbAOut, (int board, int channel, int range, unsigned short value))                            \
  X(cbDConfigPort, (int board, int port, int direction))                                          \
  X(cbDConfigBit, (int board, int port, int bit, int direction))                                  \
  X(cbSetConfig, (int infoType, int board, int deviceNumber, int item, int value))                \
  X(cbVIn, (int board, int channel, int range, float* value, int options))                        \
  X(cbTIn, (int board, int channel, int scale, float* value, int options))

struct Api {
#define WB_MCDAQ_SLOT(name, params) int(*name) params;
  WB_MCDAQ_ENTRIES(WB_MCDAQ_SLOT)
#undef WB_MCDAQ_SLOT
};

// The entry points, or null when the library or any entry is missing (its message then shows
// when `show`, at most once per process).
const Api* GetApi(bool show);

// The library's constants used.
enum : int {
  kNoError = 0,
  kBadBoard = 1,
  kAuxPort = 1,
  kFirstPortA = 10,
  kFirstPortB = 11,
  kDigitalOut = 1,
  kDigitalIn = 2,
  kBip10Volts = 1,
  kAnalogOutRange = 114,  // the output range of the boards' analog outputs (0 to 4095)
  kBoardInfo = 2,
  kAnalogChannelCount = 7,
  kCounter = 1,
};

}  // namespace wb::mcdaq
