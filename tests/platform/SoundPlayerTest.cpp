// System sounds: WAV files made by python's wave module and by struct reach the sound device as
// the very sample bytes python wrote, in the file's format; files that are no playable sound are
// refused; a looping sound plays until the next sound or a stop, and a sound in the background
// does not hold up its caller. The ALSA "null" device takes a sound.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/SoundPlayer.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Keeps what it is given (up to a limit, so that a looping sound cannot fill the memory).
class CRecordingDevice : public wb::CSoundDevice {
 public:
  struct Record {
    std::mutex lock;
    wb::WavSound format;
    std::vector<BYTE> bytes;
    size_t written = 0;
    int opens = 0, drained = 0, dropped = 0;
  };
  explicit CRecordingDevice(Record& record) : m_record(record) {}
  bool Open(const wb::WavSound& format) override {
    std::lock_guard<std::mutex> hold(m_record.lock);
    m_record.format.channels = format.channels;
    m_record.format.rate = format.rate;
    m_record.format.bitsPerSample = format.bitsPerSample;
    m_record.format.isFloat = format.isFloat;
    ++m_record.opens;
    return true;
  }
  bool Write(const BYTE* frames, size_t count) override {
    std::lock_guard<std::mutex> hold(m_record.lock);
    const size_t n = count * m_record.format.FrameBytes();
    if (m_record.bytes.size() < (1u << 20)) m_record.bytes.insert(m_record.bytes.end(), frames, frames + n);
    m_record.written += n;
    return true;
  }
  void Close(bool drain) override {
    std::lock_guard<std::mutex> hold(m_record.lock);
    ++(drain ? m_record.drained : m_record.dropped);
  }

 private:
  Record& m_record;
};

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/make_wav_sounds.py " +
                                 m_folder.Path()).status, 0);
    m_previous = wb::SetSoundDevice(std::make_unique<CRecordingDevice>(m_record));
  }
  void TearDown() override { wb::SetSoundDevice(std::move(m_previous)); }
  std::string File(const char* name) const { return m_folder.Path() + "/" + name; }

  wb::test::TempFolder m_folder;
  CRecordingDevice::Record m_record;
  std::unique_ptr<wb::CSoundDevice> m_previous;
};

}  // namespace

TEST_F(SoundPlayerTest, TheDeviceGetsTheSamplesPythonWrote) {
  struct Case {
    const char* name;
    int channels, bits;
    bool isFloat;
  };
  for (const Case& c : {Case{"u8", 1, 8, false}, Case{"s16", 2, 16, false}, Case{"s24", 1, 24, false},
                        Case{"f32", 1, 32, true}, Case{"ext16", 2, 16, false}}) {
    m_record.bytes.clear();
    EXPECT_TRUE(wb::PlaySoundFile((File(c.name) + ".wav").c_str(), wb::SoundMode::Sync)) << c.name;
    std::lock_guard<std::mutex> hold(m_record.lock);
    EXPECT_EQ(m_record.format.channels, c.channels) << c.name;
    EXPECT_EQ(m_record.format.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(m_record.format.isFloat, c.isFloat) << c.name;
    EXPECT_EQ(m_record.format.rate, 8000) << c.name;
    EXPECT_EQ(m_record.bytes, ReadAll(File(c.name) + ".raw")) << c.name;
  }
  EXPECT_EQ(m_record.drained, 5);
}

TEST_F(SoundPlayerTest, FilesThatAreNoSoundAreRefused) {
  for (const char* name : {"text.wav", "alaw.wav", "nofmt.wav", "missing.wav"})
    EXPECT_FALSE(wb::PlaySoundFile(File(name).c_str(), wb::SoundMode::Sync)) << name;
  EXPECT_EQ(m_record.opens, 0);
}

TEST_F(SoundPlayerTest, ALoopPlaysUntilTheNextSoundAndTheBackgroundDoesNotWait) {
  const std::vector<BYTE> once = ReadAll(File("s16.raw"));
  ASSERT_TRUE(wb::PlaySoundFile(File("s16.wav").c_str(), wb::SoundMode::Loop));
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> hold(m_record.lock);
      if (m_record.written > 3 * once.size()) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // The next sound ends the loop (dropped), then plays once to its end.
  ASSERT_TRUE(wb::PlaySoundFile(File("u8.wav").c_str(), wb::SoundMode::Sync));
  {
    std::lock_guard<std::mutex> hold(m_record.lock);
    EXPECT_GT(m_record.written, 3 * once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), m_record.bytes.begin()));
    EXPECT_EQ(m_record.dropped, 1);
    EXPECT_EQ(m_record.drained, 1);
  }
  // A stop with nothing playing is harmless; an empty path stops.
  wb::StopSound();
  ASSERT_TRUE(wb::PlaySoundFile(File("s16.wav").c_str(), wb::SoundMode::Loop));
  EXPECT_TRUE(wb::PlaySoundFile("", wb::SoundMode::Sync));
  const size_t stopped = m_record.written;
  std::this_thread::sleep_for(5ms);
  std::lock_guard<std::mutex> hold(m_record.lock);
  EXPECT_EQ(m_record.written, stopped);
  EXPECT_EQ(m_record.dropped, 2);
}

TEST_F(SoundPlayerTest, TheAlsaNullDeviceTakesASound) {
  std::vector<BYTE> file = ReadAll(File("s16.wav"));
  wb::WavSound sound;
  ASSERT_TRUE(wb::ReadWavSound(file, sound));
  auto device = wb::MakeAlsaSoundDevice("null");
  ASSERT_TRUE(device->Open(sound));
  EXPECT_TRUE(device->Write(sound.data.data(), sound.data.size() / sound.FrameBytes()));
  device->Close(true);
}
