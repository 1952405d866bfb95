// The sensor and reader boards of the Phidgets family, on CInstPhidgets (input 0 open, input 1
// address, output 0 attached). Reported values arrive as sync events whose type is the output that
// reports them; each is kept before its output fires.
//
// CInstPhidgetsTemp (TypeIds::PhidgetsTemp), boards 50, 60, 112: inputs 2-5 thermocouple types
//   ("J" 2, "E" 3, "T" 4, else 1), 6-9 change triggers; outputs 1 ambient temperature (read at
//   every pull), 2-5 the four inputs' temperatures.
// CInstPhidgetsAccel (TypeIds::PhidgetsAccel), boards 113, 126: inputs 2-4 change triggers;
//   outputs 1-3 the axes. A change trigger is sent when it is at least 0 and either non-zero or
//   linked.
// CInstPhidgetsBridge (TypeIds::PhidgetsBridge), board 59: input 2 data rate (a multiple of 8,
//   8-1000), 3/5/7/9 enable, 4/6/8/10 gain (the nearest of 1, 8, 16, 32, 64, 128; a tie takes the
//   larger); outputs 1-4 the bridge values.
// CInstPhidgetsEncoder (TypeIds::PhidgetsEncoder), boards 75, 79, 128: inputs 2 encoder, 3 enable,
//   4 position; outputs 1 count, 2 encoder, 3 position, 4 last change, 5 its time (0 above
//   600000), 6 index position (0 while unknown), 7-10 inputs. A change of another encoder selects
//   it.
// CInstPhidgetsFreqCtr (TypeIds::PhidgetsFreqCtr), board 53, channels 0 / 1: inputs 2/6 enable,
//   3/7 filter, 4/8 time-out (1000 when unlinked), 5/9 reset; outputs 1/4 frequency (read at every
//   pull), 2/5 total time, 3/6 total count (low 32 bits).
// CInstPhidgetsGPS (TypeIds::PhidgetsGPS), board 121: outputs 1 fix, 2-6 latitude, longitude,
//   altitude, velocity, heading. A position travels in its event by value, so one dropped with
//   its component leaves nothing behind.
// CInstPhidgetsRFID (TypeIds::PhidgetsRFID), boards 48, 49: inputs 2 antenna, 3 LED, 4-5 outputs
//   (acting attached or not); outputs 1 antenna, 2 tag present, 3 tag text (the codes of its first
//   five characters as unsigned bytes in "%02x").
#pragma once

#include "components/devices/vendors/InstPhidgets.h"

namespace wb::phidgets {
// The library's gain code of the nearest gain (1, 8, 16, 32, 64, 128: codes 1-6).
int BridgeGainCode(int gain);
// The text of an RFID tag: the codes of its first five characters (fewer when it is shorter).
CString TagText(const char* tag);
}  // namespace wb::phidgets

WB_PHIDGETS_KIND(Temp, float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;)
WB_PHIDGETS_KIND(Accel)
WB_PHIDGETS_KIND(Bridge)
WB_PHIDGETS_KIND(Encoder, void Refresh(); int m_encoder = 0;)
WB_PHIDGETS_KIND(FreqCtr, float R2L_GetFloat(DWORD triggerId, WORD outIndex) override; void OnCount(int channel, float frequency);)
WB_PHIDGETS_KIND(GPS)
WB_PHIDGETS_KIND(RFID)
