/*
 * Links the two selectors to the device slots: messages from input devices are queued for output
 * 0, and MIDI reaching the output selector is sent once to each slot it holds. Without an engine
 * the constructors stop early, with no subscription.
 */
#include "components/media/midi/InstMidiOptionSelector.h"

#include "components/media/QueueMidi.h"
#include "engine/MidiSlots.h"
#include "look/SchematicStyleIds.h"

CInstMidiInputSelector::CInstMidiInputSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMidiOptionSelectorBase(typeId, parent, position, StyleIds::ColorMidiInSelectorOptionBackground) {
  if (!m_synth) return;
  ReapplySelection();
  Subscribe();
  AddToParentRegisterList();
}

void CInstMidiInputSelector::OnMidiIn(const CMidiMessage& message) {
  wb::QueueMidiFromOutput(m_synth, GetOutput(0), message);
}

CInstMidiOutputSelector::CInstMidiOutputSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMidiOptionSelectorBase(typeId, parent, position, StyleIds::ColorMidiOutSelectorOptionBackground) {
  if (!m_synth) return;
  Subscribe();
  AddToParentRegisterList();
}

void CInstMidiOutputSelector::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (!m_synth) return;
  const int slots = MidiSlotsOf(*m_synth).GetMidiOutSlotCount();
  // Slots from kMaxSlots up have no held flag and Holds refuses them, so the loop can end there.
  for (int slot = 0; slot < slots && slot < kMaxSlots; ++slot)
    if (Holds(slot)) MidiSlotsOf(*m_synth).SendMidiOut(slot, message);
}
