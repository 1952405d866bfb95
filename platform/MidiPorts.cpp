// The process's MIDI port back end and the texts of its results.
#include "platform/MidiPorts.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace wb {

namespace {

// Holds the process's single back end and words its results. The lock covers only the pointer:
// GetMidiPorts hands out a reference that is used after the lock is released, so no caller may
// still be using it when the owner returned by SetMidiPorts is destroyed.
std::mutex g_portsLock;
std::unique_ptr<CMidiPorts> g_ports;

}  // namespace

CString MidiPortErrorText(int result) {
  switch (result) {
    case 0:
      return "The operation completed successfully.";
    case kMidiPortBadIndex:
      return "The specified device identifier is out of range.";
    case kMidiPortNotOpen:
      return "The specified device is not open.";
    case kMidiPortBadMessage:
      return "The message is not a MIDI message.";
    default:
      return FormatString("MIDI sequencer: %s", snd_strerror(result));
  }
}

CMidiPorts& GetMidiPorts() {
  std::lock_guard<std::mutex> lock(g_portsLock);
  if (!g_ports) g_ports = MakeAlsaMidiPorts();
  return *g_ports;
}

std::unique_ptr<CMidiPorts> SetMidiPorts(std::unique_ptr<CMidiPorts> ports) {
  std::lock_guard<std::mutex> lock(g_portsLock);
  // The swap leaves the former back end in `ports`, which then carries it to the caller.
  std::swap(g_ports, ports);
  return ports;
}

}  // namespace wb
