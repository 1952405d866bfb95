// wirebench render FILE [--in IN.wav] [--out OUT.wav] [--midi IN.mid] [--rate R] [--block N]
//                       [--frames N] [--set NAME=VALUE]... [--modules DIR]
//                       [--play] [--from BEATS] [--tempo BPM] [--loop A,B]
// Loads a module file into an engine in run mode 3 as the plug-in holds its schematic (the
// module is the top module; its Mono inputs and outputs are linked to the host audio components),
// feeds IN.wav (or silence) through host blocks of the given size and writes the host outputs to
// OUT.wav as 32-bit float samples. The rate is --rate, else IN.wav's, else 48000; the length is
// --frames, else IN.wav's, else one second. Input channels beyond the module's inputs are
// dropped, missing ones are silence. The events of IN.mid (meta events aside) reach the engine's
// host MIDI input at their samples, the blocks split there as a host splits them; what the
// schematic sends to the host's MIDI output is printed, one line per message with the frame of
// the piece of block that sent it.
//
// Each --set links a source holding the JSON value to the value input (Int, Float, Boolean ...)
// of the top module labelled NAME before the audio is built, as a component linked there would
// feed it: the stored values of the inputs that are not audio.
//
// The host transport is a stand-in (tools/StandInTransport.h): stopped at beat 0 at 120 beats a
// minute unless --play, --from, --tempo and --loop say otherwise; the sequencer follows it block
// by block as it follows a host.
//
// Audio files (WAV, AIFF, MP3) are read and WAV files written by the media file readers and
// writer of the components; standard MIDI files are read into MIDI buffers, whose beat times the
// file's tempo events turn into seconds.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "components/media/audiofiles/AudioFile.h"
#include "components/media/midi/MidiFile.h"
#include "engine/AudioRoad.h"
#include "engine/HostComponents.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "model/values/MidiMessage.h"
#include "platform/RunMode.h"
#include "tools/Command.h"
#include "tools/HostedModule.h"
#include "tools/RunTerminals.h"
#include "tools/StandInTransport.h"

namespace {

struct Options {
  std::string module;
  std::string in;
  std::string out;
  std::string midi;
  int rate = 0;
  int block = 64;
  long long frames = -1;
  std::vector<std::pair<std::string, std::string>> sets;  // input label, JSON value
  std::string modules;  // the SDK module libraries' folder
  wb::tool::StandInTransport transport;
};

constexpr int kDefaultRate = 48000;
constexpr int kMaxBlock = 1 << 16;
constexpr int kMaxRate = 1536000;

// Parses the arguments; false for wrong usage (the message is in `error`).
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string text;
    long long n = 0;
    if (wb::tool::ParseModulesOption(args, i, o.modules, error) || o.transport.ParseOption(args, i, error)) {
      if (!error.empty()) return false;
    } else if (a == "--in") {
      if (!value(o.in)) return false;
    } else if (a == "--out") {
      if (!value(o.out)) return false;
    } else if (a == "--midi") {
      if (!value(o.midi)) return false;
    } else if (a == "--rate" || a == "--block" || a == "--frames") {
      if (!value(text)) return false;
      const long long limit = a == "--rate" ? kMaxRate : a == "--block" ? kMaxBlock : (1LL << 31) - 1;
      if (!wb::tool::ParseWholeNumber(text, 1, limit, n)) {
        error = wb::tool::Takes(a, "a whole number from 1 to " + std::to_string(limit), text);
        return false;
      }
      if (a == "--rate") o.rate = static_cast<int>(n);
      if (a == "--block") o.block = static_cast<int>(n);
      if (a == "--frames") o.frames = n;
    } else if (a == "--set") {
      if (!value(text)) return false;
      const size_t eq = text.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = wb::tool::Takes("--set", "NAME=VALUE", text);
        return false;
      }
      o.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    } else if (!wb::tool::TakeFileArgument(a, o.module, "module file", error)) {
      return false;
    }
  }
  if (o.module.empty()) error = "no module file";
  return error.empty();
}

// The samples of an audio file, one vector per channel.
struct Audio {
  int rate = 0;
  std::vector<std::vector<float>> channels;
  long long frames = 0;
};

Audio ReadWav(const std::string& path) {
  auto reader = AudioFile::CreateReader(path.c_str());
  if (!reader) throw std::runtime_error("cannot read " + path + ": not a WAV, AIFF or MP3 file");
  const int channels = reader->GetChannelCount();
  if (channels < 1) throw std::runtime_error("cannot read " + path + ": unsupported channel count or length");
  // A file cut short is refused rather than rendered short: its header says how long it was meant to be.
  if (DWORD promised = 0, held = 0; AudioFile::IsCutShort(*reader, promised, held))
    throw std::runtime_error("cannot read " + path + ": its header promises " + std::to_string(promised) +
                             " frames, but it ends after " + std::to_string(held));
  float* values = nullptr;
  const DWORD count = reader->ReadAll(&values, 0xFFFFFFFF);
  std::unique_ptr<float, void (*)(float*)> owned(values, AudioFile::FreeBuffer);
  if (!values) throw std::runtime_error("cannot read " + path + ": the file ends early");
  Audio audio;
  audio.rate = reader->GetSampleRate();
  audio.frames = count / static_cast<DWORD>(channels);
  audio.channels.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(audio.frames)));
  for (long long f = 0; f < audio.frames; ++f)
    for (int c = 0; c < channels; ++c)
      audio.channels[static_cast<size_t>(c)][static_cast<size_t>(f)] = values[f * channels + c];
  return audio;
}

void WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, int rate, long long frames) {
  AudioFile::CWaveFileWriter writer;
  if (!writer.Open(path.c_str(), AudioFile::Float32, rate, static_cast<int>(channels.size())))
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  std::vector<float> interleaved(static_cast<size_t>(frames) * channels.size());
  for (long long f = 0; f < frames; ++f)
    for (size_t c = 0; c < channels.size(); ++c) interleaved[static_cast<size_t>(f) * channels.size() + c] = channels[c][static_cast<size_t>(f)];
  const bool ok = interleaved.empty() || writer.Write(interleaved.data(), static_cast<DWORD>(interleaved.size()));
  if (!writer.Close() || !ok) throw std::runtime_error("cannot write " + path);
}

// One event of a MIDI file at its frame.
struct MidiEvent {
  long long frame = 0;
  CMidiMessage message;
};

// The MIDI events of a standard MIDI file (meta events left out) at their frames, in time order.
// Beats become seconds by the tempo events of all tracks (120 beats a minute until the first);
// a file timed in frames per second keeps its own seconds.
std::vector<MidiEvent> ReadMidiFile(const std::string& path, int rate) {
  const std::unique_ptr<CMidiFileData> file = ::ReadMidiFile(path.c_str());
  if (!file) throw std::runtime_error("cannot read " + path + ": not a standard MIDI file");
  std::vector<const CMidiBuffer::CEntry*> entries;
  for (const auto& track : file->m_tracks)
    for (const CMidiBuffer::CEntry* e : track->GetEntries()) entries.push_back(e);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CMidiBuffer::CEntry* a, const CMidiBuffer::CEntry* b) { return a->m_time < b->m_time; });
  const bool timedInFrames = (file->m_division & 0x8000) != 0;
  double tempoBeat = 0, tempoSeconds = 0, secondsPerBeat = 0.5;
  std::vector<MidiEvent> events;
  for (const CMidiBuffer::CEntry* e : entries) {
    const CMidiMessage& m = *e->m_message;
    const double seconds = tempoSeconds + (e->m_time - tempoBeat) * secondsPerBeat;
    if (m.GetStatus() == 0xFF) {
      if (!timedInFrames && m.GetByte(1) == 0x51 && m.GetLength() >= 6) {
        tempoSeconds = seconds;
        tempoBeat = e->m_time;
        secondsPerBeat = ((m.GetByte(3) << 16) | (m.GetByte(4) << 8) | m.GetByte(5)) / 1e6;
      }
      continue;
    }
    events.push_back({static_cast<long long>(std::max(0.0, seconds) * rate + 0.5), m});
  }
  return events;
}

// The host side of the engine's host interface: the MIDI the schematic sends to the host.
class RenderHost : public IVstPlugin {
 public:
  void SendMidiOut(const CMidiMessage& message) override { sent.push_back({frame, message}); }
  long long frame = 0;
  std::vector<MidiEvent> sent;
};

// Links a source holding the value to the top module's input labelled `name` and sends it.
void SetInput(CSynth& synth, CInstCustom* top, const std::string& name, const std::string& valueText) {
  int index = -1;
  for (int i = 0; i < top->GetInputCount() && index < 0; ++i)
    if (wb::tool::ConnectorName(top->GetInput(i), "In%d", i).str() == name) index = i;
  if (index < 0) throw std::runtime_error("--set " + name + ": the module has no input named " + name);
  const nlohmann::json value = nlohmann::json::parse(valueText, nullptr, false);
  if (value.is_discarded()) throw std::runtime_error("--set " + name + ": " + valueText + " is not a JSON value");
  const wb::tool::HeldValue held = wb::tool::ValueFromJson(value, top->GetInput(index)->GetType());
  CInstCustom* root = synth.GetRootModule();
  auto* source = new wb::tool::CRunSource(root, held.type);
  root->GetContents()->AddComponent(source);
  root->CreateLink(source, 0, top, index);
  source->Send(held);
}

int Render(Options& o) {
  Audio input;
  if (!o.in.empty()) input = ReadWav(o.in);
  const int rate = o.rate ? o.rate : input.rate ? input.rate : kDefaultRate;
  const long long frames = o.frames >= 0 ? o.frames : !o.in.empty() ? input.frames : rate;
  const std::vector<MidiEvent> midi = o.midi.empty() ? std::vector<MidiEvent>() : ReadMidiFile(o.midi, rate);

  wb::ScopedRunMode mode(3);
  wb::ScopedSdkBaseFolder modules(o.modules.c_str());
  RenderHost host;  // outlives the engine
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  synth.Host().SetHostInterface(&host);
  CInstCustom* top = wb::tool::LoadHostedModule(o.module, synth);
  for (const auto& [name, valueText] : o.sets) SetInput(synth, top, name, valueText);
  synth.SetSampleRate(static_cast<float>(rate), false);
  AudioRoadOf(synth).RebuildAudio();
  synth.NotifyOpened();

  const int inCount = synth.Host().GetHostInputChannelCount();
  const int outCount = synth.Host().GetHostOutputChannelCount();
  if (outCount == 0) throw std::runtime_error(o.module + ": the module has no Mono output to render");
  // The host's buffers for one block, as a host hands them over.
  const size_t block = static_cast<size_t>(o.block);
  std::vector<std::vector<float>> inBlock(static_cast<size_t>(std::max(inCount, 1)), std::vector<float>(block));
  std::vector<std::vector<float>> outBlock(static_cast<size_t>(outCount), std::vector<float>(block));
  std::vector<const void*> inPointers;
  std::vector<void*> outPointers;
  for (auto& b : inBlock) inPointers.push_back(b.data());
  for (auto& b : outBlock) outPointers.push_back(b.data());
  std::vector<std::vector<float>> rendered(static_cast<size_t>(outCount), std::vector<float>(static_cast<size_t>(frames)));

  size_t nextEvent = 0;
  for (long long position = 0; position < frames; position += o.block) {
    const int n = static_cast<int>(std::min<long long>(o.block, frames - position));
    for (size_t c = 0; c < inBlock.size(); ++c) {
      const std::vector<float>* source = c < input.channels.size() ? &input.channels[c] : nullptr;
      for (int i = 0; i < n; ++i) {
        const long long f = position + i;
        inBlock[c][static_cast<size_t>(i)] = source && f < input.frames ? (*source)[static_cast<size_t>(f)] : 0.0f;
      }
    }
    o.transport.HandOver(synth, n);
    // The block in pieces split at the MIDI events, each event handed over before its piece.
    for (int p = 0; p < n;) {
      const long long at = position + p;
      while (nextEvent < midi.size() && midi[nextEvent].frame <= at) synth.Host().OnHostMidiIn(midi[nextEvent++].message);
      int piece = n - p;
      if (nextEvent < midi.size() && midi[nextEvent].frame < position + n)
        piece = static_cast<int>(midi[nextEvent].frame - at);
      host.frame = at;
      synth.ProcessBlock(inPointers.data(), outPointers.data(), p, piece);
      p += piece;
    }
    for (size_t c = 0; c < outBlock.size(); ++c)
      std::copy_n(outBlock[c].begin(), n, rendered[c].begin() + position);
  }
  if (!o.out.empty()) WriteWav(o.out, rendered, rate, frames);
  std::printf("rendered %lld frames at %d Hz: %d input channels, %d output channels\n", frames, rate, inCount, outCount);
  if (!o.midi.empty() || !host.sent.empty())
    std::printf("MIDI: %zu messages in, %zu out\n", std::min(nextEvent, midi.size()), host.sent.size());
  for (const MidiEvent& e : host.sent)
    std::printf("midi out at frame %lld: %s\n", e.frame, e.message.ToHexText(" ").GetString());
  return 0;
}

int RunRender(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    std::fprintf(stderr, "wirebench render: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: wirebench render FILE [--in IN.wav] [--out OUT.wav] [--midi IN.mid] [--rate 48000] "
                 "[--block 64] [--frames N] [--set NAME=VALUE]... [--modules DIR] %s\n",
                 wb::tool::StandInTransport::kUsage);
    return 2;
  }
  if (const int refused = wb::tool::RefuseMissingModulesFolder("render", o.modules)) return refused;
  return wb::tool::FailOnThrow([&] { return Render(o); });
}

}  // namespace

WB_COMMAND("render",
           "FILE [--in IN.wav] [--out OUT.wav] [--midi IN.mid] [--rate 48000] [--block 64] [--frames N] [--set NAME=VALUE]... "
           "[--modules DIR] [--play] [--from BEATS] [--tempo BPM] [--loop A,B]",
           "render a module as the plug-in would: IN.wav through its Mono pins into OUT.wav (32-bit float)",
           RunRender);
