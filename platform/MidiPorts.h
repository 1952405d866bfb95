// The MIDI ports of the system, in place of the multimedia MIDI functions: the input ports (that
// send to us) and the output ports (that we send to) by index, opening and closing them, what an
// open input receives and sending to an open output. The process has one back end: the ALSA
// sequencer (one sequencer port per device), or the in-process fake that tests install
// (MidiPortsFake.h). Without a sequencer the port lists are empty and every open fails with a
// result whose text says why; nothing else fails.
//
// Results are 0 for success and negative error numbers otherwise; MidiPortErrorText gives the
// text of a result.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// What an open input receives, on the back end's own thread: one complete short message (one to
// three bytes, status first), or one piece of a system-exclusive message (the first piece begins
// with 0xF0, the last ends with 0xF7; a long message may come in several pieces).
class IMidiPortReceiver {
 public:
  virtual ~IMidiPortReceiver() = default;
  virtual void OnMidiPortBytes(const BYTE* bytes, size_t count) = 0;
};

class CMidiPorts {
 public:
  virtual ~CMidiPorts() = default;
  // The names of the ports, by index; listed once, when first asked.
  virtual std::vector<CString> GetInputNames() = 0;
  virtual std::vector<CString> GetOutputNames() = 0;
  // Connects input port `index`; from then on what it sends goes to `receiver` until CloseInput.
  // CloseInput returns only when no delivery to the receiver is running any more.
  virtual int OpenInput(int index, IMidiPortReceiver* receiver) = 0;
  virtual int CloseInput(int index) = 0;
  virtual int OpenOutput(int index) = 0;
  virtual int CloseOutput(int index) = 0;
  // One message (a short message or a whole system-exclusive message) to an open output.
  virtual int Send(int index, const BYTE* bytes, size_t count) = 0;
};

// Results of our own, beside the negative error numbers of the sequencer.
constexpr int kMidiPortBadIndex = -100000;  // no port of that index
constexpr int kMidiPortNotOpen = -100001;   // the port is not open
constexpr int kMidiPortBadMessage = -100002;  // bytes that are no MIDI message

// The text of a result ("The operation completed successfully." for 0).
CString MidiPortErrorText(int result);

// The process's back end: made on first use (the ALSA sequencer) unless one was installed.
CMidiPorts& GetMidiPorts();
// Installs a back end (null: the ALSA sequencer again on next use) and returns the former one.
// The device layer above calls it (engine/MidiDevices.h), after it has let go of every port.
std::unique_ptr<CMidiPorts> SetMidiPorts(std::unique_ptr<CMidiPorts> ports);
// The ALSA sequencer back end.
std::unique_ptr<CMidiPorts> MakeAlsaMidiPorts();

}  // namespace wb
