/*
 * Plays a media's pictures through libvlc and passes them on as a bitmap, together with a play
 * state and a position. A trigger on input 3 measures the picture size with a temporary player
 * when the location is new, then starts the real player at a size within the limits. libvlc's
 * threads write each picture into one of two buffers under a mutex and post sync events, and
 * OnSyncEvent copies the delivered buffer into the bitmap and refreshes the outputs. The player
 * writes into the buffers until it is stopped, so DestroyPlayer has to run before FreePictures.
 */
#include "components/x86only/InstVlcVideoStreamIn.h"

#if defined(__i386__)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "components/devices/vision/VisionLibrary.h"
#include "model/Connector.h"

namespace {

// Type codes of the posted sync events. Only kVideoFrame is tested for, since either one leads to
// a fresh read of state and position.
enum VlcVideoStreamInEventType { kVideoFrame, kVideoPlayerChanged };

constexpr libvlc_event_type_t kVlcVideoStreamInPlayerEvents[] = {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused,
                                                 libvlc_MediaPlayerStopped, libvlc_MediaPlayerEndReached,
                                                 libvlc_MediaPlayerEncounteredError};

// The size probe: the decoder's picture size, reported by the format callback, or the end of a
// media that has none.
struct Probe {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned width = 0, height = 0;
  bool done = false;
  std::vector<unsigned char> scratch;

  // The first report wins: an end or error event that follows the format callback calls Finish(0,
  // 0) and must not wipe the size already found.
  void Finish(unsigned w, unsigned h) {
    std::lock_guard lock(mutex);
    if (!done) width = w, height = h;
    done = true;
    changed.notify_all();
  }
};

// The picture size is kept as the decoder offers it, with four bytes per pixel: 640 by 480 gives a
// pitch of 2560 and a scratch buffer of 2560 * 480 + 64 = 1228864 bytes. The buffer is allocated
// before Finish wakes the waiting thread, and returning 1 asks for a single picture buffer.
unsigned ProbeSetup(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                    unsigned* lines) {
  auto* probe = static_cast<Probe*>(*opaque);
  std::memcpy(chroma, "RV32", 4);
  pitches[0] = *width * 4;
  lines[0] = *height;
  {
    std::lock_guard lock(probe->mutex);
    probe->scratch.assign(static_cast<size_t>(pitches[0]) * lines[0] + 64, 0);
  }
  probe->Finish(*width, *height);
  return 1;
}

// Every probe picture lands in the same scratch buffer, whose content is never read.
void* ProbeLock(void* opaque, void** planes) {
  planes[0] = static_cast<Probe*>(opaque)->scratch.data();
  return nullptr;
}

}  // namespace

// The two pictures libvlc decodes into, and the mutex the decoder holds while it writes one.
struct CVlcFrames {
  int width, height;
  // A frame that is not let through still needs memory to be decoded into, which is what spare is
  // for. The constructor sizes spare from delivered, so delivered must stay declared first.
  std::vector<unsigned char> delivered, spare;
  std::mutex mutex;
  bool toDelivered = false;  // the picture being written (under the mutex)
  CInstVlcVideoStreamIn* owner;

  CVlcFrames(int w, int h, CInstVlcVideoStreamIn* component)
      : width(w), height(h), delivered(static_cast<size_t>(w) * h * 4), spare(delivered.size()), owner(component) {}
};

CInstVlcVideoStreamIn::CInstVlcVideoStreamIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstSync(typeId, parent, position) {}

CInstVlcVideoStreamIn::~CInstVlcVideoStreamIn() {
  DestroyPlayer();
  FreePictures();
}

// One factor serves both sides, so the proportions hold: a picture twice kMaxWidth wide and within
// kMaxHeight is halved both ways. The lower clamp keeps a very thin picture from rounding to 0.
void CInstVlcVideoStreamIn::FitSize(int& width, int& height) {
  if (width <= kMaxWidth && height <= kMaxHeight) return;
  const double factor = std::min(static_cast<double>(kMaxWidth) / width, static_cast<double>(kMaxHeight) / height);
  width = std::clamp(static_cast<int>(std::lround(width * factor)), 1, kMaxWidth);
  height = std::clamp(static_cast<int>(std::lround(height * factor)), 1, kMaxHeight);
}

void CInstVlcVideoStreamIn::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex < 3 || inIndex > 9) return;
  m_api = wb::vlc::Check(wb::vlc::Family::Video, true, true);
  if (!m_api) return;
  if (inIndex == 3) {
    // Read before Open, because the decoder may ask for the step mode as soon as playback starts.
    m_stepMode = GetInput(7)->GetBoolean(triggerId);
    Open(GetInput(0)->GetString(triggerId));
    if (m_player) m_api->SetMute(m_player, GetInput(9)->GetBoolean(triggerId));
    UpdateState();
    return;
  }
  if (inIndex == 7) {  // also without a player: the next open reads it anyway
    m_stepMode = GetInput(7)->GetBoolean(triggerId);
    return;
  }
  if (!m_player) return;
  switch (inIndex) {
    case 4:
      m_api->NextFrame(m_player);
      // In step mode VlcLock would otherwise send the stepped frame to the spare buffer.
      if (m_playing) m_requested = true;
      UpdateState();
      break;
    case 5: m_api->Pause(m_player); break;  // the player's event brings the new state
    case 6:
      Stop();
      UpdateState();
      break;
    case 8:
      if (m_playing && m_stepMode) m_requested = true;
      break;
    case 9: m_api->SetMute(m_player, GetInput(9)->GetBoolean(triggerId)); break;
    default: break;
  }
}

// Starts a location from the beginning, replacing any player. The probe is skipped when the
// location equals the last one opened, and the size measured then is used again.
void CInstVlcVideoStreamIn::Open(const CString& text) {
  if (!m_synth) return;
  CString location = text;
  location.Trim();
  if (m_playing) Stop();
  DestroyPlayer();
  if (location != m_lastLocation) {
    // Forgotten until playback has started, so that a failure on the way makes the next open probe
    // again.
    m_lastLocation.Empty();
    if (!ProbeSize(location)) return;
  }
  if (m_sourceWidth <= 0 || m_sourceHeight <= 0) return;
  m_player = m_api->PlayerNew(wb::vlc::SharedInstance());
  if (!m_player) return;
  libvlc_media_t* media = wb::vlc::NewMedia(*m_api, location);
  if (!media) {
    FreePictures();
    return;
  }
  m_api->PlayerSetMedia(m_player, media);
  m_api->MediaRelease(media);
  int width = m_sourceWidth, height = m_sourceHeight;
  // libvlc is given the fitted size below and scales the pictures itself, so buffers, bitmap and
  // pitch all have to use these same two values.
  FitSize(width, height);
  FreePictures();
  m_frames.reset(new CVlcFrames(width, height, this));
  m_bitmap.reset(new CSharedBitmap(new Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat32bppARGB)));
  m_api->SetVideoCallbacks(m_player, &VlcLock, &VlcUnlock, nullptr, m_frames.get());
  m_api->SetVideoFormat(m_player, "RV32", static_cast<unsigned>(width), static_cast<unsigned>(height),
                        static_cast<unsigned>(width) * 4);
  libvlc_event_manager_t* events = m_api->EventManager(m_player);
  for (libvlc_event_type_t type : kVlcVideoStreamInPlayerEvents)
    m_api->EventAttach(
        events, type,
        [](const libvlc_event_t*, void* component) {
          static_cast<CInstVlcVideoStreamIn*>(component)->PostSyncEvent(new SyncEventBase(kVideoPlayerChanged));
        },
        this);
  // Both flags are set before Play because VlcLock reads them on libvlc's thread; with m_playing
  // still false the first frames would go to the spare buffer.
  m_requested = false;
  m_playing = true;
  m_api->Play(m_player);
  m_lastLocation = location;
}

// The decoder's picture size of the media, on a muted player of its own whose pictures go to a
// scratch buffer; false when the media has none within the time allowed.
bool CInstVlcVideoStreamIn::ProbeSize(const CString& location) {
  m_sourceWidth = m_sourceHeight = 0;
  libvlc_media_t* media = wb::vlc::NewMedia(*m_api, location);
  if (!media) return false;
  libvlc_media_player_t* player = m_api->PlayerNewFromMedia(media);
  m_api->MediaRelease(media);
  if (!player) return false;
  Probe probe;
  m_api->SetVideoCallbacks(player, &ProbeLock, nullptr, nullptr, &probe);
  m_api->SetVideoFormatCallbacks(player, &ProbeSetup, nullptr);
  libvlc_event_manager_t* events = m_api->EventManager(player);
  for (libvlc_event_type_t type : {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError})
    m_api->EventAttach(
        events, type, [](const libvlc_event_t*, void* p) { static_cast<Probe*>(p)->Finish(0, 0); }, &probe);
  m_api->SetMute(player, true);
  m_api->Play(player);
  {
    std::unique_lock lock(probe.mutex);
    // The predicate covers a report that came before the wait began as well as spurious wakeups.
    probe.changed.wait_for(lock, std::chrono::seconds(kProbeSeconds), [&] { return probe.done; });
  }
  // The probe lives on this stack frame, so the player must be stopped before the function
  // returns. After that its fields can be read without the mutex.
  m_api->Stop(player);  // returns once the decoder has let go of the scratch picture
  m_api->PlayerRelease(player);
  if (probe.width == 0 || probe.height == 0) return false;
  m_sourceWidth = static_cast<int>(probe.width);
  m_sourceHeight = static_cast<int>(probe.height);
  return true;
}

// Clearing m_playing under the mutex waits for a frame being written and sends later ones to the
// spare buffer. The mutex is released before libvlc's Stop, which waits for a decoder that may
// itself need the mutex in VlcLock. The player and the pictures are kept.
void CInstVlcVideoStreamIn::Stop() {
  if (m_frames) {
    std::lock_guard lock(m_frames->mutex);
    m_playing = false;
  } else {
    m_playing = false;
  }
  if (m_player) m_api->Stop(m_player);
}

void CInstVlcVideoStreamIn::DestroyPlayer() {
  if (!m_player) return;
  m_playing = false;
  m_api->Stop(m_player);
  m_api->PlayerRelease(m_player);
  m_player = nullptr;
}

void CInstVlcVideoStreamIn::FreePictures() {
  if (m_image) m_vision->DeleteImage(m_image);
  m_image = nullptr;
  m_bitmap.reset();
  m_frames.reset();
}

// The image is created on the first request and converted again only after a new frame, so
// repeated requests cost nothing. A failed conversion leaves it stale and the next request tries
// again. The component owns the image, and FreePictures deletes it.
wb::vision::Image* CInstVlcVideoStreamIn::VisionImage(WORD index) {
  if (index != 0 || !m_bitmap) return nullptr;
  // Asked by a vision component, which passed the vision family's gate (and showed its message).
  if (!m_vision && !(m_vision = wb::vision::GetApi(false))) return nullptr;
  if (!m_image) {
    m_image = m_vision->NewImage();
    m_imageStale = true;
  }
  if (m_imageStale && BitmapToImage(m_bitmap.get(), m_image, m_vision)) m_imageStale = false;
  return m_image;
}

// Both outputs share one trigger id, and each value is stored before its trigger goes out.
void CInstVlcVideoStreamIn::SendIfChanged(int state, float position) {
  const DWORD id = NewTriggerId();
  if (state != m_state) {
    m_state = state;
    GetOutput(1)->SendTrigger(id);
  }
  if (position != m_position) {
    m_position = position;
    GetOutput(2)->SendTrigger(id);
  }
}

void CInstVlcVideoStreamIn::UpdateState() {
  int state = 0;
  if (m_player) {
    const libvlc_state_t s = m_api->GetState(m_player);
    // A player told to play that has not begun yet, opening or buffering, is starting to play.
    state = s == libvlc_Paused ? 2
            : s == libvlc_NothingSpecial || s == libvlc_Opening || s == libvlc_Buffering || s == libvlc_Playing ? 1
                                                                                                              : 0;
  }
  // Passing the current position back means that only the state can be sent here.
  SendIfChanged(state, m_position);
}

void CInstVlcVideoStreamIn::OnSyncEvent(SyncEventBase* event) {
  // An event still queued when the pictures were freed finds no buffers and copies nothing. If two
  // frames were delivered before the first event is handled, both events copy the newer one.
  if (event->GetTypeCode() == kVideoFrame && m_frames && m_bitmap) {
    Gdiplus::Bitmap* bitmap = m_bitmap->GetBitmap();
    const int width = m_frames->width, height = m_frames->height;
    Gdiplus::BitmapData data{};
    Gdiplus::GpRect all{0, 0, width, height};
    if (bitmap && bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
      {
        // libvlc's RV32 pixels are B, G, R and a padding byte: made opaque.
        std::lock_guard lock(m_frames->mutex);
        for (int y = 0; y < height; ++y) {
          const unsigned char* from = m_frames->delivered.data() + static_cast<size_t>(y) * width * 4;
          // Rows are placed by the bitmap's own stride, which need not equal width * 4.
          unsigned char* to = static_cast<unsigned char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
          for (int x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0xFF;
          }
        }
      }
      bitmap->UnlockBits(&data);
      m_imageStale = true;
    }
    GetOutput(0)->SendTrigger(NewTriggerId());
  }
  UpdateState();
  // libvlc reports a fraction, so 0.25 becomes 25. Reaching the end leaves m_playing set and gives
  // 100, while Stop clears it and gives 0.
  const float position = m_state > 0 && m_player ? m_api->GetPosition(m_player) * 100.0f : m_playing ? 100.0f : 0.0f;
  SendIfChanged(m_state, position);
}

void* CInstVlcVideoStreamIn::VlcLock(void* opaque, void** planes) {
  auto* frames = static_cast<CVlcFrames*>(opaque);
  CInstVlcVideoStreamIn* owner = frames->owner;
  frames->mutex.lock();  // held until the frame is written (VlcUnlock)
  // A request lets exactly one frame through.
  frames->toDelivered = owner->m_playing && (!owner->m_stepMode || owner->m_requested.exchange(false));
  planes[0] = frames->toDelivered ? frames->delivered.data() : frames->spare.data();
  return nullptr;
}

void CInstVlcVideoStreamIn::VlcUnlock(void* opaque, void*, void* const*) {
  auto* frames = static_cast<CVlcFrames*>(opaque);
  // Copied while the mutex is held, as the next VlcLock may overwrite the flag. The event is
  // posted after unlocking, so OnSyncEvent need not wait for this thread.
  const bool delivered = frames->toDelivered;
  frames->mutex.unlock();
  if (delivered) frames->owner->PostSyncEvent(new SyncEventBase(kVideoFrame));
}

#endif
