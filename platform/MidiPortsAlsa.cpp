// The MIDI ports on the ALSA sequencer. The process is one sequencer client, "Wirebench", with
// two handles: one that receives (read by a thread of its own) and one that sends. Every port of
// another client that others may read from is an input device, every port others may write to
// an output device; the system client's ports and ports that do not export themselves are left
// out. Opening device i makes a port of ours and connects it to the device's port.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "platform/MidiAlsaEvents.h"
#include "platform/MidiPorts.h"

namespace wb {

namespace {

struct PortAddress {
  int client;
  int port;
  CString name;
};

class CAlsaMidiPorts : public CMidiPorts {
 public:
  CAlsaMidiPorts() {
    // Without a sequencer both handles stay null and the lists empty. A machine without the
    // sequencer's device is told apart first, so that the library prints nothing about it.
    if (access("/dev/snd/seq", F_OK) != 0) {
      m_openResult = -ENOENT;
      return;
    }
    m_openResult = snd_seq_open(&m_in, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (m_openResult < 0) {
      m_in = nullptr;
      return;
    }
    m_openResult = snd_seq_open(&m_out, "default", SND_SEQ_OPEN_OUTPUT, 0);
    if (m_openResult < 0) {
      snd_seq_close(m_in);
      m_in = nullptr;
      m_out = nullptr;
      return;
    }
    snd_seq_set_client_name(m_in, "Wirebench");
    snd_seq_set_client_name(m_out, "Wirebench out");
    ListPorts();
  }

  ~CAlsaMidiPorts() override {
    StopReader();
    if (m_in) snd_seq_close(m_in);
    if (m_out) snd_seq_close(m_out);
  }

  std::vector<CString> GetInputNames() override { return Names(m_inputs); }
  std::vector<CString> GetOutputNames() override { return Names(m_outputs); }

  int OpenInput(int index, IMidiPortReceiver* receiver) override {
    if (!m_in) return m_openResult;
    if (index < 0 || index >= static_cast<int>(m_inputs.size())) return kMidiPortBadIndex;
    CloseInput(index);
    const int port = ConnectedPort(m_in, FormatString("In %d", index + 1), m_inputs[static_cast<size_t>(index)], false);
    if (port < 0) return port;
    {
      std::lock_guard<std::recursive_mutex> lock(m_deliveryLock);
      m_receivers[port] = receiver;
      m_inputPorts[index] = port;
    }
    StartReader();
    return 0;
  }

  int CloseInput(int index) override {
    int port = -1;
    {
      // Taken while a delivery runs: after this no delivery reaches the receiver.
      std::lock_guard<std::recursive_mutex> lock(m_deliveryLock);
      auto found = m_inputPorts.find(index);
      if (found == m_inputPorts.end()) return kMidiPortNotOpen;
      port = found->second;
      m_inputPorts.erase(found);
      m_receivers.erase(port);
    }
    snd_seq_delete_simple_port(m_in, port);
    return 0;
  }

  int OpenOutput(int index) override {
    if (!m_out) return m_openResult;
    if (index < 0 || index >= static_cast<int>(m_outputs.size())) return kMidiPortBadIndex;
    CloseOutput(index);
    std::lock_guard<std::mutex> lock(m_sendLock);
    const int port = ConnectedPort(m_out, FormatString("Out %d", index + 1), m_outputs[static_cast<size_t>(index)], true);
    if (port < 0) return port;
    m_outputPorts[index] = port;
    return 0;
  }

  int CloseOutput(int index) override {
    std::lock_guard<std::mutex> lock(m_sendLock);
    auto found = m_outputPorts.find(index);
    if (found == m_outputPorts.end()) return kMidiPortNotOpen;
    snd_seq_delete_simple_port(m_out, found->second);
    m_outputPorts.erase(found);
    return 0;
  }

  int Send(int index, const BYTE* bytes, size_t count) override {
    std::lock_guard<std::mutex> lock(m_sendLock);
    auto found = m_outputPorts.find(index);
    if (found == m_outputPorts.end()) return kMidiPortNotOpen;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    if (!MidiBytesToAlsaEvent(bytes, count, event)) return kMidiPortBadMessage;
    snd_seq_ev_set_source(&event, found->second);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    const int result = snd_seq_event_output_direct(m_out, &event);
    return result < 0 ? result : 0;
  }

 private:
  // A port of ours connected to the device's port: we send to it (`toDevice`) or it sends to
  // us. The port number, or the failure's result.
  static int ConnectedPort(snd_seq_t* seq, const CString& name, const PortAddress& device, bool toDevice) {
    const unsigned caps = toDevice ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                   : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const int port =
        snd_seq_create_simple_port(seq, name, caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) return port;
    const int result = toDevice ? snd_seq_connect_to(seq, port, device.client, device.port)
                                : snd_seq_connect_from(seq, port, device.client, device.port);
    if (result < 0) {
      snd_seq_delete_simple_port(seq, port);
      return result;
    }
    return port;
  }

  static std::vector<CString> Names(const std::vector<PortAddress>& ports) {
    std::vector<CString> names;
    for (const PortAddress& p : ports) names.push_back(p.name);
    return names;
  }

  void ListPorts() {
    const int self = snd_seq_client_id(m_in);
    const int selfOut = snd_seq_client_id(m_out);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_malloc(&client);
    snd_seq_port_info_malloc(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_in, client) >= 0) {
      const int id = snd_seq_client_info_get_client(client);
      if (id == SND_SEQ_CLIENT_SYSTEM || id == self || id == selfOut) continue;
      snd_seq_port_info_set_client(port, id);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(m_in, port) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
        PortAddress address{id, snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port)};
        const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        if ((caps & readable) == readable) m_inputs.push_back(address);
        if ((caps & writable) == writable) m_outputs.push_back(address);
      }
    }
    snd_seq_port_info_free(port);
    snd_seq_client_info_free(client);
  }

  void StartReader() {
    if (m_reader.joinable()) return;
    m_stop.store(false);
    m_reader = std::thread([this] { ReadEvents(); });
  }

  void StopReader() {
    m_stop.store(true);
    if (m_reader.joinable()) m_reader.join();
  }

  // Waits for events in steps of 100 ms so that stopping never waits long.
  void ReadEvents() {
    std::vector<pollfd> fds(static_cast<size_t>(snd_seq_poll_descriptors_count(m_in, POLLIN)));
    snd_seq_poll_descriptors(m_in, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    std::vector<BYTE> bytes;
    while (!m_stop.load()) {
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      snd_seq_event_t* event = nullptr;
      while (snd_seq_event_input(m_in, &event) >= 0 && event) {
        if (!AlsaEventToMidiBytes(*event, bytes)) continue;
        std::lock_guard<std::recursive_mutex> lock(m_deliveryLock);
        auto found = m_receivers.find(event->dest.port);
        if (found != m_receivers.end() && found->second) found->second->OnMidiPortBytes(bytes.data(), bytes.size());
      }
    }
  }

  snd_seq_t* m_in = nullptr;
  snd_seq_t* m_out = nullptr;
  int m_openResult = 0;
  std::vector<PortAddress> m_inputs;
  std::vector<PortAddress> m_outputs;
  std::recursive_mutex m_deliveryLock;          // guards the receivers against deliveries
  std::map<int, IMidiPortReceiver*> m_receivers;  // by our port
  std::map<int, int> m_inputPorts;              // our port by input index
  std::mutex m_sendLock;                        // the sending handle is used by one thread at a time
  std::map<int, int> m_outputPorts;             // our port by output index
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};

}  // namespace

std::unique_ptr<CMidiPorts> MakeAlsaMidiPorts() { return std::make_unique<CAlsaMidiPorts>(); }

}  // namespace wb
