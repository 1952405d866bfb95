// CInstVlcAudioStreamIn (TypeIds::VlcAudioStreamIn), 32-bit build: plays the media of input 0
// through libvlc (components/x86only/VlcLibrary.h) and feeds its sound into the schematic as two
// Mono streams, left and right, with the play state (0 stopped, 1 playing, 2 paused) and the
// position in percent on its value outputs.
//
// Inputs: 0 the media (a file path or a location, trimmed), 1 start (a running playback starts
// again), 2 pause toggle, 3 stop, 4 the ring's length in seconds (read only when linked; 1 second
// unlinked, at least 0.25 seconds and never below 11025 frames).
//
// libvlc decodes and resamples the media into signed 16-bit samples at the engine's rate (its
// stream output transcodes into the component's callbacks) on its own thread, which writes them
// into a stereo ring; once per audio block the engine has the component copy the next block
// from the ring into a flat two-channel block buffer (8192 frames per channel; the engine hands
// buffered inputs blocks of at most that many frames), which the component's compiled code
// reads sample by sample. Ring and indexes change hands under the component's mutex on both
// threads. The writer and the reader each jump to half a ring from the other whenever their
// distance leaves the band from a quarter to three quarters of the ring, so delivery drift
// never needs resampling; samples read are zeroed, so a ring that is not refilled plays silence.
// A packet of another sample size or rate than 16 bits at the engine's rate is dropped; a
// source of more than two channels gives its first two.
//
// The libvlc thread's news (the first packet of a start, every packet, the player's state
// changes) reach the UI thread as sync events, where the state and position outputs are
// refreshed and sent when they change. Stop (also on unregistering and destruction) stops and
// releases the player; the state becomes 0 and the position 100, both sent.
//
// The 64-bit build's form of the kind is inert (components/devices/InertKinds.h).
#pragma once

#if defined(__i386__)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "components/stream/InstStreamBase.h"
#include "components/x86only/VlcLibrary.h"
#include "engine/StreamEndPoint.h"
#include "model/InstSync.h"

class CVlcSyncRelay;

class CInstVlcAudioStreamIn : public CInstStreamBase, public IBufferedInput {
 public:
  static constexpr int kBlockFrames = IBufferedInput::kMaxBlockFrames;
  static constexpr int kMinRingFrames = 11025;

  CInstVlcAudioStreamIn(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstVlcAudioStreamIn() override;
  static CString CodeText();

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  bool IsInputLinked(int) override { return false; }
  int R2L_GetInt(DWORD, WORD outIndex) override { return outIndex == 2 ? m_state : 0; }
  float R2L_GetFloat(DWORD, WORD outIndex) override { return outIndex == 3 ? m_position : 0.0f; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // --- IBufferedInput (audio thread) ---
  void OnBlockStart(int count) override;

  // The UI thread: the libvlc thread's news.
  void OnVlcEvent(int type);

  // The libvlc output thread: the block lent to libvlc for a packet, and one decoded packet of
  // interleaved signed 16-bit samples (the stream output's callbacks, `data` the component).
  static void VlcPrerender(void* data, uint8_t** buffer, size_t size);
  static void VlcPostrender(void* data, uint8_t* buffer, unsigned channels, unsigned rate, unsigned frames,
                            unsigned bits, size_t size, int64_t pts);
  void Receive(const short* samples, unsigned channels, unsigned rate, unsigned frames, unsigned bits);

  // Inspection.
  int GetRingLength() const { return m_ringLength; }

 private:
  void Start();
  // Stops and releases the player; with `send` the state and position outputs tell it.
  void Stop(bool send = true);
  void UpdateState();
  void SendIfChanged(int state, float position, DWORD triggerId);
  void Recentre(int& moved, int other) const;

  std::unique_ptr<CVlcSyncRelay> m_relay;
  std::mutex m_mutex;  // the ring, its length and both indexes
  alignas(16) float m_block[2 * kBlockFrames] = {};
  int m_counter = 0;
  const wb::vlc::Api* m_api = nullptr;
  libvlc_media_player_t* m_player = nullptr;
  int m_state = 0;
  float m_position = 0.0f;
  bool m_started = false;
  int m_ringLength = 0;
  std::vector<float> m_ring;
  int m_writeIndex = 0;
  int m_readIndex = 0;
  std::vector<BYTE> m_prerender;
  bool m_firstPacket = true;
};

#endif
