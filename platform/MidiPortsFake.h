// An in-process MIDI back end for tests: ports with the names given, inputs into which a test
// puts bytes (delivered at once, on the calling thread, as the sequencer's thread would), outputs
// that keep what was sent, and results that a test sets to make opening or sending fail.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/MidiPorts.h"

namespace wb {

class CFakeMidiPorts : public CMidiPorts {
 public:
  CFakeMidiPorts(std::vector<CString> inputs, std::vector<CString> outputs)
      : m_inputNames(std::move(inputs)), m_outputNames(std::move(outputs)) {}

  std::vector<CString> GetInputNames() override { return m_inputNames; }
  std::vector<CString> GetOutputNames() override { return m_outputNames; }
  int OpenInput(int index, IMidiPortReceiver* receiver) override;
  int CloseInput(int index) override;
  int OpenOutput(int index) override;
  int CloseOutput(int index) override;
  int Send(int index, const BYTE* bytes, size_t count) override;

  // What input `index` sends, delivered to its receiver; false when the input is not open.
  bool Deliver(int index, const std::vector<BYTE>& bytes);
  bool IsInputOpen(int index);
  bool IsOutputOpen(int index);
  // The messages sent to output `index`, in order.
  std::vector<std::vector<BYTE>> Sent(int index);

  // Results that make the next operations fail (0: succeed).
  int m_openInputResult = 0;
  int m_openOutputResult = 0;
  int m_sendResult = 0;
  int m_inputOpenCount = 0;  // successful OpenInput calls

 private:
  std::vector<CString> m_inputNames;
  std::vector<CString> m_outputNames;
  std::recursive_mutex m_lock;
  std::map<int, IMidiPortReceiver*> m_receivers;
  std::map<int, std::vector<std::vector<BYTE>>> m_sent;
  std::map<int, bool> m_outputsOpen;
};

}  // namespace wb
