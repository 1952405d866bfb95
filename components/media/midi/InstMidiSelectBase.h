// CInstMidiSelectBase<Side>: a component that holds one MIDI device slot of either side, chosen
// by the number on its device-index input: it shows the slot it holds (-1 for none) and fires an
// open-failed output when the slot it was given cannot be claimed (absent, held by another
// component, failing to open) or is lost when the devices reopen. A new choice first releases
// the slot held; unregistering releases it and registering claims it again.
#pragma once

#include "components/media/midi/MidiDeviceSides.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "platform/Archive.h"

template <class Side>
class CInstMidiSelectBase : public CInst, public Side::Listener {
 public:
  // The pins that differ by side: the device-index input, the selected-index and open-failed
  // outputs.
  CInstMidiSelectBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine, int indexInput,
                      int selectedOutput, int failedOutput)
      : CInst(typeId, parent, position, engine),
        Side::Listener(nullptr),
        m_indexInput(indexInput),
        m_selectedOutput(selectedOutput),
        m_failedOutput(failedOutput) {
    this->m_listenerSynth = m_synth;
    if (!m_synth) return;
    Side::Release(m_synth, this);
    Fire(NewTriggerId(), false);
    this->Subscribe();
    AddToParentRegisterList();
    QueueForAfterLoad();
  }
  ~CInstMidiSelectBase() override {
    this->Unsubscribe();
    Side::Release(m_synth, this);
  }

  void LoadData(CArchive& ar, int fileVersion) override {
    if (fileVersion < 13 || fileVersion > 146) return;
    int older[2];
    ar >> older[0] >> older[1];
  }
  void AfterLoad() override {
    if (m_synth) SelectFromInput(NewTriggerId());
  }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override {
    if (inIndex == m_indexInput) SelectFromInput(triggerId);
  }
  int R2L_GetInt(DWORD, WORD) override { return m_selected; }

  void Register(CInst* component) override {
    CInst::Register(component);
    if (m_synth && m_selected >= 0) SelectDevice(m_selected);
    this->Subscribe();
  }
  void Unregister(CInst* component) override {
    CInst::Unregister(component);
    this->Unsubscribe();
    Side::Release(m_synth, this);
  }

  void SelectDevice(int slot) override {
    Side::Release(m_synth, this);
    const DWORD id = NewTriggerId();
    if (slot < 0 || slot >= Side::Count(m_synth)) {
      m_selected = -1;
      Fire(id, false);
    } else if (Side::Open(m_synth, slot, this)) {
      m_selected = slot;
      Fire(id, false);
    } else {
      m_selected = -1;
      Fire(id, true);
    }
  }
  void DeselectDevice(int slot) override {
    if (!Side::Close(m_synth, slot, this)) return;
    m_selected = -1;
    Fire(NewTriggerId(), true);
  }
  int GetSelected() const { return m_selected; }

 private:
  void SelectFromInput(DWORD triggerId) {
    CConnectorIn* in = GetInput(m_indexInput);
    SelectDevice(in && in->GetLinkCount() > 0 ? in->GetInt(triggerId) : -1);
  }
  void Fire(DWORD id, bool failed) {
    if (CConnectorOut* out = GetOutput(m_selectedOutput)) out->SendTrigger(id);
    if (failed)
      if (CConnectorOut* out = GetOutput(m_failedOutput)) out->SendTrigger(id);
  }

  const int m_indexInput;
  const int m_selectedOutput;
  const int m_failedOutput;

 protected:
  int m_selected = -1;
};
