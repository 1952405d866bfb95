// libvlc 3 (Debian's libvlc.so.5) for the VLC stream inputs of the 32-bit build, opened at run
// time on first use. The 64-bit build compiles none of this: its VLC kinds are inert
// (components/devices/InertKinds.h).
//
// Each component family has its presence check: libvlc.so.5 and libvlccore.so.9 open, the
// plug-ins the family needs lie in libvlc's plug-in folder (or a folder of VLC_PLUGIN_PATH), every
// entry point resolves, and libvlc_new answers an instance (it answers null when it finds no
// plug-ins). That instance is made once and shared by every player of the process; each family
// reports its own failure by its message, at most once per process when asked so.
//
// The instance takes "--ignore-config", "--no-video-title-show" and "--quiet"; a player's stream
// output (the audio input's transcode into its callbacks) is an option of its media. A media
// text with a scheme ("file:///a.wav", "http://host/x") is a location (MRL), any other text a
// file path; the classification is made once and serves every use of the text.
#pragma once

#if defined(__i386__)

#include <vlc/vlc.h>

#include "platform/CString.h"

namespace wb::vlc {

struct Api {
  decltype(&libvlc_new) New;
  decltype(&libvlc_release) Release;
  decltype(&libvlc_media_new_location) MediaNewLocation;
  decltype(&libvlc_media_new_path) MediaNewPath;
  decltype(&libvlc_media_add_option) MediaAddOption;
  decltype(&libvlc_media_release) MediaRelease;
  decltype(&libvlc_media_player_new) PlayerNew;
  decltype(&libvlc_media_player_new_from_media) PlayerNewFromMedia;
  decltype(&libvlc_media_player_set_media) PlayerSetMedia;
  decltype(&libvlc_media_player_release) PlayerRelease;
  decltype(&libvlc_media_player_play) Play;
  decltype(&libvlc_media_player_pause) Pause;
  decltype(&libvlc_media_player_stop) Stop;
  decltype(&libvlc_media_player_next_frame) NextFrame;
  decltype(&libvlc_media_player_get_state) GetState;
  decltype(&libvlc_media_player_get_position) GetPosition;
  decltype(&libvlc_media_player_event_manager) EventManager;
  decltype(&libvlc_event_attach) EventAttach;
  decltype(&libvlc_audio_set_mute) SetMute;
  decltype(&libvlc_video_set_callbacks) SetVideoCallbacks;
  decltype(&libvlc_video_set_format) SetVideoFormat;
  decltype(&libvlc_video_set_format_callbacks) SetVideoFormatCallbacks;
};

enum class Family { Audio, Video };

// The presence check of a family: the entries and the shared instance, or null after the report
// (the message when `report`; with `once` only the first time in this process).
const Api* Check(Family family, bool report, bool once);
// The instance the check made (null before a check passed).
libvlc_instance_t* SharedInstance();

// Whether the text names a location (a scheme before "://") rather than a file path.
bool IsLocation(const CString& text);
// The media of a text, by its classification; null when libvlc refuses it.
libvlc_media_t* NewMedia(const Api& api, const CString& text);

}  // namespace wb::vlc

#endif
