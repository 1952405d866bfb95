// The in-process MIDI back end of the tests.
#include "platform/MidiPortsFake.h"

namespace wb {

// Imitates the sequencer with maps keyed by port index, which hold the receivers of open inputs,
// the open outputs and the messages sent. A non-zero result field makes opening or sending fail
// before any map changes. The lock is held while Deliver calls a receiver, so CloseInput on
// another thread waits for that delivery to end; being recursive, it still lets the receiver call
// back in on its own thread.
int CFakeMidiPorts::OpenInput(int index, IMidiPortReceiver* receiver) {
  if (index < 0 || index >= static_cast<int>(m_inputNames.size())) return kMidiPortBadIndex;
  if (m_openInputResult) return m_openInputResult;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Opening an input that is already open replaces its receiver and counts again.
  m_receivers[index] = receiver;
  ++m_inputOpenCount;
  return 0;
}

int CFakeMidiPorts::CloseInput(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_receivers.erase(index) ? 0 : kMidiPortNotOpen;
}

int CFakeMidiPorts::OpenOutput(int index) {
  if (index < 0 || index >= static_cast<int>(m_outputNames.size())) return kMidiPortBadIndex;
  if (m_openOutputResult) return m_openOutputResult;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_outputsOpen[index] = true;
  return 0;
}

int CFakeMidiPorts::CloseOutput(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_outputsOpen.erase(index) ? 0 : kMidiPortNotOpen;
}

int CFakeMidiPorts::Send(int index, const BYTE* bytes, size_t count) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Checked before the forced result, so a closed output answers kMidiPortNotOpen even when
  // m_sendResult is set.
  if (!m_outputsOpen.count(index)) return kMidiPortNotOpen;
  if (m_sendResult) return m_sendResult;
  // Keeps a copy, which remains after the output is closed.
  m_sent[index].emplace_back(bytes, bytes + count);
  return 0;
}

bool CFakeMidiPorts::Deliver(int index, const std::vector<BYTE>& bytes) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  auto found = m_receivers.find(index);
  if (found == m_receivers.end()) return false;
  found->second->OnMidiPortBytes(bytes.data(), bytes.size());
  return true;
}

bool CFakeMidiPorts::IsInputOpen(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_receivers.count(index) != 0;
}

bool CFakeMidiPorts::IsOutputOpen(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_outputsOpen.count(index) != 0;
}

std::vector<std::vector<BYTE>> CFakeMidiPorts::Sent(int index) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An index that was never sent to gives an empty list.
  return m_sent[index];
}

}  // namespace wb
