// System sounds, in place of the multimedia PlaySound: a WAV file played on the sound output,
// once while the caller waits, once in the background, or looping in the background until the
// next sound or a stop. One sound plays at a time in the process: a new one, or a stop, ends the
// one that plays.
//
// The output is the ALSA PCM "default", or a device that tests install (SetSoundDevice).
// Readable files are RIFF WAVE files of integer PCM (8, 16, 24 or 32 bits) or IEEE float (32 or
// 64 bits), plain or extensible, any rate and channel count.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// The samples of a WAV file: interleaved frames as the file holds them.
struct WavSound {
  int channels = 0;
  int rate = 0;
  int bitsPerSample = 0;
  bool isFloat = false;
  std::vector<BYTE> data;
  size_t FrameBytes() const { return static_cast<size_t>(channels) * static_cast<size_t>(bitsPerSample / 8); }
};

// False for anything that is no WAV file of the formats above (the sound is then untouched).
bool ReadWavSound(const std::vector<BYTE>& file, WavSound& sound);

// Where sounds go: opened for one sound's format, written in pieces of whole frames, closed
// (drained when the sound ended, dropped when it was stopped). Used by the player's thread only.
class CSoundDevice {
 public:
  virtual ~CSoundDevice() = default;
  virtual bool Open(const WavSound& format) = 0;
  virtual bool Write(const BYTE* frames, size_t count) = 0;
  virtual void Close(bool drain) = 0;
};

// The ALSA PCM of that name.
std::unique_ptr<CSoundDevice> MakeAlsaSoundDevice(const char* name = "default");
// Installs a device (null: the ALSA default again) after stopping what plays; returns the former
// one.
std::unique_ptr<CSoundDevice> SetSoundDevice(std::unique_ptr<CSoundDevice> device);

enum class SoundMode { Sync, Async, Loop };

// Plays the file; an empty path only stops what plays. False when the file cannot be read or is
// no playable WAV file (what played before has stopped all the same). A device that refuses the
// sound plays nothing.
bool PlaySoundFile(const CString& path, SoundMode mode);
void StopSound();

}  // namespace wb
