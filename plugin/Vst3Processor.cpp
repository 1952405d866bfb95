// The processor side of CVst3Plugin: buses and arrangements as the host asks for them, the
// processing set-up, the process call (transport, parameter changes, events splitting the block,
// MIDI back to the host) and the state chunk.
#include <algorithm>
#include <cmath>

#include "engine/GlobalEngineMutex.h"
#include "engine/PluginPresets.h"
#include "model/values/MidiMessage.h"
#include "plugin/HostCall.h"
#include "plugin/Vst3Plugin.h"
#include "startup/ProductEngine.h"

namespace {

// trunc(value × scale), limited to [0, limit]; a value that is not a number gives 0.
int ScaledByte(double value, double scale, int limit) {
  if (!std::isfinite(value)) return 0;
  // The limit is applied while the value is still a double, because converting a double outside
  // the range of int is undefined. With scale 128 and limit 127, 0.5 gives 64 and 1.0 gives 128,
  // held to 127.
  const double scaled = std::trunc(value * scale);
  return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(limit)));
}

float ClampVelocity(double velocity) {
  return std::isfinite(velocity) ? static_cast<float>(std::clamp(velocity, 0.0, 1.0)) : 0.0f;
}

// The velocity byte of a normalised velocity, rounded as the host's note events expect.
int VelocityByte(float velocity) { return ScaledByte(ClampVelocity(velocity) * 127.0 + 0.4999999, 1.0, 127); }

// Writes the lowest byte first whatever the machine's byte order; SetProcessorState puts the
// length together in the same order. 65536 becomes 0, 0, 1, 0.
void WriteLe32(BYTE* bytes, vst3::int32 value) {
  const auto u = static_cast<vst3::uint32>(value);
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<BYTE>(u >> (8 * k));
}

}  // namespace

// --- conversions ---

CMidiMessage CVst3Plugin::MidiEmulationMessage(vst3::ParamID index, double value) {
  // The index counts controllers channel by channel, so the remainder is the controller and the
  // quotient the channel. The quotient is held to 15, because a larger one would spill into the
  // upper half of the status byte when it is ORed in.
  const int controller = static_cast<int>(index % kMidiControllersPerChannel);
  const int channel = static_cast<int>(std::min<vst3::ParamID>(index / kMidiControllersPerChannel, 15));
  if (controller == 128) return {static_cast<BYTE>(0xD0 | channel), static_cast<BYTE>(ScaledByte(value, 128.0, 127)), 0};
  if (controller == 129) {
    // Pitch bend has 14 bits, sent low seven bits first. A value of 0.5 gives 8192, hence the
    // bytes 0 and 64, the centre position; 1.0 gives 16384, held to 16383, hence 127 and 127.
    const int bend = ScaledByte(value, 16384.0, 16383);
    return {static_cast<BYTE>(0xE0 | channel), static_cast<BYTE>(bend & 0x7F), static_cast<BYTE>(bend >> 7)};
  }
  return {static_cast<BYTE>(0xB0 | channel), static_cast<BYTE>(controller),
          static_cast<BYTE>(ScaledByte(value, 128.0, 127))};
}

// Turns a host note event into the MIDI message that process passes to DeliverMidi. A pitch
// outside 0 to 127, or another event type, gives a default-constructed message; masking such a
// pitch instead would play a different note.
CMidiMessage CVst3Plugin::EventToMidi(const vst3::Event& event) {
  if (event.type == vst3::kNoteOnEvent) {
    if (event.noteOn.pitch < 0 || event.noteOn.pitch > 127) return {};
    const int velocity = VelocityByte(event.noteOn.velocity);
    // A MIDI note-on with velocity 0 means note-off, so a velocity that comes out as 0 is sent
    // with status 0x80 outright. Velocity 0.003 gives 0.381 + 0.4999999, cut to 0; 0.005 gives
    // 0.635 + 0.4999999, cut to 1.
    const BYTE status = static_cast<BYTE>((velocity != 0 ? 0x90 : 0x80) | (event.noteOn.channel & 0xF));
    return {status, static_cast<BYTE>(event.noteOn.pitch), static_cast<BYTE>(velocity)};
  }
  if (event.type == vst3::kNoteOffEvent) {
    if (event.noteOff.pitch < 0 || event.noteOff.pitch > 127) return {};
    return {static_cast<BYTE>(0x80 | (event.noteOff.channel & 0xF)), static_cast<BYTE>(event.noteOff.pitch),
            static_cast<BYTE>(VelocityByte(event.noteOff.velocity))};
  }
  return {};
}

// The reverse way, used by SendMidiOut. Only note-on, note-off and control change have an event
// here; for other messages the result is false and the event, already reset, must not be sent.
bool CVst3Plugin::MidiToEvent(const CMidiMessage& message, vst3::Event& event) {
  const BYTE status = message.GetStatus();
  const BYTE kind = status < 0xF0 ? static_cast<BYTE>(status & 0xF0) : status;
  const int channel = status & 0x0F;
  const int data1 = message.GetByte(1) & 0x7F;
  const int data2 = message.GetByte(2) & 0x7F;
  event = vst3::Event{};
  event.busIndex = 0;
  // The message's time within the block is not kept: what is sent during a process call reaches
  // the host at the block's first sample.
  event.sampleOffset = 0;
  event.ppqPosition = 0.0;
  event.flags = vst3::kIsLive;
  // The counterpart of the offset in VelocityByte. 127 gives 126.5000001 / 127, about 0.996, and 0
  // gives a negative number that ClampVelocity raises to 0.
  const float velocity = ClampVelocity((data2 - 0.4999999) / 127.0);
  if (kind == 0x80 || (kind == 0x90 && data2 == 0)) {
    // A note-on of velocity 0 is a note-off.
    event.type = vst3::kNoteOffEvent;
    event.noteOff.channel = static_cast<vst3::int16>(channel);
    event.noteOff.pitch = static_cast<vst3::int16>(data1);
    event.noteOff.velocity = velocity;
    event.noteOff.noteId = -1;
    event.noteOff.tuning = 0.0f;
    return true;
  }
  if (kind == 0x90) {
    event.type = vst3::kNoteOnEvent;
    event.noteOn.channel = static_cast<vst3::int16>(channel);
    event.noteOn.pitch = static_cast<vst3::int16>(data1);
    event.noteOn.tuning = 0.0f;
    event.noteOn.velocity = velocity;
    event.noteOn.length = 0;
    event.noteOn.noteId = -1;
    return true;
  }
  if (kind == 0xB0) {
    event.type = vst3::kLegacyMIDICCOutEvent;
    event.midiCCOut.controlNumber = static_cast<vst3::uint8>(data1);
    event.midiCCOut.channel = static_cast<vst3::int8>(channel);
    event.midiCCOut.value = static_cast<vst3::int8>(data2);
    event.midiCCOut.value2 = 0;
    return true;
  }
  return false;
}

// --- IComponent ---

vst3::tresult CVst3Plugin::getControllerClassId(vst3::TUID) { return vst3::kNotImplemented; }

vst3::tresult CVst3Plugin::setIoMode(vst3::IoMode) { return vst3::kNotImplemented; }

// Maps the host's media type and direction to a bus list. Any other combination gives null, which
// the callers must test: getBusCount answers 0, the others kInvalidArgument.
std::vector<std::unique_ptr<wb::CVst3Bus>>* CVst3Plugin::Buses(vst3::MediaType type, vst3::BusDirection dir) {
  if (type == vst3::kAudio) return dir == vst3::kInput ? &m_audioInputs : dir == vst3::kOutput ? &m_audioOutputs : nullptr;
  if (type == vst3::kEvent) return dir == vst3::kInput ? &m_eventInputs : dir == vst3::kOutput ? &m_eventOutputs : nullptr;
  return nullptr;
}

vst3::int32 CVst3Plugin::getBusCount(vst3::MediaType type, vst3::BusDirection dir) {
  return wb::HostCall("getBusCount", 0, [&] {
    auto* buses = Buses(type, dir);
    return buses ? static_cast<vst3::int32>(buses->size()) : 0;
  });
}

vst3::tresult CVst3Plugin::getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                      vst3::BusInfo& bus) {
  return wb::HostCall("getBusInfo", vst3::kInternalError, [&] {
    auto* buses = Buses(type, dir);
    if (!buses || index < 0 || static_cast<size_t>(index) >= buses->size()) return vst3::kInvalidArgument;
    (*buses)[static_cast<size_t>(index)]->Fill(type, dir, bus);
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) { return vst3::kNotImplemented; }

vst3::tresult CVst3Plugin::activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                       vst3::TBool state) {
  return wb::HostCall("activateBus", vst3::kInternalError, [&] {
    auto* buses = Buses(type, dir);
    if (!buses || index < 0 || static_cast<size_t>(index) >= buses->size()) return vst3::kInvalidArgument;
    (*buses)[static_cast<size_t>(index)]->active.store(state != 0, std::memory_order_relaxed);
    // An auxiliary audio bus (at or after the main ones) tells the aux-channels component which of
    // its channels the host uses.
    if (type == vst3::kAudio && m_product) m_product->ActivateAudioBus(dir == vst3::kOutput, index, state != 0);
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::setActive(vst3::TBool state) {
  return wb::HostCall("setActive", vst3::kInternalError, [&] {
    m_active.store(state != 0, std::memory_order_relaxed);
    if (m_product) m_product->SetActive(state != 0);
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::GetProcessorState(vst3::IBStream* stream) {
  return wb::HostCall("getState", vst3::kResultFalse, [&] {
    if (!stream || !m_product || !m_presets || m_presets->GetProgramCount() < 1) return vst3::kResultFalse;
    // The programs are read whole, between the audio thread's parameter changes.
    std::vector<BYTE> chunk;
    {
      // Held until the block has been copied. The writes to the host's stream come after its
      // release, so a slow stream does not keep the audio thread waiting in ApplyParameterChanges.
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      const BYTE* block = nullptr;
      const int length = m_presets->SaveState(&block, false);
      if (length <= 0 || !block || length > kMaxStateBytes) return vst3::kResultFalse;
      chunk.assign(block, block + length);
    }
    const auto length = static_cast<vst3::int32>(chunk.size());
    BYTE prefix[4];
    WriteLe32(prefix, length);
    if (!vst3::WriteExact(stream, prefix, 4) || !vst3::WriteExact(stream, chunk.data(), length)) return vst3::kResultFalse;
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::SetProcessorState(vst3::IBStream* stream) {
  return wb::HostCall("setState", vst3::kResultFalse, [&] {
    if (!stream || !m_product || !m_presets || m_presets->GetProgramCount() < 1) return vst3::kResultFalse;
    BYTE prefix[4];
    if (!vst3::ReadExact(stream, prefix, 4)) return vst3::kResultFalse;
    // The top byte is shifted as unsigned, since a value of 128 or more shifted by 24 does not fit
    // a signed int. Such a length then comes out negative and is refused below.
    const auto length = static_cast<vst3::int32>(prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) |
                                                 (static_cast<vst3::uint32>(prefix[3]) << 24));
    // The length comes from the host's data: a negative, empty or oversized one is refused, and
    // the buffer grows only with bytes that have actually arrived.
    if (length <= 0 || length > kMaxStateBytes) return vst3::kResultFalse;
    std::vector<BYTE> chunk;
    constexpr vst3::int32 kPiece = 64 * 1024;
    while (static_cast<vst3::int32>(chunk.size()) < length) {
      const vst3::int32 have = static_cast<vst3::int32>(chunk.size());
      // An accepted length of 100000 is read as 65536 and then 34464 bytes. A stream that ends
      // early returns from inside the loop, before LoadState, so the programs stay as they were.
      const vst3::int32 piece = std::min(kPiece, length - have);
      chunk.resize(static_cast<size_t>(have + piece));
      if (!vst3::ReadExact(stream, chunk.data() + have, piece)) return vst3::kResultFalse;
    }
    // The programs change between the audio thread's parameter changes.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (!m_presets->LoadState(chunk.data(), static_cast<DWORD>(length), false)) return vst3::kResultFalse;
    // Runs while the lock is still held, so no parameter change from ApplyParameterChanges can
    // reach the presets between the load and the refresh.
    RefreshParameterValues();
    return vst3::kResultOk;
  });
}

// --- IAudioProcessor ---

vst3::tresult CVst3Plugin::setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                              vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) {
  // Accepts only the exact arrangements the buses already have; nothing is changed here. A host
  // that is refused can ask getBusArrangement for the one to use.
  return wb::HostCall("setBusArrangements", vst3::kResultFalse, [&] {
    if (numIns != static_cast<vst3::int32>(m_audioInputs.size()) ||
        numOuts != static_cast<vst3::int32>(m_audioOutputs.size()))
      return vst3::kResultFalse;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return vst3::kResultFalse;
    for (vst3::int32 i = 0; i < numIns; ++i)
      if (inputs[i] != m_audioInputs[static_cast<size_t>(i)]->arrangement) return vst3::kResultFalse;
    for (vst3::int32 i = 0; i < numOuts; ++i)
      if (outputs[i] != m_audioOutputs[static_cast<size_t>(i)]->arrangement) return vst3::kResultFalse;
    return vst3::kResultTrue;
  });
}

vst3::tresult CVst3Plugin::getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                             vst3::SpeakerArrangement& arr) {
  return wb::HostCall("getBusArrangement", vst3::kInternalError, [&] {
    auto* buses = Buses(vst3::kAudio, dir);
    if (!buses || index < 0 || static_cast<size_t>(index) >= buses->size()) return vst3::kInvalidArgument;
    arr = (*buses)[static_cast<size_t>(index)]->arrangement;
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::canProcessSampleSize(vst3::int32 size) {
  return size == vst3::kSample32 ? vst3::kResultTrue : vst3::kResultFalse;
}

// SetLatency stores what it is given, so a negative number is turned into 0 here, before the cast
// would make it a huge unsigned one.
vst3::uint32 CVst3Plugin::getLatencySamples() {
  return static_cast<vst3::uint32>(std::max(m_latency.load(std::memory_order_relaxed), 0));
}

vst3::tresult CVst3Plugin::setupProcessing(vst3::ProcessSetup& setup) {
  return wb::HostCall("setupProcessing", vst3::kInternalError, [&] {
    if (setup.symbolicSampleSize != vst3::kSample32) return vst3::kResultFalse;
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock < 0)
      return vst3::kInvalidArgument;
    m_setup = setup;
    // Allocated here so that RenderBlock normally finds the silence long enough and need not
    // allocate during the process call.
    m_silence.assign(static_cast<size_t>(std::max(setup.maxSamplesPerBlock, 0)), 0.0f);
    // Process-wide, like the other host transport values: instances may be set up on several
    // threads at once.
    wb::SetProductOffline(setup.processMode == vst3::kOffline);
    const auto rate = static_cast<float>(setup.sampleRate);
    if (m_product) m_product->SetSampleRate(rate);
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::setProcessing(vst3::TBool) { return vst3::kNotImplemented; }

vst3::uint32 CVst3Plugin::getTailSamples() { return vst3::kNoTail; }

wb::CHostTransport CVst3Plugin::TransportOf(const vst3::ProcessContext& context) {
  wb::CHostTransport t;
  t.playing = (context.state & vst3::kPlaying) != 0;
  t.tempoValid = (context.state & vst3::kTempoValid) != 0;
  t.projectTimeMusicValid = (context.state & vst3::kProjectTimeMusicValid) != 0;
  t.barPositionValid = (context.state & vst3::kBarPositionValid) != 0;
  t.timeSigValid = (context.state & vst3::kTimeSigValid) != 0;
  t.cycleValid = (context.state & vst3::kCycleValid) != 0;
  t.cycleActive = (context.state & vst3::kCycleActive) != 0;
  t.sampleRate = context.sampleRate;
  t.projectTimeSamples = context.projectTimeSamples;
  t.tempo = context.tempo;
  t.projectTimeMusic = context.projectTimeMusic;
  t.barPositionMusic = context.barPositionMusic;
  t.timeSigNumerator = context.timeSigNumerator;
  t.timeSigDenominator = context.timeSigDenominator;
  t.cycleStartMusic = context.cycleStartMusic;
  t.cycleEndMusic = context.cycleEndMusic;
  return t;
}

// Called by process before the block's events are delivered or its samples rendered, so a change
// holds for the whole block, whatever its offset. The id's bits choose the way: preset parameters
// go to m_presets, emulated controllers become MIDI, and an id with neither bit is ignored.
void CVst3Plugin::ApplyParameterChanges(vst3::IParameterChanges& changes) {
  const vst3::int32 count = changes.getParameterCount();
  for (vst3::int32 q = 0; q < count; ++q) {
    vst3::IParamValueQueue* queue = changes.getParameterData(q);
    if (!queue) continue;
    const vst3::int32 points = queue->getPointCount();
    vst3::int32 offset = 0;
    vst3::ParamValue value = 0.0;
    // Only the last point counts; a point that cannot be read skips the queue.
    if (points <= 0 || queue->getPoint(points - 1, offset, value) != vst3::kResultOk) continue;
    const vst3::ParamID id = queue->getParameterId();
    if (id & kPresetParameterBit) {
      wb::CVst3Parameter* parameter = FindParameter(id);
      if (!m_product || !m_presets || !parameter) continue;
      // Without the claim the change is dropped before the parameter or the presets are touched,
      // so the two do not drift apart.
      wb::EditClaim claim(m_inEdit);
      if (!claim.Claimed()) continue;
      parameter->SetNormalized(value);
      // Under the lock of the state and program changes on the host's other threads.
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      m_presets->SetParameterValue(static_cast<int>(id & ~kPresetParameterBit), static_cast<float>(value));
    } else if (id & kMidiEmulationBit) {
      DeliverMidi(MidiEmulationMessage(id & ~kMidiEmulationBit, value));
    }
  }
}

void CVst3Plugin::DeliverMidi(const CMidiMessage& message) {
  if (m_product && message.GetLength() > 0) m_product->HostMidiIn(message);
}

// Clears only the samples [offset, offset + count), for RenderBlock without an engine, so the host
// does not play whatever its buffers held. Buses and channels the host passes as null are skipped.
void CVst3Plugin::ZeroOutputs(vst3::ProcessData& data, int offset, int count) {
  if (!data.outputs || count <= 0) return;
  const int buses = std::min(data.numOutputs, static_cast<vst3::int32>(m_audioOutputs.size()));
  for (int b = 0; b < buses; ++b) {
    const vst3::AudioBusBuffers& bus = data.outputs[b];
    if (!bus.channelBuffers32) continue;
    for (int c = 0; c < bus.numChannels; ++c)
      if (float* samples = bus.channelBuffers32[c]) std::fill_n(samples + offset, count, 0.0f);
  }
}

// The channels of the host's buses, bus by bus, are the channels of the engine's host components
// in order; at most 64 are served each way. An input channel the host leaves out reads silence
// (the host audio input's code reads every channel it has), an output channel it leaves out is
// skipped.
void CVst3Plugin::RenderBlock(vst3::ProcessData& data, int offset, int count) {
  if (count <= 0) return;
  if (!m_product) {
    ZeroOutputs(data, offset, count);
    return;
  }
  // Render gets pointers to the start of each buffer together with the offset, so the silence must
  // reach to offset + count and not just count: a part of 156 samples at offset 100 needs 256.
  const size_t needed = static_cast<size_t>(offset + count);
  if (m_silence.size() < needed) m_silence.assign(needed, 0.0f);  // only for a block beyond the set-up
  auto gather = [](vst3::AudioBusBuffers* buses, vst3::int32 busCount, size_t declared, int channels, void** into,
                   void* missing) {
    // n runs on across buses: with two stereo buses the second fills places 2 and 3. A bus without
    // buffers still uses up its places, so the ones after it keep theirs.
    int n = 0;
    const int limit = std::min(channels, wb::kMaxHostChannels);
    for (vst3::int32 b = 0; buses && b < busCount && static_cast<size_t>(b) < declared && n < limit; ++b)
      for (int c = 0; c < buses[b].numChannels && n < limit; ++c, ++n)
        into[n] = buses[b].channelBuffers32 && buses[b].channelBuffers32[c] ? buses[b].channelBuffers32[c] : missing;
    // Fills the places the host's buses did not reach, so that no pointer from an earlier block,
    // whose buffers may be gone, is left over.
    for (int k = n; k < limit; ++k) into[k] = missing;
  };
  const wb::CHostLinks& links = GetHostLinks();
  gather(data.inputs, data.numInputs, m_audioInputs.size(), links.InputChannelCount(), m_inputPointers,
         m_silence.data());
  gather(data.outputs, data.numOutputs, m_audioOutputs.size(), links.OutputChannelCount(), m_outputPointers.data(),
         nullptr);
  m_product->Render(m_inputPointers, m_outputPointers.data(), offset, count);
}

vst3::tresult CVst3Plugin::process(vst3::ProcessData& data) {
  return wb::HostCall("process", vst3::kResultOk, [&] {
    const bool transport = data.processContext && m_product;
    const wb::CHostTransport context = transport ? TransportOf(*data.processContext) : wb::CHostTransport();
    // Transport comes first, then parameter changes, then the events, so what applies to the whole
    // block is in place before the first sample is rendered.
    if (transport) m_product->ApplyTransport(context, [this](const CMidiMessage& message) { DeliverMidi(message); });
    if (data.inputParameterChanges) ApplyParameterChanges(*data.inputParameterChanges);

    // A block of another sample size than the one set up is not rendered.
    const bool render = data.symbolicSampleSize == vst3::kSample32;
    // With 0 samples nothing is rendered, yet parameter changes and events are still delivered;
    // hosts use such calls to pass changes while no audio runs.
    const int count = std::max(data.numSamples, 0);
    // The sequencer follows the host: what this process call hands over, for the whole block.
    if (transport && render) m_product->HandTransportToSequencer(context, count);
    int position = 0;
    vst3::IEventList* events = data.inputEvents;
    const vst3::int32 eventCount = events ? events->getEventCount() : 0;
    for (vst3::int32 e = 0; e < eventCount; ++e) {
      vst3::Event event{};
      if (events->getEvent(e, event) != vst3::kResultOk) continue;
      // Offsets outside the block (or before an earlier event) are held to [position, count]:
      // nothing renders past the host's buffers, and every event is still delivered in order.
      const int at = std::clamp(event.sampleOffset, position, count);
      // position never exceeds count, as std::clamp needs. In a block of 256 with events at 100,
      // 50 and 300, the parts rendered are [0, 100) and [100, 256): the second event is held to
      // 100 and the third to 256, delivered after the last sample.
      if (at > position) {
        if (render) RenderBlock(data, position, at - position);
        position = at;
      }
      DeliverMidi(EventToMidi(event));
    }
    if (position < count && render) RenderBlock(data, position, count - position);

    if (data.outputEvents)
      for (vst3::Event& event : m_outputEvents) data.outputEvents->addEvent(event);
    // Cleared even when the host takes no output events; otherwise old messages would pile up and
    // come out in a later block.
    m_outputEvents.clear();
    return vst3::kResultOk;
  });
}

// --- IVstPlugin: MIDI to the host and the latency ---

void CVst3Plugin::SendMidiOut(const CMidiMessage& message) {
  if (!GetHostLinks().midiOut) return;
  vst3::Event event{};
  // The event waits in m_outputEvents until the end of process. A message for which MidiToEvent
  // has no event is dropped.
  if (MidiToEvent(message, event)) m_outputEvents.push_back(event);
}

void CVst3Plugin::SetLatency(int samples) {
  // Stored before the post, so that a host asking getLatencySamples in response to the restart
  // gets the new number.
  m_latency.store(samples, std::memory_order_relaxed);
  m_restart.Post(vst3::kLatencyChanged);
}
