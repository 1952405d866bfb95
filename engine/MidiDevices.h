// The MIDI device layer of the process: up to 100 input and 100 output devices, the ports of the
// platform's MIDI back end (platform/MidiPorts.h) by index. Each device is one object, made the
// first time an engine opens its index and kept until the library unloads (FreeMidiInDevices,
// FreeMidiOutDevices); closing and reopening reuse it.
//
// Input arrives on the back end's thread and goes, as a CMidiMessage, to the device's receiver:
// the engine that opened it last (IMIDIInReceiver). Short messages go one by one; a system-
// exclusive message is gathered in buffers of 1000 bytes, and each buffer that fills up or ends
// the message is delivered as a message of its own, so a long one arrives in several pieces.
//
// Device operations report failures as exceptions derived from std::exception; the process-wide
// functions turn them into false. A failed send is never shown from here (it may happen on the
// audio thread): its text goes back to the caller, which reports it on the UI thread.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "model/values/MidiMessage.h"
#include "platform/CString.h"
#include "platform/MidiPorts.h"
#include "platform/WinTypes.h"

// The receiver of an input device's messages (the engine). OnMidiError is for input the device
// could not read.
class IMIDIInReceiver {
 public:
  virtual ~IMIDIInReceiver() = default;
  virtual void OnMidiData(DWORD deviceIndex, const CMidiMessage& message) = 0;
  virtual void OnMidiError(DWORD deviceIndex, const CMidiMessage& message) {}
};

// The failure of a device operation, with the text of its result (at most 128 characters).
class CMIDIInException : public std::exception {
 public:
  explicit CMIDIInException(int result);
  const char* what() const noexcept override { return m_text; }
  int m_result;

 private:
  char m_text[129];
};

class CMIDIOutException : public std::exception {
 public:
  explicit CMIDIOutException(int result);
  const char* what() const noexcept override { return m_text; }
  int m_result;

 private:
  char m_text[129];
};

class CMIDIInMemFailure : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Memory allocation within a CMIDIInDevice object failed."; }
};

class CMIDIOutMemFailure : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Memory allocation within a CMIDIOutDevice object failed."; }
};

class CMIDIInDevice : public wb::IMidiPortReceiver {
 public:
  // The size of each system-exclusive buffer.
  static constexpr DWORD kSysExBufferSize = 1000;
  enum State { kClosed = 0, kOpen = 1, kRecording = 2 };

  CMIDIInDevice() = default;
  ~CMIDIInDevice() override;
  CMIDIInDevice(const CMIDIInDevice&) = delete;
  CMIDIInDevice& operator=(const CMIDIInDevice&) = delete;

  // Closes first, then opens the port of `index` with a fresh system-exclusive buffer (state 1).
  void Open(DWORD index);
  // Only when open: input is delivered from now on (state 2).
  void StartRecording();
  // Recording stops (the buffer is dropped); then the port closes (state 0). A failure to close
  // throws and leaves the state 1.
  void Close();
  // Waits for a delivery in progress, then sets the receiver.
  void SetReceiver(IMIDIInReceiver* receiver);
  IMIDIInReceiver* GetReceiver();
  int GetState() const { return m_state.load(); }
  DWORD GetIndex() const { return m_index; }

  // The back end's delivery (its thread): nothing while no receiver holds the device or it does
  // not record.
  void OnMidiPortBytes(const BYTE* bytes, size_t count) override;

 private:
  // A fresh empty system-exclusive buffer.
  void AddSysExBuffer();
  // The bytes gathered so far go to the receiver as one message, which takes the buffer over.
  void DeliverSysExBuffer();

  std::mutex m_receiverLock;  // held around every delivery and every change of the receiver
  IMIDIInReceiver* m_receiver = nullptr;
  std::unique_ptr<BYTE[]> m_sysEx;  // the buffer being filled
  DWORD m_sysExCount = 0;
  DWORD m_index = 0;
  std::atomic<int> m_state{kClosed};
};

class CMIDIOutDevice {
 public:
  enum State { kClosed = 0, kOpen = 1 };

  CMIDIOutDevice() = default;
  ~CMIDIOutDevice();
  CMIDIOutDevice(const CMIDIOutDevice&) = delete;
  CMIDIOutDevice& operator=(const CMIDIOutDevice&) = delete;

  // Closes when open, then opens the port of `index` (state 1); a failure throws.
  void Open(DWORD index);
  // Nothing unless open. A meta event (0xFF with two bytes or more) is not sent; everything else,
  // system exclusive whole, goes to the port; a failure throws CMIDIOutException.
  void Send(const CMidiMessage& message);
  int GetState() const { return m_state.load(); }

 private:
  void CloseIfOpen();

  DWORD m_index = 0;
  std::atomic<int> m_state{kClosed};
};

// The number of input and output devices: asked of the back end once, then kept.
int GetMidiInDeviceCount();
int GetMidiOutDeviceCount();
// The device's name; empty for an index the system does not know.
CString GetMidiInDeviceName(int index);
CString GetMidiOutDeviceName(int index);
// Opens input device `index` for `receiver` and starts recording; opening a device that is open
// closes and reopens it for the new receiver. False for an index of 100 or more or not below the
// device count, and when opening fails (the device object is then dropped, so that the next open
// starts afresh).
bool OpenMidiInputDevice(IMIDIInReceiver* receiver, int index);
bool OpenMidiOutputDevice(int index);
// False for an index of 100 or more and a device never opened; a device failure gives false and
// its text in `error`.
bool SendMidiOutputMessage(int index, const CMidiMessage& message, CString* error = nullptr);
// Every input device that delivers to `receiver` forgets it (an engine that is destroyed).
void DetachMidiInReceiver(IMIDIInReceiver* receiver);
void FreeMidiInDevices();
void FreeMidiOutDevices();

namespace wb {
// The number of device objects of each kind.
constexpr int kMidiDeviceSlots = 100;
// Frees every device, forgets the device counts and installs `ports` as the process's back end
// (null: the ALSA sequencer). Tests install the fake back end with it.
void ReplaceMidiPorts(std::unique_ptr<CMidiPorts> ports);
}  // namespace wb
