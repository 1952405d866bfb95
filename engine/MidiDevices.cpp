// The MIDI device layer: the input and output device objects on the platform's MIDI ports, and
// the process-wide arrays and functions over them.
//
// The ports need no buffers handed back to them, so the devices keep no header queues and no
// threads of their own: an input device gathers system-exclusive bytes in its current buffer on
// the back end's thread and hands each full or finished buffer over with the message.
#include "engine/MidiDevices.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

void CopyResultText(char (&text)[129], int result) {
  const CString message = wb::MidiPortErrorText(result);
  std::strncpy(text, message.GetString(), 128);
  text[128] = '\0';
}

}  // namespace

CMIDIInException::CMIDIInException(int result) : m_result(result) { CopyResultText(m_text, result); }
CMIDIOutException::CMIDIOutException(int result) : m_result(result) { CopyResultText(m_text, result); }

// ---------------------------------------------------------------------------------------------
// Input device

CMIDIInDevice::~CMIDIInDevice() {
  try {
    Close();
  } catch (...) {
  }
}

void CMIDIInDevice::Open(DWORD index) {
  Close();
  m_index = index;
  if (const int result = wb::GetMidiPorts().OpenInput(static_cast<int>(index), this)) throw CMIDIInException(result);
  m_state.store(kOpen);
  std::lock_guard<std::mutex> lock(m_receiverLock);
  AddSysExBuffer();
}

void CMIDIInDevice::StartRecording() {
  if (m_state.load() == kOpen) m_state.store(kRecording);
}

void CMIDIInDevice::Close() {
  if (m_state.load() == kRecording) {
    m_state.store(kOpen);
    std::lock_guard<std::mutex> lock(m_receiverLock);
    m_sysEx.reset();
    m_sysExCount = 0;
  }
  if (m_state.load() == kOpen) {
    if (const int result = wb::GetMidiPorts().CloseInput(static_cast<int>(m_index))) throw CMIDIInException(result);
    m_state.store(kClosed);
  }
}

void CMIDIInDevice::SetReceiver(IMIDIInReceiver* receiver) {
  std::lock_guard<std::mutex> lock(m_receiverLock);
  m_receiver = receiver;
}

IMIDIInReceiver* CMIDIInDevice::GetReceiver() {
  std::lock_guard<std::mutex> lock(m_receiverLock);
  return m_receiver;
}

void CMIDIInDevice::AddSysExBuffer() {
  m_sysEx.reset(new (std::nothrow) BYTE[kSysExBufferSize]);
  m_sysExCount = 0;
  if (!m_sysEx) throw CMIDIInMemFailure();
}

void CMIDIInDevice::DeliverSysExBuffer() {
  if (!m_sysEx || m_sysExCount == 0) return;
  const CMidiMessage message(m_sysEx.release(), m_sysExCount, false);
  m_sysExCount = 0;
  m_receiver->OnMidiData(m_index, message);
  AddSysExBuffer();
}

void CMIDIInDevice::OnMidiPortBytes(const BYTE* bytes, size_t count) {
  if (!bytes || count == 0) return;
  std::lock_guard<std::mutex> lock(m_receiverLock);
  // Input that arrives while the device does not record (during closing) is dropped.
  if (!m_receiver || m_state.load() != kRecording) return;
  try {
    const bool sysExPiece = bytes[0] == MidiStatus::SysEx || bytes[0] < 0x80;
    if (!sysExPiece) {
      const CMidiMessage message(bytes, static_cast<DWORD>(count));
      if (!message.IsEmpty()) m_receiver->OnMidiData(m_index, message);
      return;
    }
    // A new message ends one that never got its end byte.
    if (bytes[0] == MidiStatus::SysEx) DeliverSysExBuffer();
    for (size_t i = 0; i < count && m_sysEx; ++i) {
      m_sysEx[m_sysExCount++] = bytes[i];
      if (bytes[i] == 0xF7 || m_sysExCount == kSysExBufferSize) DeliverSysExBuffer();
    }
  } catch (const std::exception&) {
    // Out of memory for a fresh buffer: the device records no further system exclusive until it
    // is opened again; short messages still arrive.
  }
}

// ---------------------------------------------------------------------------------------------
// Output device

CMIDIOutDevice::~CMIDIOutDevice() { CloseIfOpen(); }

void CMIDIOutDevice::CloseIfOpen() {
  if (m_state.load() != kOpen) return;
  m_state.store(kClosed);
  wb::GetMidiPorts().CloseOutput(static_cast<int>(m_index));
}

void CMIDIOutDevice::Open(DWORD index) {
  CloseIfOpen();
  m_index = index;
  if (const int result = wb::GetMidiPorts().OpenOutput(static_cast<int>(index))) throw CMIDIOutException(result);
  m_state.store(kOpen);
}

void CMIDIOutDevice::Send(const CMidiMessage& message) {
  if (m_state.load() != kOpen) return;
  const BYTE status = message.GetStatus();
  if (status == MidiStatus::Meta && message.GetLength() >= 2) return;  // a meta event
  int result = 0;
  if (status == MidiStatus::SysEx || status == MidiStatus::SysExEnd) {
    result = wb::GetMidiPorts().Send(static_cast<int>(m_index), message.GetData(), static_cast<size_t>(message.GetLength()));
  } else {
    // A short message: the first (up to) three bytes of the packed word.
    const DWORD word = message.ToShortMessage();
    const BYTE packed[3] = {static_cast<BYTE>(word), static_cast<BYTE>(word >> 8), static_cast<BYTE>(word >> 16)};
    result = wb::GetMidiPorts().Send(static_cast<int>(m_index), packed,
                                     static_cast<size_t>(std::clamp(message.GetLength(), 1, 3)));
  }
  if (result) throw CMIDIOutException(result);
}

// ---------------------------------------------------------------------------------------------
// The process-wide devices

namespace {

// One lock per direction, so that a send on the audio thread never waits for input devices
// (whose locks wait for deliveries in progress).
std::mutex g_inLock;   // guards the input devices and their count
std::mutex g_outLock;  // guards the output devices and their count
std::array<CMIDIInDevice*, wb::kMidiDeviceSlots> g_inDevices{};
std::array<CMIDIOutDevice*, wb::kMidiDeviceSlots> g_outDevices{};
int g_inDeviceCount = -1;
int g_outDeviceCount = -1;

bool IndexAllowed(int index, int count) { return index >= 0 && index < wb::kMidiDeviceSlots && index < count; }

}  // namespace

int GetMidiInDeviceCount() {
  std::lock_guard<std::mutex> lock(g_inLock);
  if (g_inDeviceCount < 0) g_inDeviceCount = static_cast<int>(wb::GetMidiPorts().GetInputNames().size());
  return g_inDeviceCount;
}

int GetMidiOutDeviceCount() {
  std::lock_guard<std::mutex> lock(g_outLock);
  if (g_outDeviceCount < 0) g_outDeviceCount = static_cast<int>(wb::GetMidiPorts().GetOutputNames().size());
  return g_outDeviceCount;
}

CString GetMidiInDeviceName(int index) {
  const std::vector<CString> names = wb::GetMidiPorts().GetInputNames();
  return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : CString();
}

CString GetMidiOutDeviceName(int index) {
  const std::vector<CString> names = wb::GetMidiPorts().GetOutputNames();
  return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : CString();
}

bool OpenMidiInputDevice(IMIDIInReceiver* receiver, int index) {
  if (!IndexAllowed(index, GetMidiInDeviceCount())) return false;
  std::lock_guard<std::mutex> lock(g_inLock);
  CMIDIInDevice*& device = g_inDevices[static_cast<size_t>(index)];
  try {
    if (!device) device = new CMIDIInDevice();
    device->SetReceiver(receiver);
    device->Open(static_cast<DWORD>(index));
    device->StartRecording();
    return true;
  } catch (const std::exception&) {
    delete device;
    device = nullptr;
    return false;
  }
}

bool OpenMidiOutputDevice(int index) {
  if (!IndexAllowed(index, GetMidiOutDeviceCount())) return false;
  std::lock_guard<std::mutex> lock(g_outLock);
  CMIDIOutDevice*& device = g_outDevices[static_cast<size_t>(index)];
  try {
    if (!device) device = new CMIDIOutDevice();
    device->Open(static_cast<DWORD>(index));
    return true;
  } catch (const std::exception&) {
    delete device;
    device = nullptr;
    return false;
  }
}

bool SendMidiOutputMessage(int index, const CMidiMessage& message, CString* error) {
  if (index < 0 || index >= wb::kMidiDeviceSlots) return false;
  std::lock_guard<std::mutex> lock(g_outLock);
  CMIDIOutDevice* device = g_outDevices[static_cast<size_t>(index)];
  if (!device) return false;
  try {
    device->Send(message);
    return true;
  } catch (const CMIDIOutException& e) {
    if (error) *error = e.what();
    return false;
  }
}

void DetachMidiInReceiver(IMIDIInReceiver* receiver) {
  std::lock_guard<std::mutex> lock(g_inLock);
  for (CMIDIInDevice* device : g_inDevices)
    if (device && device->GetReceiver() == receiver) device->SetReceiver(nullptr);
}

void FreeMidiInDevices() {
  std::lock_guard<std::mutex> lock(g_inLock);
  for (CMIDIInDevice*& device : g_inDevices) {
    delete device;
    device = nullptr;
  }
}

void FreeMidiOutDevices() {
  std::lock_guard<std::mutex> lock(g_outLock);
  for (CMIDIOutDevice*& device : g_outDevices) {
    delete device;
    device = nullptr;
  }
}

namespace wb {

void ReplaceMidiPorts(std::unique_ptr<CMidiPorts> ports) {
  FreeMidiInDevices();
  FreeMidiOutDevices();
  {
    std::scoped_lock lock(g_inLock, g_outLock);
    g_inDeviceCount = -1;
    g_outDeviceCount = -1;
  }
  SetMidiPorts(std::move(ports));
}

}  // namespace wb
