// The script function playSound on the sound device: a file played while the script waits
// ("SYNC"), a looping one stopped by playSound without arguments, and answers of true whatever
// happens (a file that does not exist plays nothing).
#include <gtest/gtest.h>

#include <atomic>

#include "platform/SoundPlayer.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "tests/ruby/RubyTestHost.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

class CCountingDevice : public wb::CSoundDevice {
 public:
  explicit CCountingDevice(std::atomic<size_t>& frames) : m_frames(frames) {}
  bool Open(const wb::WavSound&) override { return true; }
  bool Write(const BYTE*, size_t count) override {
    m_frames += count;
    return true;
  }
  void Close(bool) override {}

 private:
  std::atomic<size_t>& m_frames;
};

CString RubyPlaySoundEval(const std::string& script) {
  CString answer;
  wb::test::OnRubyThread([&] {
    int state = 0;
    RubyValue value = CRubyInterpreter::EvalString(("(" + script + ").inspect").c_str(), &state);
    answer = state ? CString("raised") : RubyValueToString(value);
  });
  return answer;
}

}  // namespace

TEST(RubyPlaySound, ScriptsPlayWaitAndStopSounds) {
  wb::test::StartedRubyHost();
  wb::test::TempFolder folder;
  ASSERT_EQ(wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/../platform/make_wav_sounds.py " +
                               folder.Path()).status, 0);
  std::atomic<size_t> frames{0};
  auto previous = wb::SetSoundDevice(std::make_unique<CCountingDevice>(frames));
  const std::string wav = folder.Path() + "/s16.wav";
  EXPECT_EQ(RubyPlaySoundEval("playSound('" + wav + "', 'sync')"), "true");
  EXPECT_EQ(frames.load(), 500u);  // the file's frames, played before the script went on
  EXPECT_EQ(RubyPlaySoundEval("playSound('" + wav + "', 'LOOP')"), "true");
  EXPECT_EQ(RubyPlaySoundEval("playSound"), "true");
  const size_t looped = frames.load();
  EXPECT_GE(looped, 500u);
  EXPECT_EQ(RubyPlaySoundEval("[playSound('" + folder.Path() + "/missing.wav'), playSound('')]"), "[true, true]");
  EXPECT_EQ(frames.load(), looped);
  wb::SetSoundDevice(std::move(previous));
}
