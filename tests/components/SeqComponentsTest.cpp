// The sequencer's track components in an engine: the audio track captures its input while armed
// and adds its clips while they play, with its level meter; the MIDI track ends a note before
// striking it again, ends its held notes in order, passes no live MIDI in an exported product,
// and lights its activity for 250 ms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/media/presets/InstPresetValue.h"
#include "components/media/sequencer/DlgSeqExportWave.h"
#include "components/media/sequencer/InstSeqMidi.h"
#include "components/media/sequencer/InstSeqStream.h"
#include "components/media/sequencer/SeqDrawing.h"
#include "components/media/sequencer/SeqProductEntry.h"
#include "model/ModuleBlob.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "model/values/MidiMessage.h"
#include "platform/RunMode.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/HostAudioTrack.h"
#include "tests/support/TestKinds.h"

namespace {

// Host input -> audio track component -> host output, in an engine of run mode 3.
struct AudioTrackRig {
  wb::ScopedRunMode mode{3};
  CSynth synth;
  CInstSeqStream* track = nullptr;

  AudioTrackRig() {
    InstallSeqMedia();
    synth.Phases().GetEventQueue()->StopTimer();
    track = wb::test::PlaceHostAudioTrack(synth.GetRootModule());
    synth.SetSampleRate(48000.0f, false);
    AudioRoadOf(synth).RebuildAudio();
  }
  CSeqTrackBase& Track() { return *static_cast<CSeqTrackBase*>(track->GetTrack()); }
  // One block of `input` through the engine; the host output.
  std::vector<float> Render(const std::vector<float>& input) {
    std::vector<float> output(input.size(), 9.0f);
    const void* ins[] = {input.data()};
    void* outs[] = {output.data()};
    synth.ProcessBlock(ins, outs, 0, static_cast<int>(input.size()));
    return output;
  }
};

std::vector<float> Ramp(int frames, float scale) {
  std::vector<float> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) v[size_t(i)] = scale * static_cast<float>(i % 100 - 50) / 50.0f;
  return v;
}

TEST(SeqComponents, ArmedAudioTrackCaptures) {
  AudioTrackRig rig;
  ASSERT_TRUE(rig.track->GetCode());
  EXPECT_EQ(rig.synth.GetSequencer()->GetTracks(), std::vector<ISeqIO*>{rig.track});
  EXPECT_STREQ(rig.track->GetLabel().GetString(), "Track 1");
  rig.Track().SetFlag(CSeqTrackBase::kFlagArm, true);
  rig.synth.GetSequencer()->SetPlaying(true);
  const std::vector<float> input = Ramp(512, 0.5f);
  EXPECT_EQ(rig.Render(input), input);  // captured and passed on unchanged
  int count = 0;
  const float* buffer = rig.track->GetRecordBuffer(&count);
  EXPECT_EQ(count, 2048);
  EXPECT_EQ(rig.track->GetMode(), -1);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(buffer[i * 4], input[size_t(i)]) << i;
  // The level moves toward the block's peak (0.5) with the short time constant.
  const float c = std::pow(0.01f, 1.0f / (0.005f * (48000.0f / 2048.0f)));
  EXPECT_FLOAT_EQ(rig.track->GetDisplayValue(), c * (0.0f - 0.5f) + 0.5f);
  // The recording clip holds the block's frames.
  CSeqClip* recording = rig.Track().GetRecordingClip();
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(static_cast<CSeqSharedWave*>(recording->GetMedia())->GetFrameCount(), 512u);
  // A stop finishes it into a clip.
  rig.synth.GetSequencer()->SetPlaying(false);
  ASSERT_EQ(rig.Track().GetClips().size(), 1u);
  // A block of 16384 frames brings the counter round to 0: it still reports the whole capture.
  rig.synth.GetSequencer()->SetPlaying(true);
  rig.Render(Ramp(16384, 0.25f));
  rig.track->GetRecordBuffer(&count);
  EXPECT_EQ(count, 65536);
}

TEST(SeqComponents, PlayingClipIsAddedToTheInput) {
  AudioTrackRig rig;
  CSeqTrackBase& t = rig.Track();
  CSeqClip* clip = t.CreateClip(0);
  clip->AttachMedia(rig.synth.GetSequencer()->CreateSharedMedia(0));
  auto* wave = static_cast<CSeqSharedWave*>(clip->GetMedia());
  wave->SetFormat(1, 48000);
  std::vector<float> samples(300);
  for (int i = 0; i < 300; ++i) samples[size_t(i)] = 0.001f * static_cast<float>(i + 1);
  wave->AppendFrames(samples.data(), 300, 1);
  const double spb = rig.synth.GetSequencer()->GetSamplesPerBeat();
  clip->SetStart(100.0 / spb, 0);
  clip->SetLengthInSamples(300, spb);
  t.AddClip(clip);
  rig.synth.GetSequencer()->SetPlaying(true);
  const std::vector<float> input = Ramp(256, 0.25f);
  const std::vector<float> out = rig.Render(input);
  EXPECT_EQ(rig.track->GetMode(), 1);
  for (int i = 0; i < 256; ++i) {
    const float clipValue = i >= 100 ? samples[size_t(i - 100)] : 0.0f;
    ASSERT_FLOAT_EQ(out[size_t(i)], input[size_t(i)] + clipValue) << i;
  }
  // A track with nothing to play bypasses: the block after the clip's end.
  rig.synth.GetSequencer()->SetPosition(48000);
  EXPECT_EQ(rig.Render(input), input);
  EXPECT_EQ(rig.track->GetMode(), 0);
}

// A MIDI track component whose sequenced MIDI is fired by the engine into a recorder.
struct MidiRecorder : CInst {
  using CInst::CInst;
  void T_Event(CTimedEventBase* event, WORD) override {
    if (auto* midi = dynamic_cast<CTimedEventMIDI*>(event)) got.push_back(midi->m_message);
  }
  void L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) override { got.push_back(message); }
  std::vector<CMidiMessage> got;
};

struct MidiTrackRig {
  explicit MidiTrackRig(int runMode) : mode(runMode) {
    InstallSeqMedia();
    synth.Phases().GetEventQueue()->StopTimer();
    CInstCustom* root = synth.GetRootModule();
    const float at[2] = {0, 0};
    track = static_cast<CInstSeqMidi*>(CreateComponent(TypeIds::SeqMidi, root, at));
    root->GetContents()->AddComponent(track);
    recorder = new MidiRecorder(TypeIds::SeqMidi, root, Gdiplus::PointF(0, 0));
    root->GetContents()->AddComponent(recorder);
    root->CreateLink(track, 0, recorder, 0);
  }
  // Fires what the track queued.
  void Fire() { synth.Phases().GetEventQueue()->AdvanceTo(synth.Phases().GetEventTime() + 1.0); }
  wb::ScopedRunMode mode;
  CSynth synth;
  CInstSeqMidi* track = nullptr;
  MidiRecorder* recorder = nullptr;
};

std::vector<int> Packed(const std::vector<CMidiMessage>& list) {
  std::vector<int> v;
  for (const CMidiMessage& m : list) v.push_back(m.GetStatus() << 16 | m.GetData1() << 8 | m.GetData2());
  return v;
}

TEST(SeqComponents, MidiTrackEndsHeldNotes) {
  MidiTrackRig rig(3);
  const CMidiMessage on60(0x91, 60, 100), on64(0x90, 64, 90), on60ch0(0x90, 60, 80);
  const SeqBlockInfo info;
  rig.track->PlayEvents(info, {&on60});
  rig.track->PlayEvents(info, {&on60});
  EXPECT_TRUE(rig.track->IsHeld(60, 1));
  rig.Fire();
  EXPECT_EQ(Packed(rig.recorder->got), (std::vector<int>{0x913C64, 0x813C00, 0x913C64}));
  rig.recorder->got.clear();
  rig.track->SendSequencedMidi(CMidiMessage(0x81, 60, 0));
  rig.track->PlayEvents(info, {&on64, &on60ch0});
  rig.track->AllNotesOff();
  rig.Fire();
  EXPECT_EQ(Packed(rig.recorder->got), (std::vector<int>{0x813C00, 0x90405A, 0x903C50, 0x803C00, 0x804000}));
  EXPECT_FALSE(rig.track->IsHeld(60, 0));
  EXPECT_FALSE(rig.track->IsHeld(64, 0));
  // A note-on of velocity 0 ends the note as a note-off does.
  rig.track->SendSequencedMidi(on64);
  rig.track->SendSequencedMidi(CMidiMessage(0x90, 64, 0));
  EXPECT_FALSE(rig.track->IsHeld(64, 0));
}

TEST(SeqComponents, LiveMidiPassesOnlyInTheEditingEnvironment) {
  for (int mode : {0, 3}) {
    MidiTrackRig rig(mode);
    auto& track = *static_cast<CSeqTrackBase*>(rig.track->GetTrack());
    track.SetFlag(CSeqTrackBase::kFlagArm, true);
    rig.synth.GetSequencer()->SetPlaying(true);
    rig.track->GetInput(0)->GetOwner()->L2R_TriggerIdMidi(1, CMidiMessage(0x90, 60, 100), 0);
    EXPECT_EQ(rig.recorder->got.size(), mode == 0 ? 1u : 0u) << mode;
    EXPECT_EQ(track.GetRecordingClip() != nullptr, mode == 0) << mode;
    EXPECT_EQ(rig.track->GetDisplayValue(), mode == 0 ? 1.0f : 0.0f) << mode;
  }
}

TEST(SeqComponents, KindsSaveTheirTrackAndLabel) {
  wb::ScopedRunMode mode(0);
  CSynth synth;
  const float at[2] = {0, 0};
  CInstCustom* root = synth.GetRootModule();
  auto* a = CreateComponent(TypeIds::SeqStream_800, root, at);
  auto* b = CreateComponent(TypeIds::SeqMidi_802, root, at);
  EXPECT_EQ(a->GetTypeId(), TypeIds::SeqStream);
  EXPECT_EQ(b->GetTypeId(), TypeIds::SeqMidi);
  EXPECT_EQ(synth.GetSequencer()->GetTracks().size(), 2u);
  EXPECT_STREQ(b->GetLabel().GetString(), "Track 2");
  // Off the sequencer while unregistered, back on when registered again.
  b->Unregister(b);
  EXPECT_EQ(synth.GetSequencer()->GetTracks().size(), 1u);
  b->Register(b);
  EXPECT_EQ(synth.GetSequencer()->GetTracks().size(), 2u);
  const Gdiplus::RectF r = a->GetLabelRect(Gdiplus::PointF(3, 4));
  EXPECT_EQ(r.X, 3.0f);
  EXPECT_EQ(r.Y, 2.5f);
  EXPECT_EQ(r.Width, 9.0f);
  EXPECT_EQ(r.Height, 2.0f);
  delete a;
  delete b;
  EXPECT_TRUE(synth.GetSequencer()->GetTracks().empty());
}

// The float and boolean preset parameters own an automation track: named after the parameter,
// showing its value, recording what its input sets in the editing environment, saved in the
// parameter's record and played back by setting the value as the host does.
TEST(SeqComponents, PresetParametersAutomate) {
  wb::ScopedRunMode mode(0);
  InstallSeqMedia();
  wbtest::Schematic s(false);
  const float at[2] = {0, 0};
  auto* f = dynamic_cast<CInstPresetFloat*>(s.Add(CreateComponent(TypeIds::PresetFloat, s.root(), at)));
  auto* b = dynamic_cast<CInstPresetBool*>(s.Add(CreateComponent(TypeIds::PresetBool, s.root(), at)));
  auto* text = dynamic_cast<CInstPresetString*>(s.Add(CreateComponent(TypeIds::PresetString, s.root(), at)));
  ASSERT_TRUE(f && b && text);
  EXPECT_EQ(text->GetTrackIO(), nullptr);
  CSequencer& seq = *s.synth.GetSequencer();
  EXPECT_EQ(seq.GetTracks(), (std::vector<ISeqIO*>{f->GetTrackIO(), b->GetTrackIO()}));
  EXPECT_EQ(f->GetTrackIO()->GetName(), CString("Param"));
  EXPECT_FALSE(f->GetTrackIO()->IsNameEditable());
  wbtest::CProbe* value = s.Probe({}, {ConnectorTypes::Float});
  s.Link(value, 0, f, 1);
  auto* track = static_cast<CSeqTrackBase*>(f->GetTrackIO()->GetTrack());
  track->SetFlag(CSeqTrackBase::kFlagArm, true);
  seq.SetPlaying(true);
  // 0.25 at sample 64, 0.75 a beat later (22050 samples a beat at 44100 Hz).
  seq.PrepareBlock(64);
  seq.ProcessBlock();
  value->number = 0.25f;
  value->GetOutput(0)->SendTrigger(value->NewTriggerId());
  EXPECT_EQ(f->GetTrackIO()->GetDisplayValue(), 0.25f);
  seq.PrepareBlock(22050);
  seq.ProcessBlock();
  value->number = 0.75f;
  value->GetOutput(0)->SendTrigger(value->NewTriggerId());
  seq.SetPlaying(false);
  ASSERT_EQ(track->GetClips().size(), 1u);
  EXPECT_DOUBLE_EQ(track->GetClips()[0]->GetStart(), 64 / 22050.0);
  // Saved with the parameter and read into a second one.
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { f->SaveData(ar); });
  auto* g = dynamic_cast<CInstPresetFloat*>(s.Add(CreateComponent(TypeIds::PresetFloat, s.root(), at)));
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { g->LoadData(ar, 175); }), 0u);
  auto* played = static_cast<CSeqTrackBase*>(g->GetTrackIO()->GetTrack());
  ASSERT_EQ(played->GetClips().size(), 1u);
  EXPECT_TRUE(played->GetFlags() >> 24);  // still armed
  played->SetFlag(CSeqTrackBase::kFlagArm, false);
  track->SetFlag(CSeqTrackBase::kFlagMute, true);
  seq.SetPosition(100);
  seq.SetPlaying(true);
  seq.PrepareBlock(64);  // a segment ending inside the first point's stretch
  seq.ProcessBlock();
  EXPECT_EQ(g->GetLiveValue(), 0.25f);
  seq.SetPosition(22050 + 64 - 32);  // the segment reaches the clip's end, where 0.75 was set
  seq.PrepareBlock(64);
  seq.ProcessBlock();
  EXPECT_EQ(g->GetLiveValue(), 0.75f);
  // A boolean shows 1 or 0 and takes a value above 0 as true.
  EXPECT_TRUE(b->GetTrackIO()->SetAutomationValue(1.0f));
  EXPECT_TRUE(b->GetLiveValue());
  EXPECT_EQ(b->GetTrackIO()->GetDisplayValue(), 1.0f);
  EXPECT_FALSE(b->GetTrackIO()->SetAutomationValue(0.5f));
  // Unregistered, the parameter leaves the sequencer.
  f->Unregister(f);
  EXPECT_EQ(seq.GetTracks().size(), 2u);
}

// The WAV export's channel dialog: boxes for the channels the medium has, checked at first; the
// answers of a headless run by control id; the radio index to the writer's format.
TEST(SeqComponents, ExportDialogChannelsAndFormat) {
  CDlgSeqExportWave two(2);
  EXPECT_TRUE(two.IsChannelEnabled(0) && two.IsChannelEnabled(1));
  EXPECT_FALSE(two.IsChannelEnabled(2));
  EXPECT_EQ(two.DoModal(), CDlgSeqExportWave::kOk);
  EXPECT_EQ(two.GetSelectedChannels(), (std::vector<int>{0, 1}));
  EXPECT_EQ(two.GetSampleFormat(), 1);
  CDlgSeqExportWave::QueueAnswers({{32601, 0}, {32603, 1}, {32605, 4}});
  EXPECT_EQ(two.DoModal(), CDlgSeqExportWave::kOk);
  EXPECT_EQ(two.GetSelectedChannels(), (std::vector<int>{1}));  // a box the medium lacks stays off
  EXPECT_EQ(two.GetSampleFormat(), 4);
  for (auto [index, format] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {-1, 1}}) {
    CDlgSeqExportWave d(4);
    d.SetControl(CDlgSeqExportWave::kFormatGroup, index);
    EXPECT_EQ(d.GetSampleFormat(), format) << index;
  }
  CDlgSeqExportWave::QueueAnswers({{CDlgSeqExportWave::kCancel, 1}});
  EXPECT_EQ(two.DoModal(), CDlgSeqExportWave::kCancel);
  // Answers no run took (an export that ended before its dialog) go with their scope: the next
  // run takes its own, not the cancel queued before it.
  { const CDlgSeqExportWave::ScopedAnswers untaken({{CDlgSeqExportWave::kCancel, 1}}); }
  {
    const CDlgSeqExportWave::ScopedAnswers own({{32605, 3}});
    EXPECT_EQ(two.DoModal(), CDlgSeqExportWave::kOk);
    EXPECT_EQ(two.GetSampleFormat(), 3);
  }
  EXPECT_EQ(two.DoModal(), CDlgSeqExportWave::kOk);  // nothing left queued
}

// Track controls and clips as they lay out and cache: buttons only in a title wider than 60, the
// knob's title under a short rectangle, the meter's logarithmic scale, the clip's title bar from
// a height of 43, no image for automation without points, the cached image for the same request,
// and a waveform of a range of one frame.
TEST(SeqComponents, TrackControlsAndClipImages) {
  wb::ScopedRunMode mode(0);
  InstallSeqMedia();
  CSynth synth(false);
  const float at[2] = {0, 0};
  std::unique_ptr<CInst> automation(CreateComponent(TypeIds::PresetFloat, synth.GetRootModule(), at));
  ISeqIO* io = dynamic_cast<CInstPresetFloat*>(automation.get())->GetTrackIO();
  CGOSeqTrackTitle title(io);
  for (auto [width, shown] : {std::pair{60.0f, false}, {61.0f, true}}) {
    title.SetRect(Gdiplus::RectF(0, 0, width, 16));
    EXPECT_EQ(title.Icon().IsVisible(), shown) << width;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(title.Button(k).IsVisible(), shown) << width;
  }
  CGOSeqTrackControls knob(io);
  knob.SetRect(Gdiplus::RectF(0, 100, 200, 10));
  EXPECT_EQ(knob.Title().GetRect().Y, 102.0f);
  EXPECT_EQ(knob.Title().GetRect().Height, 6.0f);
  EXPECT_EQ(knob.GetValueItem()->GetId(), 3608);
  const CGOSeqTrackMeter meter(true);
  EXPECT_NEAR(meter.Scale(1.0f), 1.0f - 0.3f / 3.3f, 1e-6);
  EXPECT_EQ(meter.Scale(2.0f), 1.0f);
  EXPECT_EQ(meter.Scale(0.001f), 0.0f);

  auto& track = *static_cast<CSeqTrackBase*>(io->GetTrack());
  CSeqClip* clip = track.CreateClip(2);
  clip->SetLengthInBeats(4, 0);
  track.AddClip(clip);
  const SeqView view;
  for (auto [height, title] : {std::pair{44.0f, 0.0f}, {47.0f, 12.0f}}) {  // clips of 40 and 43
    const Gdiplus::RectF r = SeqClipScreenRect(*clip, view, Gdiplus::RectF(0, 0, 400, height));
    EXPECT_EQ(r.Height, height - 4);
    EXPECT_EQ(r.Height > 42 ? 12.0f : 0.0f, title);
  }
  clip->AttachMedia(synth.GetSequencer()->CreateSharedMedia(2));
  EXPECT_EQ(RenderSeqClipImage(*clip, 0, 4, 100, 30), nullptr);  // no points
  static_cast<CSeqSharedFloat*>(clip->GetMedia())->AddPoint(0.5, 0.25f);
  Gdiplus::Bitmap* image = RenderSeqClipImage(*clip, 0, 4, 100, 30);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(RenderSeqClipImage(*clip, 0, 4, 100, 30), image);  // cached
  EXPECT_NE(RenderSeqClipImage(*clip, 0, 4, 101, 30), nullptr);

  std::unique_ptr<CInst> audio(CreateComponent(TypeIds::SeqStream, synth.GetRootModule(), at));
  auto& audioTrack = *static_cast<CSeqTrackBase*>(dynamic_cast<ISeqIO*>(audio.get())->GetTrack());
  CSeqClip* wave = audioTrack.CreateClip(0);
  audioTrack.AddClip(wave);
  wave->AttachMedia(synth.GetSequencer()->CreateSharedMedia(0));
  auto* medium = static_cast<CSeqSharedWave*>(wave->GetMedia());
  medium->SetFormat(1, 44100);
  const float frames[4] = {0.5f, -0.5f, 0.25f, 0.0f};
  medium->AppendFrames(frames, 4, 1);
  const double spb = synth.GetSequencer()->GetSamplesPerBeat();
  EXPECT_NE(RenderSeqClipImage(*wave, 0, 1 / spb, 10, 10), nullptr);  // one frame: no division by zero
}

// A module in the engine's root holding a component of each kind, in order.
CInstCustom* ModuleOf(CSynth& synth, std::initializer_list<int> kinds) {
  auto* top = new CInstCustom(TypeIds::Custom, synth.GetRootModule(), Gdiplus::PointF(0, 0));
  synth.GetRootModule()->GetContents()->AddComponent(top);
  const float at[2] = {0, 0};
  for (int kind : kinds) top->GetContents()->AddComponent(CreateComponent(kind, top, at));
  return top;
}

// A product's sequencer entry: written from one engine's module and applied to the same module
// read into another, where each component gets its track; every truncation of it is refused
// with a reason and leaves the tracks it did not reach as they were.
TEST(SeqComponents, ProductEntryCarriesTheTracks) {
  wb::ScopedRunMode mode(0);
  InstallSeqMedia();
  CSynth a(false);
  CInstCustom* top = ModuleOf(a, {TypeIds::SeqMidi, TypeIds::PresetFloat});
  auto* track = static_cast<CSeqTrackBase*>(wb::SeqIOOf(top->GetContents()->GetComponents()[0])->GetTrack());
  CSeqClip* clip = track->CreateClip(1);
  clip->AddMidiEvent(0.5, CMidiMessage(0x90, 60, 100));
  clip->SetStart(2.0, 0);
  track->AddClip(clip);
  track->SetFlag(CSeqTrackBase::kFlagMute, true);
  const std::vector<BYTE> entry = wb::WriteSequencerEntry(a, *top);

  // The same module, as a product holds it: its components without tracks.
  CSynth b(false);
  CInstCustom* copy = ModuleOf(b, {TypeIds::SeqMidi, TypeIds::PresetFloat});
  CString reason;
  ASSERT_TRUE(wb::ApplySequencerEntry(b, *copy, entry, &reason)) << reason.str();
  const std::vector<ISeqIO*> tracks = b.GetSequencer()->GetTracks();
  ASSERT_EQ(tracks.size(), 2u);
  auto* applied = static_cast<CSeqTrackBase*>(tracks[0]->GetTrack());
  ASSERT_EQ(applied->GetClips().size(), 1u);
  EXPECT_EQ(applied->GetClips()[0]->GetStart(), 2.0);
  EXPECT_FALSE(applied->IsAudible());
  for (size_t n = 0; n < entry.size(); n += 7) {
    const std::vector<BYTE> cut(entry.begin(), entry.begin() + static_cast<long>(n));
    EXPECT_FALSE(wb::ApplySequencerEntry(b, *copy, cut, &reason)) << n;
  }
  std::vector<BYTE> wrongMagic = entry;
  wrongMagic[0] = 'X';
  EXPECT_FALSE(wb::ApplySequencerEntry(b, *copy, wrongMagic, &reason));
  EXPECT_NE(reason.Find("damaged"), -1);
}

// A module file numbers the media of its clips: a medium that two clips share (one a clone of the
// other, on two tracks) is written once and read back shared.
TEST(SeqComponents, ModuleFilesKeepSharedMediaShared) {
  wb::ScopedRunMode mode(0);
  InstallSeqMedia();
  CSynth a(false);
  CInstCustom* top = ModuleOf(a, {TypeIds::SeqStream, TypeIds::SeqStream});
  std::vector<CSeqTrackBase*> tracks;
  for (CInst* c : top->GetContents()->GetComponents())
    tracks.push_back(static_cast<CSeqTrackBase*>(wb::SeqIOOf(c)->GetTrack()));
  CSeqClip* clip = tracks[0]->CreateClip(0);
  clip->AttachMedia(a.GetSequencer()->CreateSharedMedia(0));
  auto* wave = static_cast<CSeqSharedWave*>(clip->GetMedia());
  wave->SetFormat(1, 48000);
  const std::vector<float> frames(10000, 0.25f);
  wave->AppendFrames(frames.data(), 10000, 1);
  tracks[0]->AddClip(clip);
  CSeqClip* copy = clip->Clone();
  copy->m_track = tracks[1];
  tracks[1]->AddClip(copy);
  ASSERT_EQ(copy->GetMedia(), clip->GetMedia());
  const std::vector<BYTE> blob = wb::WriteModuleBlob(*top);
  EXPECT_LT(blob.size(), 2 * 40000u);  // the 40000 bytes of frames once

  CSynth b(false);
  CInstCustom* read = wb::ReadModuleBlob(blob, &b, nullptr, b.GetRootModule()).release();
  b.GetRootModule()->GetContents()->AddComponent(read);
  const std::vector<ISeqIO*> readTracks = b.GetSequencer()->GetTracks();
  ASSERT_EQ(readTracks.size(), 2u);
  const auto& first = static_cast<CSeqTrackBase*>(readTracks[0]->GetTrack())->GetClips();
  const auto& second = static_cast<CSeqTrackBase*>(readTracks[1]->GetTrack())->GetClips();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  ASSERT_NE(first[0]->GetMedia(), nullptr);
  EXPECT_EQ(first[0]->GetMedia(), second[0]->GetMedia());
  EXPECT_EQ(static_cast<CSeqSharedWave*>(first[0]->GetMedia())->GetFrameCount(), 10000u);
}

}  // namespace
