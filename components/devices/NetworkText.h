// What the network components send and log: the bytes of a data text (in hex mode two
// characters per byte), and the log they keep.
#pragma once

#include <vector>

#include "model/Connector.h"
#include "model/Inst.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb::network {

// The largest message a component sends at once.
constexpr int kMaxSendBytes = 262143;

// The bytes of `text`: its characters, or in hex mode one byte per pair of characters (a pair
// with no hexadecimal digit gives 0, one with a leading digit the value of its leading digits);
// at most kMaxSendBytes.
std::vector<BYTE> BytesOfText(const CString& text, bool hex);

// The number of bytes a received text stands for.
inline int ReceivedCount(const CString& text, bool hex) { return hex ? text.GetLength() / 2 : text.GetLength(); }

}  // namespace wb::network
