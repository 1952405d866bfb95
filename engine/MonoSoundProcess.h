// CMonoSoundProcess: one sound process of the engine: the data block that compiled stream code
// works on (offsets handed out by the stream passes index it) and the listeners that are told when
// the process goes away. The block holds the stream probe record at byte 4592.
//
// LATER(engine): the code it runs, its voices and rendering.
#pragma once

#include <algorithm>
#include <vector>

#include "model/RemoveListener.h"
#include "platform/WinTypes.h"

class CMonoSoundProcess {
 public:
  // Where the stream probe record lies in every data block.
  static constexpr int kProbeRecordOffset = 4592;

  CMonoSoundProcess() = default;
  ~CMonoSoundProcess() {
    const auto listeners = m_listeners;
    for (IRemoveListener<CMonoSoundProcess>* listener : listeners) listener->OnRemove(this);
  }
  CMonoSoundProcess(const CMonoSoundProcess&) = delete;
  CMonoSoundProcess& operator=(const CMonoSoundProcess&) = delete;

  // The data block (may be null) and its size in bytes; the process does not own it here.
  BYTE* GetDataBlock() const { return m_data; }
  int GetDataSize() const { return m_dataSize; }
  void SetDataBlock(BYTE* data, int size) {
    m_data = data;
    m_dataSize = data ? size : 0;
  }

  void AddListener(IRemoveListener<CMonoSoundProcess>* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
  }
  void RemoveListener(IRemoveListener<CMonoSoundProcess>* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
  }

 private:
  BYTE* m_data = nullptr;
  int m_dataSize = 0;
  std::vector<IRemoveListener<CMonoSoundProcess>*> m_listeners;
};
