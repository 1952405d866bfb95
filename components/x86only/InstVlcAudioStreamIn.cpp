#include "components/x86only/InstVlcAudioStreamIn.h"

#if defined(__i386__)

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "code/CompiledCode.h"
#include "engine/Synth.h"
#include "model/Connector.h"

namespace {

enum EventType { kPacket, kFirstPacket, kPlayerChanged };

// The libvlc events after which the state is read again.
constexpr libvlc_event_type_t kPlayerEvents[] = {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused,
                                                 libvlc_MediaPlayerStopped, libvlc_MediaPlayerEndReached,
                                                 libvlc_MediaPlayerEncounteredError};

}  // namespace

// The component's end of the sync events that libvlc's threads post (a component of no kind
// and no module, which the component owns).
class CVlcSyncRelay : public CInstSync {
 public:
  explicit CVlcSyncRelay(CInstVlcAudioStreamIn* owner) : CInstSync(0, nullptr, Gdiplus::PointF(0, 0)), m_owner(owner) {}
  void OnSyncEvent(SyncEventBase* event) override { m_owner->OnVlcEvent(event->GetTypeCode()); }
  void Post(int type) { PostSyncEvent(new SyncEventBase(type)); }

 private:
  CInstVlcAudioStreamIn* m_owner;
};

CString CInstVlcAudioStreamIn::CodeText() {
  return FormatString(
      "__const p_buffer;__const p_counter;mov eax,[p_counter];push ecx;fld [p_buffer+eax*4]; fst out0[0]; "
      "fst out0[1]; fst out0[2]; fstp out0[3];fld [p_buffer+%d+eax*4];fst out1[0]; fst out1[1]; fst out1[2]; "
      "fstp out1[3];pop ecx;inc eax;and eax,%d;mov [p_counter],eax;",
      kBlockFrames * 4, kBlockFrames - 1);
}

CInstVlcAudioStreamIn::CInstVlcAudioStreamIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamBase(typeId, parent, position), IBufferedInput(m_synth), m_relay(new CVlcSyncRelay(this)) {
  if (!UseCachedCode("CInstVlcAudioStreamIn")) CompileCode("CInstVlcAudioStreamIn", CodeText());
  if (m_code) {
    m_code->BindPointer("p_buffer", m_block);
    m_code->BindPointer("p_counter", &m_counter);
  }
  RegisterInput();
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstVlcAudioStreamIn::~CInstVlcAudioStreamIn() {
  Stop(false);
  if (!IsSynthClosing()) UnregisterInput();
}

void CInstVlcAudioStreamIn::Register(CInst* component) {
  CInstStreamBase::Register(component);
  RegisterInput();
}

void CInstVlcAudioStreamIn::Unregister(CInst* component) {
  Stop();
  CInstStreamBase::Unregister(component);
  UnregisterInput();
}

void CInstVlcAudioStreamIn::AfterLoad() {
  CInstStreamBase::AfterLoad();
  const DWORD id = NewTriggerId();
  for (int i = 2; i < GetOutputCount(); ++i) GetOutput(i)->SendTrigger(id);
}

void CInstVlcAudioStreamIn::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex < 1 || inIndex > 3) return;
  m_api = wb::vlc::Check(wb::vlc::Family::Audio, true, true);
  if (!m_api) return;
  if (inIndex == 2) {
    // libvlc pauses (or resumes) a moment later and tells it: the state toggles now, and the
    // player's event corrects it should libvlc disagree.
    if (m_state >= 1) {
      if (m_started) m_api->Pause(m_player);
      SendIfChanged(m_state == 2 ? 1 : 2, m_position, NewTriggerId());
    }
    return;
  }
  if (inIndex == 1)
    Start();
  else
    Stop();
  UpdateState();
}

void CInstVlcAudioStreamIn::Start() {
  Stop();
  if (!m_synth || !m_api) return;
  const float rate = m_synth->GetSampleRate();
  float factor = 1.0f;
  if (GetInput(4)->HasLinks()) factor = std::max(0.25f, GetInput(4)->GetFloat(NewTriggerId()));
  const int length = std::max(kMinRingFrames, static_cast<int>(rate * factor));
  {
    std::lock_guard lock(m_mutex);
    if (length != m_ringLength) {
      m_ring.assign(2 * static_cast<size_t>(length), 0.0f);
      m_ringLength = length;
      m_readIndex = 0;
      m_writeIndex = length / 2;
    }
    m_firstPacket = true;
  }
  CString text = GetInput(0)->GetString(NewTriggerId());
  text.Trim();
  libvlc_media_t* media = wb::vlc::NewMedia(*m_api, text);
  if (!media) return;
  // The decoded sound as signed 16-bit samples at the engine's rate, into this component's
  // callbacks (given in the chain: libvlc 3 hands its stream output no media options of these),
  // paced by the media's own clock; no video.
  const CString options[] = {
      ":no-video-title-show",
      FormatString(":sout=#transcode{vcodec=none,acodec=s16l,samplerate=%d}:smem{"
                   "audio-prerender-callback=%" PRIdPTR ",audio-postrender-callback=%" PRIdPTR
                   ",audio-data=%" PRIdPTR ",time-sync=1}",
                   static_cast<int>(rate), reinterpret_cast<intptr_t>(&VlcPrerender),
                   reinterpret_cast<intptr_t>(&VlcPostrender), reinterpret_cast<intptr_t>(this)),
      ":no-sout-video",
  };
  for (const CString& option : options) m_api->MediaAddOption(media, option.GetString());
  m_player = m_api->PlayerNewFromMedia(media);
  m_api->MediaRelease(media);
  if (!m_player) return;
  libvlc_event_manager_t* events = m_api->EventManager(m_player);
  for (libvlc_event_type_t type : kPlayerEvents)
    m_api->EventAttach(
        events, type, [](const libvlc_event_t*, void* relay) { static_cast<CVlcSyncRelay*>(relay)->Post(kPlayerChanged); },
        m_relay.get());
  m_started = true;
  m_api->Play(m_player);
  SendIfChanged(1, 0.0f, NewTriggerId());
}

void CInstVlcAudioStreamIn::Stop(bool send) {
  if (!m_player) return;
  m_api->Stop(m_player);  // returns once libvlc's threads have left the callbacks
  m_api->PlayerRelease(m_player);
  m_player = nullptr;
  m_started = false;
  {
    std::lock_guard lock(m_mutex);
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
  }
  if (send) SendIfChanged(0, 100.0f, NewTriggerId());
}

void CInstVlcAudioStreamIn::SendIfChanged(int state, float position, DWORD triggerId) {
  if (state != m_state) {
    m_state = state;
    GetOutput(2)->SendTrigger(triggerId);
  }
  if (position != m_position) {
    m_position = position;
    GetOutput(3)->SendTrigger(triggerId);
  }
}

void CInstVlcAudioStreamIn::UpdateState() {
  int state = 0;
  if (m_player) {
    const libvlc_state_t s = m_api->GetState(m_player);
    // A player told to play that has not begun yet, opening or buffering, is starting to play.
    state = s == libvlc_NothingSpecial || s == libvlc_Opening || s == libvlc_Buffering || s == libvlc_Playing ? 1
            : s == libvlc_Paused                                                                            ? 2
                                                                                                            : 0;
  }
  // Stopped or at its end: the position is the end, once a player was started.
  SendIfChanged(state, state == 0 && m_started ? 100.0f : m_position, NewTriggerId());
}

void CInstVlcAudioStreamIn::OnVlcEvent(int type) {
  if (!m_player) return;  // news of a player already stopped
  if (type == kFirstPacket) {
    GetOutput(2)->SendTrigger(NewTriggerId());
    return;
  }
  UpdateState();
  const float position = m_state > 0 ? m_api->GetPosition(m_player) * 100.0f : m_started ? 100.0f : 0.0f;
  SendIfChanged(m_state, position, NewTriggerId());
}

// Moves `moved` to half a ring from `other` when their distance leaves the band from a quarter to
// three quarters of the ring.
void CInstVlcAudioStreamIn::Recentre(int& moved, int other) const {
  const int length = m_ringLength;
  const int d = std::abs(other - moved);
  if (d < length / 4 || d > 3 * length / 4) {
    moved = other + length / 2;
    if (moved >= length) moved -= length;
  }
}

void CInstVlcAudioStreamIn::Receive(const short* samples, unsigned channels, unsigned rate, unsigned frames,
                                    unsigned bits) {
  if (!samples || channels == 0 || bits != 16 || !m_synth || static_cast<int>(rate) != static_cast<int>(m_synth->GetSampleRate()))
    return;
  bool first = false;
  {
    std::lock_guard lock(m_mutex);
    const int length = m_ringLength;
    if (length <= 0) return;
    Recentre(m_writeIndex, m_readIndex);
    const unsigned right = channels >= 2 ? 1 : 0;
    const int n = static_cast<int>(std::min<unsigned>(frames, static_cast<unsigned>(length)));
    int j = m_writeIndex;
    for (int i = 0; i < n; ++i) {
      const short* frame = samples + static_cast<size_t>(i) * channels;
      m_ring[static_cast<size_t>(j)] = frame[0] / 32767.0f;
      m_ring[static_cast<size_t>(length + j)] = frame[right] / 32767.0f;
      if (++j == length) j = 0;
    }
    m_writeIndex = j;
    first = m_firstPacket;
    m_firstPacket = false;
  }
  if (first) m_relay->Post(kFirstPacket);
  m_relay->Post(kPacket);
}

void CInstVlcAudioStreamIn::OnBlockStart(int count) {
  m_counter = 0;
  const int frames = std::clamp(count, 0, kBlockFrames);
  std::lock_guard lock(m_mutex);
  const int length = m_ringLength;
  if (length <= 0) return;
  Recentre(m_readIndex, m_writeIndex);
  // The block, zeroing what it consumed so that a ring that is not refilled plays silence.
  int j = m_readIndex;
  for (int i = 0; i < frames; ++i) {
    float& left = m_ring[static_cast<size_t>(j)];
    float& right = m_ring[static_cast<size_t>(length + j)];
    m_block[i] = left;
    m_block[kBlockFrames + i] = right;
    left = right = 0.0f;
    if (++j == length) j = 0;
  }
  m_readIndex = j;
}

void CInstVlcAudioStreamIn::VlcPrerender(void* data, uint8_t** buffer, size_t size) {
  std::vector<BYTE>& block = static_cast<CInstVlcAudioStreamIn*>(data)->m_prerender;
  if (block.size() != size) block.assign(size, 0);
  *buffer = block.data();
}

void CInstVlcAudioStreamIn::VlcPostrender(void* data, uint8_t* buffer, unsigned channels, unsigned rate,
                                          unsigned frames, unsigned bits, size_t size, int64_t) {
  // A packet shorter than it claims is cut to what it holds.
  if (bits == 16 && channels > 0) frames = static_cast<unsigned>(std::min<size_t>(frames, size / (2u * channels)));
  static_cast<CInstVlcAudioStreamIn*>(data)->Receive(reinterpret_cast<const short*>(buffer), channels, rate, frames,
                                                      bits);
}

#endif
