/*
 * Records, edits, saves and plays the clips of a track. A track owns its clips; a clip is a window
 * (start, offset, length) onto a medium it may share with other clips, and the last clip to let go
 * deletes that medium. The PrepareSegment methods send finished clips to the track's io, while the
 * ProcessSegment methods extend the clip being recorded. That clip is held apart from the clip
 * list until FinishRecording adds or discards it. The solo, mute and arm flags decide whether a
 * track plays or records.
 */
#include "components/media/sequencer/SeqTrack.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "catalogue/PrimitiveSymbol.h"
#include "components/media/midi/MidiBuffer.h"
#include "components/media/sequencer/SeqDrawing.h"
#include "model/RecordScope.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

namespace {
// The recording clips of each track kind are numbered apart, process-wide.
std::atomic<int> g_recordingCounters[3];

// Both values share the media field of a clip's record with the media numbers, which count from 0,
// so they have to stay negative.
constexpr int kMediaNone = -1;
constexpr int kMediaFollows = -2;
}  // namespace

namespace {
// Media are numbered across one read or write of a module tree.
struct MediaNumberingScope : wb::IRecordScope {
  CSeqMediaNumbering numbering;
};
std::unique_ptr<wb::IRecordScope> MakeMediaNumberingScope() { return std::make_unique<MediaNumberingScope>(); }
// Added as the code of the clips is loaded: every process that reads or writes clips (the
// plug-in, the tools, the tests, the fuzzers) numbers their media alike.
const bool g_numberingAdded = (wb::AddRecordScopeFactory(&MakeMediaNumberingScope), true);
}  // namespace

void InstallSeqMedia() { SetSeqMediaFactory(&CreateSeqMedia); }

// The label starts 1.5 above the position and is 2 high: a Y of 10 gives 8.5 to 10.5. Without a
// symbol a width of 6 is used.
Gdiplus::RectF TrackLabelRect(const CPrimitiveSymbol* symbol, Gdiplus::PointF position) {
  const float width = symbol ? symbol->GetBody().Width - 1.0f : 6.0f;
  return Gdiplus::RectF(position.X, position.Y - 1.5f, width, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// CSeqClip

CSeqClip::CSeqClip(CSeqTrackBase* track, int kind) : m_track(track), m_kind(kind) {
  // Audio lengths are kept in samples, so a tempo change alters how many beats the clip covers but
  // not how much sound; the other kinds keep their length in beats.
  m_length.unit = kind == 0 ? SeqLength::kSamples : SeqLength::kBeats;
}

CSeqClip::~CSeqClip() { DetachMedia(); }

CSeqClipImage& CSeqClip::ImageCache() {
  if (!m_image) m_image = std::make_unique<CSeqClipImage>();
  return *m_image;
}

CSequencer* CSeqClip::GetSequencer() const { return m_track ? m_track->GetSequencer() : nullptr; }

CSeqOwnerItemList* CSeqClip::GetMediaTable() const {
  CSequencer* seq = GetSequencer();
  return seq ? &seq->GetMediaTable() : nullptr;
}

void CSeqClip::AttachMedia(CSeqSharedMedia* media) {
  // Needed for more than speed: if this clip were the sole owner, detaching would delete the very
  // medium about to be attached.
  if (media == m_media) return;
  DetachMedia();
  m_media = media;
  if (m_media) m_media->AddOwner(this);
}

// Media are counted by their owners, so the last clip to detach deletes the medium. A raw pointer
// to a medium is good for no longer than some clip still owns it.
void CSeqClip::DetachMedia() {
  if (!m_media) return;
  CSeqSharedMedia* media = m_media;
  m_media = nullptr;
  media->RemoveOwner(this);
  if (media->GetOwnerCount() == 0) delete media;
}

// A value of 0 or less means "use the sequencer's current tempo". A clip outside a sequencer then
// gets 0.
double CSeqClip::SamplesPerBeat(double spb) const {
  if (spb > 0) return spb;
  CSequencer* seq = GetSequencer();
  return seq ? seq->GetSamplesPerBeat() : 0.0;
}

SeqLength CSeqClip::GetMediaLength() const {
  if (!m_media) return SeqLength{SeqLength::kBeats, 0.0};
  SeqLength length = m_media->GetLength();
  if (m_kind == 0) {
    // Frames at the medium's rate counted at the engine's.
    const auto* wave = static_cast<const CSeqSharedWave*>(m_media);
    CSequencer* seq = GetSequencer();
    // A medium of 44100 frames at 44100 Hz under a 48000 Hz engine counts as 48000 samples, one
    // second in both cases. Without this, clip lengths and media lengths could not be compared.
    if (seq && wave->GetSampleRate() > 0) length.value = length.value * seq->GetSampleRate() / wave->GetSampleRate();
  }
  return length;
}

// The offset is held between 0 and the medium's length, so a clip without a medium can have no
// offset but 0. The answer tells whether anything changed.
bool CSeqClip::SetOffset(double beats) {
  const double limit = std::max(0.0, GetMediaLength().InBeats(SamplesPerBeat(0)));
  const double x = std::clamp(beats, 0.0, limit);
  if (x == m_offset) return false;
  m_offset = x;
  return true;
}

bool CSeqClip::SetRecording(bool recording) {
  if (recording == m_recording) return false;
  m_recording = recording;
  // Keys still held when recording stops have no note-off in the buffer; they are closed at the
  // clip's length, which must therefore be final before this call.
  if (!recording && m_kind == 1 && m_media) {
    CMidiBuffer* buffer = static_cast<CSeqSharedMidi*>(m_media)->GetBuffer();
    if (buffer) buffer->CloseOpenNotes(GetLengthInBeats(0));
  }
  return true;
}

double CSeqClip::GetLengthInBeats(double spb) const { return m_length.InBeats(SamplesPerBeat(spb)); }
double CSeqClip::GetLengthInSamples(double spb) const { return m_length.InSamples(SamplesPerBeat(spb)); }
bool CSeqClip::SetLengthInBeats(double value, double spb) { return m_length.SetFromBeats(value, SamplesPerBeat(spb)); }
bool CSeqClip::SetLengthInSamples(double value, double spb) {
  return m_length.SetFromSamples(value, SamplesPerBeat(spb));
}

bool CSeqClip::SetStart(double x, int mode) {
  if (mode == 2) {
    // Mode 2 drags the clip's left edge: start and offset move together, so the medium keeps its
    // place on the timeline. The move stops where the offset would fall below 0: with start 4 and
    // offset 1, a request for 2 gives a delta of -1, hence start 3 and offset 0. The length is
    // untouched.
    const double delta = std::max(-m_offset, x - m_start);
    if (delta == 0) return false;
    m_offset += delta;
    m_start += delta;
  } else {
    if (x == m_start) return false;
    m_start = x;
  }
  // The track keeps its clips ordered by start, so a moved clip has to be sorted in again.
  if (m_track) m_track->SortClips();
  return true;
}

// The copy shares the medium as a further owner instead of duplicating it. It points to the same
// track but is not in the track's list, so the caller owns it until it is added.
CSeqClip* CSeqClip::Clone() const {
  auto* copy = new CSeqClip(m_track, m_kind);
  copy->m_start = m_start;
  copy->m_offset = m_offset;
  copy->m_length = m_length;
  copy->m_selected = m_selected;
  copy->m_name = m_name;
  copy->AttachMedia(m_media);
  return copy;
}

void CSeqClip::Write(CArchive& ar) {
  ar << m_name << static_cast<int32_t>(m_colourIndex) << m_start << static_cast<int32_t>(m_length.unit)
     << m_length.value << m_offset;
  if (!m_media) {
    ar << static_cast<int32_t>(kMediaNone);
    return;
  }
  CSeqMediaNumbering* numbering = CSeqMediaNumbering::Current();
  if (numbering) {
    const auto it = numbering->m_written.find(m_media);
    if (it != numbering->m_written.end()) {
      ar << static_cast<int32_t>(it->second);
      return;
    }
    // The number is the count of media written so far, so the first gets 0 and the next 1. Read
    // appends media to its list in the same order, which makes the number an index there.
    const int number = static_cast<int>(numbering->m_written.size());
    numbering->m_written[m_media] = number;
  }
  ar << static_cast<int32_t>(kMediaFollows);
  m_media->Write(ar);
}

void CSeqClip::Read(CArchive& ar, int version) {
  int32_t colour = 0, unit = 0, media = 0;
  ar >> m_name >> colour >> m_start >> unit >> m_length.value >> m_offset >> media;
  m_colourIndex = colour;
  m_length.unit = unit == SeqLength::kSamples ? SeqLength::kSamples : SeqLength::kBeats;
  DetachMedia();
  CSeqMediaNumbering* numbering = CSeqMediaNumbering::Current();
  if (media == kMediaFollows) {
    CSeqSharedMedia* medium = CreateSeqMedia(m_kind, GetMediaTable());
    // Attached before it is read: if the read throws, the clip already owns the medium and
    // releases it in its destructor.
    AttachMedia(medium);
    medium->Read(ar, version);
    if (numbering) numbering->m_read.push_back(medium);
  } else if (media >= 0 && numbering && media < static_cast<int>(numbering->m_read.size())) {
    CSeqSharedMedia* medium = numbering->m_read[static_cast<size_t>(media)];
    // The medium is cast by the clip's kind elsewhere, so one of another kind must not be
    // attached. The clip then stays without a medium, as it does for a number out of range.
    if (medium->GetKind() == m_kind) AttachMedia(medium);
  }
}

void CSeqClip::AddFloatPoint(double time, float value) {
  if (!m_media) AttachMedia(CreateSeqMedia(2, GetMediaTable()));
  auto* points = static_cast<CSeqSharedFloat*>(m_media);
  points->AddPoint(time, value);
  // While points arrive, the clip's length follows the medium's; ProcessSegment later stretches it
  // to the end of the segment.
  m_length.SetFromBeats(points->GetLength().InBeats(0), 0);
}

bool CSeqClip::AddMidiEvent(double time, const CMidiMessage& message) {
  if (!m_media) AttachMedia(CreateSeqMedia(1, GetMediaTable()));
  auto* midi = static_cast<CSeqSharedMidi*>(m_media);
  midi->AddEvent(time, message);
  return m_length.SetFromBeats(midi->GetLength().InBeats(0), 0);
}

void CSeqClip::AppendRecordedAudio(ISeqIO* io, const SeqBlockInfo& info, const SeqSegment& segment) {
  if (!m_media) {
    AttachMedia(CreateSeqMedia(0, GetMediaTable()));
    static_cast<CSeqSharedWave*>(m_media)->SetFormat(4, static_cast<int>(info.sampleRate));
  }
  auto* wave = static_cast<CSeqSharedWave*>(m_media);
  int captured = 0;
  const float* buffer = io->GetRecordBuffer(&captured);
  // The captured count is in single values, four to a frame: 1024 values are 256 frames. A segment
  // at offset 200 with length 100 then finds 56 frames to append.
  const int frames = captured / 4;
  if (buffer && segment.offset < frames) {
    const int n = std::min(segment.length, frames - segment.offset);
    wave->AppendFrames(buffer + size_t(segment.offset) * 4, static_cast<uint32_t>(n), 4);
  }
  // Grows by the whole segment, even when fewer frames were captured, so the clip keeps pace with
  // the timeline.
  m_length.SetFromSamples(m_length.InSamples(info.samplesPerBeat) + segment.length, info.samplesPerBeat);
}

// Cuts the segment to the part the clip can play, in timeline beats. The clip ends at its own end
// or where its medium runs out, whichever comes first: start 8, length 4, offset 1 and a 3-beat
// medium end at 10, not 12. A segment from 9 to 11 then gives 9 to 10. When nothing overlaps,
// `from` is not below `to`, and callers must test for that.
void CSeqClip::Window(const SeqBlockInfo& info, const SeqSegment& segment, double* clipEnd, double* from,
                      double* to) const {
  const double s = m_start;
  const double length = m_length.InBeats(info.samplesPerBeat);
  double mediaBeats = 0;
  if (m_media) {
    SeqLength ml = GetMediaLength();
    mediaBeats = ml.InBeats(info.samplesPerBeat);
  }
  *clipEnd = std::min(s + length, s - m_offset + mediaBeats);
  *from = std::max(segment.startBeats, s);
  *to = std::min(segment.endBeats, *clipEnd);
}

void CSeqClip::CollectMidiEvents(const SeqBlockInfo& info, const SeqSegment& segment,
                                 std::vector<const CMidiMessage*>& list) {
  if (!m_media || segment.endBeats <= m_start) return;
  double clipEnd = 0, ws = 0, we = 0;
  Window(info, segment, &clipEnd, &ws, &we);
  // A clip end that falls exactly on a segment boundary belongs to the following segment: with the
  // end at 12, the segment 11.5 to 12 does not count and 12 to 12.5 does. That later segment has
  // an empty window, yet it must get past the next test so that the ending notes are collected.
  const bool endsHere = segment.startBeats <= clipEnd && segment.endBeats > clipEnd;
  if (ws >= we && !endsHere) return;
  const double from = m_offset + (ws - m_start);
  const double to = from + std::max(0.0, we - ws);
  const auto* midi = static_cast<const CSeqSharedMidi*>(m_media);
  // When play enters the clip at its start or by a jump, notes that began earlier in the medium
  // lie before the range, so they are asked for separately.
  if (segment.jump || m_start >= segment.startBeats) midi->CollectSounding(from, list);
  midi->CollectRange(from, to, list);
  if (endsHere) midi->CollectEnding(to, list);
}

bool CSeqClip::FloatValueAt(const SeqBlockInfo& info, const SeqSegment& segment, float* value) {
  if (!m_media || segment.endBeats <= m_start) return false;
  double clipEnd = 0, ws = 0, we = 0;
  Window(info, segment, &clipEnd, &ws, &we);
  if (ws >= we) return false;
  // The value is taken at the end of the window, not its start. With start 8, offset 1 and a
  // window ending at 10, the medium is read at 3.
  return static_cast<const CSeqSharedFloat*>(m_media)->ValueAt(m_offset + (we - m_start), value);
}

// Works in engine samples on the absolute timeline: S is the clip's start, O its offset into the
// medium, F the first sample wanted, counted from the medium's start. Frames are converted to the
// medium's rate only when they are fetched.
void CSeqClip::PlayWave(ISeqIO* io, const SeqBlockInfo& info, const SeqSegment& segment) {
  if (!m_media || !info.workBuffer) return;
  const auto* wave = static_cast<const CSeqSharedWave*>(m_media);
  const double spb = info.samplesPerBeat;
  const double startSamples = std::floor(spb * m_start);
  // Also guards the cast below, as converting a negative double to an unsigned integer is
  // undefined.
  if (startSamples < 0 || startSamples >= static_cast<double>(segment.end)) return;
  const uint64_t S = static_cast<uint64_t>(startSamples);
  const uint64_t O = static_cast<uint64_t>(std::max(0.0, std::round(spb * m_offset)));
  const uint32_t frames = wave->GetFrameCount();
  if (wave->GetSampleRate() <= 0 || info.sampleRate <= 0 || frames == 0) return;
  // Medium frames per engine sample: 44100 over 48000 gives 0.91875, so 44100 frames span 48000
  // engine samples.
  const double r = wave->GetSampleRate() / info.sampleRate;
  const uint64_t clipEnd = S + static_cast<uint64_t>(std::ceil(std::max(0.0, GetLengthInSamples(spb))));
  const double mediumSpan = std::ceil(frames / r);
  // S - O may wrap around when the offset exceeds the start, but adding the span brings it back: S
  // 100, O 300 and span 1000 give 800. The test catches the case where the true result would not
  // be above zero; the end becomes 0 and nothing plays.
  const uint64_t mediumEnd = S + static_cast<uint64_t>(mediumSpan) > O ? S - O + static_cast<uint64_t>(mediumSpan) : 0;
  const uint64_t from = std::max(S, segment.start);
  const uint64_t to = std::min({segment.end, clipEnd, mediumEnd});
  if (to <= from) return;
  const uint64_t F = O + (from - S);
  // The destination counts from the block's start: the segment's own offset is added.
  const int d = segment.offset + static_cast<int>(from - segment.start);
  const int n = static_cast<int>(std::min<uint64_t>(to - from, uint64_t(CSequencer::kWorkFrames - d)));
  if (n <= 0) return;
  const int lanes = static_cast<int>(std::min<uint32_t>(wave->GetChannels() & 0xFFFF, 4));
  float* out = info.workBuffer + size_t(d) * 4;
  for (int i = 0; i < n; ++i) {
    float* lane = out + size_t(i) * 4;
    if (r == 1.0) {
      for (int c = 0; c < lanes; ++c) lane[c] = wave->Sample(static_cast<uint32_t>(F + i), static_cast<uint32_t>(c));
    } else {
      const double p = static_cast<double>(F + i) * r;
      const double lo = std::floor(p);
      // The upper neighbour stops at the last frame; otherwise the final samples would be blended
      // with the 0 that Sample gives outside the medium.
      const double hi = std::min(std::ceil(p), static_cast<double>(frames - 1));
      const float f = static_cast<float>(p - lo);
      for (int c = 0; c < lanes; ++c)
        lane[c] = (1.0f - f) * wave->Sample(static_cast<uint32_t>(lo), static_cast<uint32_t>(c)) +
                  f * wave->Sample(static_cast<uint32_t>(hi), static_cast<uint32_t>(c));
    }
  }
  // The work buffer is overwritten by each clip, not added to, so it has to be mixed before
  // another clip uses it.
  io->MixIntoPlayback(info, d, n, lanes, out);
}

// ---------------------------------------------------------------------------------------------
// CSeqTrackBase

CSeqTrackBase::~CSeqTrackBase() {
  // The clip being recorded is not in the list, so it needs its own delete.
  delete m_recordingClip;
  for (CSeqClip* clip : m_clips) delete clip;
}

int32_t CSeqTrackBase::GetFlags() const {
  // The first flag takes the lowest byte: flags 1, 0, 1, 0 pack to 65537. The last one is widened
  // to unsigned because its shift can reach the sign bit.
  return static_cast<int32_t>(m_flags[0] | (m_flags[1] << 8) | (m_flags[2] << 16) | (uint32_t(m_flags[3]) << 24));
}

bool CSeqTrackBase::SetFlags(const uint8_t flags[4]) {
  if (std::equal(flags, flags + 4, m_flags)) return false;
  uint8_t old[4];
  std::copy(m_flags, m_flags + 4, old);
  std::copy(flags, flags + 4, m_flags);
  // Called after the new flags are stored, so overrides see the new state in the members and the
  // former one in the argument.
  OnFlagsChanged(old);
  return true;
}

bool CSeqTrackBase::SetFlag(Flag flag, bool on) {
  uint8_t flags[4];
  std::copy(m_flags, m_flags + 4, flags);
  flags[flag] = on ? 1 : 0;
  return SetFlags(flags);
}

void CSeqTrackBase::OnFlagsChanged(const uint8_t*) {
  // The solo state is refreshed first because IsRecording asks the sequencer for it.
  if (CSequencer* seq = GetSequencer()) seq->UpdateSoloState();
  if (!IsRecording()) FinishRecording();
}

void CSeqTrackBase::OnPlayStateChanged(bool playing) {
  if (!playing) FinishRecording();
}

// Solo outranks mute: a track with both set is heard. An unmuted track without solo is heard only
// while no track is soloed.
bool CSeqTrackBase::IsAudible() const {
  if (m_flags[kFlagSolo]) return true;
  if (m_flags[kFlagMute]) return false;
  CSequencer* seq = GetSequencer();
  return seq && !seq->AnyTrackSoloed();
}

bool CSeqTrackBase::IsSelected() const {
  CSequencer* seq = GetSequencer();
  ISeqWindow* window = seq ? seq->GetWindow() : nullptr;
  return window && m_io && window->GetCurrentTrack() == m_io;
}

// Tells whether the track is armed and not shut out by another track's solo. It does not look at
// mute or at whether the sequencer is playing; the Record methods check the latter themselves.
bool CSeqTrackBase::IsRecording() const {
  if (!m_flags[kFlagArm]) return false;
  if (m_flags[kFlagSolo]) return true;
  CSequencer* seq = GetSequencer();
  return seq && !seq->AnyTrackSoloed();
}

void CSeqTrackBase::AddClip(CSeqClip* clip) {
  // The list owns its clips and the destructor deletes each entry, so a clip listed twice would be
  // deleted twice.
  if (std::find(m_clips.begin(), m_clips.end(), clip) == m_clips.end()) m_clips.push_back(clip);
  SortClips();
}

// The clip is not deleted; ownership passes back to the caller.
void CSeqTrackBase::RemoveClip(CSeqClip* clip) {
  const auto it = std::find(m_clips.begin(), m_clips.end(), clip);
  if (it != m_clips.end()) m_clips.erase(it);
}

void CSeqTrackBase::SortClips() {
  // Stable, so clips with equal starts keep their order. Where preset clips overlap, the last in
  // the list sets the value.
  std::stable_sort(m_clips.begin(), m_clips.end(),
                   [](const CSeqClip* a, const CSeqClip* b) { return a->GetStart() < b->GetStart(); });
}

CSeqClip* CSeqTrackBase::CreateClip(int kind) {
  if (kind < 0 || kind > 2) return nullptr;
  return new CSeqClip(this, kind);
}

void CSeqTrackBase::FinishRecording() {
  CSeqClip* clip = m_recordingClip;
  if (!clip) return;
  m_recordingClip = nullptr;
  // A preset recording is kept if it has any length; the other kinds are kept if a medium was
  // made.
  const bool keep = GetKind() == 2 ? clip->GetLengthInBeats(0) > 0 : !clip->HasNoMedia();
  if (!keep) {
    delete clip;
    return;
  }
  clip->SetRecording(false);
  AddClip(clip);
}

void CSeqTrackBase::StartRecording(double position) {
  FinishRecording();
  CSeqClip* clip = CreateClip(GetKind());
  clip->SetStart(position, 0);
  clip->SetLengthInBeats(0, 0);
  clip->m_name = FormatString("Recording %d", g_recordingCounters[GetKind()].fetch_add(1) + 1);
  clip->SetRecording(true);
  m_recordingClip = clip;
}

void CSeqTrackBase::RecordValue(float value) {
  CSequencer* seq = GetSequencer();
  if (!IsRecording() || !seq || !seq->IsPlaying()) return;
  CSingleLock lock(&seq->GetLock(), TRUE);
  const double position = seq->GetPositionInBeats();
  if (!m_recordingClip) StartRecording(position);
  // Times in a medium count from the clip's start: a value recorded at beat 9.5 in a clip that
  // began at 8 is stored at 1.5.
  m_recordingClip->AddFloatPoint(position - m_recordingClip->GetStart(), value);
}

bool CSeqTrackBase::RecordMidi(const CMidiMessage& message) {
  CSequencer* seq = GetSequencer();
  if (!IsRecording() || !seq || !seq->IsPlaying()) return false;
  CSingleLock lock(&seq->GetLock(), TRUE);
  const double position = seq->GetPositionInBeats();
  if (!m_recordingClip) StartRecording(position);
  return m_recordingClip->AddMidiEvent(position - m_recordingClip->GetStart(), message);
}

void CSeqTrackBase::Write(CArchive& ar) {
  for (uint8_t f : m_flags) ar << static_cast<BYTE>(f);
  ar << m_value;
  ar << static_cast<int32_t>(m_clips.size());
  for (CSeqClip* clip : m_clips) {
    // The kind precedes the clip's own record because Read needs it to create the clip. A
    // recording still in progress is not written.
    ar << static_cast<int32_t>(clip->GetKind());
    clip->Write(ar);
  }
}

void CSeqTrackBase::Read(CArchive& ar, int version) {
  for (CSeqClip* clip : m_clips) delete clip;
  m_clips.clear();
  if (version >= 163) {
    for (uint8_t& f : m_flags) {
      BYTE b = 0;
      ar >> b;
      f = b;
    }
  } else {
    // Before version 163 a single mute number stood in place of the four flag bytes.
    int32_t mute = 0;
    ar >> mute;
    if (mute > 0) m_flags[kFlagMute] = 1;
  }
  if (version >= 164) ar >> m_value;
  int32_t count = 0;
  ar >> count;
  if (count < 0) throw CArchiveException(CArchiveException::badSchema);
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = 0;
    ar >> kind;
    // A kind this track cannot hold is refused before anything is made.
    if (kind < 0 || kind > 2) throw CArchiveException(CArchiveException::badSchema);
    CSeqClip* clip = CreateClip(kind);
    // Listed before it is read, so the track still owns the clip if the read throws.
    m_clips.push_back(clip);
    clip->Read(ar, version);
  }
  SortClips();
}

// ---------------------------------------------------------------------------------------------
// The kinds

void CSeqTrackMidi::OnFlagsChanged(const uint8_t old[4]) {
  if (CSequencer* seq = GetSequencer()) seq->UpdateSoloState();
  // A silenced track collects no more events, so the note-offs of sounding notes would not arrive;
  // they are stopped here.
  if (!IsAudible() && m_io) m_io->AllNotesOff();
  if (!IsRecording()) FinishRecording();
  (void)old;
}

void CSeqTrackMidi::OnPlayStateChanged(bool playing) {
  if (IsAudible() && m_io) m_io->AllNotesOff();
  if (!playing) FinishRecording();
}

void CSeqTrackMidi::PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) {
  // After a jump the note-offs of the old position are not reached, and a recording cannot
  // continue across the gap.
  if (segment.jump) {
    if (IsAudible() && m_io) m_io->AllNotesOff();
    FinishRecording();
  }
  if (!IsAudible() || IsRecording()) return;
  m_events.clear();
  for (CSeqClip* clip : m_clips)
    if (clip->GetKind() == 1) clip->CollectMidiEvents(info, segment, m_events);
  if (!m_events.empty() && m_io) m_io->PlayEvents(info, m_events);
}

void CSeqTrackMidi::ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) {
  // The recorded clip reaches to the end of the segment rather than to its last event, so silence
  // after the last note is kept. The clip itself is made by RecordMidi when the first event
  // arrives.
  if (m_recordingClip && IsRecording())
    m_recordingClip->SetLengthInBeats(std::max(0.0, segment.endBeats - m_recordingClip->GetStart()), info.samplesPerBeat);
}

void CSeqTrackStream::PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) {
  if (!IsAudible() || IsRecording()) return;
  for (CSeqClip* clip : m_clips)
    if (clip->GetKind() == 0) clip->PlayWave(m_io, info, segment);
}

void CSeqTrackStream::ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) {
  if (!IsRecording() || !m_io) return;
  // Audio recording begins with the segment itself instead of waiting for input. On a jump,
  // StartRecording first finishes the running clip and then opens another at the new position.
  if (!m_recordingClip || segment.jump) StartRecording(segment.startBeats);
  m_recordingClip->AppendRecordedAudio(m_io, info, segment);
}

void CSeqTrackPresetFloat::PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) {
  if (segment.jump) FinishRecording();
  if (!IsAudible() || IsRecording()) return;
  bool any = false;
  float value = 0.0f;
  for (CSeqClip* clip : m_clips) {
    float v = 0.0f;
    if (clip->GetKind() == 2 && clip->FloatValueAt(info, segment, &v)) {
      // Later clips overwrite earlier ones, so where clips starting at 0 and 4 overlap, the one
      // from 4 sets the value. With no clip in the segment the parameter is left alone.
      value = v;
      any = true;
    }
  }
  if (any && m_io) m_io->SetAutomationValue(value);
}

void CSeqTrackPresetFloat::ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) {
  // Stretches the clip past its last point, so a parameter that was set once and then held still
  // gives a clip with a length, which FinishRecording requires.
  if (m_recordingClip && IsRecording())
    m_recordingClip->SetLengthInBeats(std::max(0.0, segment.endBeats - m_recordingClip->GetStart()), info.samplesPerBeat);
}
