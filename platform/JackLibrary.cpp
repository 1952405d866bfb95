/*
 * Fills a table of function pointers from the JACK library on the first call and hands out that
 * same table afterwards. Loading is all or nothing: the table is filled only once each required
 * name has resolved, and the outcome, failure included, is kept for later calls.
 */
#include "platform/JackLibrary.h"

#include <array>

#include "platform/Debug.h"
#include "platform/SharedLibrary.h"

namespace wb::jack {

namespace {

// The order must match the members of Api, because the addresses are copied over it by position.
// The assertion below compares sizes only, so two swapped names would still compile.
constexpr std::array kEntries{
    "jack_client_open",         "jack_client_close",       "jack_activate",
    "jack_deactivate",          "jack_get_sample_rate",    "jack_get_buffer_size",
    "jack_get_ports",           "jack_free",               "jack_port_register",
    "jack_port_get_buffer",     "jack_port_name",          "jack_port_short_name",
    "jack_connect",             "jack_set_process_callback", "jack_set_buffer_size_callback",
    "jack_set_sample_rate_callback", "jack_on_shutdown"};
static_assert(sizeof(Api) == kEntries.size() * sizeof(void*), "one entry point per slot");

}  // namespace

const Api* GetApi() {
  static Api api{};
  static const bool loaded = [] {
    void* library = OpenSharedLibrary({"libjack.so.0", "libjack.so"});
    if (!library) return false;
    std::array<void*, kEntries.size()> slots{};
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      slots[i] = SharedLibrarySymbol(library, kEntries[i]);
      if (!slots[i]) return false;
    }
    static_assert(sizeof(api) == sizeof(slots));
    __builtin_memcpy(&api, slots.data(), sizeof(api));
    // The library's own error and information lines go to the debug output, not to stderr.
    using TextSink = void (*)(const char*);
    // These two are optional: a library without them still counts as loaded.
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
      if (auto set = reinterpret_cast<void (*)(TextSink)>(SharedLibrarySymbol(library, name)))
        set([](const char* text) { OutputDebugString(text); });
    return true;
  }();
  return loaded ? &api : nullptr;
}

}  // namespace wb::jack
