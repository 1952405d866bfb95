/*
 * Runs the sequencer's tracks along a timeline counted in samples. BeginPiece opens a block,
 * applies a waiting host transport and has PrepareBlock cut the block into segments at the loop
 * end; EndPiece counts the rendered frames and, when the block is used up, has ProcessBlock run
 * the tracks over the same segments and move the position. The block info and segments are shared
 * by both halves, so the calls must come in that order. The transport state and track list are
 * guarded by m_lock, while an empty, stopped sequencer prepares repeated blocks without it.
 */
#include "engine/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/EnginePhases.h"
#include "engine/HostTransport.h"
#include "engine/EngineSchematic.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"

namespace {
// std::aligned_alloc wants a size that is a multiple of the alignment, here 16; this one holds
// 262144 floats.
constexpr size_t kWorkBytes = 1048576;
std::atomic<SeqMediaFactory> g_mediaFactory{nullptr};
}  // namespace

// Until a factory is set, CreateSharedMedia returns null.
void SetSeqMediaFactory(SeqMediaFactory factory) { g_mediaFactory.store(factory); }

// ---------------------------------------------------------------------------------------------
// CSeqOwnerItemList

void* CSeqOwnerItemList::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

int CSeqOwnerItemList::IndexOf(const void* item) const {
  const auto it = std::find(m_items.begin(), m_items.end(), item);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void CSeqOwnerItemList::AddItem(void* item) {
  // Each pointer is held once, so RemoveItem needs to erase only one entry.
  if (IndexOf(item) < 0) m_items.push_back(item);
}

void CSeqOwnerItemList::RemoveItem(void* item) {
  const auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it != m_items.end()) m_items.erase(it);
}

// ---------------------------------------------------------------------------------------------
// ISeqIO

ISeqIO::~ISeqIO() { delete m_track; }

// Null without an engine, so callers test the result before using it.
CSequencer* ISeqIO::GetSequencer() const { return m_seqSynth ? SequencerOf(*m_seqSynth) : nullptr; }

void ISeqIO::AddToSequencer() {
  if (CSequencer* seq = GetSequencer()) seq->AddTrack(this);
}

void ISeqIO::RemoveFromSequencer() {
  if (CSequencer* seq = GetSequencer()) seq->RemoveTrack(this);
}

void ISeqIO::RefreshSequencerWindow() {
  if (CSequencer* seq = GetSequencer()) seq->RefreshTrackWindows(this);
}

void ISeqIO::SaveTrack(CArchive& ar, CSynth* synth) {
  // The engine's serialising flag is set while a schematic is written for an exported product.
  if (synth && PhasesOf(*synth).IsSerialising()) return;
  // The order number goes before the track's own data; LoadTrack reads them in the same order.
  ar << static_cast<int32_t>(m_orderIndex);
  m_track->Write(ar);
}

void ISeqIO::LoadTrack(CArchive& ar, int version, CSynth* synth) {
  // The pair of SaveTrack: a schematic written for an exported product carries no track.
  if (synth && PhasesOf(*synth).GetExportFlag()) return;
  m_orderIndex = -1;
  // Data of version 163 and older has no order number: the index stays -1 and the track keeps its
  // place in the list.
  if (version > 163) {
    int32_t order = 0;
    ar >> order;
    m_orderIndex = order;
  }
  m_track->Read(ar, version);
  CSequencer* seq = GetSequencer();
  if (m_orderIndex < 0 || !seq) return;
  // Moves this track in front of the first one with a higher number: among 0, 3 and 5, a track
  // numbered 2 goes before 3. With no higher number it stays where it is.
  for (ISeqIO* other : seq->GetTracks()) {
    if (other != this && other->m_orderIndex > m_orderIndex) {
      seq->MoveTrack(this, other, true);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CSequencer

CSequencer::CSequencer(CSynth* synth) : m_synth(synth) {
  m_info.workBuffer = static_cast<float*>(std::aligned_alloc(16, kWorkBytes));
  std::memset(m_info.workBuffer, 0, kWorkBytes);
  m_tracks.reserve(64);
}

CSequencer::~CSequencer() {
  // The window is told first, while the sequencer's members still exist.
  if (m_window) m_window->OnSequencerDeleted();
  std::free(m_info.workBuffer);
}

// Takes no lock: the caller holds m_lock so that the values belong together.
CSequencer::Timeline CSequencer::CurrentTimeline() const {
  Timeline t;
  t.sampleRate = m_sampleRate;
  // At 120 beats per minute and 48000 Hz this is 24000 samples.
  t.samplesPerBeat = 60.0 / m_tempo * m_sampleRate;
  t.position = m_position;
  t.loopStart = m_loopStart;
  t.loopEnd = m_loopEnd;
  // An empty or reversed range does not loop, nor does one whose end is not past m_startMark.
  t.loopActive = m_loopEnabled && m_loopEnd > m_loopStart && m_startMark < m_loopEnd;
  t.playing = m_playing;
  return t;
}

// The block's segments, cut at the loop end; the block info but its solo flag.
void CSequencer::CutBlock(const Timeline& t, int frames) {
  m_info.sampleRate = t.sampleRate;
  m_info.playing = t.playing;
  m_info.samplesPerBeat = t.samplesPerBeat;
  m_info.blockLength = frames;
  m_info.loopActive = t.loopActive;
  m_segmentCount = 0;
  int offset = 0;
  int64_t remaining = frames;
  // Each pass cuts one segment. With a loop of 1000..1500 and 256 frames from 1400, the first is
  // 1400..1500 at offset 0 and the second 1000..1156 at offset 100. The cutting stops at
  // kMaxSegments even if frames remain.
  while (remaining > 0 && m_segmentCount < kMaxSegments) {
    uint64_t start = m_segmentCount == 0 ? t.position : m_segments[m_segmentCount - 1].end;
    if (t.loopActive && start >= t.loopEnd) start = t.loopStart;
    SeqSegment& s = m_segments[m_segmentCount];
    // Compared with the end of the segment before, across blocks too, so a wrap to the loop start
    // counts as a jump just like a moved position.
    s.jump = start != m_info.lastSegmentEnd;
    uint64_t end = start + static_cast<uint64_t>(remaining);
    if (t.loopActive && end > t.loopEnd) end = t.loopEnd;
    s.start = start;
    s.end = end;
    s.offset = offset;
    s.length = static_cast<int>(end - start);
    s.startBeats = static_cast<double>(start) / t.samplesPerBeat;
    s.endBeats = static_cast<double>(end) / t.samplesPerBeat;
    remaining -= s.length;
    offset += s.length;
    ++m_segmentCount;
    m_info.lastSegmentEnd = end;
  }
}

void CSequencer::PrepareBlock(int frames) {
  // Matches only after a quiet block with no change since, so the saved timeline still holds and
  // the lock is not needed. kNotQuiet must be a value the change counter does not take.
  if (m_quietChanges == m_changes.load(std::memory_order_acquire)) {
    // A block as long as the last that ended where the one before it ended repeats it to the bit.
    if (m_quietRepeats && frames == m_info.blockLength) return;
    const uint64_t lastEnd = m_info.lastSegmentEnd;
    CutBlock(m_quietTimeline, frames);
    // One cut is not enough to repeat, as its jump flag may differ from the next one's. Stopped at
    // 0 with a last end of 0, 256 frames give no jump and end at 256; the next cut jumps and ends
    // at 256 again, and from then on nothing differs.
    m_quietRepeats = m_info.lastSegmentEnd == lastEnd;
    return;
  }
  CSingleLock lock(&m_lock, TRUE);
  const Timeline t = CurrentTimeline();
  CutBlock(t, frames);
  m_quietRepeats = false;
  // Quiet means that no track needs calling and the position stands still.
  const bool quiet = m_tracks.empty() && !t.playing;
  m_quietChanges = quiet ? m_changes.load(std::memory_order_relaxed) : kNotQuiet;
  if (quiet) m_quietTimeline = t;
  // Tracks hear of the block even when stopped; segments are prepared only while playing.
  for (ISeqIO* io : m_tracks) {
    io->BeginBlock(m_info);
    if (m_info.playing && io->GetTrack())
      for (int i = 0; i < m_segmentCount; ++i) io->GetTrack()->PrepareSegment(m_info, m_segments[i]);
  }
}

// A quiet block that nothing changed since it was prepared has nothing to process.
void CSequencer::ProcessBlock() {
  if (m_quietChanges == m_changes.load(std::memory_order_acquire)) return;
  CSingleLock lock(&m_lock, TRUE);
  for (ISeqIO* io : m_tracks) {
    if (m_info.playing && io->GetTrack())
      for (int i = 0; i < m_segmentCount; ++i) io->GetTrack()->ProcessSegment(m_info, m_segments[i]);
    io->EndBlock(m_info);
  }
  // A stop made since the block was prepared leaves the position where it is.
  if (m_playing && m_segmentCount > 0) {
    m_position = m_segments[m_segmentCount - 1].end;
    // An end exactly on the loop end is stored as the loop start, so readers of the position do
    // not see the end itself.
    if (m_info.loopActive && m_position >= m_loopEnd) m_position = m_loopStart;
    // When following a host, the host's own time stands and is not overwritten.
    if (!m_followsHost) {
      SetHostPositionAndBar(GetPositionInBeats());
      NotifyHostTimeListeners();
    }
  }
}

bool CSequencer::SetSampleRate(double rate) {
  CSingleLock lock(&m_lock, TRUE);
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(rate > 0.0) || rate == m_sampleRate) return false;
  const double factor = rate / m_sampleRate;
  // Scaling keeps the same moment in time: sample 48000 at 48000 Hz becomes 96000 at 96000 Hz.
  // Fractions are cut off.
  m_position = static_cast<uint64_t>(static_cast<double>(m_position) * factor);
  m_loopStart = static_cast<uint64_t>(static_cast<double>(m_loopStart) * factor);
  m_loopEnd = static_cast<uint64_t>(static_cast<double>(m_loopEnd) * factor);
  m_sampleRate = rate;
  Changed();
  if (!m_followsHost) {
    SetHostPositionAndBar(GetPositionInBeats());
    NotifyHostTimeListeners();
  }
  return true;
}

int CSequencer::GetBeatsPerBar() { return ReadLocked(m_sigNumerator); }

bool CSequencer::GetLoopInBeats(double& start, double& end) {
  CSingleLock lock(&m_lock, TRUE);
  // GetSamplesPerBeat takes m_lock again, so the mutex has to allow nested locking by one thread.
  const double spb = GetSamplesPerBeat();
  start = static_cast<double>(m_loopStart) / spb;
  end = static_cast<double>(m_loopEnd) / spb;
  // The bounds are filled in even when the result is false; the test is the one in
  // CurrentTimeline.
  return m_loopEnabled && m_loopEnd > m_loopStart && m_startMark < m_loopEnd;
}

double CSequencer::GetPositionInBeats() {
  CSingleLock lock(&m_lock, TRUE);
  return static_cast<double>(m_position) / GetSamplesPerBeat();
}

double CSequencer::GetSamplesPerBeat() {
  CSingleLock lock(&m_lock, TRUE);
  return 60.0 / m_tempo * m_sampleRate;
}

double CSequencer::GetSecondsPerBeat() {
  CSingleLock lock(&m_lock, TRUE);
  return 60.0 / m_tempo;
}

double CSequencer::GetSampleRate() { return ReadLocked(m_sampleRate); }

bool CSequencer::IsPlaying() { return ReadLocked(m_playing); }

double CSequencer::GetTempo() { return ReadLocked(m_tempo); }

uint64_t CSequencer::GetPosition() { return ReadLocked(m_position); }

void CSequencer::SetPlaying(bool playing) {
  CSingleLock lock(&m_lock, TRUE);
  if (playing == m_playing) return;
  m_playing = playing;
  Changed();
  // Only a stop is reported here. Tracks learn of a start from the block info of the next block.
  if (!playing)
    for (ISeqIO* io : m_tracks)
      if (io->GetTrack()) io->GetTrack()->OnPlayStateChanged(false);
}

void CSequencer::SetPosition(uint64_t samples) {
  CSingleLock lock(&m_lock, TRUE);
  m_position = samples;
  Changed();
}

void CSequencer::SetTempo(double bpm) {
  CSingleLock lock(&m_lock, TRUE);
  // Zero, negative and NaN tempos leave the old one in place, which keeps the divisions by the
  // tempo valid.
  if (bpm > 0.0) m_tempo = bpm;
  Changed();
}

void CSequencer::SetTimeSignature(int numerator, int denominator) {
  CSingleLock lock(&m_lock, TRUE);
  if (numerator > 0 && denominator > 0) {
    m_sigNumerator = numerator;
    m_sigDenominator = denominator;
  }
  Changed();
}

void CSequencer::SetLoop(bool enabled, uint64_t start, uint64_t end) {
  CSingleLock lock(&m_lock, TRUE);
  // The range is stored unchecked; CurrentTimeline decides whether it can loop.
  m_loopEnabled = enabled;
  m_loopStart = start;
  m_loopEnd = end;
  Changed();
}

void CSequencer::SetFollowsHost(bool follows) {
  CSingleLock lock(&m_lock, TRUE);
  m_followsHost = follows;
  Changed();
}

void CSequencer::BeginHostBlock(const wb::CHostTransport& transport, int frames) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_openFrames > 0) {  // the last host block did not render to its end
    m_openFrames = 0;
    // Closes the open block with the segments it was prepared with, before the new transport
    // replaces the position.
    ProcessBlock();
  }
  m_followsHost = true;
  Changed();
  // Only kept here. BeginPiece applies it when it opens the next block, so tempo, loop and
  // position change on a block boundary.
  m_pendingTransport = transport;
  m_transportPending = true;
  m_hostFramesLeft = std::max(frames, 0);
}

// The piece bookkeeping belongs to the render calls; the lock guards what others change.
int CSequencer::BeginPiece(int wanted) {
  if (wanted <= 0) return 0;
  if (m_openFrames == 0) {
    // A block covers what is left of the host block, up to kMaxBlockFrames, or just the wanted
    // frames without one. If 1000 host frames fit one block, pieces of 256 return 256 three times
    // and then 232, so the caller must go by the result.
    const int64_t block = m_hostFramesLeft > 0 ? m_hostFramesLeft : wanted;
    m_openFrames = static_cast<int>(std::min<int64_t>(block, kMaxBlockFrames));
    m_hostFramesLeft = std::max<int64_t>(0, m_hostFramesLeft - m_openFrames);
    // A host block's transport is taken and its block prepared under one hold.
    CSingleLock lock(&m_lock, m_transportPending ? TRUE : FALSE);
    if (m_transportPending) {
      // Cleared so that a host block split into several blocks applies its transport once; the
      // later ones go on from the position ProcessBlock left.
      m_transportPending = false;
      ApplyHostTransport(m_pendingTransport);
    }
    PrepareBlock(m_openFrames);
  }
  return std::min(wanted, m_openFrames);
}

void CSequencer::EndPiece(int frames) {
  if (m_openFrames <= 0) return;
  // The clamp keeps the count from going below zero when more frames are reported than are open.
  m_openFrames -= std::clamp(frames, 0, m_openFrames);
  if (m_openFrames == 0) ProcessBlock();
}

// A position that does not continue where the sequencer stands is a jump (the next block's
// first segment says so); the host's cycle is the loop.
void CSequencer::ApplyHostTransport(const wb::CHostTransport& t) {
  // The tempo comes first because the cycle below is converted from beats with it. An unusable
  // value keeps the old tempo.
  if (t.tempoValid && t.tempo > 0.0 && std::isfinite(t.tempo)) m_tempo = t.tempo;
  if (t.timeSigValid && t.timeSigNumerator > 0 && t.timeSigDenominator > 0) {
    m_sigNumerator = t.timeSigNumerator;
    m_sigDenominator = t.timeSigDenominator;
  }
  const double spb = 60.0 / m_tempo * m_sampleRate;
  if (t.cycleValid) {
    // At 24000 samples per beat, a cycle from beat 4 to 8 becomes 96000..192000.
    const double a = t.cycleStartMusic * spb, b = t.cycleEndMusic * spb;
    // The upper bound keeps llround within the 64-bit range. An unusable cycle switches the loop
    // off, whereas a transport without cycle data leaves the loop alone.
    const bool usable = t.cycleActive && std::isfinite(a) && std::isfinite(b) && a >= 0.0 && b > a && b < 9.0e18;
    m_loopEnabled = usable;
    m_loopStart = usable ? static_cast<uint64_t>(std::llround(a)) : 0;
    m_loopEnd = usable ? static_cast<uint64_t>(std::llround(b)) : 0;
  }
  // The position is unsigned, so a negative host time, as in a pre-roll, becomes 0.
  m_position = static_cast<uint64_t>(std::max<int64_t>(t.projectTimeSamples, 0));
  Changed();
  // Comes last, so that tracks told of a stop find the new tempo, loop and position in place.
  SetPlaying(t.playing);
}

void CSequencer::AddTrack(ISeqIO* io) {
  if (!io) return;
  int number = 0;
  {
    CSingleLock lock(&m_lock, TRUE);
    const auto it = std::find(m_tracks.begin(), m_tracks.end(), io);
    if (it != m_tracks.end()) {
      // Adding a listed track again does not move it; only its number is looked up.
      number = static_cast<int>(it - m_tracks.begin());
    } else if (io->m_removedAt >= 0 && io->m_removedAt <= static_cast<int>(m_tracks.size())) {
      // Puts a removed track back at the index RemoveTrack noted, provided the list is still long
      // enough.
      m_tracks.insert(m_tracks.begin() + io->m_removedAt, io);
      number = io->m_removedAt;
    } else {
      m_tracks.push_back(io);
      number = static_cast<int>(m_tracks.size()) - 1;
    }
    Changed();
    UpdateSoloState();
  }
  // Names count from 1, so index 2 gives "Track 3". A name already given is kept.
  if (io->GetName().IsEmpty() && io->IsNameEditable()) io->SetName(FormatString("Track %d", number + 1));
  RefreshTrackWindows(io);
}

void CSequencer::RemoveTrack(ISeqIO* io) {
  if (!io) return;
  CSingleLock lock(&m_lock, TRUE);
  const auto it = std::find(m_tracks.begin(), m_tracks.end(), io);
  if (it != m_tracks.end()) {
    io->m_removedAt = static_cast<int>(it - m_tracks.begin());
    m_tracks.erase(it);
    Changed();
    if (m_window) {
      // The window drops its reference before it lays out the remaining tracks.
      m_window->ForgetSeqIO(io);
      RefreshTrackWindows(io);
    }
  }
  UpdateSoloState();
}

bool CSequencer::MoveTrack(ISeqIO* io, ISeqIO* before, bool refresh) {
  if (!io || io == before) return false;
  {
    CSingleLock lock(&m_lock, TRUE);
    const auto it = std::find(m_tracks.begin(), m_tracks.end(), io);
    if (it != m_tracks.end()) m_tracks.erase(it);
    // Searched only after the erase, which shifts the later entries. In A B C, moving A before C
    // gives B A C; a null or unlisted target puts the track at the end.
    const auto at = std::find(m_tracks.begin(), m_tracks.end(), before);
    m_tracks.insert(at, io);
    Changed();
  }
  if (refresh) RefreshTrackWindows(io);
  return true;
}

// Recomputed from all tracks, so it has to be called again after a track's solo state changes.
void CSequencer::UpdateSoloState() {
  CSingleLock lock(&m_lock, TRUE);
  bool any = false;
  for (ISeqIO* io : m_tracks)
    if (io->GetTrack() && io->GetTrack()->IsSoloed()) any = true;
  m_info.anySoloed = any;
}

bool CSequencer::AnyTrackSoloed() {
  CSingleLock lock(&m_lock, TRUE);
  return m_info.anySoloed;
}

// No sequencer window is attached in this system: there is nothing to relayout.
void CSequencer::SetWindow(ISeqWindow* window) {
  CSingleLock lock(&m_lock, TRUE);
  m_window = window;
}

ISeqWindow* CSequencer::GetWindow() {
  CSingleLock lock(&m_lock, TRUE);
  return m_window;
}

void CSequencer::RefreshTrackWindows(ISeqIO*) {
  CSingleLock lock(&m_lock, TRUE);
  // No relayout while the engine is closing.
  if (m_window && !(m_synth && PhasesOf(*m_synth).IsClosing())) m_window->RelayoutPanes();
}

// Returns a copy, so callers can loop over it while tracks are added, moved or removed.
std::vector<ISeqIO*> CSequencer::GetTracks() { return ReadLocked(m_tracks); }

CSeqSharedMedia* CSequencer::CreateSharedMedia(int kind) {
  if (kind < 0 || kind > 2) return nullptr;
  // Loaded once, so the pointer tested is the pointer called.
  const SeqMediaFactory factory = g_mediaFactory.load();
  return factory ? factory(kind, &m_media) : nullptr;
}
