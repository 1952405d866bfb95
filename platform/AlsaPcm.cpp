/*
 * Wraps the ALSA library to list PCMs, probe their channel limit and stream 16-bit audio in one
 * direction. A stream holds one PCM handle, null while closed, and its methods other than Open
 * test it before calling the library. Open leaves the stream prepared but not running; the caller
 * then moves frames, calls Start, and ends with Drop or Close. Reads and writes do not wait for
 * the device, so callers pace themselves with Avail and Delay and pass errors to Recover.
 */
#include "platform/AlsaPcm.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/CString.h"
#include "platform/Debug.h"

namespace wb::alsa {

namespace {

// The library's own error lines go to the debug output, not to stderr: a missing card or an
// unknown PCM is a state the device table shows.
void QuietErrors(const char* file, int line, const char* function, int error, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugString(FormatString("ALSA %s:%d (%s) %s%s%s\n", file, line, function, text, error ? ": " : "",
                                 error ? snd_strerror(error) : ""));
}

void QuietenLibrary() {
  static const bool once = [] {
    snd_lib_error_set_handler(QuietErrors);
    return true;
  }();
  (void)once;
}

}  // namespace

std::vector<PcmHint> ListPcmHints() {
  QuietenLibrary();
  std::vector<PcmHint> hints;
  void** list = nullptr;
  if (snd_device_name_hint(-1, "pcm", &list) < 0 || !list) return hints;
  auto take = [](void* hint, const char* id) {
    // The library allocates this string and the caller has to free it; null means the hint lacks
    // that entry and becomes empty text.
    char* value = snd_device_name_get_hint(hint, id);
    std::string text = value ? value : "";
    std::free(value);
    return text;
  };
  for (void** h = list; *h; ++h) {
    PcmHint hint;
    hint.name = take(*h, "NAME");
    if (hint.name.empty()) continue;
    std::string description = take(*h, "DESC");
    for (std::size_t at; (at = description.find('\n')) != std::string::npos;) description.replace(at, 1, " - ");
    hint.description = description.empty() ? hint.name : description;
    const std::string direction = take(*h, "IOID");
    // ALSA gives no IOID for a PCM that works both ways, so an empty direction sets both flags.
    hint.playback = direction.empty() || direction == "Output";
    hint.capture = direction.empty() || direction == "Input";
    hints.push_back(std::move(hint));
  }
  snd_device_name_free_hint(list);
  return hints;
}

int ProbePcmChannels(const char* name, bool capture) {
  QuietenLibrary();
  snd_pcm_t* pcm = nullptr;
  // Non-blocking mode makes a PCM that is in use fail at once instead of waiting for its holder.
  if (snd_pcm_open(&pcm, name, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return 0;
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  unsigned channels = 0;
  if (snd_pcm_hw_params_any(pcm, params) < 0 || snd_pcm_hw_params_get_channels_max(params, &channels) < 0)
    channels = 0;
  snd_pcm_close(pcm);
  // Some plugin PCMs report a very large maximum; the cap keeps the result within int and at most
  // 1024.
  return static_cast<int>(std::min(channels, 1024u));
}

bool CPcmStream::Open(const char* name, bool capture, unsigned rate, unsigned channels, unsigned long periodFrames,
                      unsigned long bufferFrames, std::string& error) {
  Close();
  m_channels = channels;
  int result = snd_pcm_open(&m_pcm, name, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (result < 0) {
    m_pcm = nullptr;
    error = snd_strerror(result);
    return false;
  }
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_uframes_t period = periodFrames, buffer = bufferFrames;
  const char* step = nullptr;
  // The chain stops at the first failure, with its name in step and its code in result. Direction
  // 0 makes a device without exactly this rate fail, whereas period and buffer move to the nearest
  // supported size.
  if ((result = snd_pcm_hw_params_any(m_pcm, hw)) < 0) step = "parameters";
  else if ((result = snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) step = "access";
  else if ((result = snd_pcm_hw_params_set_format(m_pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0) step = "format";
  else if ((result = snd_pcm_hw_params_set_channels(m_pcm, hw, channels)) < 0) step = "channels";
  else if ((result = snd_pcm_hw_params_set_rate(m_pcm, hw, rate, 0)) < 0) step = "sample rate";
  else if ((result = snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr)) < 0) step = "period";
  else if ((result = snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer)) < 0) step = "buffer";
  else if ((result = snd_pcm_hw_params(m_pcm, hw)) < 0) step = "hardware parameters";
  if (!step) {
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_uframes_t boundary = 0;
    // A start threshold equal to the ring's boundary lies above any possible fill, so writing does
    // not start playback by itself and Start has to be called.
    if ((result = snd_pcm_sw_params_current(m_pcm, sw)) < 0 ||
        (result = snd_pcm_sw_params_get_boundary(sw, &boundary)) < 0 ||
        (result = snd_pcm_sw_params_set_start_threshold(m_pcm, sw, boundary)) < 0 ||
        (result = snd_pcm_sw_params(m_pcm, sw)) < 0)
      step = "software parameters";
    else if ((result = snd_pcm_prepare(m_pcm)) < 0)
      step = "prepare";
  }
  if (step) {
    error = std::string(step) + ": " + snd_strerror(result);
    Close();
    return false;
  }
  m_bufferFrames = static_cast<long>(buffer);
  return true;
}

void CPcmStream::Close() {
  if (!m_pcm) return;
  snd_pcm_drop(m_pcm);
  snd_pcm_close(m_pcm);
  m_pcm = nullptr;
  m_bufferFrames = 0;
}

long CPcmStream::Avail() { return m_pcm ? static_cast<long>(snd_pcm_avail(m_pcm)) : 0; }

long CPcmStream::Delay() {
  snd_pcm_sframes_t delay = 0;
  if (!m_pcm || snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0) return 0;
  return static_cast<long>(delay);
}

long CPcmStream::Read(short* frames, unsigned long count) {
  // Counts are in frames: with two channels, 480 frames fill 960 shorts. When nothing is ready the
  // result is -EAGAIN.
  return m_pcm ? static_cast<long>(snd_pcm_readi(m_pcm, frames, count)) : -EBADF;
}

long CPcmStream::Write(const short* frames, unsigned long count) {
  return m_pcm ? static_cast<long>(snd_pcm_writei(m_pcm, frames, count)) : -EBADF;
}

bool CPcmStream::Start() { return m_pcm && snd_pcm_start(m_pcm) >= 0; }

// Errors other than interruption, xrun and suspension come back unchanged and give false. After an
// xrun the stream is prepared but not running, so it needs Start again.
bool CPcmStream::Recover(int error) { return m_pcm && snd_pcm_recover(m_pcm, error, 1) >= 0; }

bool CPcmStream::IsPrepared() const { return m_pcm && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED; }

void CPcmStream::Drop() {
  // Queued frames are discarded and the handle stays open, but the stream has to be prepared again
  // before more frames can pass.
  if (m_pcm) snd_pcm_drop(m_pcm);
}

}  // namespace wb::alsa
