// The JACK client library, opened at run time (dlopen of libjack.so.0) on first use: nothing
// that merely loads the plug-in needs it. Only the entry points the audio device layer calls are
// resolved; the types are opaque handles and plain integers as the library passes them.
#pragma once

#include <cstdint>

namespace wb::jack {

struct Client;  // jack_client_t
struct Port;    // jack_port_t
using Frames = std::uint32_t;

// Client options and status bits, port flags.
constexpr int kNoStartServer = 0x01;
constexpr unsigned long kPortIsInput = 0x1, kPortIsOutput = 0x2, kPortIsPhysical = 0x4;
constexpr const char* kAudioType = "32 bit float mono audio";

using ProcessCallback = int (*)(Frames frames, void* arg);
using ShutdownCallback = void (*)(void* arg);

struct Api {
  Client* (*client_open)(const char* name, int options, int* status, ...);
  int (*client_close)(Client*);
  int (*activate)(Client*);
  int (*deactivate)(Client*);
  Frames (*get_sample_rate)(Client*);
  Frames (*get_buffer_size)(Client*);
  const char** (*get_ports)(Client*, const char* namePattern, const char* typePattern, unsigned long flags);
  void (*free)(void*);
  Port* (*port_register)(Client*, const char* name, const char* type, unsigned long flags, unsigned long bufferSize);
  void* (*port_get_buffer)(Port*, Frames);
  const char* (*port_name)(const Port*);
  const char* (*port_short_name)(const Port*);
  int (*connect)(Client*, const char* source, const char* destination);
  int (*set_process_callback)(Client*, ProcessCallback, void*);
  int (*set_buffer_size_callback)(Client*, ProcessCallback, void*);
  int (*set_sample_rate_callback)(Client*, ProcessCallback, void*);
  void (*on_shutdown)(Client*, ShutdownCallback, void*);
};

// The library's entry points, resolved once per process; null when the library or any entry
// point is missing (then there is no JACK server to play through).
const Api* GetApi();

}  // namespace wb::jack
