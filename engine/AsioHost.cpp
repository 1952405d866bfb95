/*
 * Runs a JACK client behind an ASIO-style driver interface, with all state in the one HostState
 * that Host() returns. Opening reads the server's block size and rate, registers ports and
 * allocates float buffers; starting then activates the client and connects the ports. While
 * active, OnProcess carries each block from the input ports through the float buffers and the
 * renderer to the output ports. The other server callbacks reopen nothing themselves: RequestReset
 * posts to the opening thread's message loop, where ServeReset closes and reopens. Suspending
 * nests through a counter that StartAsioDriver also honours.
 */
#include "engine/AsioHost.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/JackLibrary.h"
#include "platform/MessageBox.h"

namespace wb {

namespace {

// Bytes per sample of the types written as silence (big-endian and 64-bit ones); 0: not written.
int SilentSampleBytes(int type) {
  switch (type) {
    case kAsioInt16MSB: return 2;
    case kAsioInt24MSB: return 3;
    case 2: case 3: case 8: case 9: case 10: case 11: case 24: case 25: case 26: case 27: return 4;
    case kAsioFloat64MSB: case kAsioFloat64LSB: return 8;
    default: return 0;
  }
}

// The scaled sample truncated toward zero; beyond the 32-bit range it saturates, NaN is 0.
int Truncate(double scaled) {
  // NaN is the one value unequal to itself. The clamp must come before the cast, because
  // converting an out-of-range double to int is undefined; both bounds are exact as doubles.
  if (!(scaled == scaled)) return 0;
  return static_cast<int>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// One registered port and its float buffer. The buffer's address is copied into HostState's
// pointer tables at open, so resizing it before close would leave those pointers dangling.
struct AsioHostChannel {
  jack::Port* port = nullptr;
  std::string peer;  // the server's physical port it connects to
  std::vector<float> buffer;
};

// The renderer and resetPending are atomic because server threads and calling threads share them
// while the stream runs. The buffers and pointer tables need no lock: they are filled before
// activation and cleared after the client has closed.
struct HostState {
  const jack::Api* api = nullptr;
  jack::Client* client = nullptr;
  int index = -1;
  HWND window = nullptr;
  std::vector<AsioHostChannel> inputs, outputs;
  std::array<const float*, kAsioMaxChannels> inputPointers{};
  std::array<float*, kAsioMaxChannels> outputPointers{};
  AsioBufferSizes sizes;
  double rate = 44100.0;
  // Nesting depth of SuspendAsio; above 0, StartAsioDriver reports success without activating the
  // client.
  int suspended = 0;
  bool started = false;
  CMessageLoop* loop = nullptr;  // of the thread that opened the driver: it serves reset requests
  unsigned generation = 0;       // counts opens, so a late reset request for a closed driver is dropped
  std::atomic<bool> resetPending{false};
  std::atomic<IAsioRenderer*> renderer{nullptr};
  AsioResetHandler resetHandler = nullptr;
};

HostState& Host() {
  static HostState state;
  return state;
}

void ErrorBox(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

const char* ServerName() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name && *name ? name : "default";
}

void ServeReset(unsigned generation, bool serverGone);

// From the server's threads: the stream plays silence until the opening thread serves it.
void RequestReset(bool serverGone) {
  HostState& host = Host();
  // The exchange lets only the first request post a message. The flag then stays set, which keeps
  // OnProcess silent, until OpenAsioDriver clears it.
  if (host.resetPending.exchange(true)) return;
  if (host.loop) {
    const unsigned generation = host.generation;
    host.loop->Post([generation, serverGone] { ServeReset(generation, serverGone); });
  }
}

int OnProcess(jack::Frames frames, void*) {
  HostState& host = Host();
  const int count = static_cast<int>(frames);
  // The float buffers hold exactly sizes.preferred samples, so a block of another length must not
  // touch them. With 256 prepared and 512 arriving, play is false and the output ports are zeroed.
  const bool play = !host.resetPending.load(std::memory_order_acquire) && count == host.sizes.preferred;
  IAsioRenderer* renderer = play ? host.renderer.load(std::memory_order_acquire) : nullptr;
  for (std::size_t i = 0; i < host.inputs.size(); ++i) {
    const void* source = host.api->port_get_buffer(host.inputs[i].port, frames);
    // Converted even when no renderer is set, so the buffers GetAsioInputBuffer hands out stay
    // current.
    if (play) ConvertAsioInput(source, host.inputs[i].buffer.data(), count, kAsioFloat32LSB);
  }
  if (renderer) {
    renderer->RenderAsioBlock(host.inputPointers.data(), static_cast<int>(host.inputs.size()),
                              host.outputPointers.data(), static_cast<int>(host.outputs.size()), count);
  } else if (play) {
    // Without this the last rendered block would repeat, since the loop below sends whatever the
    // buffers hold.
    for (AsioHostChannel& output : host.outputs) std::fill(output.buffer.begin(), output.buffer.end(), 0.0f);
  }
  for (AsioHostChannel& output : host.outputs) {
    void* target = host.api->port_get_buffer(output.port, frames);
    if (!target) continue;
    if (play)
      ConvertAsioOutput(output.buffer.data(), target, count, kAsioFloat32LSB);
    else
      std::memset(target, 0, sizeof(float) * frames);
  }
  return 0;
}

int OnBufferSize(jack::Frames frames, void*) {
  // A callback that repeats the known size asks for nothing; opened at 256, a change to 512 does.
  if (static_cast<int>(frames) != Host().sizes.preferred) RequestReset(false);
  return 0;
}

int OnSampleRate(jack::Frames rate, void*) {
  if (static_cast<double>(rate) != Host().rate) RequestReset(false);
  return 0;
}

void OnShutdown(void*) { RequestReset(true); }

void StopDriver() {
  HostState& host = Host();
  // Deactivating drops the JACK connections but keeps the client, its ports and its buffers, so
  // StartAsioDriver has to connect again after each stop.
  if (host.client && host.started) host.api->deactivate(host.client);
  host.started = false;
}

// The server's physical ports of one direction (its capture ports are our inputs), at most 32.
std::vector<AsioHostChannel> PhysicalChannels(unsigned long flags) {
  HostState& host = Host();
  std::vector<AsioHostChannel> channels;
  // Yields a null-terminated array, or null when no port matches, which leaves this side with zero
  // channels.
  const char** names = host.api->get_ports(host.client, nullptr, jack::kAudioType, flags | jack::kPortIsPhysical);
  if (!names) return channels;
  for (const char** name = names; *name && channels.size() < kAsioMaxChannels; ++name)
    channels.push_back(AsioHostChannel{nullptr, *name, {}});
  // The array came from the library, so its own free releases it; the names are already copied
  // into the channels.
  host.api->free(names);
  return channels;
}

bool RegisterPorts(std::vector<AsioHostChannel>& channels, unsigned long flags) {
  HostState& host = Host();
  for (AsioHostChannel& channel : channels) {
    std::string name = channel.peer;
    // JACK separates client and port names with a colon, so "system:capture_1" is registered as
    // "system_capture_1". The peer keeps its real name for connecting.
    std::replace(name.begin(), name.end(), ':', '_');
    channel.port = host.api->port_register(host.client, name.c_str(), jack::kAudioType, flags, 0);
    // Ports registered so far are left in place; the caller's failure path closes the client,
    // which releases them.
    if (!channel.port) return false;
  }
  return true;
}

void ServeReset(unsigned generation, bool serverGone) {
  HostState& host = Host();
  // A message can arrive after the driver was closed or opened anew; its generation then no longer
  // matches, and the newer driver is left alone.
  if (generation != host.generation || !host.client) return;
  const int index = host.index;
  HWND window = host.window;
  // These values are copied before CloseAsioDriver clears them. A suspended stream has started ==
  // false, so the depth is checked too, or it would not count as one to bring back.
  const bool started = host.started || host.suspended > 0;
  const int suspended = host.suspended;
  CloseAsioDriver();
  bool reopened = false;
  if (!serverGone && OpenAsioDriver(index, window)) {
    // Restored before starting: at depth 1, StartAsioDriver returns true without activating, and
    // the next ResumeAsio takes the depth to 0 and starts the new client.
    host.suspended = suspended;
    reopened = !started || StartAsioDriver();
  }
  if (host.resetHandler) host.resetHandler(reopened);
}

}  // namespace

void ConvertAsioInput(const void* source, float* target, int frames, int type) {
  const auto* bytes = static_cast<const std::uint8_t*>(source);
  for (int i = 0; i < frames; ++i) {
    switch (type) {
      case kAsioInt16LSB: {
        std::int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        // -32768 becomes -1.0 and 16384 becomes 0.5. The memcpy above avoids any alignment demand
        // on the driver's buffer.
        target[i] = static_cast<float>(v) * (1.0f / 32768.0f);
        break;
      }
      case kAsioInt24LSB: {
        // The three bytes go into the top of a 32-bit word so that the sign bit lands in place;
        // the two factors together divide by 2^31. Bytes 00 00 40 give 0x40000000, which is 0.5.
        const std::uint32_t u = (std::uint32_t{bytes[3 * i]} << 8) | (std::uint32_t{bytes[3 * i + 1]} << 16) |
                                (std::uint32_t{bytes[3 * i + 2]} << 24);
        target[i] = static_cast<float>(static_cast<std::int32_t>(u)) * (1.0f / 256.0f) * (1.0f / 8388608.0f);
        break;
      }
      case kAsioInt32LSB: {
        std::int32_t v;
        std::memcpy(&v, bytes + 4 * i, 4);
        target[i] = static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
        break;
      }
      case kAsioFloat32LSB: std::memcpy(target + i, bytes + 4 * i, 4); break;
      default: target[i] = 0.0f; break;
    }
  }
}

void ConvertAsioOutput(const float* source, void* target, int frames, int type) {
  auto* bytes = static_cast<std::uint8_t*>(target);
  // Keeps a negative count from turning into a huge size in the memcpy and memset below.
  if (frames <= 0) return;
  switch (type) {
    case kAsioInt16LSB:
      for (int i = 0; i < frames; ++i) {
        // 1.0 gives 32767 and -1.0 gives -32767. Only the low 16 bits are kept, so the source has
        // to stay within -1..1.
        const auto v = static_cast<std::int16_t>(Truncate(static_cast<double>(source[i]) * 32767.49999));
        std::memcpy(bytes + 2 * i, &v, 2);
      }
      return;
    case kAsioInt24LSB:
      for (int i = 0; i < frames; ++i) {
        // Stored low byte first: 0.5 scales to 4194303.5, truncates to 0x3FFFFF and is written as
        // FF FF 3F.
        const auto v = static_cast<std::uint32_t>(Truncate(source[i] * 8388607.0f));
        bytes[3 * i] = static_cast<std::uint8_t>(v);
        bytes[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        bytes[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
      }
      return;
    case kAsioInt32LSB:
      for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int32_t>(Truncate(static_cast<double>(source[i]) * 2147483647.49999));
        std::memcpy(bytes + 4 * i, &v, 4);
      }
      return;
    case kAsioFloat32LSB: std::memcpy(bytes, source, sizeof(float) * frames); return;
    default:
      if (const int size = SilentSampleBytes(type)) std::memset(bytes, 0, static_cast<std::size_t>(size) * frames);
      return;
  }
}

long AsioMessage(long selector, long value) {
  switch (selector) {
    // The values accepted here are the other selectors this switch handles, so a new case below
    // needs its number added here too.
    case 1: return (value == 2 || value == 3 || value == 5 || value == 6) ? 1 : 0;
    case 2: return 2;
    case 3: RequestReset(false); return 1;
    case 5: case 6: return 1;
    default: return 0;
  }
}

void ListAsioDrivers(std::vector<CString>& names) {
  // Without the JACK library the list stays empty; otherwise its single entry matches index 0, the
  // only one OpenAsioDriver accepts.
  if (!jack::GetApi()) return;
  names.push_back(CString("JACK (") + ServerName() + ")");
}

bool OpenAsioDriver(int index, HWND window) {
  HostState& host = Host();
  const jack::Api* api = jack::GetApi();
  if (!api) return false;
  // Opening the same driver for the same window again keeps the running client, its buffers and
  // its suspend depth.
  if (host.client && host.index == index && host.window == window) return true;
  CloseAsioDriver();
  host.window = window;
  if (index != 0) {
    ErrorBox("ASIO Error: Couldn't open driver");
    return false;
  }
  int status = 0;
  host.api = api;
  host.client = api->client_open(program_invocation_short_name, jack::kNoStartServer, &status);
  if (!host.client) {
    ErrorBox("ASIO Error: Couldn't open driver");
    return false;
  }
  host.index = index;
  host.loop = CMessageLoop::Current();
  ++host.generation;
  host.resetPending = false;
  // Closes first, which also releases any ports already registered, and shows the message
  // afterwards.
  auto fail = [](const char* text) {
    CloseAsioDriver();
    ErrorBox(text);
    return false;
  };
  // The server's current block size and rate.
  auto readServer = [&host, api]() -> const char* {
    const int frames = static_cast<int>(api->get_buffer_size(host.client));
    if (frames <= 0 || frames > kAsioMaxBlockFrames) return "ASIO Error: getBufferSize call failed";
    const jack::Frames rate = api->get_sample_rate(host.client);
    if (rate == 0) return "ASIO Error: getSampleRate call failed";
    host.sizes = AsioBufferSizes{frames, frames, frames, 0};
    host.rate = rate;
    return nullptr;
  };
  // Read before the callbacks are set: the library calls the rate callback at once from inside
  // its setting, which must find the rate it gives.
  if (const char* error = readServer()) return fail(error);
  if (api->set_process_callback(host.client, OnProcess, nullptr) != 0 ||
      api->set_buffer_size_callback(host.client, OnBufferSize, nullptr) != 0 ||
      api->set_sample_rate_callback(host.client, OnSampleRate, nullptr) != 0)
    return fail("ASIO Error: Couldn't initialise driver");
  api->on_shutdown(host.client, OnShutdown, nullptr);
  // Read again as the set-up ends: a reset asked meanwhile is answered by these values, and none
  // is left waiting for a message loop that may not run before the stream starts.
  if (const char* error = readServer()) return fail(error);
  // The new generation makes ServeReset drop a request posted during set-up, and clearing the flag
  // lets OnProcess play.
  ++host.generation;
  host.resetPending = false;
  // Directions cross over: the server's output ports feed our inputs, which are registered as
  // input ports below.
  host.inputs = PhysicalChannels(jack::kPortIsOutput);
  host.outputs = PhysicalChannels(jack::kPortIsInput);
  if (!RegisterPorts(host.inputs, jack::kPortIsInput) || !RegisterPorts(host.outputs, jack::kPortIsOutput))
    return fail("ASIO Error: Failed to create buffers");
  for (std::size_t i = 0; i < host.inputs.size(); ++i) {
    host.inputs[i].buffer.assign(host.sizes.preferred, 0.0f);
    // The cap of 32 in PhysicalChannels keeps this index inside the fixed-size table.
    host.inputPointers[i] = host.inputs[i].buffer.data();
  }
  for (std::size_t i = 0; i < host.outputs.size(); ++i) {
    host.outputs[i].buffer.assign(host.sizes.preferred, 0.0f);
    host.outputPointers[i] = host.outputs[i].buffer.data();
  }
  return true;
}

bool StartAsioDriver() {
  HostState& host = Host();
  if (!host.client) return false;
  // Success without starting: the ResumeAsio that brings the depth to 0 starts the driver.
  if (host.suspended > 0) return true;
  if (host.started) return true;
  // Activation has to precede the connections, since JACK refuses to connect ports of an inactive
  // client.
  if (host.api->activate(host.client) != 0) {
    ErrorBox("ASIO Error : Couldn't start audio stream");
    return false;
  }
  host.started = true;
  // Ports that vanished meanwhile stay unconnected.
  for (const AsioHostChannel& input : host.inputs) host.api->connect(host.client, input.peer.c_str(), host.api->port_name(input.port));
  // The source port comes first in connect, so here our port leads, while for the inputs the peer
  // does.
  for (const AsioHostChannel& output : host.outputs)
    host.api->connect(host.client, host.api->port_name(output.port), output.peer.c_str());
  return true;
}

void CloseAsioDriver() {
  HostState& host = Host();
  if (!host.client) return;
  StopDriver();
  // Closing waits for the server's thread to leave the buffer switch; the buffers go after it.
  host.api->client_close(host.client);
  host.client = nullptr;
  host.index = -1;
  host.loop = nullptr;  // no callback can ask for a reset any more
  host.inputs.clear();
  host.outputs.clear();
  host.inputPointers.fill(nullptr);
  host.outputPointers.fill(nullptr);
  host.sizes = AsioBufferSizes{};
  // ResumeAsio calls still owed for the closed driver then find 0 and do nothing. The rate,
  // renderer and reset handler survive closing.
  host.suspended = 0;
}

void SuspendAsio() {
  HostState& host = Host();
  // Only the outermost suspend stops the driver: after two suspends and one resume the depth is 1
  // and it stays stopped.
  if (++host.suspended == 1) StopDriver();
}

void ResumeAsio() {
  HostState& host = Host();
  if (host.suspended == 0) return;
  if (--host.suspended == 0 && host.client && !StartAsioDriver()) return;
}

int GetAsioDriverIndex() { return Host().index; }
int GetAsioInputCount() { return static_cast<int>(Host().inputs.size()); }
int GetAsioOutputCount() { return static_cast<int>(Host().outputs.size()); }

CString GetAsioInputName(int channel) {
  const HostState& host = Host();
  if (channel < 0 || channel >= static_cast<int>(host.inputs.size())) return CString();
  return CString(host.inputs[channel].peer.c_str());
}

CString GetAsioOutputName(int channel) {
  const HostState& host = Host();
  if (channel < 0 || channel >= static_cast<int>(host.outputs.size())) return CString();
  return CString(host.outputs[channel].peer.c_str());
}

float GetAsioSampleRate() { return static_cast<float>(Host().rate); }

bool SetAsioSampleRate(int rate) {
  HostState& host = Host();
  // Without a driver the wished rate is just remembered. With one, the server's rate replaces it:
  // asking for 44100 from a server at 48000 returns false and leaves 48000.
  host.rate = rate;
  if (!host.client) return true;
  // The server's rate is the only one it plays at.
  host.rate = host.api->get_sample_rate(host.client);
  return static_cast<double>(rate) == host.rate;
}

void ShowAsioControlPanel() {
  HostState& host = Host();
  if (!host.client) {
    ErrorBox("ASIO Error: No driver open");
    return;
  }
  // Opens no window; it only reads the server's rate again.
  host.rate = host.api->get_sample_rate(host.client);
}

AsioBufferSizes GetAsioBufferSizes() { return Host().sizes; }

const float* GetAsioInputBuffer(int channel) {
  const HostState& host = Host();
  return channel >= 0 && channel < static_cast<int>(host.inputs.size()) ? host.inputPointers[channel] : nullptr;
}

void SetAsioRenderer(IAsioRenderer* renderer) { Host().renderer.store(renderer, std::memory_order_release); }
void SetAsioResetHandler(AsioResetHandler handler) { Host().resetHandler = handler; }

}  // namespace wb
