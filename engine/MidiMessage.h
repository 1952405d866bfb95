// CMidiMessage: one MIDI message as it travels on Midi connectors and in timed events: its bytes
// (the status byte first, which decides the kind). Copies are deep; an empty message has status 0.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/WinTypes.h"

class CMidiMessage {
 public:
  CMidiMessage() = default;
  CMidiMessage(std::initializer_list<BYTE> bytes) : m_bytes(bytes) {}
  CMidiMessage(const BYTE* bytes, int length) : m_bytes(bytes, bytes + (length > 0 ? length : 0)) {}

  BYTE GetStatus() const { return m_bytes.empty() ? 0 : m_bytes[0]; }
  int GetLength() const { return static_cast<int>(m_bytes.size()); }
  const BYTE* GetData() const { return m_bytes.data(); }
  // Byte i, 0 past the end.
  BYTE GetByte(int i) const { return i >= 0 && i < GetLength() ? m_bytes[static_cast<size_t>(i)] : 0; }

  friend bool operator==(const CMidiMessage&, const CMidiMessage&) = default;

 private:
  std::vector<BYTE> m_bytes;
};
