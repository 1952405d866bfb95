// System sounds on ALSA. A sound in the background plays on a thread of its own, which writes
// the frames in pieces of a twentieth of a second and looks for a stop between pieces; starting
// another sound or stopping joins it first.
#include "platform/SoundPlayer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

namespace wb {

namespace {

// Little-endian: bytes 44 AC 00 00 (hex) give 44100. The top byte is widened before its shift,
// since from 0x80 up it would reach the sign bit of an int.
uint32_t U32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

}  // namespace

// Walks the chunks from byte 12, just after the RIFF header, up to the first "data" chunk,
// skipping unknown ones. It fills a local sound and moves it out only once every check has passed.
bool ReadWavSound(const std::vector<BYTE>& file, WavSound& sound) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return false;
  WavSound read;
  bool haveFormat = false, haveData = false;
  size_t at = 12;
  while (at + 8 <= file.size() && !haveData) {
    const BYTE* chunk = file.data() + at;
    const size_t size = U32(chunk + 4);
    // The loop condition guarantees eight bytes at this position, so the subtraction cannot wrap
    // below zero.
    const size_t available = std::min(size, file.size() - at - 8);  // a cut-off last chunk gives what it has
    const BYTE* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) return false;
      uint16_t tag = U16(body);
      read.channels = U16(body + 2);
      read.rate = static_cast<int>(U32(body + 4));
      read.bitsPerSample = U16(body + 14);
      if (tag == kExtensible) {
        // The sub-format lies at bytes 24 and 25 of the extensible form, past the 16 bytes checked
        // above.
        if (available < 40) return false;
        tag = U16(body + 24);  // the sub-format's first two bytes
      }
      if (tag != kPcm && tag != kFloat) return false;
      read.isFloat = tag == kFloat;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      read.data.assign(body, body + available);
      haveData = true;
    }
    // Chunks are padded to an even length: a body of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!haveData || read.channels < 1 || read.channels > 64 || read.rate < 1000 || read.rate > 768000) return false;
  const bool known = read.isFloat ? (read.bitsPerSample == 32 || read.bitsPerSample == 64)
                                  : (read.bitsPerSample == 8 || read.bitsPerSample == 16 || read.bitsPerSample == 24 ||
                                     read.bitsPerSample == 32);
  if (!known) return false;
  // Drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame, become 8. The
  // checks above keep the frame size from being zero, so they must come before this division.
  read.data.resize(read.data.size() / read.FrameBytes() * read.FrameBytes());
  sound = std::move(read);
  return true;
}

namespace {

class CAlsaSoundDevice : public CSoundDevice {
 public:
  explicit CAlsaSoundDevice(const char* name) : m_name(name) {}
  ~CAlsaSoundDevice() override { Close(false); }

  bool Open(const WavSound& format) override {
    Close(false);
    snd_pcm_format_t pcmFormat = SND_PCM_FORMAT_UNKNOWN;
    switch (format.bitsPerSample) {
      case 8: pcmFormat = SND_PCM_FORMAT_U8; break;
      case 16: pcmFormat = SND_PCM_FORMAT_S16_LE; break;
      case 24: pcmFormat = SND_PCM_FORMAT_S24_3LE; break;
      case 32: pcmFormat = format.isFloat ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S32_LE; break;
      case 64: pcmFormat = SND_PCM_FORMAT_FLOAT64_LE; break;
      default: return false;
    }
    if (snd_pcm_open(&m_pcm, m_name.GetString(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      // Keeps Close and Write from using a handle that was never opened.
      m_pcm = nullptr;
      return false;
    }
    // The last two arguments let ALSA resample when the hardware lacks the rate, and ask for a
    // latency of 100000 microseconds, a tenth of a second.
    if (snd_pcm_set_params(m_pcm, pcmFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                           static_cast<unsigned>(format.rate), 1, 100000) < 0) {
      Close(false);
      return false;
    }
    m_frameBytes = format.FrameBytes();
    return true;
  }

  // The count is in frames, not bytes. ALSA may take fewer than offered, so the loop moves on by
  // what was taken and offers the rest.
  bool Write(const BYTE* frames, size_t count) override {
    while (m_pcm && count > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, frames, count);
      // A successful recovery, such as after an underrun, returns 0, so nothing advances and the
      // same frames are offered again.
      if (written < 0) written = snd_pcm_recover(m_pcm, static_cast<int>(written), 1);
      if (written < 0) return false;
      frames += static_cast<size_t>(written) * m_frameBytes;
      count -= static_cast<size_t>(written);
    }
    return m_pcm != nullptr;
  }

  void Close(bool drain) override {
    if (!m_pcm) return;
    if (drain)
      snd_pcm_drain(m_pcm);
    else
      snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
    m_pcm = nullptr;
  }

 private:
  CString m_name;
  snd_pcm_t* m_pcm = nullptr;
  size_t m_frameBytes = 1;
};

// The process's player: the device, the sound that plays and its thread.
struct Player {
  // The playing thread never takes this lock, so joining it with the lock held cannot deadlock.
  // That thread uses the device without the lock, which is why the device is exchanged only after
  // a join.
  std::mutex lock;  // held while a sound starts or stops
  std::unique_ptr<CSoundDevice> device;
  std::thread thread;
  std::atomic<bool> stop{false};

  // Destroying a std::thread that is still joinable would terminate the process.
  ~Player() {
    stop = true;
    if (thread.joinable()) thread.join();
  }

  CSoundDevice& Device() {
    if (!device) device = MakeAlsaSoundDevice();
    return *device;
  }

  // With the lock held.
  void StopLocked() {
    // The flag is cleared only after the join: earlier, the old thread could miss the stop; left
    // set, it would end the next sound at once.
    stop = true;
    if (thread.joinable()) thread.join();
    stop = false;
  }

  // Plays on the calling thread until the end (once, or again and again when looping) or a stop.
  void Play(const WavSound& sound, bool loop) {
    CSoundDevice& out = Device();
    if (!out.Open(sound)) return;
    const size_t frameBytes = sound.FrameBytes();
    const size_t frames = sound.data.size() / frameBytes;
    // A twentieth of a second in frames, 2205 at 44100 Hz, which bounds how much is written
    // between two looks at the stop flag.
    const size_t piece = std::max<size_t>(1, static_cast<size_t>(sound.rate) / 20);
    // With no frames this is false, which also ends a looping sound that would otherwise spin
    // without writing.
    bool ok = frames > 0;
    do {
      for (size_t at = 0; ok && at < frames && !stop; at += piece)
        ok = out.Write(sound.data.data() + at * frameBytes, std::min(piece, frames - at));
    } while (ok && loop && !stop);
    // Only a sound that reached its end is drained; a stop or a write error drops what is still
    // queued.
    out.Close(!stop && ok);
  }
};

Player& ThePlayer() {
  static Player player;
  return player;
}

bool ReadFile(const CString& path, std::vector<BYTE>& bytes) {
  std::ifstream in(path.str(), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::unique_ptr<CSoundDevice> MakeAlsaSoundDevice(const char* name) { return std::make_unique<CAlsaSoundDevice>(name); }

std::unique_ptr<CSoundDevice> SetSoundDevice(std::unique_ptr<CSoundDevice> device) {
  Player& p = ThePlayer();
  std::lock_guard<std::mutex> hold(p.lock);
  p.StopLocked();
  // Nothing plays after StopLocked, so no thread still uses the device handed back.
  std::swap(p.device, device);
  return device;
}

void StopSound() {
  Player& p = ThePlayer();
  std::lock_guard<std::mutex> hold(p.lock);
  p.StopLocked();
}

bool PlaySoundFile(const CString& path, SoundMode mode) {
  Player& p = ThePlayer();
  std::unique_lock<std::mutex> hold(p.lock);
  p.StopLocked();
  if (path.IsEmpty()) return true;
  std::vector<BYTE> bytes;
  // Shared with the thread, because a background sound outlives this call.
  auto sound = std::make_shared<WavSound>();
  if (!ReadFile(path, bytes) || !ReadWavSound(bytes, *sound)) return false;
  // A sound the caller waits for plays on the player's thread as well, so that a stop from
  // elsewhere ends it.
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> end = ended->get_future();
  // StopLocked has joined the former thread, as assigning over a joinable std::thread would
  // terminate the process.
  p.thread = std::thread([&p, sound, ended, loop = mode == SoundMode::Loop] {
    p.Play(*sound, loop);
    ended->set_value();
  });
  // Released before the wait, so that another thread can take the lock and stop the sound. The
  // wait is on the future rather than a join, which is left to whoever stops or replaces the
  // sound.
  hold.unlock();
  if (mode == SoundMode::Sync) end.wait();
  return true;
}

}  // namespace wb
