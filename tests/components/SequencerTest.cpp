// The sequencer: block segments at the loop end, the rate rescaling, the track list, and the
// tracks' clips (audio at their samples, MIDI per segment, automation per segment), recording,
// and the track records with their media.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "components/media/midi/MidiBuffer.h"
#include "components/media/sequencer/SeqMedia.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/Sequencer.h"
#include "engine/Synth.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

namespace {

// A sequenceable component standing in for the real ones: it keeps what the tracks hand it.
struct FakeIO : ISeqIO {
  FakeIO(CSynth* synth, int kind, bool editable = true)
      : ISeqIO(synth, kind == 0   ? static_cast<CSeqTrack*>(new CSeqTrackStream(this))
                      : kind == 1 ? static_cast<CSeqTrack*>(new CSeqTrackMidi(this))
                                  : static_cast<CSeqTrack*>(new CSeqTrackPresetFloat(this))),
        editable(editable) {
    mix.assign(4 * 4096, 0.0f);
  }
  ~FakeIO() override { RemoveFromSequencer(); }
  bool IsNameEditable() const override { return editable; }
  CString GetName() const override { return name; }
  void SetName(const CString& n) override {
    if (editable) name = n;
  }
  void MixIntoPlayback(const SeqBlockInfo&, int offset, int frames, int lanes, const float* source) override {
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < lanes; ++c) mix[size_t(offset + i) * 4 + c] += source[i * 4 + c];
  }
  void PlayEvents(const SeqBlockInfo&, const std::vector<const CMidiMessage*>& list) override {
    for (const CMidiMessage* m : list) events.push_back(m->GetData1() | (m->GetStatus() << 8));
  }
  void AllNotesOff() override { ++notesOff; }
  const float* GetRecordBuffer(int* count) override {
    *count = static_cast<int>(capture.size());
    return capture.data();
  }
  bool SetAutomationValue(float v) override {
    values.push_back(v);
    return true;
  }
  CSeqTrackBase* Track() { return static_cast<CSeqTrackBase*>(GetTrack()); }

  bool editable;
  CString name;
  std::vector<float> mix;
  std::vector<int> events;
  std::vector<float> capture;
  std::vector<float> values;
  int notesOff = 0;
};

class SequencerTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallSeqMedia(); }
  CSynth synth{false};
  CSequencer& seq = *synth.GetSequencer();
};

TEST_F(SequencerTest, SegmentsAtTheLoopEnd) {
  EXPECT_DOUBLE_EQ(seq.GetSamplesPerBeat(), 22050.0);
  EXPECT_FALSE(seq.IsPlaying());
  seq.SetLoop(true, 0, 300);
  seq.SetPlaying(true);
  seq.PrepareBlock(200);
  ASSERT_EQ(seq.GetSegmentCount(), 1);
  EXPECT_TRUE(seq.GetSegment(0).jump);  // the first segment ever
  seq.ProcessBlock();
  seq.PrepareBlock(512);
  struct Want { uint64_t start, end; int offset, length; bool jump; };
  const Want want[] = {{200, 300, 0, 100, false}, {0, 300, 100, 300, true}, {0, 112, 400, 112, true}};
  ASSERT_EQ(seq.GetSegmentCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const SeqSegment& s = seq.GetSegment(i);
    EXPECT_EQ(s.start, want[i].start) << i;
    EXPECT_EQ(s.end, want[i].end) << i;
    EXPECT_EQ(s.offset, want[i].offset) << i;
    EXPECT_EQ(s.length, want[i].length) << i;
    EXPECT_EQ(s.jump, want[i].jump) << i;
  }
  seq.ProcessBlock();
  EXPECT_EQ(seq.GetPosition(), 112u);
  // A loop of one sample: 64 segments of one frame, the rest of the block belongs to none.
  seq.SetLoop(true, 10, 11);
  seq.PrepareBlock(512);
  EXPECT_EQ(seq.GetSegmentCount(), 64);
  EXPECT_EQ(seq.GetSegment(63).offset, 63);
  // Rate changes rescale the position.
  seq.SetLoop(false, 0, 0);
  seq.SetPosition(44100);
  EXPECT_TRUE(seq.SetSampleRate(48000));
  EXPECT_EQ(seq.GetPosition(), 48000u);
  EXPECT_FALSE(seq.SetSampleRate(48000));
  EXPECT_FALSE(seq.SetSampleRate(0));
  EXPECT_TRUE(synth.SetSampleRate(96000.0f, false));
  EXPECT_DOUBLE_EQ(seq.GetSampleRate(), 96000.0);
}

// A sequencer without tracks standing still cuts its blocks from the time line it saw last; every
// change between two blocks, or inside one, shows at once as it would with the lock taken each time,
// in a host block's pieces (even steps) and in whole blocks as the devices render them (odd steps).
TEST_F(SequencerTest, StillBlocksFollowEveryChange) {
  FakeIO track(&synth, 1);
  struct Segment { uint64_t start, end; int offset; bool jump; double startBeats; };
  struct Step {
    std::function<void()> before, inside;  // between blocks; inside the block
    std::vector<Segment> want;
    uint64_t position;  // after the block
    int frames = 64;
  };
  const auto none = [] {};
  const Step steps[] = {
      {none, none, {{0, 64, 0, true, 0.0}}, 0},  // the first segment ever
      {none, none, {{0, 64, 0, true, 0.0}}, 0},  // standing still: the same place again
      {none, none, {{0, 32, 0, true, 0.0}}, 0, 32},
      {none, none, {{0, 32, 0, true, 0.0}}, 0, 32},
      {[&] { seq.SetPosition(32); }, none, {{32, 96, 0, false, 32 / 22050.0}}, 32},
      {none, none, {{32, 96, 0, true, 32 / 22050.0}}, 32},
      {[&] { seq.SetTempo(60.0); }, none, {{32, 96, 0, true, 32 / 44100.0}}, 32},
      {[&] { seq.SetLoop(true, 0, 50); }, none, {{32, 50, 0, true, 32 / 44100.0}, {0, 46, 18, true, 0.0}}, 32},
      {none, none, {{32, 50, 0, true, 32 / 44100.0}, {0, 46, 18, true, 0.0}}, 32},
      {none, none, {{32, 50, 0, true, 32 / 44100.0}, {0, 46, 18, true, 0.0}}, 32},
      // A block that ends where it starts (a whole turn of the loop) does not jump the next time.
      {[&] { seq.SetPosition(40); }, none,
       {{40, 50, 0, true, 40 / 44100.0}, {0, 50, 10, true, 0.0}, {0, 4, 60, true, 0.0}}, 40},
      {none, none, {{40, 50, 0, true, 40 / 44100.0}, {0, 40, 10, true, 0.0}}, 40, 50},
      {none, none, {{40, 50, 0, false, 40 / 44100.0}, {0, 40, 10, true, 0.0}}, 40, 50},
      {none, none, {{40, 50, 0, false, 40 / 44100.0}, {0, 40, 10, true, 0.0}}, 40, 50},
      {[&] { seq.SetLoop(false, 0, 0); }, none, {{40, 104, 0, false, 40 / 44100.0}}, 40},
      {[&] { EXPECT_TRUE(seq.SetSampleRate(88200.0)); }, none, {{80, 144, 0, true, 80 / 88200.0}}, 80},
      // Playing from inside a still block moves the position at its end.
      {none, [&] { seq.SetPlaying(true); }, {{80, 144, 0, true, 80 / 88200.0}}, 144},
      {none, none, {{144, 208, 0, false, 144 / 88200.0}}, 208},
      {[&] { seq.SetPlaying(false); }, none, {{208, 272, 0, false, 208 / 88200.0}}, 208},
      {[&] { track.AddToSequencer(); }, [&] { track.RemoveFromSequencer(); }, {{208, 272, 0, true, 208 / 88200.0}}, 208},
      {[&] { seq.SetPosition(272); }, none, {{272, 336, 0, false, 272 / 88200.0}}, 272},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    const bool pieces = i % 2 == 0;
    step.before();
    if (pieces)
      ASSERT_EQ(seq.BeginPiece(step.frames), step.frames) << i;
    else
      seq.PrepareBlock(step.frames);
    ASSERT_EQ(seq.GetSegmentCount(), static_cast<int>(step.want.size())) << i;
    for (size_t k = 0; k < step.want.size(); ++k) {
      const SeqSegment& s = seq.GetSegment(static_cast<int>(k));
      const Segment& w = step.want[k];
      EXPECT_EQ(s.start, w.start) << i << ' ' << k;
      EXPECT_EQ(s.end, w.end) << i << ' ' << k;
      EXPECT_EQ(s.offset, w.offset) << i << ' ' << k;
      EXPECT_EQ(s.jump, w.jump) << i << ' ' << k;
      EXPECT_EQ(s.startBeats, w.startBeats) << i << ' ' << k;
    }
    if (pieces) {
      seq.EndPiece(20);
      step.inside();
      ASSERT_EQ(seq.BeginPiece(64), step.frames - 20) << i;
      seq.EndPiece(step.frames - 20);
    } else {
      step.inside();
      seq.ProcessBlock();
    }
    EXPECT_EQ(seq.GetPosition(), step.position) << i;
  }
}

TEST_F(SequencerTest, TrackListNamesAndOrder) {
  FakeIO a(&synth, 0), b(&synth, 1), c(&synth, 0), preset(&synth, 2, false);
  a.AddToSequencer();
  b.AddToSequencer();
  c.AddToSequencer();
  preset.AddToSequencer();
  EXPECT_STREQ(c.GetName().GetString(), "Track 3");
  EXPECT_TRUE(preset.GetName().IsEmpty());
  b.RemoveFromSequencer();
  b.AddToSequencer();
  EXPECT_EQ(seq.GetTracks(), (std::vector<ISeqIO*>{&a, &b, &c, &preset}));
  // Solo: only soloed tracks are audible; an armed track that is not soloed records nothing.
  a.Track()->SetFlag(CSeqTrackBase::kFlagSolo, true);
  c.Track()->SetFlag(CSeqTrackBase::kFlagMute, true);
  c.Track()->SetFlag(CSeqTrackBase::kFlagSolo, true);
  b.Track()->SetFlag(CSeqTrackBase::kFlagArm, true);
  EXPECT_TRUE(a.Track()->IsAudible());
  EXPECT_TRUE(c.Track()->IsAudible());
  EXPECT_FALSE(b.Track()->IsAudible());
  EXPECT_FALSE(b.Track()->IsRecording());
  a.Track()->SetFlag(CSeqTrackBase::kFlagSolo, false);
  c.Track()->SetFlag(CSeqTrackBase::kFlagSolo, false);
  EXPECT_FALSE(c.Track()->IsAudible());
  EXPECT_TRUE(b.Track()->IsRecording());
}

// One medium of 4 channels: channel c of frame k holds k + c / 10.
CSeqSharedWave* MakeWave(CSequencer& seq, uint32_t frames, int rate) {
  auto* wave = static_cast<CSeqSharedWave*>(seq.CreateSharedMedia(0));
  wave->SetFormat(4, rate);
  std::vector<float> data(size_t(frames) * 4);
  for (uint32_t k = 0; k < frames; ++k)
    for (int c = 0; c < 4; ++c) data[size_t(k) * 4 + c] = float(k) + c / 10.0f;
  wave->AppendFrames(data.data(), frames, 4);
  return wave;
}

TEST_F(SequencerTest, AudioClipsPlayAtTheirSamples) {
  seq.SetTempo(60.0);  // one beat is 44100 samples
  FakeIO io(&synth, 0);
  io.AddToSequencer();
  CSeqTrackBase* track = io.Track();
  CSeqClip* clip = track->CreateClip(0);
  clip->AttachMedia(MakeWave(seq, 70000, 44100));
  clip->SetStart(100.0 / 44100.0, 0);            // sample 100
  clip->SetLengthInSamples(300, 0);              // cut at sample 400
  ASSERT_TRUE(clip->SetOffset(5.0 / 44100.0));   // from medium frame 5
  track->AddClip(clip);
  // A block at 0..512 while playing: frames 100..399 hold medium frames 5..304.
  seq.SetPlaying(true);
  seq.PrepareBlock(512);
  seq.ProcessBlock();
  for (int f : {0, 99, 100, 250, 399, 400, 511}) {
    const float want = (f >= 100 && f < 400) ? float(f - 100 + 5) + 0.2f : 0.0f;
    EXPECT_FLOAT_EQ(io.mix[size_t(f) * 4 + 2], want) << f;
  }
  // A loop wrapping inside the block: the segment after the wrap lands at its offset.
  std::fill(io.mix.begin(), io.mix.end(), 0.0f);
  seq.SetLoop(true, 100, 200);
  seq.SetPosition(150);
  seq.PrepareBlock(100);  // 150..200 at 0, then 100..150 at 50
  seq.ProcessBlock();
  EXPECT_FLOAT_EQ(io.mix[0], 55.0f);
  EXPECT_FLOAT_EQ(io.mix[49 * 4], 104.0f);
  EXPECT_FLOAT_EQ(io.mix[50 * 4], 5.0f);
  EXPECT_FLOAT_EQ(io.mix[99 * 4], 54.0f);
  // A medium at 24 kHz is read at 24000/44100 frames per engine frame, linearly interpolated.
  std::fill(io.mix.begin(), io.mix.end(), 0.0f);
  seq.SetLoop(false, 0, 0);
  seq.SetPosition(0);
  clip->AttachMedia(MakeWave(seq, 1000, 24000));
  clip->SetOffset(0);
  seq.PrepareBlock(512);
  seq.ProcessBlock();
  for (int f : {100, 101, 157, 399}) {
    const double p = (f - 100) * 24000.0 / 44100.0;
    EXPECT_NEAR(io.mix[size_t(f) * 4 + 1], p + 0.1, 1e-3) << f;
  }
}

TEST_F(SequencerTest, MidiEventsPerSegment) {
  FakeIO io(&synth, 1);
  io.AddToSequencer();
  CSeqClip* clip = io.Track()->CreateClip(1);
  auto* midi = static_cast<CSeqSharedMidi*>(seq.CreateSharedMedia(1));
  clip->AttachMedia(midi);
  midi->AddEvent(0.5, CMidiMessage(0x90, 60, 100));  // sounding at 1
  midi->AddEvent(1.5, CMidiMessage(0x90, 62, 100));  // inside 1..2
  midi->AddEvent(3.0, CMidiMessage(0x80, 60, 0));
  midi->AddEvent(2.5, CMidiMessage(0x80, 62, 0));    // cut by the clip end at 2
  midi->AddEvent(9.0, CMidiMessage(0x90, 70, 100));
  midi->AddEvent(10.0, CMidiMessage(0x80, 70, 0));
  clip->SetStart(4.0, 0);
  clip->SetLengthInBeats(2.0, 0);
  io.Track()->AddClip(clip);
  // A host start at beat 5 (a jump) for two beats: the note sounding at medium time 1 first,
  // then the events of 1..2, then the note-offs of the notes the clip end cuts.
  seq.SetPosition(uint64_t(5 * seq.GetSamplesPerBeat()));
  seq.SetPlaying(true);
  seq.PrepareBlock(int(2 * seq.GetSamplesPerBeat()));
  seq.ProcessBlock();
  EXPECT_EQ(io.events, (std::vector<int>{0x903C, 0x903E, 0x803C, 0x803E}));
  EXPECT_GE(io.notesOff, 1);
}

TEST_F(SequencerTest, AutomationPerSegmentAndRecording) {
  FakeIO io(&synth, 2, false);
  io.AddToSequencer();
  auto* points = static_cast<CSeqSharedFloat*>(seq.CreateSharedMedia(2));
  points->AddPoint(1.0, 0.25f);
  points->AddPoint(1.0, 0.5f);  // same time: the first stays
  points->AddPoint(3.0, 0.75f);
  float v = 0;
  EXPECT_FALSE(points->ValueAt(0.5, &v));
  EXPECT_TRUE(points->ValueAt(1.0, &v));
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_TRUE(points->ValueAt(2.9, &v));
  EXPECT_FLOAT_EQ(v, 0.25f);
  CSeqClip* clip = io.Track()->CreateClip(2);
  clip->AttachMedia(points);
  clip->SetLengthInBeats(4.0, 0);
  io.Track()->AddClip(clip);
  seq.SetPlaying(true);
  const int beat = int(seq.GetSamplesPerBeat());
  for (int i = 0; i < 4; ++i) {
    seq.PrepareBlock(beat);
    seq.ProcessBlock();
  }
  // One value per segment: the value held at the end of the segment's window.
  EXPECT_EQ(io.values, (std::vector<float>{0.25f, 0.25f, 0.75f}));  // the clip ends at the last point
  // Recording: an armed track records its values while playing; a stop keeps the clip.
  io.Track()->SetFlag(CSeqTrackBase::kFlagArm, true);
  io.Track()->RecordValue(0.1f);
  seq.PrepareBlock(beat);
  seq.ProcessBlock();
  io.Track()->RecordValue(0.9f);
  seq.SetPlaying(false);
  ASSERT_EQ(io.Track()->GetClips().size(), 2u);
  const CSeqClip* recorded = io.Track()->GetClips()[1];
  EXPECT_DOUBLE_EQ(recorded->GetStart(), 4.0);
  EXPECT_DOUBLE_EQ(recorded->GetLengthInBeats(0), 1.0);
  EXPECT_EQ(static_cast<CSeqSharedFloat*>(recorded->GetMedia())->GetPoints().size(), 2u);
  // An automation recording of length 0 is dropped at the stop.
  seq.SetPlaying(true);
  io.Track()->RecordValue(0.3f);
  seq.SetPlaying(false);
  EXPECT_EQ(io.Track()->GetClips().size(), 2u);
}

TEST_F(SequencerTest, AudioRecordingFollowsTheCapture) {
  FakeIO io(&synth, 0);
  io.AddToSequencer();
  io.Track()->SetFlag(CSeqTrackBase::kFlagArm, true);
  io.capture.resize(4 * 256);
  for (size_t i = 0; i < io.capture.size(); ++i) io.capture[i] = float(i);
  seq.SetPlaying(true);
  for (int i = 0; i < 3; ++i) {
    seq.PrepareBlock(256);
    seq.ProcessBlock();
  }
  seq.SetPlaying(false);
  ASSERT_EQ(io.Track()->GetClips().size(), 1u);
  const auto* wave = static_cast<const CSeqSharedWave*>(io.Track()->GetClips()[0]->GetMedia());
  EXPECT_EQ(wave->GetFrameCount(), 768u);
  EXPECT_EQ(wave->GetSampleRate(), 44100);
  EXPECT_FLOAT_EQ(wave->Sample(256 + 3, 1), 13.0f);
  EXPECT_DOUBLE_EQ(io.Track()->GetClips()[0]->GetLengthInSamples(0), 768.0);
}

TEST_F(SequencerTest, TrackRecordsKeepTheirMedia) {
  FakeIO io(&synth, 0);
  CSeqClip* first = io.Track()->CreateClip(0);
  first->AttachMedia(MakeWave(seq, 70000, 48000));
  first->SetLengthInSamples(1000, 0);
  first->m_name = "take";
  io.Track()->AddClip(first);
  CSeqClip* second = first->Clone();
  second->SetStart(8.0, 0);
  io.Track()->AddClip(second);
  io.Track()->SetFlag(CSeqTrackBase::kFlagMute, true);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CSeqMediaNumbering numbering;
    io.SaveTrack(ar, &synth);
    ar.Close();
  }
  const ULONGLONG bytes = file.GetLength();
  // One medium written once: 70000 frames of 4 channels plus the records.
  EXPECT_LT(bytes, 70000ull * 16 + 200);
  EXPECT_GT(bytes, 70000ull * 16);
  FakeIO loaded(&synth, 0);
  file.SeekToBegin();
  {
    CArchive ar(&file, CArchive::load);
    CSeqMediaNumbering numbering;
    loaded.LoadTrack(ar, 175, &synth);
  }
  const auto& clips = loaded.Track()->GetClips();
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->GetMedia(), clips[1]->GetMedia());
  EXPECT_STREQ(clips[0]->m_name.GetString(), "take");
  EXPECT_DOUBLE_EQ(clips[1]->GetStart(), 8.0);
  const auto* wave = static_cast<const CSeqSharedWave*>(clips[0]->GetMedia());
  EXPECT_EQ(wave->GetFrameCount(), 70000u);
  EXPECT_EQ(wave->GetSampleRate(), 48000);
  EXPECT_FLOAT_EQ(wave->Sample(65536, 3), 65536.3f);
  EXPECT_TRUE(loaded.Track()->IsSoloed() == false && !loaded.Track()->IsAudible());

  // Refused records: a clip kind outside 0..2, an audio count beyond what the medium holds.
  // A track record of one clip of the given kind whose clip record carries a medium that claims
  // the given frames.
  auto write = [](CArchive& ar, int32_t kind, int32_t frames) {
    ar << int32_t{-1} << BYTE{1} << BYTE{0} << BYTE{0} << BYTE{0} << 1.0f << int32_t{1} << kind;
    ar << CString() << int32_t{8} << 0.0 << int32_t{0} << 0.0 << 0.0 << int32_t{-2};
    ar << CString() << BYTE{1} << frames << int32_t{4} << int32_t{44100};
  };
  struct Bad { const char* what; int32_t kind, frames; };
  const Bad bad[] = {{"clip kind", 7, 1}, {"frames beyond the medium", 0, 0x7FFFFFFF}, {"short data", 0, 100}};
  for (const Bad& b : bad) {
    CMemFile raw;
    {
      CArchive ar(&raw, CArchive::store);
      write(ar, b.kind, b.frames);
      ar.Close();
    }
    raw.SeekToBegin();
    CArchive ar(&raw, CArchive::load);
    FakeIO target(&synth, 0);
    EXPECT_THROW(target.LoadTrack(ar, 175, &synth), CArchiveException) << b.what;
  }
}

TEST_F(SequencerTest, AutomationFileAndMidiRecordWithoutBuffer) {
  auto* points = static_cast<CSeqSharedFloat*>(seq.CreateSharedMedia(2));
  for (double t : {1.0, 2.0, 3.5, 5.0, 6.0}) points->AddPoint(t, float(t * 10));
  const CString path = CString(::testing::TempDir().c_str()) + "seq/auto.wbau";
  ASSERT_TRUE(points->Export(path, 2.0, 3.0));
  CFile in;
  ASSERT_TRUE(in.Open(path, CFile::modeRead));
  std::vector<unsigned char> data(64);
  const UINT n = in.Read(data.data(), 64);
  ASSERT_EQ(n, 10u + 3 * 12);
  EXPECT_EQ(std::memcmp(data.data(), "WbAm", 4), 0);
  int32_t count = 0;
  double t = 0;
  std::memcpy(&count, &data[6], 4);
  EXPECT_EQ(count, 3);
  std::memcpy(&t, &data[10 + 24], 8);
  EXPECT_DOUBLE_EQ(t, 3.0);
  CSeqSharedFloat back(nullptr);
  EXPECT_TRUE(back.Import(path));
  EXPECT_EQ(back.GetPoints().size(), 3u);
  delete points;
  // A MIDI record of count 0 and length 0 leaves the medium without a buffer.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << CString() << BYTE{1} << 0.0 << int32_t{0};
    ar.Close();
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CSeqSharedMidi midi(nullptr);
  midi.Read(ar, 175);
  EXPECT_EQ(midi.GetBuffer(), nullptr);
  EXPECT_DOUBLE_EQ(midi.GetLength().InBeats(1), 0.0);
}

}  // namespace

namespace {

// The host's blocks: the transport is taken at the block's first piece, the block is prepared
// once for all its pieces (at most 16384 frames at once), a position that does not continue is a
// jump, the cycle is the loop, a value the host does not mark valid is left as it was, and a stop
// tells the tracks.
TEST_F(SequencerTest, FollowsTheHostBlockByBlock) {
  FakeIO midi(&synth, 1);
  midi.AddToSequencer();
  wb::CHostTransport t;
  t.playing = true;
  t.projectTimeSamples = 1000;
  t.tempoValid = true;
  t.tempo = 60.0;  // 44100 samples a beat
  seq.BeginHostBlock(t, 512);
  EXPECT_EQ(seq.BeginPiece(100), 100);
  EXPECT_TRUE(seq.IsPlaying());
  EXPECT_DOUBLE_EQ(seq.GetSamplesPerBeat(), 44100.0);
  ASSERT_EQ(seq.GetSegmentCount(), 1);
  EXPECT_EQ(seq.GetSegment(0).start, 1000u);
  EXPECT_EQ(seq.GetSegment(0).length, 512);
  seq.EndPiece(100);
  EXPECT_EQ(seq.GetPosition(), 1000u);  // not processed before the last piece
  EXPECT_EQ(seq.BeginPiece(1000), 412);
  seq.EndPiece(412);
  EXPECT_EQ(seq.GetPosition(), 1512u);
  // The next block continues: no jump. A host block longer than 16384 frames is prepared in parts.
  t.projectTimeSamples = 1512;
  seq.BeginHostBlock(t, 20000);
  EXPECT_EQ(seq.BeginPiece(20000), 16384);
  EXPECT_FALSE(seq.GetSegment(0).jump);
  seq.EndPiece(16384);
  EXPECT_EQ(seq.BeginPiece(3616), 3616);
  EXPECT_EQ(seq.GetSegment(0).start, 1512u + 16384u);
  seq.EndPiece(3616);
  // A position elsewhere is a jump; the cycle (beats 1 to 1.01) wraps inside the block.
  t.projectTimeSamples = 44541 - 100;
  t.cycleValid = t.cycleActive = true;
  t.cycleStartMusic = 1.0;
  t.cycleEndMusic = 1.01;
  seq.BeginHostBlock(t, 200);
  seq.EndPiece(seq.BeginPiece(200));
  ASSERT_EQ(seq.GetSegmentCount(), 2);
  EXPECT_TRUE(seq.GetSegment(0).jump);
  EXPECT_EQ(seq.GetSegment(0).end, 44541u);
  EXPECT_EQ(seq.GetSegment(1).start, 44100u);
  EXPECT_EQ(seq.GetSegment(1).offset, 100);
  EXPECT_EQ(seq.GetPosition(), 44200u);
  // A stop tells every track; a block that did not render to its end is closed by the next one.
  // A tempo and a signature that the host does not mark valid change nothing.
  const int before = midi.notesOff;
  const int beatsPerBar = seq.GetBeatsPerBar();
  t.playing = false;
  t.tempoValid = false;
  t.tempo = 120.0;
  t.timeSigNumerator = beatsPerBar + 3;
  t.timeSigDenominator = 4;
  seq.BeginHostBlock(t, 64);
  EXPECT_EQ(seq.BeginPiece(10), 10);
  EXPECT_FALSE(seq.IsPlaying());
  EXPECT_DOUBLE_EQ(seq.GetSamplesPerBeat(), 44100.0);
  EXPECT_EQ(seq.GetBeatsPerBar(), beatsPerBar);
  EXPECT_EQ(midi.notesOff, before + 1);
  seq.BeginHostBlock(t, 64);
  EXPECT_EQ(seq.BeginPiece(64), 64);
  seq.EndPiece(64);
}

}  // namespace
