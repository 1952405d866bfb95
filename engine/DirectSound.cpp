/*
 * Runs one process-wide ALSA PCM stream for capture, playback or both, passing 16-bit stereo
 * blocks through a renderer. Opening picks PCMs from a lazily built table, fills the output once
 * and starts a timer, whose ticks call Process to read a block, have DirectSoundBlock render it
 * and write the result. Closing switches the ticks to PlayOut, waits for their done signal, then
 * stops the timer and frees the stream. The table mutex guards the device table and the stream
 * pointer, while atomics carry what the timer thread reads of the shared layer.
 */
#include "engine/DirectSound.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/AlsaPcm.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/PeriodicTimer.h"

namespace wb {

namespace {

constexpr int kChannels = 2;
constexpr int kBlockSamples = kDirectSoundBlockFrames * kChannels;

// State of one open stream. The opening thread fills it in before the timer starts; after that the
// ticks work on it until the closing thread has stopped the timer.
struct Stream {
  alsa::CPcmStream output, capture;
  double rate = 0;
  // Length of the device buffers in blocks; half of it also caps the work of one tick.
  int blocks = 2;
  long long framesProcessed = 0;  // handed to the renderer since the start
  long long framesWritten = 0;    // written to the output, silence of the stop included
  std::array<short, kBlockSamples> block{};
  CPeriodicTimer timer;
  // While active is true the ticks do device work, stopSoon turns that work from rendering to
  // playing out, and insideTick keeps two ticks from working at once.
  std::atomic<bool> active{false}, stopSoon{false}, insideTick{false};
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  // Guarded by doneMutex; set by a tick that finds the stream inactive, and awaited when closing.
  bool done = false;
  // Shared by both directions, so a stream shows at most one box however often its reads or writes
  // fail.
  bool reportedLockFailure = false;
};

// tableMutex covers table, tableBuilt and the stream pointer. The atomics are read without it, so
// a tick doesn't wait while the table is being probed.
struct Layer {
  std::mutex tableMutex;
  std::vector<DirectSoundDevice> table;
  bool tableBuilt = false;
  std::unique_ptr<Stream> stream;
  std::atomic<bool> running{false};
  std::atomic<int> suspended{0};
  std::atomic<IDirectSoundRenderer*> renderer{nullptr};
  std::atomic<CMessageLoop*> loop{nullptr};  // of the thread that opened the stream
};

Layer& TheLayer() {
  static Layer layer;
  return layer;
}

void PlainBox(const char* text) { AfxMessageBox(text, MB_OK); }

// A message met on the timer thread, shown on the thread that opened the stream.
void ShowFromTimer(const char* text) {
  // The posted call may run after this function has returned, so it carries its own copy of the
  // text. Without a loop, or when posting fails, the box appears on the calling thread.
  CString copy(text);
  CMessageLoop* loop = TheLayer().loop.load();
  if (!loop || !loop->Post([copy] { PlainBox(copy); })) PlainBox(copy);
}

// A PCM that goes both ways gets two entries, one per direction, each with channels set for its
// own direction only. An index therefore names a device and a direction together.
std::vector<DirectSoundDevice> BuildTable() {
  std::vector<DirectSoundDevice> outputs, inputs;
  const std::vector<alsa::PcmHint> hints = alsa::ListPcmHints();
  auto describe = [&](const char* fallback) {
    for (const alsa::PcmHint& hint : hints)
      if (hint.name == "default") return CString(hint.description);
    return CString(fallback);
  };
  outputs.push_back({"default", describe("Default output"), 0, 0});
  inputs.push_back({"default", describe("Default input"), 0, 0});
  for (const alsa::PcmHint& hint : hints) {
    // Both lists already start with this entry, so it would appear twice.
    if (hint.name == "default") continue;
    if (hint.playback) outputs.push_back({hint.name.c_str(), hint.description.c_str(), 0, 0});
    if (hint.capture) inputs.push_back({hint.name.c_str(), hint.description.c_str(), 0, 0});
  }
  for (DirectSoundDevice& device : outputs) {
    const int channels = alsa::ProbePcmChannels(device.pcm, false);
    // The stream is stereo, so a device with 8 channels counts as 2. A mono one keeps 1: it is
    // listed, but OpenOutput doesn't fall back to it.
    device.maxOutputChannels = channels >= 2 ? 2 : channels;
  }
  for (DirectSoundDevice& device : inputs) device.maxInputChannels = alsa::ProbePcmChannels(device.pcm, true);
  outputs.insert(outputs.end(), inputs.begin(), inputs.end());
  return outputs;
}

// The caller must hold tableMutex, also for as long as it uses the returned reference.
const std::vector<DirectSoundDevice>& DirectSoundTable() {
  Layer& layer = TheLayer();
  if (!layer.tableBuilt) {
    layer.table = BuildTable();
    layer.tableBuilt = true;
  }
  return layer.table;
}

// Output frames that can be written now. After an underflow the stream is prepared again and the
// whole buffer is free: playing goes on from the next write without a report.
long OutputSpace(Stream& stream) {
  long space = stream.output.Avail();
  if (space < 0) {
    if (!stream.output.Recover(static_cast<int>(space))) return 0;
    space = stream.output.Avail();
  }
  // A count still negative after recovery becomes 0, so this tick writes nothing.
  return std::clamp(space, 0L, stream.output.BufferFrames());
}

// Capture frames ready to read. After an overrun the device is recovered and started again; a
// failed recovery counts as 0 frames.
long InputAvailable(Stream& stream) {
  long available = stream.capture.Avail();
  if (available < 0) {
    if (!stream.capture.Recover(static_cast<int>(available))) return 0;
    stream.capture.Start();
    available = std::max(stream.capture.Avail(), 0L);
  }
  return available;
}

// Reads one block of capture frames into the block buffer (silence for what is not there).
bool ReadBlock(Stream& stream) {
  long read = stream.capture.Read(stream.block.data(), kDirectSoundBlockFrames);
  if (read < 0 && stream.capture.Recover(static_cast<int>(read))) {
    stream.capture.Start();
    read = 0;
  }
  if (read < 0) return false;
  // A read of 100 frames fills samples 0 to 199, and 200 to 511 are cleared, so nothing of the
  // previous block is heard again. After a recovery the whole block is silence.
  std::fill(stream.block.begin() + read * kChannels, stream.block.end(), short{0});
  return true;
}

// After an error that can be recovered, the same block is offered once more so it isn't lost. Only
// frames the device took are counted, as PlayOut works out the played position from them.
bool WriteBlock(Stream& stream, const short* samples) {
  long written = stream.output.Write(samples, kDirectSoundBlockFrames);
  if (written < 0 && stream.output.Recover(static_cast<int>(written)))
    written = stream.output.Write(samples, kDirectSoundBlockFrames);
  if (written < 0) return false;
  stream.framesWritten += written;
  return true;
}

// Moves what both sides allow between the devices and the renderer (at most half the blocks).
void Process(Stream& stream) {
  const bool in = stream.capture.IsOpen(), out = stream.output.IsOpen();
  long frames = 0;
  if (in && out)
    frames = std::min(InputAvailable(stream), OutputSpace(stream));
  else
    frames = in ? InputAvailable(stream) : OutputSpace(stream);
  // With both sides open the smaller one decides, so they advance together: 1500 captured frames
  // and room for 3000 give 5 blocks, and the other 220 frames wait for a later tick. The cap keeps
  // one tick from running too long.
  const long blocks = std::min<long>(frames / kDirectSoundBlockFrames, stream.blocks / 2);
  for (long i = 0; i < blocks; ++i) {
    if (in && !ReadBlock(stream)) {
      if (!std::exchange(stream.reportedLockFailure, true))
        ShowFromTimer("DirectSound Error : the capture device stopped delivering samples");
      break;
    }
    // Input and output share one buffer, which works because the renderer consumes the input
    // before it writes. With capture alone the rendered result is dropped.
    const int result = DirectSoundBlock(in ? stream.block.data() : nullptr, stream.block.data(), kDirectSoundBlockFrames);
    if (out && !WriteBlock(stream, stream.block.data())) {
      if (!std::exchange(stream.reportedLockFailure, true))
        ShowFromTimer("DirectSound Error : the output device stopped taking samples");
      break;
    }
    stream.framesProcessed += kDirectSoundBlockFrames;
    if (result != 0) {
      stream.stopSoon = true;
      break;
    }
  }
  // Playback is started after the blocks are written, so that it begins with data in the buffer.
  // This also sets it going again when a recovery has left it prepared.
  if (out && stream.output.IsPrepared() && stream.framesWritten > 0) stream.output.Start();
}

// Fills the output with silence until what was rendered has played; then the stream is inactive.
void PlayOut(Stream& stream) {
  if (!stream.output.IsOpen()) {
    stream.active = false;
    return;
  }
  // Delay is what is still queued. With 5120 frames processed and written and 1024 queued, 4096
  // have played, so silence must push the rest out; silence counts as written but not as
  // processed, so the end is reached.
  const long long played = stream.framesWritten - stream.output.Delay();
  if (played >= stream.framesProcessed) {
    stream.active = false;
    return;
  }
  static const std::array<short, kBlockSamples> silence{};
  for (long space = OutputSpace(stream); space >= kDirectSoundBlockFrames; space -= kDirectSoundBlockFrames)
    if (!WriteBlock(stream, silence.data())) {
      stream.active = false;
      return;
    }
  if (stream.output.IsPrepared()) stream.output.Start();
}

// Timer callback. A tick that overlaps one still at work leaves the devices alone, and during a
// stop it ends the stream instead of waiting.
void Tick(Stream& stream) {
  if (stream.active) {
    if (stream.insideTick.exchange(true)) {
      if (stream.stopSoon) stream.active = false;
    } else {
      if (stream.stopSoon)
        PlayOut(stream);
      else
        Process(stream);
      stream.insideTick = false;
    }
  }
  if (!stream.active) {
    // The flag changes under the mutex so that the closing thread can't miss the signal between
    // its check and its wait. Later ticks just repeat it.
    std::lock_guard lock(stream.doneMutex);
    stream.done = true;
    stream.doneSignal.notify_all();
  }
}

// The index must lie within the table; the caller checks that. If the chosen device won't open,
// the first stereo output in table order that does is used instead.
bool OpenOutput(Stream& stream, const std::vector<DirectSoundDevice>& table, int device, unsigned rate) {
  const unsigned long buffer = static_cast<unsigned long>(stream.blocks) * kDirectSoundBlockFrames;
  std::string error;
  if (stream.output.Open(table[device].pcm, false, rate, kChannels, kDirectSoundBlockFrames, buffer, error)) return true;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].maxOutputChannels >= 2 &&
        stream.output.Open(table[i].pcm, false, rate, kChannels, kDirectSoundBlockFrames, buffer, error))
      return true;
  return false;
}

bool OpenCapture(Stream& stream, const std::vector<DirectSoundDevice>& table, int device, unsigned rate) {
  const unsigned long buffer = static_cast<unsigned long>(stream.blocks) * kDirectSoundBlockFrames;
  std::string error;
  if (stream.capture.Open(table[device].pcm, true, rate, kChannels, kDirectSoundBlockFrames, buffer, error)) return true;
  // Capture devices stand at the end of the table, so the search for a substitute runs backwards.
  for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i)
    if (table[i].maxInputChannels >= 2 &&
        stream.capture.Open(table[i].pcm, true, rate, kChannels, kDirectSoundBlockFrames, buffer, error)) {
      return true;
    }
  return false;
}

}  // namespace

// Blocks for at least 120 ms, rounded up by the added 1. At 44100 Hz a block lasts 5.8 ms, so
// 20.67 + 1 gives 21 blocks, about 122 ms. Two is the minimum, so that half the buffer is still a
// block.
int DirectSoundBlockCount(double sampleRate) {
  if (sampleRate <= 0) return 2;
  const double blockMs = kDirectSoundBlockFrames * 1000.0 / sampleRate;
  return std::max(2, static_cast<int>(120.0 / blockMs + 1.0));
}

// About a quarter of the buffer, so several ticks fit before it runs dry. At 44100 Hz, 21 / 4
// gives 5 blocks, or 29 ms; at 1000 Hz one block would be 256 ms and is cut to 100.
int DirectSoundTimerPeriod(double sampleRate) {
  if (sampleRate <= 0) return 100;
  const int blocks = DirectSoundBlockCount(sampleRate);
  const int period = static_cast<int>(std::max(blocks / 4, 1) * kDirectSoundBlockFrames * 1000.0 / sampleRate);
  return std::clamp(period, 10, 100);
}

// Returns a copy made under the lock, so callers can use it while the table is rebuilt.
std::vector<DirectSoundDevice> GetDirectSoundDevices() {
  std::lock_guard lock(TheLayer().tableMutex);
  return DirectSoundTable();
}

// The names and table indexes of the devices with channels of one direction (`channels`).
static void ListDirectSoundDevicesWith(int DirectSoundDevice::*channels, std::vector<CString>& names,
                                       std::vector<int>& indexes) {
  std::lock_guard lock(TheLayer().tableMutex);
  const std::vector<DirectSoundDevice>& table = DirectSoundTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].*channels > 0) {
      names.push_back(table[i].name);
      indexes.push_back(static_cast<int>(i));
    }
}

void ListDirectSoundInDevices(std::vector<CString>& names, std::vector<int>& indexes) {
  ListDirectSoundDevicesWith(&DirectSoundDevice::maxInputChannels, names, indexes);
}

void ListDirectSoundOutDevices(std::vector<CString>& names, std::vector<int>& indexes) {
  ListDirectSoundDevicesWith(&DirectSoundDevice::maxOutputChannels, names, indexes);
}

void ForgetDirectSoundDevices() {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.tableMutex);
  if (layer.stream) return;  // the open stream's indexes stay valid
  layer.tableBuilt = false;
  layer.table.clear();
}

bool OpenDirectSoundStream(int inputDevice, int outputDevice, int sampleRate) {
  Layer& layer = TheLayer();
  // A running stream is kept as it is, even if other devices or another rate are asked for.
  if (layer.running) return true;
  std::vector<DirectSoundDevice> table = GetDirectSoundDevices();
  const int size = static_cast<int>(table.size());
  bool rateRefused = false;
  auto stream = std::make_unique<Stream>();
  layer.loop = CMessageLoop::Current();
  bool opened = false;
  if (inputDevice < 0 && outputDevice < 0) {
    // Both directions closed: nothing to open.
  } else if (inputDevice >= size || outputDevice >= size) {
    PlainBox("CDirectSound::OpenStream> invalid device id");
  } else if (sampleRate < 1000 || sampleRate > 200000) {
    rateRefused = true;
  } else {
    stream->rate = sampleRate;
    stream->blocks = DirectSoundBlockCount(sampleRate);
    const unsigned rate = static_cast<unsigned>(std::lround(stream->rate));
    opened = (outputDevice < 0 || OpenOutput(*stream, table, outputDevice, rate)) &&
             (inputDevice < 0 || OpenCapture(*stream, table, inputDevice, rate));
    if (!opened) PlainBox("DirectSound Error : Couldn't open audio device");
  }
  if (opened) {
    // Start: the capture side runs, one tick's work fills the output ahead, then it plays.
    if (stream->capture.IsOpen()) opened = stream->capture.Start();
    stream->active = true;
    // The running flag is still false here, so DirectSoundBlock delivers silence for this first
    // fill.
    if (opened) Process(*stream);
    const UINT period = static_cast<UINT>(DirectSoundTimerPeriod(stream->rate));
    // The timer keeps a plain pointer; it stays valid when ownership moves to the layer, because
    // the object itself doesn't move.
    Stream* raw = stream.get();
    if (opened) opened = stream->timer.Start(period, [raw] { Tick(*raw); });
  }
  if (!opened) {
    // The timer must be stopped before the stream is destroyed on return, as its callback uses it.
    stream->timer.Stop();
    AfxMessageBox(rateRefused ? "DirectSound Error: The specified sample rate is not supported"
                              : "DirectSound Error: Direct Sound could not be started",
                  MB_OK | MB_ICONERROR);
    return false;
  }
  {
    std::lock_guard lock(layer.tableMutex);
    layer.stream = std::move(stream);
  }
  // From here on the ticks get sound from the renderer instead of silence.
  layer.running = true;
  return true;
}

void CloseDirectSoundStream() {
  Layer& layer = TheLayer();
  std::unique_ptr<Stream> stream;
  {
    std::lock_guard lock(layer.tableMutex);
    if (!layer.running) return;
    layer.running = false;
    // Taking the stream out under the lock lets the long wait below run without it, and a second
    // close finds nothing to do.
    stream = std::move(layer.stream);
  }
  if (!stream) return;
  // Ticks now call PlayOut; a stream with capture alone ends at the next one.
  stream->stopSoon = true;
  {
    std::unique_lock lock(stream->doneMutex);
    stream->doneSignal.wait_for(lock, std::chrono::milliseconds(5000), [&] { return stream->done; });
  }
  // Synchronous: once it returns no tick runs, so the stream may go.
  stream->timer.Stop();
  stream->output.Drop();
  stream->capture.Drop();
}

bool IsDirectSoundRunning() { return TheLayer().running; }

double GetDirectSoundSampleRate() {
  Layer& layer = TheLayer();
  std::lock_guard lock(layer.tableMutex);
  return layer.running && layer.stream ? layer.stream->rate : 0.0;
}

// Suspensions nest: after two of them it takes two resumes before the renderer is called again.
// The stream keeps running on silence meanwhile.
void SuspendDirectSound() { ++TheLayer().suspended; }
void ResumeDirectSound() {
  if (TheLayer().suspended > 0) --TheLayer().suspended;
}

void SetDirectSoundRenderer(IDirectSoundRenderer* renderer) { TheLayer().renderer = renderer; }

int DirectSoundBlock(short* input, short* output, int frames) {
  Layer& layer = TheLayer();
  // Loaded once, so that both calls for this block reach the same renderer even if it is replaced
  // in between.
  IDirectSoundRenderer* renderer = layer.renderer.load(std::memory_order_acquire);
  try {
    if (layer.suspended == 0 && layer.running && renderer) {
      if (input) renderer->ReadDirectSoundInput(input, frames);
      renderer->RenderDirectSoundBlock(output, frames);
      return 0;
    }
  } catch (...) {
    ShowFromTimer("Error closing Direct Sound");
  }
  // Also reached after an exception, where it overwrites a half-rendered block. 256 frames clear
  // 512 samples; a negative count clears none.
  std::fill_n(output, 2 * std::max(frames, 0), short{0});
  return 0;
}

}  // namespace wb
