/* A stand-in for libvlc 3 (libvlc.so.5) as it is on a system without its plug-ins: every entry
 * point the VLC stream inputs resolve is there, but libvlc_new answers no instance, and nothing
 * else may be called. Each call is counted in the file named by VLC_STANDIN_LOG (one line each).
 */
#include <stdio.h>
#include <stdlib.h>

#include "tests/tools/standins/standin_files.h"

static void Log(const char* name) { StandinLog("VLC_STANDIN_LOG", "%s", name); }

void* libvlc_new(int argc, const char* const* argv) {
  (void)argc;
  (void)argv;
  Log("libvlc_new");
  return NULL;
}

/* The others must never be reached without an instance. */
#define UNREACHABLE(name) \
  void name(void) {       \
    Log(#name);           \
    abort();              \
  }
UNREACHABLE(libvlc_release)
UNREACHABLE(libvlc_media_new_location)
UNREACHABLE(libvlc_media_new_path)
UNREACHABLE(libvlc_media_add_option)
UNREACHABLE(libvlc_media_release)
UNREACHABLE(libvlc_media_player_new)
UNREACHABLE(libvlc_media_player_new_from_media)
UNREACHABLE(libvlc_media_player_set_media)
UNREACHABLE(libvlc_media_player_release)
UNREACHABLE(libvlc_media_player_play)
UNREACHABLE(libvlc_media_player_pause)
UNREACHABLE(libvlc_media_player_stop)
UNREACHABLE(libvlc_media_player_next_frame)
UNREACHABLE(libvlc_media_player_get_state)
UNREACHABLE(libvlc_media_player_get_position)
UNREACHABLE(libvlc_media_player_event_manager)
UNREACHABLE(libvlc_event_attach)
UNREACHABLE(libvlc_audio_set_mute)
UNREACHABLE(libvlc_video_set_callbacks)
UNREACHABLE(libvlc_video_set_format)
UNREACHABLE(libvlc_video_set_format_callbacks)
