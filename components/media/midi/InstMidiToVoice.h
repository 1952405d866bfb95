// CInstMidiToVoice (TypeIds::MidiToVoice; saved id 1019 makes the same component): turns MIDI
// notes, the sustain pedal (controller 64) and all-notes-off (controller 123) into voice events
// for the poly engines it feeds (kind 0 start, 1 restart, 2 continue, 3 release, 4 kill).
//
// It decides which notes start voices (key and velocity zones, inputs 2 to 5), how many voices
// may sound (input 1, 32 when unlinked), which voice is re-used when the limit is reached (the
// oldest whose key is up, or of this note and zone, else the oldest), how released notes return
// to notes still held (note memory, input 6) and how the pedal defers note-offs.
//
// Voice events, the active-voice list, the displaced-note stack and the zone table are used
// under the global engine mutex (re-entrant: an engine may report a voice's end during an
// event). The zone table is rebuilt under it too, so a note-on on another thread never reads a
// table that is being resized. The held-note table, the deferred list and the sustain flag
// belong to the MIDI handler's thread.
#pragma once

#include <array>
#include <vector>

#include "engine/Listener.h"
#include "model/Inst.h"
#include "model/values/VoiceEvent.h"

class CInstMidiToVoice : public CInst, public IPreCompileListener, public IVoiceOwner {
 public:
  struct Zone {
    int lowNote = 0, highNote = 128, lowVelocity = 0, highVelocity = 128;
  };
  struct ActiveVoice {
    CVoiceEvent* record;
    int engines;  // how many poly engines started it
  };

  CInstMidiToVoice(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstMidiToVoice() override;

  // Frees every voice record without sending events; empties the active list and the stack and
  // clears the held keys.
  void Reset();

  const std::vector<Zone>& GetZones() const { return m_zones; }
  const std::vector<ActiveVoice>& GetActiveVoices() const { return m_active; }
  const std::vector<CVoiceEvent>& GetDisplaced() const { return m_displaced; }
  bool IsSustained() const { return m_sustain; }
  bool IsHeld(int note) const { return note >= 0 && note < 128 && m_held[static_cast<size_t>(note)]; }

  // --- CInst ---
  void AfterLoad() override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_MidiAllNotesOff(DWORD triggerId, WORD inIndex) override;
  void R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD outIndex) override;

  // --- listeners ---
  void OnPreCompile() override { Reset(); }
  void OnVoiceEnded(DWORD voiceId) override;

 private:
  void NoteOn(int channel, int note, int velocity);
  void NoteOff(int channel, int note);
  void ReleaseNote(int note);
  void AllNotesOff();
  int Send(CVoiceEvent* record, int kind);
  void RebuildZones(DWORD triggerId);

  std::vector<Zone> m_zones;
  std::vector<ActiveVoice> m_active;
  std::vector<CVoiceEvent> m_displaced;
  std::array<BYTE, 128> m_held{};
  std::vector<WORD> m_deferred;  // channel in the low byte, note in the high byte
  bool m_sustain = false;
};
