// MIDI to voices: zones, the voice limit, stealing, note memory and the sustain pedal.
#include "components/media/midi/InstMidiToVoice.h"

#include <algorithm>
#include <atomic>

#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"
#include "platform/Archive.h"
#include "platform/Mutex.h"

namespace {

// The process-wide voice id counter; 0 is never handed out.
std::atomic<int> g_voiceIdCounter{0};

int NewVoiceId() {
  // fetch_add returns the old value, so the first id is 1, and threads calling at once get
  // different ids.
  int id = g_voiceIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  while (id == 0) id = g_voiceIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

// The values are the input numbers. The four zone inputs must stay consecutive and in this order:
// RebuildZones adds 0 to 3 to kLowNotes, and L2R_TriggerId tests the range.
enum Input { kMidiIn = 0, kLimit, kLowNotes, kHighNotes, kLowVelocities, kHighVelocities, kMemory, kRetrigger,
             kRestoreRetrigger, kCutSameNote, kRestrikeSustained };

}  // namespace

CInstMidiToVoice::CInstMidiToVoice(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), IPreCompileListener(GetSynth()), IVoiceOwner(GetSynth()) {
  // Reserved up front, so adding a voice under the engine mutex allocates no list space until
  // there are more than 128.
  m_active.reserve(128);
  m_displaced.reserve(128);
  m_deferred.reserve(128);
  IPreCompileListener::Subscribe();
  IVoiceOwner::Subscribe();
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstMidiToVoice::~CInstMidiToVoice() {
  if (GetSynth()) {
    Reset();
    IPreCompileListener::Unsubscribe();
    IVoiceOwner::Unsubscribe();
  }
}

// Drops the voices without sending anything to output 0. m_active owns the records, so they are
// deleted before the list is cleared.
void CInstMidiToVoice::Reset() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  for (ActiveVoice& v : m_active) delete v.record;
  m_active.clear();
  m_displaced.clear();
  m_held.fill(0);
}

// One call is enough, because any zone input makes RebuildZones read all four.
void CInstMidiToVoice::AfterLoad() { L2R_TriggerId(NewTriggerId(), kLowNotes); }

void CInstMidiToVoice::Register(CInst*) {
  IPreCompileListener::Subscribe();
  IVoiceOwner::Subscribe();
}

void CInstMidiToVoice::Unregister(CInst*) {
  Reset();
  IPreCompileListener::Unsubscribe();
  IVoiceOwner::Unsubscribe();
}

void CInstMidiToVoice::LoadData(CArchive& ar, int fileVersion) {
  // Files of these versions hold four bytes here; they must be read past so that the data after
  // them is read from the right position.
  if (fileVersion >= 111 && fileVersion <= 174) {
    BYTE ignored[4];
    ar.Read(ignored, 4);
  }
}

// Returns how many receivers took the record, which NoteOn keeps as the number of ends to wait
// for; 0 when there is no output.
int CInstMidiToVoice::Send(CVoiceEvent* record, int kind) {
  CConnectorOut* output = GetOutput(0);
  return output ? output->L2R_Voices(NewTriggerId(), record, kind) : 0;
}

// ---------------------------------------------------------------------------------------------
// MIDI

void CInstMidiToVoice::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  const int channel = message.GetChannel();
  const int data1 = message.GetData1();
  const int data2 = message.GetData2();
  switch (message.GetKind()) {
    case MidiStatus::NoteOff: NoteOff(channel, data1); break;
    case MidiStatus::NoteOn:
      // In MIDI a note-on with velocity 0 stands for a note-off.
      if (data2 == 0)
        NoteOff(channel, data1);
      else
        NoteOn(channel, data1, data2);
      break;
    case MidiStatus::ControlChange:
      // Controller 64 is the sustain pedal, down from value 64 up; 123 is all notes off.
      if (data1 == 64) {
        if (data2 >= 64) {
          m_sustain = true;
        } else if (m_sustain) {
          // Cleared before the deferred note-offs run, or NoteOff would put them straight back
          // into m_deferred.
          m_sustain = false;
          const std::vector<WORD> deferred = std::move(m_deferred);
          m_deferred.clear();
          for (WORD pair : deferred) NoteOff(pair & 0xFF, pair >> 8);
        }
      } else if (data1 == 123) {
        AllNotesOff();
      }
      break;
    default: break;
  }
}

void CInstMidiToVoice::NoteOff(int channel, int note) {
  if (note < 0 || note > 127) return;
  // While the pedal is down the note keeps its m_held mark, so NoteOn does not treat its voice as
  // free to steal.
  if (m_sustain) {
    // Channel in the low byte, note in the high one: channel 2 and note 60 give 0x3C02. A note
    // struck and let go twice is stored twice.
    m_deferred.push_back(static_cast<WORD>((channel & 0xFF) | (note << 8)));
    return;
  }
  ReleaseNote(note);
}

// Ends a note. Each of its voices takes over the most recently displaced note while there is one;
// the voices left over get a release.
void CInstMidiToVoice::ReleaseNote(int note) {
  m_held[static_cast<size_t>(note)] = 0;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Done first, so that a freed voice cannot bring back the very note that is ending.
  std::erase_if(m_displaced, [note](const CVoiceEvent& e) { return e.note == note; });
  const int restoreMode = InBool(kRestoreRetrigger, NewTriggerId()) ? wb::voice::kRestart : wb::voice::kContinue;
  // Gathered before any Send, newest first, because the loop below changes the notes of the
  // records and a voice that ends changes m_active.
  std::vector<CVoiceEvent*> collected;
  for (auto it = m_active.rbegin(); it != m_active.rend(); ++it)
    if (it->record->note == note) collected.push_back(it->record);
  size_t i = 0;
  for (; i < collected.size() && !m_displaced.empty(); ++i) {
    CVoiceEvent* record = collected[i];
    const CVoiceEvent& top = m_displaced.back();
    // voiceId stays, so the same voice goes on with another note. With a limit of 1 and note
    // memory on, 64 struck over a held 60 takes its voice, and releasing 64 gives it back to 60.
    // The fields are copied before pop_back destroys top.
    record->note = top.note;
    record->velocity = top.velocity;
    std::copy(std::begin(top.tags), std::end(top.tags), record->tags);
    m_displaced.pop_back();
    Send(record, restoreMode);
  }
  // Released voices stay in m_active, and count towards the limit, until OnVoiceEnded removes
  // them.
  for (; i < collected.size(); ++i) Send(collected[i], wb::voice::kRelease);
}

void CInstMidiToVoice::NoteOn(int channel, int note, int velocity) {
  (void)channel;
  if (note < 0 || note > 127) return;
  // A re-struck sustained note first lets go of its deferred instances: each deferred note-off of
  // it runs now, one after the other, as if the pedal were up.
  if (m_sustain && InBool(kRestrikeSustained, NewTriggerId())) {
    const auto deferred = std::erase_if(m_deferred, [note](WORD pair) { return (pair >> 8) == note; });
    // Calls ReleaseNote directly, since NoteOff would only defer the note again while the pedal is
    // down.
    for (size_t k = 0; k < deferred; ++k) ReleaseNote(note);
  }
  // Set after the releases above, which clear the mark.
  m_held[static_cast<size_t>(note)] = 1;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (CSynth* synth = GetSynth()) AudioRoadOf(*synth).AllowSoundReset();
  CConnectorIn* limitInput = GetInput(kLimit);
  // Without a link at the limit input, 32 voices are allowed.
  int limit = limitInput && limitInput->HasLinks() ? limitInput->GetInt(NewTriggerId()) : 32;
  std::vector<int> zones;  // consumed from the end: ascending zone order
  for (int z = static_cast<int>(m_zones.size()) - 1; z >= 0; --z) {
    const Zone& zone = m_zones[static_cast<size_t>(z)];
    if (zone.lowNote <= note && note <= zone.highNote && zone.lowVelocity <= velocity && velocity <= zone.highVelocity)
      zones.push_back(z);
  }
  // A note outside every zone starts nothing, but its key stays marked as held.
  if (zones.empty()) return;
  const bool cutSame = InBool(kCutSameNote, NewTriggerId());
  const bool restrike = InBool(kRestrikeSustained, NewTriggerId());
  const bool memory = InBool(kMemory, NewTriggerId());
  const bool retrigger = InBool(kRetrigger, NewTriggerId());
  // Same-note cut when voices are short.
  if (cutSame || (m_sustain && restrike)) {
    std::vector<CVoiceEvent*> same;
    for (auto it = m_active.rbegin(); it != m_active.rend(); ++it)
      if (it->record->note == note) same.push_back(it->record);
    const int active = static_cast<int>(m_active.size());
    const int matching = static_cast<int>(zones.size());
    // Cuts only when fewer voices are free than zones match. With a limit of 4, 3 active voices
    // and 2 zones, one is free, so the note is 3 - 4 + 2 = 1 voice short.
    if (!same.empty() && !(active > limit || matching <= limit - active)) {
      const int shortBy = active - limit + matching;
      const int oldest = std::min(shortBy, active);
      // Looks at the oldest voices, as many as are missing. If they all play this note already,
      // nothing is cut.
      bool other = false;
      for (int i = 0; i < oldest; ++i) other = other || m_active[static_cast<size_t>(i)].record->note != note;
      if (other)
        for (CVoiceEvent* record : same) {
          Send(record, wb::voice::kKill);
          // A killed voice counts in m_active until its end is reported, so the limit rises by one
          // to make room for its successor.
          ++limit;
        }
    }
  }
  // New voices while under the limit.
  while (!zones.empty() && static_cast<int>(m_active.size()) < limit) {
    const int z = zones.back();
    zones.pop_back();
    auto* record = new CVoiceEvent;
    record->note = static_cast<BYTE>(note);
    record->velocity = static_cast<BYTE>(velocity);
    // The zone index travels with the voice; the stealing search below compares it.
    record->tags[0] = static_cast<float>(z);
    record->voiceId = NewVoiceId();
    const int taken = Send(record, wb::voice::kStart);
    // A record that nobody took gets no end report that would free it, so it is deleted here.
    if (taken != 0)
      m_active.push_back({record, taken});
    else
      delete record;
  }
  // Stealing.
  while (!zones.empty() && !m_active.empty()) {
    const int z = zones.back();
    zones.pop_back();
    // Searches from the oldest voice for one whose key is up, or one that plays this note in this
    // zone already.
    auto chosen = std::find_if(m_active.begin(), m_active.end(), [&](const ActiveVoice& v) {
      return !m_held[v.record->note] || (v.record->note == note && v.record->tags[0] == static_cast<float>(z));
    });
    // With every voice held, the oldest is taken; the loop condition ensures that there is one.
    if (chosen == m_active.end()) chosen = m_active.begin();
    const ActiveVoice entry = *chosen;
    m_active.erase(chosen);
    // Moved to the back as the newest voice, so the next zone's search reaches the others first.
    m_active.push_back(entry);
    CVoiceEvent* record = entry.record;
    // Must come before the record is overwritten. A note whose key is already up is not
    // remembered, as no one waits for its return.
    if (memory && m_held[record->note]) m_displaced.push_back(*record);
    record->note = static_cast<BYTE>(note);
    record->velocity = static_cast<BYTE>(velocity);
    record->tags[0] = static_cast<float>(z);
    Send(record, retrigger ? wb::voice::kRestart : wb::voice::kContinue);
  }
}

void CInstMidiToVoice::AllNotesOff() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Loops over a copy, because OnVoiceEnded erases from m_active should a voice end during a Send.
  for (const ActiveVoice& v : std::vector<ActiveVoice>(m_active)) Send(v.record, wb::voice::kRelease);
  // Forgotten too, so that no later release brings an old note back.
  m_displaced.clear();
  m_held.fill(0);
}

void CInstMidiToVoice::L2R_MidiAllNotesOff(DWORD, WORD) { AllNotesOff(); }

void CInstMidiToVoice::OnVoiceEnded(DWORD voiceId) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  auto it = std::find_if(m_active.begin(), m_active.end(),
                         [voiceId](const ActiveVoice& v) { return v.record->voiceId == static_cast<int>(voiceId); });
  // Ids that are no longer listed, such as those of voices dropped by Reset, are ignored.
  if (it == m_active.end()) return;
  // The last expected report frees the record: with two takers the first lowers the count to 1 and
  // the second deletes it.
  if (it->engines-- == 1) {
    delete it->record;
    m_active.erase(it);
  }
}

void CInstMidiToVoice::R2L_VoiceGetIds(DWORD, wb::VoiceIdList* ids, WORD) {
  if (!ids) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  for (const ActiveVoice& v : m_active) ids->push_back(v.record->voiceId);
}

// ---------------------------------------------------------------------------------------------
// Zones

void CInstMidiToVoice::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex >= kLowNotes && inIndex <= kHighVelocities) RebuildZones(triggerId);
}

void CInstMidiToVoice::RebuildZones(DWORD triggerId) {
  // The arrays are copied before the mutex is taken, so reading the inputs does not hold up the
  // engine.
  std::vector<int> arrays[4];
  // The longest array sets the number of zones, and there is at least one: lengths 3, 3, 1 and 0
  // give three zones.
  size_t count = 1;
  for (int k = 0; k < 4; ++k) {
    CConnectorIn* input = GetInput(kLowNotes + k);
    if (wb::IntArray* values = input ? input->GetIntArray(triggerId) : nullptr) arrays[k] = *values;
    count = std::max(count, arrays[k].size());
  }
  // Note-ons read the table under the engine mutex on other threads: rebuild it under the mutex.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_zones.resize(count);
  for (int k = 0; k < 4; ++k)
    for (size_t i = 0; i < arrays[k].size(); ++i) {
      Zone& zone = m_zones[i];
      // The fields stand in the order of the zone inputs, so k picks the same one here as in the
      // reading loop.
      int* field[4] = {&zone.lowNote, &zone.highNote, &zone.lowVelocity, &zone.highVelocity};
      *field[k] = arrays[k][i];
    }
}
