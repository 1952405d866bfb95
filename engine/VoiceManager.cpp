// The voice manager, its voices and the note frequency table.
#include "engine/VoiceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <utility>

#include "code/CodeVar.h"
#include "code/CompiledCode.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/VoiceInitContext.h"

namespace db = wb::datablock;

namespace {

// As a lane mask this turns the lane on (channel mask, gate, fast release); in the note id field
// the same bits mark a lane that plays nothing.
constexpr unsigned kAllBits = 0xFFFFFFFFu;

// The process-wide note serial number: each note start adds one; past 16,500,000 it starts again
// from 0 (the value just written stays). Changed only under the global engine mutex.
float g_noteSerial = 0.0f;

// Adds 1 in float, which stays exact because the limit lies below 2^24 = 16,777,216, where adding
// 1 would stop changing the value. The call that reaches 16,500,001 still returns it and the next
// returns 1, so 0 is never handed out.
float NextSerial() {
  g_noteSerial += 1.0f;
  const float value = g_noteSerial;
  if (g_noteSerial > 16500000.0f) g_noteSerial = 0.0f;
  return value;
}

}  // namespace

// Built on the first call and shared from then on. It steps outward from note 69, so 440 is exact
// and rounding grows only with the distance from it. Callers must keep the index within 0 to 127.
const float* GetNoteFrequencyTable() {
  static const struct Table {
    float hz[128];
    Table() {
      const double step = std::pow(2.0, 1.0 / 12.0);
      double f = 440.0;
      hz[69] = 440.0f;
      // The running product stays in double and only the stored copy is rounded, so float errors
      // do not add up from note to note: 440 gives about 466.16 for note 70.
      for (int n = 70; n < 128; ++n) hz[n] = static_cast<float>(f *= step);
      // The upward loop left f at the pitch of note 127, so the downward walk needs its own start
      // at 440; its first step gives about 415.30 for note 68.
      f = 440.0;
      for (int n = 68; n >= 0; --n) hz[n] = static_cast<float>(f /= step);
    }
  } table;
  return table.hz;
}

// ---------------------------------------------------------------------------------------------
// CVoiceBlock

CVoiceBlock::CVoiceBlock(int size, bool poly) : m_size(size) {
  if (size < 1) {
    m_size = 0;
    return;
  }
  // Rounded up to a multiple of 16, as aligned_alloc asks of its size: 100 bytes become 112.
  // Size() goes on reporting the 100.
  const size_t bytes = (static_cast<size_t>(size) + 15) & ~size_t{15};
  m_data = static_cast<BYTE*>(std::aligned_alloc(16, bytes));
  // After a failed allocation Size() still holds the requested size, so Data() is the test for a
  // usable block.
  if (!m_data) return;
  std::memset(m_data, 0, bytes);
  // Written only when the whole 16-byte vector of four lanes fits, so a small block is not
  // overrun.
  if (poly && size >= db::kIsPolyOffset + 16) std::memset(m_data + db::kIsPolyOffset, 0xFF, 16);
  // No lane plays a note yet: the note ids are all bits set (the integer -1).
  if (size >= db::kNoteIdOffset + 16) std::memset(m_data + db::kNoteIdOffset, 0xFF, 16);
}

CVoiceBlock::~CVoiceBlock() { std::free(m_data); }

// The source is left empty, so its destructor frees nothing and the block keeps a single owner.
CVoiceBlock::CVoiceBlock(CVoiceBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
  other.m_data = nullptr;
  other.m_size = 0;
}

CVoiceBlock& CVoiceBlock::operator=(CVoiceBlock&& other) noexcept {
  if (this != &other) {
    std::free(m_data);
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

// ---------------------------------------------------------------------------------------------
// CVoice

CVoice::CVoice(CVoiceManager* manager, const CVoiceBlock& templateBlock,
               const std::vector<const CEnvelopeInfo*>* envelopes)
    : m_block(templateBlock.Size(), true), m_envelopes(envelopes), m_manager(manager) {
  // The template's bytes replace the block's initial values. The envelope list is kept by pointer,
  // so a voice sees the manager's list as Rebuild refills it, and that list must outlive the
  // voice.
  CopyFrom(templateBlock);
}

CVoice::~CVoice() {
  CSynth* engine = m_manager ? m_manager->GetEngine() : nullptr;
  // A closing engine's owners are going too: nobody is told.
  if (engine && !engine->Phases().IsClosing()) {
    // The manager's destructor already holds this mutex when it deletes its voices, so the same
    // thread takes it a second time here.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    for (const CVoiceLane& lane : m_lanes)
      if (lane.event.voiceId != 0) engine->NotifyVoiceEnded(static_cast<DWORD>(lane.event.voiceId));
  }
}

// Overwrites all four lanes' data at once, so it suits only a voice with no note playing. A
// missing block or a different size leaves the voice unchanged.
void CVoice::CopyFrom(const CVoiceBlock& templateBlock) {
  if (m_block.Data() && templateBlock.Data() && templateBlock.Size() == m_block.Size())
    std::memcpy(m_block.Data(), templateBlock.Data(), static_cast<size_t>(m_block.Size()));
}

// Copies raw bits because masks are not meaningful floats: all bits set would be a NaN. The caller
// must have checked that the block exists.
void CVoice::SetLaneBits(int offset, int lane, unsigned bits) {
  std::memcpy(m_block.Data() + offset + 4 * lane, &bits, 4);
}

void CVoice::NextNoteSerial(int lane) { Lanes(db::kNoteIdOffset)[lane] = NextSerial(); }

// Takes the event with its own voice id, where TakeLane keeps the lane's old one. The lane's
// bookkeeping is set even without a block, so it can still be found and ended.
void CVoice::StartLane(int lane, const CVoiceEvent& event) {
  m_lanes[lane].event = event;
  m_lanes[lane].free = 0;
  m_lanes[lane].held = 1;
  if (!m_block.Data()) return;
  SetLaneBits(db::kChannelMaskOffset, lane, kAllBits);
  SetLaneBits(db::kGateOffset, lane, kAllBits);
  Lanes(db::kTriggerOffset)[lane] = 1.0f;
  NextNoteSerial(lane);
  WriteLaneData(lane);
}

void CVoice::RestartLane(int lane, const CVoiceEvent& event) { TakeLane(lane, event, true); }

// A released lane starts its note again; a held one goes on with the new event.
void CVoice::ContinueLane(int lane, const CVoiceEvent& event) { TakeLane(lane, event, m_lanes[lane].Released()); }

void CVoice::TakeLane(int lane, const CVoiceEvent& event, bool retrigger) {
  // Read before the event is overwritten: the owner knows the note by this id, and both
  // FindLaneByVoiceId and the end notice from EndLane depend on it.
  const int id = m_lanes[lane].event.voiceId;
  m_lanes[lane].event = event;
  m_lanes[lane].event.voiceId = id;
  m_lanes[lane].held = 1;
  m_lanes[lane].free = 0;
  if (!m_block.Data()) return;
  SetLaneBits(db::kChannelMaskOffset, lane, kAllBits);
  SetLaneBits(db::kGateOffset, lane, kAllBits);
  if (retrigger) {
    // Counts up instead of writing 1, since StartLane already left 1 there: a second start makes
    // it 2, a change that can be seen in the block.
    Lanes(db::kTriggerOffset)[lane] += 1.0f;
    NextNoteSerial(lane);
    for (const CEnvelopeInfo* e : *m_envelopes)
      if (e->stageOffset >= 0) Lanes(e->stageOffset)[lane] = 1.0f;
  }
  // Also runs without a retrigger, so a held note takes the new pitch, velocity and tags while its
  // envelope stages and serial stay as they are.
  WriteLaneData(lane);
}

// Clears the gate but leaves the channel mask set, so the release can still sound. The lane
// becomes free only later, in UpdateReleasedLanes or by a stop.
void CVoice::ReleaseLane(int lane) {
  m_lanes[lane].free = 0;
  m_lanes[lane].held = 0;
  if (!m_block.Data()) return;
  SetLaneBits(db::kGateOffset, lane, 0);
  for (const CEnvelopeInfo* e : *m_envelopes) {
    if (e->stageOffset < 0) continue;
    float& stage = Lanes(e->stageOffset)[lane];
    // A stage of 2.0 or 3.0 jumps to 4.0, while 4.5 is past release and stays. Exactly 1.0, the
    // value a retrigger writes, is left alone here; the next sweep raises it to 4.0.
    if (stage < 4.2f && stage != 1.0f) stage = 4.0f;
  }
}

// Only raises the envelopes' fast release flags. The lane keeps its held and free state, its id
// and its owner until something else ends it.
void CVoice::KillLane(int lane) {
  if (!m_block.Data()) return;
  for (const CEnvelopeInfo* e : *m_envelopes)
    if (e->fastReleaseOffset >= 0) SetLaneBits(e->fastReleaseOffset, lane, kAllBits);
}

// Ends the lane at once, with no release phase. The engine is told while the lane still counts as
// in use and holds its id; an id of 0 has no one to tell.
void CVoice::EndLane(int lane, bool notify) {
  if (m_block.Data()) {
    SetLaneBits(db::kChannelMaskOffset, lane, 0);
    Lanes(db::kTriggerOffset)[lane] = 0.0f;
    SetLaneBits(db::kNoteIdOffset, lane, kAllBits);
  }
  const int id = m_lanes[lane].event.voiceId;
  CSynth* engine = m_manager ? m_manager->GetEngine() : nullptr;
  if (notify && id != 0 && engine) engine->NotifyVoiceEnded(static_cast<DWORD>(id));
  m_lanes[lane].free = 1;
  // The owner has been told (or was not to be): the voice's end is not reported a second time
  // when the voice is deleted later.
  m_lanes[lane].event.voiceId = 0;
}

bool CVoice::StopVoiceId(int voiceId, bool notify) {
  const int lane = FindLaneByVoiceId(voiceId);
  if (lane < 0) return false;
  EndLane(lane, notify);
  return true;
}

int CVoice::FindFreeLane() const {
  for (int k = 0; k < 4; ++k)
    if (m_lanes[k].free) return k;
  return -1;
}

// Free lanes are skipped, so the id 0 that EndLane leaves behind does not match a search for 0.
int CVoice::FindLaneByVoiceId(int voiceId) const {
  for (int k = 0; k < 4; ++k)
    if (m_lanes[k].InUse() && m_lanes[k].event.voiceId == voiceId) return k;
  return -1;
}

void CVoice::CollectVoiceIds(std::vector<int>& ids) const {
  for (const CVoiceLane& lane : m_lanes)
    if (lane.InUse()) ids.push_back(lane.event.voiceId);
}

bool CVoice::IsIdle() const {
  return std::all_of(std::begin(m_lanes), std::end(m_lanes), [](const CVoiceLane& l) { return l.free != 0; });
}

void CVoice::WriteLaneData(int k) {
  if (!m_block.Data()) return;
  CSynth* engine = m_manager ? m_manager->GetEngine() : nullptr;
  const int counter = engine ? AudioRoadOf(*engine).GetSampleCounter() : 0;
  // The sample position belongs to the whole voice, so all four lanes get it, as integer bits and
  // not as a float.
  for (int i = 0; i < 4; ++i) std::memcpy(m_block.Data() + db::kSamplePosOffset + 4 * i, &counter, 4);
  const float half = engine ? engine->GetSampleRate() * 0.5f : 22050.0f;
  const CVoiceEvent& e = m_lanes[k].event;
  // Only the table index is capped; the note number field below gets the event's own value. At
  // 44,100 Hz note 69 becomes 440 / 22050, about 0.01995.
  const int note = std::min<int>(e.note, 127);
  Lanes(db::kNoteFrequencyOffset)[k] = GetNoteFrequencyTable()[note] / half;
  Lanes(db::kNoteNumberOffset)[k] = static_cast<float>(e.note);
  Lanes(db::kVelocityOffset)[k] = static_cast<float>(e.velocity) / 127.0f;
  Lanes(db::kVoiceIdOffset)[k] = static_cast<float>(static_cast<std::uint32_t>(e.voiceId));
  // Active voices have distinct indices, so this number is unique among their lanes: index 2, lane
  // 3 gives 11.
  Lanes(db::kChannelIdOffset)[k] = static_cast<float>(4 * m_index + k);
  // Tags are stored by vector, then by lane: tag 2 of lane 1 lies at 4336 + 32 + 4 = 4372.
  for (int i = 0; i < 16; ++i) std::memcpy(m_block.Data() + db::kTagsOffset + 16 * i + 4 * k, &e.tags[i], 4);
}

// Unlike ReleaseLane it also raises a stage of 1.0, and it frees no lane. Taking the maximum keeps
// an envelope already past 4.0 from being set back.
void CVoice::ForceReleaseStages() {
  if (!m_block.Data()) return;
  for (int k = 0; k < 4; ++k) {
    if (!m_lanes[k].Released()) continue;
    for (const CEnvelopeInfo* e : *m_envelopes)
      if (e->stageOffset >= 0) Lanes(e->stageOffset)[k] = std::max(Lanes(e->stageOffset)[k], 4.0f);
  }
}

void CVoice::UpdateReleasedLanes() {
  for (int k = 0; k < 4; ++k) {
    if (!m_lanes[k].Released()) continue;
    // The lane lives while at least one deciding envelope is below 4.5: stages 4.0 and 5.0 keep
    // it, 4.5 and 5.0 end it. With no deciding envelope, or no block, it ends at the first sweep
    // after its release.
    bool running = false;
    if (m_block.Data()) {
      for (const CEnvelopeInfo* e : *m_envelopes) {
        if (e->stageOffset < 0) continue;
        float& stage = Lanes(e->stageOffset)[k];
        stage = std::max(stage, 4.0f);
        if (e->decidesEnd && stage < 4.5f) running = true;
      }
    }
    if (!running) EndLane(k, true);
  }
}

// ---------------------------------------------------------------------------------------------
// CVoiceManager

CVoiceManager::CVoiceManager(CSynth* engine) : m_engine(engine) {
  m_pool.reserve(kPoolLimit);
  m_active.reserve(64);
}

CVoiceManager::~CVoiceManager() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Deleted in the body, while the manager's members still exist, because each voice's destructor
  // asks the manager for its engine.
  for (CVoice* v : m_active) delete v;
  for (CVoice* v : m_pool) delete v;
  m_active.clear();
  m_pool.clear();
  // Walks a copy, so a RemoveCodeObject call during the loop can erase from the member set without
  // breaking the iteration.
  for (CCompiledCode* code : std::set<CCompiledCode*>(m_codeObjects)) code->RemoveVoiceManager(this);
  m_codeObjects.clear();
}

void CVoiceManager::Rebuild(int voices, const CVoiceInitContext& context, int dataSize) {
  for (CCompiledCode* code : std::set<CCompiledCode*>(m_codeObjects)) code->RemoveVoiceManager(this);
  m_codeObjects = context.CollectCodeObjects();
  for (CCompiledCode* code : m_codeObjects) code->AddVoiceManager(this);
  // Refilled in place because existing voices point at this very vector.
  m_envelopes.clear();
  for (IVoiceEnvelope* envelope : context.GetEnvelopes())
    if (const CEnvelopeInfo* info = envelope->GetVoiceRecord()) m_envelopes.push_back(info);
  // Size 0 refreshes only code objects and envelopes and keeps template and pool. A negative size
  // drops the template, after which AllocateVoice returns null.
  if (dataSize == 0) return;
  m_template = CVoiceBlock();
  if (dataSize < 1) return;
  m_template = CVoiceBlock(dataSize, true);
  if (!m_template.Data()) return;
  // Done before voices are made, so new ones copy these values. Pooled voices of the same size
  // pick them up when AllocateVoice copies the template again.
  context.BroadcastScalarOutputs(m_template.Data());
  // Pooled voices of another size serve no more; the pool is topped up, never past its limit
  // (a rebuild that keeps the playing voices may come again and again).
  std::erase_if(m_pool, [this](CVoice* v) {
    if (v->GetBlockSize() == m_template.Size()) return false;
    delete v;
    return true;
  });
  // With 10 voices left in the pool and 32 asked for, 6 are added.
  for (int i = 0; i < voices && m_pool.size() < kPoolLimit; ++i) m_pool.push_back(new CVoice(this, m_template, &m_envelopes));
}

// Always ends: with n active voices, one of the indices 0 to n is unused. Indices 0, 1 and 3 in
// use give 2.
int CVoiceManager::LowestFreeIndex() const {
  for (int index = 0;; ++index)
    if (std::none_of(m_active.begin(), m_active.end(), [index](const CVoice* v) { return v->GetIndex() == index; }))
      return index;
}

// The voice comes back active but with all lanes free, so the caller must start a lane before the
// next sweep, or the sweep takes it out again.
CVoice* CVoiceManager::AllocateVoice() {
  if (!m_template.Data()) return nullptr;
  CVoice* voice = nullptr;
  while (!m_pool.empty() && !voice) {
    CVoice* candidate = m_pool.back();
    m_pool.pop_back();
    // The sweep can pool a voice that was playing when Rebuild changed the size, so a mismatch is
    // possible here and such a voice is deleted.
    if (candidate->GetBlockSize() == m_template.Size()) {
      candidate->CopyFrom(m_template);
      voice = candidate;
    } else {
      delete candidate;
    }
  }
  if (!voice) voice = new CVoice(this, m_template, &m_envelopes);
  // Chosen before the voice joins the active list, so a recycled voice's old index does not count
  // as taken.
  voice->SetIndex(LowestFreeIndex());
  m_active.push_back(voice);
  RebuildBlockTable();
  return voice;
}

CVoiceManager::LaneRef CVoiceManager::FindFreeLane() const {
  for (CVoice* v : m_active)
    if (int lane = v->FindFreeLane(); lane >= 0) return {v, lane};
  return {};
}

CVoiceManager::LaneRef CVoiceManager::FindLaneByVoiceId(int voiceId) const {
  for (CVoice* v : m_active)
    if (int lane = v->FindLaneByVoiceId(voiceId); lane >= 0) return {v, lane};
  return {};
}

// Stops at the first match. A voice left idle by this stays active and in the block table until
// the next sweep.
bool CVoiceManager::StopVoiceId(int voiceId, bool notify) {
  for (CVoice* v : m_active)
    if (v->StopVoiceId(voiceId, notify)) return true;
  return false;
}

void CVoiceManager::CollectVoiceIds(std::vector<int>& ids) const {
  for (CVoice* v : m_active) v->CollectVoiceIds(ids);
}

void CVoiceManager::SweepFinishedVoices() {
  bool left = false;
  for (size_t i = 0; i < m_active.size();) {
    CVoice* v = m_active[i];
    v->UpdateReleasedLanes();
    if (!v->IsIdle()) {
      ++i;
      continue;
    }
    // The next voice moves into slot i, so i is not advanced. Erasing keeps the order of the rest,
    // which lane search and block table follow.
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
    left = true;
    // An idle voice holds no voice ids, so deleting it tells no one. In the pool its block keeps
    // old data until AllocateVoice copies the template over it.
    if (m_pool.size() < kPoolLimit)
      m_pool.push_back(v);
    else
      delete v;
  }
  // Must happen before the mixing code walks the table again, as it may still point at a deleted
  // voice's block.
  if (left) RebuildBlockTable();
}

void CVoiceManager::ForceReleaseStages() {
  for (CVoice* v : m_active) v->ForceReleaseStages();
}

// The template stays, so AllocateVoice can make new voices straight away.
void CVoiceManager::ClearVoices() {
  for (CVoice* v : m_active) delete v;
  for (CVoice* v : m_pool) delete v;
  m_active.clear();
  m_pool.clear();
  RebuildBlockTable();
}

void CVoiceManager::SetValueInAllVoices(int offset, float value) {
  if (offset < 0) return;
  auto write = [&](BYTE* block, int size) {
    if (!block || offset + 16 > size) return;
    float* lanes = reinterpret_cast<float*>(block + offset);
    for (int k = 0; k < 4; ++k) lanes[k] = value;
  };
  for (CVoice* v : m_active) write(v->GetBlock(), v->GetBlockSize());
  // Writing the template too gives the value to voices allocated later, pooled ones included,
  // since they are copied from it.
  write(m_template.Data(), m_template.Size());
}

// Reaches active voices only; the template and the pool are not written.
void CVoiceManager::SetVariable(unsigned triggerId, CVar* var) {
  if (!var) return;
  for (CVoice* v : m_active)
    if (v->GetBlock()) var->WriteValue(triggerId, v->GetBlock());
}

// Has to follow each change to the active list. Entries past the count keep old pointers, so
// readers must stop at the count; voices beyond the first 1024 have no entry.
void CVoiceManager::RebuildBlockTable() {
  const int count = static_cast<int>(std::min<size_t>(m_active.size(), kMaxTableVoices));
  for (int i = 0; i < count; ++i) m_table.blocks[i] = m_active[static_cast<size_t>(i)]->GetBlock();
  m_table.count = count;
}

CString CVoiceManager::GetDebugText() const {
  if (m_active.empty()) return "No Sound Processes";
  CString text = FormatString("Sound Processes = %u\r\n", static_cast<unsigned>(m_active.size()));
  for (size_t p = 0; p < m_active.size(); ++p) {
    const CVoice* v = m_active[p];
    int notes = 0;
    for (int k = 0; k < 4; ++k) notes += v->GetLane(k).InUse() ? 1 : 0;
    // This number is the position in the active list, which shifts as voices leave, while chanId
    // below comes from the voice's lasting index.
    text += FormatString("\r\n***** Process %d : ", static_cast<int>(p + 1));
    text += FormatString("Notes = %d ****\r\n\r\n", notes);
    for (int k = 0; k < 4; ++k) {
      const CVoiceLane& lane = v->GetLane(k);
      text += FormatString("Channel %d ", k + 1);
      text += FormatString("pitch=%d ", lane.event.note);
      text += FormatString("velocity=%d ", lane.event.velocity);
      text += FormatString("note=%s ", lane.held ? "On" : "Off");
      text += "tags=";
      for (int i = 0; i < 16; ++i) text += FormatString(i ? ",%.2f" : "%.2f", lane.event.tags[i]);
      text += FormatString("chanId=%d ", 4 * v->GetIndex() + k);
      text += FormatString("channel=%s ", lane.InUse() ? "Used" : "Free");
    }
  }
  return text;
}
