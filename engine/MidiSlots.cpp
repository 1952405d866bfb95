// The MIDI slots of an engine: claiming and releasing them, routing a device's messages to the
// holder of its slot, sending to devices, and the PC keyboard's notes.
#include "engine/MidiSlots.h"

#include <algorithm>
#include <atomic>

#include "engine/AudioRoad.h"
#include "engine/Listener.h"
#include "engine/Synth.h"
#include "platform/KeyboardLayout.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

namespace {

std::atomic<int> g_midiDispatchDepth{0};

// In run modes 2 and 3 there is no PC-keyboard slot: device i is slot i.
bool PluginRunMode() { return RunMode() == 2 || RunMode() == 3; }

// The PC keyboard's note map: scan codes (set 1) of the keys, by note offset from 48.
constexpr BYTE kNoteKeyScanCodes[CMidiSlots::kPcKeyCount] = {
    0x2C, 0x1F, 0x2D, 0x20, 0x2E, 0x2F, 0x22, 0x30, 0x23, 0x31, 0x24, 0x32,  // Z S X D C V G B H J N M
    0x10, 0x03, 0x11, 0x04, 0x12, 0x13, 0x06, 0x14, 0x07, 0x15, 0x08, 0x16,  // Q 2 W 3 E R 5 T 6 Y 7 U
    0x17};                                                                   // I
constexpr int kPcKeyboardBaseNote = 48;

}  // namespace

bool IsAllSoundOff(const CMidiMessage& message) {
  return message.GetLength() >= 2 && message.GetKind() == MidiStatus::ControlChange && message.GetByte(1) == 120;
}

CMidiSlots& MidiSlotsOf(CSynth& engine) { return engine.Midi(); }

bool MidiDispatchActive() { return g_midiDispatchDepth.load(std::memory_order_relaxed) > 0; }

void SetMidiDispatchActive(bool active) { g_midiDispatchDepth.fetch_add(active ? 1 : -1, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// Slots

CMidiSlots::CMidiSlots(CSynth& engine) : CEngineService(engine) {
  const int pcKeyboard = PluginRunMode() ? 0 : 1;
  if (pcKeyboard) {
    m_midiIn.slots[0].name = "PC Keyboard";
    m_midiIn.slots[0].present = true;
  }
  m_midiIn.count = std::min(GetMidiInDeviceCount() + pcKeyboard, kMidiSlotCount);
  for (int i = pcKeyboard; i < kMidiSlotCount; ++i) {
    m_midiIn.slots[i].name = i < m_midiIn.count ? GetMidiInDeviceName(i - pcKeyboard) : CString();
    m_midiIn.slots[i].present = !m_midiIn.slots[i].name.IsEmpty();
  }
  m_midiOut.count = std::min(GetMidiOutDeviceCount(), kMidiSlotCount);
  for (int i = 0; i < kMidiSlotCount; ++i) {
    m_midiOut.slots[i].name = i < m_midiOut.count ? GetMidiOutDeviceName(i) : CString();
    m_midiOut.slots[i].present = !m_midiOut.slots[i].name.IsEmpty();
  }
}

void CMidiSlots::NotifyMidiInputListeners() {
  m_engine.Listeners<IMidiInputListener>().ForEach([](IMidiInputListener* l) { l->OnDeviceListChanged(); });
}

namespace {

// What the MIDI-in and MIDI-out slots share: claiming (after `open` has opened the device),
// giving up, availability and names. `lock` is held while a slot's holder changes.
template <class L, class Open>
bool ClaimSlot(CMidiSlots::CMidiSlotTable<L>& table, int slot, L* listener, std::recursive_mutex& lock, Open open) {
  if (slot < 0 || slot >= table.count) return false;
  CMidiSlots::CMidiSlot<L>& s = table.slots[slot];
  if (s.holder == listener && listener) return true;
  if (s.holder || !s.present || !open()) return false;
  std::lock_guard<std::recursive_mutex> guard(lock);
  s.holder = listener;
  return true;
}

template <class L>
bool FreeSlot(CMidiSlots::CMidiSlotTable<L>& table, int slot, L* listener, std::recursive_mutex& lock) {
  if (slot < 0 || slot >= table.count || table.slots[slot].holder != listener) return false;
  std::lock_guard<std::recursive_mutex> guard(lock);
  table.slots[slot].holder = nullptr;
  return true;
}

template <class L>
bool FreeSlotsOf(CMidiSlots::CMidiSlotTable<L>& table, L* listener, std::recursive_mutex& lock) {
  bool freed = false;
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (int i = 0; i < table.count && listener; ++i)
    if (table.slots[i].holder == listener) {
      table.slots[i].holder = nullptr;
      freed = true;
    }
  return freed;
}

template <class L>
bool SlotAvailable(const CMidiSlots::CMidiSlotTable<L>& table, int slot) {
  return slot >= 0 && slot < table.count && !table.slots[slot].holder && table.slots[slot].present;
}

template <class L>
void SlotNames(const CMidiSlots::CMidiSlotTable<L>& table, std::vector<CString>& names) {
  names.clear();
  for (int i = 0; i < table.count; ++i)
    names.push_back(table.slots[i].present ? table.slots[i].name : CString("<not available>"));
}

}  // namespace

bool CMidiSlots::OpenMidiInDevice(int slot, IMidiInputListener* listener) {
  // Outside run modes 2 and 3 slot 0 is the PC keyboard, which is simply taken.
  const bool plugin = PluginRunMode();
  const bool claimed = ClaimSlot(m_midiIn, slot, listener, m_midiSlotLock, [&] {
    return (!plugin && slot == 0) || OpenMidiInputDevice(this, plugin ? slot : slot - 1);
  });
  if (claimed) NotifyMidiInputListeners();
  return claimed;
}

bool CMidiSlots::CloseMidiInDevice(int slot, IMidiInputListener* listener) {
  const bool freed = FreeSlot(m_midiIn, slot, listener, m_midiSlotLock);
  if (freed) NotifyMidiInputListeners();
  return freed;
}

bool CMidiSlots::ReleaseMidiInDevices(IMidiInputListener* listener) {
  const bool freed = FreeSlotsOf(m_midiIn, listener, m_midiSlotLock);
  if (freed) NotifyMidiInputListeners();
  return freed;
}

bool CMidiSlots::IsMidiInDeviceAvailable(int slot) { return SlotAvailable(m_midiIn, slot); }

void CMidiSlots::GetMidiInDeviceNames(std::vector<CString>& names) { SlotNames(m_midiIn, names); }

bool CMidiSlots::OpenMidiOutDevice(int slot, IMidiOutputListener* listener) {
  const bool claimed = ClaimSlot(m_midiOut, slot, listener, m_midiSlotLock,
                                 [slot] { return OpenMidiOutputDevice(slot); });
  if (claimed) m_engine.NotifyMidiOutputListeners();
  return claimed;
}

bool CMidiSlots::CloseMidiOutDevice(int slot, IMidiOutputListener* listener) {
  const bool freed = FreeSlot(m_midiOut, slot, listener, m_midiSlotLock);
  if (freed) m_engine.NotifyMidiOutputListeners();
  return freed;
}

bool CMidiSlots::ReleaseMidiOutDevices(IMidiOutputListener* listener) {
  const bool freed = FreeSlotsOf(m_midiOut, listener, m_midiSlotLock);
  if (freed) m_engine.NotifyMidiOutputListeners();
  return freed;
}

bool CMidiSlots::IsMidiOutDeviceAvailable(int slot) { return SlotAvailable(m_midiOut, slot); }

void CMidiSlots::GetMidiOutDeviceNames(std::vector<CString>& names) { SlotNames(m_midiOut, names); }

void CMidiSlots::ReopenMidiDevices() {
  // As in a plug-in, slot i is device i.
  for (int i = 0; i < m_midiIn.count; ++i)
    if (IMidiInputListener* holder = m_midiIn.slots[i].holder)
      if (!OpenMidiInputDevice(this, i)) holder->DeselectDevice(i);
  for (int i = 0; i < m_midiOut.count; ++i)
    if (IMidiOutputListener* holder = m_midiOut.slots[i].holder)
      if (!OpenMidiOutputDevice(i)) holder->DeselectDevice(i);
}

// ---------------------------------------------------------------------------------------------
// Routing

void CMidiSlots::OnMidiData(DWORD deviceIndex, const CMidiMessage& message) {
  const DWORD slot = deviceIndex + (PluginRunMode() ? 0u : 1u);
  if (slot >= static_cast<DWORD>(m_midiIn.count)) return;
  CMidiDispatchScope dispatch;
  if (IsAllSoundOff(message)) AudioRoadOf(m_engine).ResetAllSound();
  std::lock_guard<std::recursive_mutex> lock(m_midiSlotLock);
  if (IMidiInputListener* holder = m_midiIn.slots[slot].holder) holder->OnMidiIn(message);
}


bool CMidiSlots::SendMidiOut(int slot, const CMidiMessage& message) {
  if (slot < 0 || slot >= m_midiOut.count) return false;
  CString error;
  const bool sent = SendMidiOutputMessage(slot, message, &error);
  if (!sent && error.IsEmpty()) return true;  // a device never opened
  // Recorded for the UI thread, which shows it once until a send succeeds again; the audio
  // thread never waits here.
  std::unique_lock<std::mutex> lock(m_midiFailureLock, std::try_to_lock);
  if (lock.owns_lock() && sent == m_midiSendFailed) {
    m_midiSendFailed = !sent;
    m_midiSendFailure = sent ? CString() : error;
  }
  return true;
}

void CMidiSlots::ReportMidiSendFailure() {
  CString text;
  {
    std::lock_guard<std::mutex> lock(m_midiFailureLock);
    if (m_midiSendFailure.IsEmpty()) return;
    text = m_midiSendFailure;
    // Shown once: a device that keeps failing does not bring up a box for every message.
    m_midiSendFailure.Empty();
  }
  AfxMessageBox(text, MB_OK);
}


// ---------------------------------------------------------------------------------------------
// The PC keyboard

bool CMidiSlots::IsPcKeyboardMidiActive() { return !PluginRunMode() && m_midiIn.count > 0 && m_midiIn.slots[0].holder; }

bool CMidiSlots::PcKeyboardToMidi(UINT virtualKey, bool down, UINT scanCode) {
  if (!IsPcKeyboardMidiActive()) return false;
  // A key made by the program carries no scan code: the US layout's key of its virtual key.
  if (!scanCode) scanCode = wb::ScanCodeOfVirtualKey(virtualKey);
  const BYTE* key = scanCode ? std::find(std::begin(kNoteKeyScanCodes), std::end(kNoteKeyScanCodes), scanCode)
                             : std::end(kNoteKeyScanCodes);
  if (key == std::end(kNoteKeyScanCodes)) return false;
  const int offset = static_cast<int>(key - std::begin(kNoteKeyScanCodes));
  if (m_pcKeyStates[offset] == (down ? 1 : 0)) return false;
  const CMidiMessage message(down ? MidiStatus::NoteOn : MidiStatus::NoteOff, static_cast<BYTE>(kPcKeyboardBaseNote + offset), 127);
  {
    std::lock_guard<std::recursive_mutex> lock(m_midiSlotLock);
    if (IMidiInputListener* holder = m_midiIn.slots[0].holder) holder->OnMidiIn(message);
  }
  m_pcKeyStates[offset] = down ? 1 : 0;
  return true;
}
