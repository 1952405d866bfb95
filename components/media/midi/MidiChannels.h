// The channel rule of MIDI pins: channels are 1 to 16 on pins; a value c of 2 or more selects the
// nibble (c - 1) & 0x0F (17 wraps to channel 1) and anything below 2 selects nibble 0.
#pragma once

#include "platform/WinTypes.h"

namespace wb::midi {
inline BYTE ChannelNibble(int channel) { return channel >= 2 ? static_cast<BYTE>((channel - 1) & 0x0F) : 0; }
}  // namespace wb::midi
