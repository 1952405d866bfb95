// The MIDI device option selectors. CInstMidiOptionSelectorBase<Side>: an option selector whose
// options are the engine's device slots of one side (their names at construction, "<not
// available>" for a slot without a device) and whose selected options are the slots it holds:
// several at once (multiple choice). Selecting an option claims its slot and is refused when the
// slot cannot be claimed; deselecting releases it. A slot that is absent or held by any
// component (this one included) is disabled. The selection is saved; loading and registering
// claim the saved slots again, unregistering and destruction release them all.
//
// CInstMidiInputSelector (TypeIds::MidiInputSelector): what the devices of the selected input
// slots play leaves output 0 as timed events. CInstMidiOutputSelector
// (TypeIds::MidiOutputSelector): the MIDI at input 0 goes to the device of every selected output
// slot, in option order.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "components/logic/InstOptionSelector.h"
#include "components/media/midi/MidiDeviceSides.h"

template <class Side>
class CInstMidiOptionSelectorBase : public CInstOptionSelector, public Side::Listener {
 public:
  CInstMidiOptionSelectorBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, int styleBase)
      : CInstOptionSelector(typeId, parent, position), Side::Listener(nullptr) {
    this->m_listenerSynth = m_synth;
    SetStyleBase(styleBase);
    SetSingleChoice(false);
    if (m_synth) {
      std::vector<CString> names;
      Side::Names(m_synth, names);
      SetOptions(std::move(names));
    }
  }
  ~CInstMidiOptionSelectorBase() override {
    this->Unsubscribe();
    Side::Release(m_synth, this);
  }

  // --- the option selector: options are slots ---
  void SelectOption(int slot, bool) override {
    if (Side::Open(m_synth, slot, this)) Mark(slot);
  }
  void DeselectOption(int slot) override {
    Unmark(slot);
    Side::Close(m_synth, slot, this);
  }
  bool IsOptionDisabled(int slot) override { return !Side::Available(m_synth, slot); }
  CString GetEmptyText() override { return "<no devices>"; }

  // --- the listener ---
  void SelectDevice(int slot) override {
    if (!IsSelected(slot) && Side::Available(m_synth, slot) && Side::Open(m_synth, slot, this)) Mark(slot);
  }
  void DeselectDevice(int slot) override {
    if (!IsSelected(slot)) return;
    Unmark(slot);
    Side::Close(m_synth, slot, this);
  }

  // Claims the selected slots again. Slots still held from before are given up first: a second
  // Register would otherwise find them taken (by this selector) and drop the selection.
  void Register(CInst* component) override {
    CInst::Register(component);
    this->Subscribe();
    Side::Release(m_synth, this);
    for (auto& held : m_held) held.store(false, std::memory_order_release);
    ReapplySelection();
  }
  void Unregister(CInst* component) override {
    CInst::Unregister(component);
    this->Unsubscribe();
    Side::Release(m_synth, this);
  }

 protected:
  // Whether the selector holds a slot, readable from the thread that sends MIDI while the UI
  // thread changes the selection.
  bool Holds(int slot) const {
    return slot >= 0 && slot < kMaxSlots && m_held[static_cast<size_t>(slot)].load(std::memory_order_acquire);
  }
  static constexpr int kMaxSlots = 128;

 private:
  void Mark(int slot) {
    SetSelected(slot);
    if (slot >= 0 && slot < kMaxSlots) m_held[static_cast<size_t>(slot)].store(true, std::memory_order_release);
  }
  void Unmark(int slot) {
    ClearSelected(slot);
    if (slot >= 0 && slot < kMaxSlots) m_held[static_cast<size_t>(slot)].store(false, std::memory_order_release);
  }

  std::array<std::atomic<bool>, kMaxSlots> m_held{};
};

class CInstMidiInputSelector : public CInstMidiOptionSelectorBase<wb::midi::InSide> {
 public:
  CInstMidiInputSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  // A message from a held slot's device (the MIDI back end's thread): queued for output 0.
  void OnMidiIn(const CMidiMessage& message) override;
  void OnDeviceListChanged() override { RedrawOptions(); }
};

class CInstMidiOutputSelector : public CInstMidiOptionSelectorBase<wb::midi::OutSide> {
 public:
  CInstMidiOutputSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  void OnDeviceListChanged() override { Relayout(); }
};
