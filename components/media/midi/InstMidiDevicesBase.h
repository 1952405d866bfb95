// CInstMidiDevicesBase<Side>: the device list components of either side: output 0 the number of
// slots, output 1 their names, output 2 for each slot 1 when its device is present and free (not
// held by any component), else 0. Output 2 fires whenever that changes; all three fire after a
// load.
#pragma once

#include <vector>

#include "components/media/midi/MidiDeviceSides.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

template <class Side>
class CInstMidiDevicesBase : public CInst, public Side::Listener {
 public:
  CInstMidiDevicesBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInst(typeId, parent, position, engine), Side::Listener(nullptr) {
    this->m_listenerSynth = m_synth;
    if (!m_synth) return;
    wb::midi::FillDeviceNames<Side>(m_synth);
    Recount();
    this->Subscribe();
    AddToParentRegisterList();
    QueueForAfterLoad();
  }
  ~CInstMidiDevicesBase() override { this->Unsubscribe(); }

  void AfterLoad() override {
    const DWORD id = NewTriggerId();
    for (int i = 0; i < 3; ++i)
      if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
  }
  void Register(CInst* component) override {
    CInst::Register(component);
    this->Subscribe();
  }
  void Unregister(CInst* component) override {
    CInst::Unregister(component);
    this->Unsubscribe();
  }
  void OnDeviceListChanged() override {
    if (Recount())
      if (CConnectorOut* out = GetOutput(2)) out->SendTrigger(NewTriggerId());
  }
  int R2L_GetInt(DWORD, WORD) override { return Side::Count(m_synth); }
  wb::StringArray* R2L_GetStringArray(DWORD, WORD outIndex) override {
    return outIndex == 1 ? &wb::midi::DeviceNames<Side>() : nullptr;
  }
  wb::IntArray* R2L_GetIntArray(DWORD, WORD outIndex) override { return outIndex == 2 ? &m_available : nullptr; }

 private:
  // Recomputes the availability of every slot; true when anything changed.
  bool Recount() {
    const int count = Side::Count(m_synth);
    bool changed = static_cast<int>(m_available.size()) != count;
    m_available.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const int available = Side::Available(m_synth, i) ? 1 : 0;
      changed = changed || m_available[static_cast<size_t>(i)] != available;
      m_available[static_cast<size_t>(i)] = available;
    }
    return changed;
  }

  wb::IntArray m_available;
};
