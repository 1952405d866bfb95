// CInstVlcVideoStreamIn (TypeIds::VlcVideoStreamIn), 32-bit build: plays the video of input 0
// through libvlc (components/x86only/VlcLibrary.h) and hands its frames to the schematic as the
// vision components hand theirs: the bitmap of output 0 (a CSharedBitmap) for any component, and
// the same picture as an OpenCV image to a vision component linked to it directly (made from the
// bitmap once per frame, when the first such component asks for it), with the play state (0
// stopped, 1 playing, 2 paused) and the position in percent on outputs 1 and 2.
//
// Inputs: 0 the media (a file path or a location), 1 and 2 not read, 3 open and play, 4 next
// frame, 5 pause toggle, 6 stop, 7 step mode (only requested frames are delivered), 8 request one
// frame (step mode, while playing), 9 mute.
//
// Opening a media text other than the last one finds its video size first: a player of its own
// reports the decoder's picture size through libvlc's format callback (into a scratch picture),
// waiting at most kProbeSeconds and no longer than the media plays; a media without a size
// (no video, an unreadable file) is not played. A size above 1600 x 1200 is scaled down by one
// factor for both sides, so that the picture keeps its aspect and fits (1920 x 1080 gives
// 1600 x 900, 640 x 1300 gives 591 x 1200). libvlc then decodes every frame into one of two
// pictures, chosen under the frame mutex, which the decoder holds while it writes: a wanted frame
// (playing, and outside step mode or taking the pending request) into the delivered picture,
// any other into the spare one, so libvlc never waits for the schematic. A delivered frame
// reaches the UI thread as a sync event, where it is copied under the frame mutex into the
// bitmap and output 0 fires; each request lets exactly one frame through. The player's state
// changes reach the UI thread the same way.
//
// The 64-bit build's form of the kind is inert (components/devices/InertKinds.h).
#pragma once

#if defined(__i386__)

#include <atomic>
#include <memory>

#include "components/devices/DeviceLibraries.h"
#include "components/devices/vision/InstCv.h"
#include "components/x86only/VlcLibrary.h"
#include "model/InstSync.h"
#include "model/values/SharedBitmap.h"

struct CVlcFrames;

class CInstVlcVideoStreamIn : public CInstSync, public CVisionImageSource {
 public:
  static constexpr int kMaxWidth = 1600, kMaxHeight = 1200;
  static constexpr int kProbeSeconds = 10;

  CInstVlcVideoStreamIn(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstVlcVideoStreamIn() override;

  // The picture size for a video of this size: within 1600 x 1200, the aspect kept.
  static void FitSize(int& width, int& height);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSyncEvent(SyncEventBase* event) override;
  CSharedBitmap* R2L_GetBitmap(DWORD, WORD) override { return m_bitmap.get(); }
  // The current frame as a 3-channel OpenCV image (null without a picture or the vision library).
  wb::vision::Image* VisionImage(WORD index) override;
  int R2L_GetInt(DWORD, WORD outIndex) override { return outIndex == 1 ? m_state : 0; }
  float R2L_GetFloat(DWORD, WORD outIndex) override { return outIndex == 2 ? m_position : 0.0f; }
  DWORD GetRequiredLibraries() override { return wb::kNeedsVlcVideo; }
  bool IsInputLinked(int) override { return false; }

 private:
  void Open(const CString& location);
  bool ProbeSize(const CString& location);
  void Stop();
  void DestroyPlayer();
  void FreePictures();
  void UpdateState();
  void SendIfChanged(int state, float position);
  // libvlc's decoder thread: the picture for the next frame, and the frame written.
  static void* VlcLock(void* opaque, void** planes);
  static void VlcUnlock(void* opaque, void* picture, void* const* planes);

  const wb::vlc::Api* m_api = nullptr;
  libvlc_media_player_t* m_player = nullptr;
  std::unique_ptr<CVlcFrames> m_frames;
  std::unique_ptr<CSharedBitmap> m_bitmap;
  const wb::vision::Api* m_vision = nullptr;
  wb::vision::Image* m_image = nullptr;
  bool m_imageStale = true;  // a frame came after the image was made
  // Read by libvlc's decoder thread.
  std::atomic<bool> m_playing{false};
  std::atomic<bool> m_stepMode{false};
  std::atomic<bool> m_requested{false};
  int m_sourceWidth = 0, m_sourceHeight = 0;  // the probed size of the last location
  CString m_lastLocation;
  int m_state = 0;
  float m_position = 0.0f;
};

#endif
