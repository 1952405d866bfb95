// Installs the in-process MIDI back end with the port names given for one scope (the device
// layer forgets its devices and counts both ways), so that engines made inside see those devices.
#pragma once

#include <memory>
#include <vector>

#include "engine/MidiDevices.h"
#include "platform/MidiPortsFake.h"

namespace wbtest {

class ScopedFakeMidiPorts {
 public:
  ScopedFakeMidiPorts(std::vector<CString> inputs, std::vector<CString> outputs) {
    auto ports = std::make_unique<wb::CFakeMidiPorts>(std::move(inputs), std::move(outputs));
    m_ports = ports.get();
    wb::ReplaceMidiPorts(std::move(ports));
  }
  ~ScopedFakeMidiPorts() { wb::ReplaceMidiPorts(nullptr); }
  ScopedFakeMidiPorts(const ScopedFakeMidiPorts&) = delete;
  ScopedFakeMidiPorts& operator=(const ScopedFakeMidiPorts&) = delete;
  wb::CFakeMidiPorts* operator->() const { return m_ports; }
  wb::CFakeMidiPorts& operator*() const { return *m_ports; }

 private:
  wb::CFakeMidiPorts* m_ports;
};

}  // namespace wbtest
