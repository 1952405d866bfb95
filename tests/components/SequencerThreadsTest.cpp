// The sequencer's threads: a render thread records an armed audio track (its captured blocks
// appended to the recording clip's medium, a jump every few blocks finishing the recording into a
// clip) while the UI thread draws the recording, draws the finished clips' waveforms, exports them
// and reads the track's level. ThreadSanitizer (label tsan) reports any access that crosses
// without the sequencer lock or the media's published frame count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "components/media/sequencer/InstSeqStream.h"
#include "components/media/sequencer/SeqDrawing.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/TimedEventQueue.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"
#include "tests/support/HostAudioTrack.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(SequencerThreads, RecordingOnTheRenderThreadWhileTheUiDrawsAndExports) {
  wb::ScopedRunMode mode(3);
  InstallSeqMedia();
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  CInstSeqStream* track = wb::test::PlaceHostAudioTrack(synth.GetRootModule());
  AudioRoadOf(synth).RebuildAudio();
  auto& seqTrack = *static_cast<CSeqTrackBase*>(track->GetTrack());
  seqTrack.SetFlag(CSeqTrackBase::kFlagArm, true);
  CSequencer& seq = *synth.GetSequencer();

  constexpr int kBlocks = 240, kFrames = 256;
  std::atomic<bool> done{false};
  std::atomic<int> exports{0};
  std::thread render([&] {
    std::vector<float> input(kFrames), output(kFrames);
    const void* ins[] = {input.data()};
    void* outs[] = {output.data()};
    wb::CHostTransport t;
    t.playing = true;
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < kFrames; ++i) input[size_t(i)] = static_cast<float>((b * kFrames + i) % 97) / 97.0f;
      // Every 16th block the host jumps back: the recording so far becomes a clip.
      t.projectTimeSamples = b % 16 == 0 ? 0 : t.projectTimeSamples + kFrames;
      {
        CSingleLock lock(&GlobalEngineMutex(), TRUE);
        seq.BeginHostBlock(t, kFrames);
      }
      synth.ProcessBlock(ins, outs, 0, kFrames);
      // Halfway, recording waits (a few seconds at most) until the UI has exported a clip, so
      // that the rest of the recording meets exports.
      if (b == kBlocks / 2)
        for (int spin = 0; spin < 5000000 && exports.load() == 0; ++spin) std::this_thread::yield();
    }
    done.store(true);
  });

  wb::test::TempFolder folder;
  const std::string path = folder.Path() + "/clip.wav";
  Gdiplus::Bitmap picture(400, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&picture);
  const SeqView view;
  const Gdiplus::RectF lane(0, 0, 400, 48);
  int exported = 0;
  float level = 0;
  while (!done.load()) {
    DrawSeqRecording(&g, seqTrack, view, lane, lane);
    std::vector<CSeqClip*> clips;
    {
      CSingleLock lock(&seq.GetLock(), TRUE);
      clips = seqTrack.GetClips();
    }
    for (CSeqClip* clip : clips) {
      DrawSeqClip(&g, *clip, view, lane, lane);
      if (clip->GetMedia() && clip->GetMedia()->Export(path.c_str(), 0, clip->GetLengthInBeats(0))) {
        ++exported;
        exports.store(exported);
      }
    }
    level += track->GetDisplayValue();
  }
  render.join();
  seq.SetPlaying(false);
  EXPECT_GE(seqTrack.GetClips().size(), static_cast<size_t>(kBlocks / 16 - 1));
  EXPECT_GT(exported, 0);
  EXPECT_GE(level, 0.0f);
}

}  // namespace
