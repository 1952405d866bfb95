/*
 * Opens libvlc once per process and tells each family of stream inputs whether it can play. Check
 * runs Open under a once flag, so a failed open is not retried, but it searches for the family's
 * plug-ins on each call. The results live in one Shared object. SharedInstance and NewMedia read
 * it without opening anything, so a Check has to come first.
 */
#include "components/x86only/VlcLibrary.h"

#if defined(__i386__)

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "components/devices/DeviceLibraries.h"
#include "platform/MessageBox.h"
#include "platform/SharedLibrary.h"

namespace wb::vlc {
namespace {

// The plug-ins each family needs, below libvlc's plug-in folder.
constexpr const char* kAudioPlugins[] = {"demux/libau_plugin.so", "access/libfilesystem_plugin.so",
                                         "stream_out/libstream_out_transcode_plugin.so",
                                         "stream_out/libstream_out_smem_plugin.so"};
constexpr const char* kVideoPlugins[] = {"demux/libau_plugin.so", "codec/libavcodec_plugin.so",
                                         "access/libfilesystem_plugin.so", "video_chroma/libswscale_plugin.so",
                                         "video_output/libvmem_plugin.so"};

// Must keep the order of Api's members: the resolved addresses are written into that struct as a
// plain array of pointers. The assertion below compares only the sizes, so two swapped names would
// still compile.
constexpr const char* kEntries[] = {
    "libvlc_new", "libvlc_release", "libvlc_media_new_location", "libvlc_media_new_path", "libvlc_media_add_option",
    "libvlc_media_release", "libvlc_media_player_new", "libvlc_media_player_new_from_media",
    "libvlc_media_player_set_media", "libvlc_media_player_release", "libvlc_media_player_play",
    "libvlc_media_player_pause", "libvlc_media_player_stop", "libvlc_media_player_next_frame",
    "libvlc_media_player_get_state", "libvlc_media_player_get_position", "libvlc_media_player_event_manager",
    "libvlc_event_attach", "libvlc_audio_set_mute", "libvlc_video_set_callbacks", "libvlc_video_set_format",
    "libvlc_video_set_format_callbacks"};
static_assert(sizeof(Api) == sizeof(kEntries) / sizeof(kEntries[0]) * sizeof(void*));

// The video input's message and files are its row of the device-library table (libvlc.so.5,
// then libvlccore.so.9), which the export's warning shows as well.
constexpr UINT kAudioMessage = 11216;

struct Shared {
  std::once_flag opened;
  Api api{};
  bool entries = false;
  libvlc_instance_t* instance = nullptr;
  std::string pluginFolder;
};

Shared& Library() {
  static Shared shared;
  return shared;
}

// True only for a regular file, links followed; a folder of that name does not count.
bool Readable(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether every plug-in lies in libvlc's own folder or in one of VLC_PLUGIN_PATH's.
bool HasPlugins(const std::string& own, std::span<const char* const> plugins) {
  std::string folders = own;
  if (const char* extra = std::getenv("VLC_PLUGIN_PATH")) folders += std::string(":") + extra;
  for (const char* plugin : plugins) {
    bool found = false;
    size_t start = 0;
    // With "/a:/b" the pieces start at 0 and 3, and the next start, 6, lies past the size 5 and
    // ends the loop. Empty pieces are skipped, since they would turn the plug-in's relative path
    // into one from the root.
    while (!found && start <= folders.size()) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      const std::string folder = folders.substr(start, end - start);
      found = !folder.empty() && Readable(folder + "/" + plugin);
      start = end + 1;
    }
    if (!found) return false;
  }
  return true;
}

void Open(Shared& s) {
  const auto files = GetDeviceLibraryFamily(DeviceLibraryFamily::VlcVideo).files;
  void* core = OpenSharedLibrary(files[1].names, true);
  // The core library (second in the table's row) goes first, and libvlc is tried only once it has
  // opened.
  void* library = core ? OpenSharedLibrary(files[0].names, true) : nullptr;
  if (!library || !ResolveEntries(library, kEntries, reinterpret_cast<void**>(&s.api))) return;
  s.entries = true;
  Dl_info info{};
  // The plug-in folder is taken beside the file libvlc_new was loaded from: "/usr/lib/libvlc.so.5"
  // gives "/usr/lib/vlc/plugins". If the lookup fails the folder stays empty and only
  // VLC_PLUGIN_PATH's folders count.
  if (dladdr(reinterpret_cast<void*>(s.api.New), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    s.pluginFolder = path.substr(0, path.rfind('/') + 1) + "vlc/plugins";
  }
  const char* const args[] = {"--ignore-config", "--no-video-title-show", "--quiet"};
  s.instance = s.api.New(static_cast<int>(std::size(args)), args);
}

std::atomic<bool> g_shown[2];

}  // namespace

const Api* Check(Family family, bool report, bool once) {
  Shared& s = Library();
  std::call_once(s.opened, [&] { Open(s); });
  const bool audio = family == Family::Audio;
  const bool plugins = audio ? HasPlugins(s.pluginFolder, kAudioPlugins) : HasPlugins(s.pluginFolder, kVideoPlugins);
  if (s.entries && s.instance && plugins) return &s.api;
  std::atomic<bool>& shown = g_shown[audio ? 0 : 1];
  // The flag is touched only when a report is wanted, so a silent check does not use up the
  // family's one message. A report without `once` shows every time and also silences later `once`
  // reports.
  if (report && !(once && shown.exchange(true))) {
    shown = true;
    AfxMessageBox(audio ? kAudioMessage : GetDeviceLibraryFamily(DeviceLibraryFamily::VlcVideo).messageId, MB_OK);
  }
  return nullptr;
}

libvlc_instance_t* SharedInstance() { return Library().instance; }

bool IsLocation(const CString& text) {
  const char* p = text.GetString();
  if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) return false;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '+' || *p == '-' ||
         *p == '.')
    ++p;
  return p[0] == ':' && p[1] == '/' && p[2] == '/';
}

// The caller owns the returned media and gives it back with MediaRelease.
libvlc_media_t* NewMedia(const Api& api, const CString& text) {
  libvlc_instance_t* instance = SharedInstance();
  if (!instance || text.IsEmpty()) return nullptr;
  return IsLocation(text) ? api.MediaNewLocation(instance, text.GetString()) : api.MediaNewPath(instance, text.GetString());
}

}  // namespace wb::vlc

#endif
