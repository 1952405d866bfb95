// ALSA PCM devices for the audio device layer that plays 16-bit stereo blocks (the layer in place
// of the sound and capture buffers of the Windows platform): the PCM names the configuration
// offers (its name hints), a probe of a PCM's channels, and a non-blocking interleaved 16-bit
// stream of a fixed period and buffer size whose position is read with avail and delay.
#pragma once

#include <string>
#include <vector>

struct _snd_pcm;

namespace wb::alsa {

struct PcmHint {
  std::string name;         // what snd_pcm_open takes
  std::string description;  // its lines joined by " - "
  bool playback = true, capture = true;
};

// The PCMs of the configuration's name hints, in its order.
std::vector<PcmHint> ListPcmHints();
// The most channels the PCM takes in that direction; 0 when it does not open.
int ProbePcmChannels(const char* name, bool capture);

// One direction of a stream: S16_LE, interleaved, non-blocking, started explicitly.
class CPcmStream {
 public:
  CPcmStream() = default;
  ~CPcmStream() { Close(); }
  CPcmStream(const CPcmStream&) = delete;
  CPcmStream& operator=(const CPcmStream&) = delete;

  // Opens `name` with `channels` at `rate` (exactly), `periodFrames` per period and a buffer of
  // about `bufferFrames`; the error text of the failing step in `error`.
  bool Open(const char* name, bool capture, unsigned rate, unsigned channels, unsigned long periodFrames,
            unsigned long bufferFrames, std::string& error);
  void Close();
  bool IsOpen() const { return m_pcm != nullptr; }
  long BufferFrames() const { return m_bufferFrames; }

  // Frames that can be read or written now; negative after an xrun (see Recover).
  long Avail();
  // Frames queued ahead of the device (playback); 0 when it cannot tell.
  long Delay();
  // Reads or writes whole frames; the count done, or a negative error.
  long Read(short* frames, unsigned long count);
  long Write(const short* frames, unsigned long count);
  bool Start();
  // Prepares the stream again after an xrun or suspension; true when it can go on.
  bool Recover(int error);
  bool IsPrepared() const;
  void Drop();

 private:
  _snd_pcm* m_pcm = nullptr;
  unsigned m_channels = 2;
  long m_bufferFrames = 0;
};

}  // namespace wb::alsa
