// The process-wide DirectSound layer on ALSA PCM: one full-duplex stream of 16-bit stereo at the
// engine's rate, moved in blocks of 256 frames by a periodic timer on a thread of its own.
//
// The device table holds the output devices, then the capture devices: each direction's
// "default" PCM first (the default device of that direction), then the PCMs of the
// configuration's name hints that go that way; a device's channels are probed by opening it.
// The stream's buffers hold enough blocks for at least 120 ms; each tick reads what the capture
// side has and writes what the output side has room for (at most half the blocks), through the
// renderer. An xrun is recovered and the stream goes on without a report. Error boxes come from
// the opening thread; a problem met on the timer thread is shown through that thread's loop.
#pragma once

#include <vector>

#include "platform/CString.h"

namespace wb {

constexpr int kDirectSoundBlockFrames = 256;

// Renders one block of `frames` interleaved stereo frames: the input block (null when the
// stream has no capture side) is consumed before the output block, which may be the same memory.
class IDirectSoundRenderer {
 public:
  virtual void ReadDirectSoundInput(const short* input, int frames) = 0;
  virtual void RenderDirectSoundBlock(short* output, int frames) = 0;

 protected:
  ~IDirectSoundRenderer() = default;
};

struct DirectSoundDevice {
  CString pcm;   // the ALSA PCM name
  CString name;  // what the user sees
  int maxInputChannels = 0, maxOutputChannels = 0;
};

// The device table (built on first use while the stream is closed).
std::vector<DirectSoundDevice> GetDirectSoundDevices();
void ListDirectSoundInDevices(std::vector<CString>& names, std::vector<int>& indexes);
void ListDirectSoundOutDevices(std::vector<CString>& names, std::vector<int>& indexes);
// Builds the table again on its next use (the configuration changed).
void ForgetDirectSoundDevices();

// Opens and starts the stream; a negative device leaves that direction closed (both closed is
// an invalid device). True at once while a stream runs; false with an error box otherwise.
bool OpenDirectSoundStream(int inputDevice, int outputDevice, int sampleRate);
// Stops the timer (waiting up to 5 s for the played-out end), then frees the stream. Must not be
// called under the global engine mutex: a tick may be waiting for it.
void CloseDirectSoundStream();
bool IsDirectSoundRunning();
double GetDirectSoundSampleRate();
void SuspendDirectSound();
void ResumeDirectSound();

// The renderer the blocks go to; null plays silence.
void SetDirectSoundRenderer(IDirectSoundRenderer* renderer);
// One block: the renderer's input and output, or silence while suspended, stopped or without a
// renderer. Always 0 (go on).
int DirectSoundBlock(short* input, short* output, int frames);

// The stream's block count and timer period (ms) at a sample rate.
int DirectSoundBlockCount(double sampleRate);
int DirectSoundTimerPeriod(double sampleRate);

}  // namespace wb
