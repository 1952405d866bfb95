// The sequencer: a musical time line (tempo, signature, play position, loop), the tracks of the
// sequenceable components in track order, and the table of media their clips share.
//
// Once per audio block the engine asks it to prepare the block (PrepareBlock, before the block
// renders) and to process it (ProcessBlock, after). Preparing cuts the block into segments at the
// loop end and lets every track play its clips for each segment; processing lets every track
// record for each segment, closes the block for every component and, while playing, advances the
// position and publishes it to the host transport values.
//
// The track list and the time line are guarded by one re-entrant lock; the block operations
// allocate nothing (the segments and the 1 MiB work buffer live here). The block calls come from
// the render calls, which the global engine mutex serialises. While the sequencer has no track and
// stands still, and nothing has changed since a block last took the lock, the blocks are cut from
// the time line that block saw and processed as the nothing they are, without the lock: every
// change counts itself under the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/HostTransport.h"
#include "platform/CString.h"
#include "platform/Mutex.h"

class CArchive;
class CSequencer;
class CSynth;
class CSeqSharedMedia;
class ISeqIO;
class CMidiMessage;

// A list of items that owns neither its owner nor its items (the media table: the sequencer and
// its media; a medium: its clips).
class CSeqOwnerItemList {
 public:
  explicit CSeqOwnerItemList(void* owner) : m_owner(owner) {}
  void* GetOwner() const { return m_owner; }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  void* GetItem(int index) const;
  int IndexOf(const void* item) const;
  void AddItem(void* item);  // appended when not yet present
  void RemoveItem(void* item);  // the first occurrence; the rest keep their order

 private:
  void* m_owner;
  std::vector<void*> m_items;
};

struct SeqBlockInfo {
  double sampleRate = 44100.0;
  bool playing = false;
  bool loopActive = false;
  double samplesPerBeat = 22050.0;
  int blockLength = 0;
  float* workBuffer = nullptr;  // 65536 frames of four f32 lanes
  uint64_t lastSegmentEnd = ~uint64_t{0};
  bool anySoloed = false;
};

struct SeqSegment {
  int length = 0;
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  int offset = 0;    // of the segment's first frame within the block
  double startBeats = 0.0;
  double endBeats = 0.0;
  bool jump = false;  // does not continue where the previous segment ended
};

// A track: the sequencer's view of one sequenceable component (its clips and flags). The kinds
// live with the sequenceable components.
class CSeqTrack {
 public:
  virtual ~CSeqTrack() = default;
  virtual void Write(CArchive& ar) = 0;
  virtual void Read(CArchive& ar, int version) = 0;
  virtual int GetKind() const = 0;
  virtual bool IsSoloed() const = 0;
  virtual void OnPlayStateChanged(bool playing) = 0;
  virtual void PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) = 0;
  virtual void ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) = 0;
};

// The part of a sequenceable component that the sequencer talks to; it owns the track.
class ISeqIO {
 public:
  ISeqIO(CSynth* synth, CSeqTrack* track) : m_seqSynth(synth), m_track(track) {}
  virtual ~ISeqIO();
  ISeqIO(const ISeqIO&) = delete;
  ISeqIO& operator=(const ISeqIO&) = delete;

  virtual bool IsNameEditable() const = 0;
  virtual CString GetName() const = 0;
  virtual void SetName(const CString& name) = 0;
  virtual void BeginBlock(const SeqBlockInfo&) {}
  virtual void EndBlock(const SeqBlockInfo&) {}
  virtual void MixIntoPlayback(const SeqBlockInfo&, int /*frameOffset*/, int /*frames*/, int /*lanes*/,
                               const float* /*source*/) {}
  virtual void AllNotesOff() {}
  virtual void PlayEvents(const SeqBlockInfo&, const std::vector<const CMidiMessage*>&) {}
  virtual const float* GetRecordBuffer(int* count) {
    if (count) *count = 0;
    return nullptr;
  }
  virtual float GetDisplayValue() { return 0.0f; }
  virtual bool SetAutomationValue(float) { return false; }

  CSequencer* GetSequencer() const;
  CSeqTrack* GetTrack() const { return m_track; }
  void AddToSequencer();
  void RemoveFromSequencer();
  void RefreshSequencerWindow();
  // The track record inside the component's own data: nothing while the engine writes or reads
  // an exported schematic.
  void SaveTrack(CArchive& ar, CSynth* synth);
  void LoadTrack(CArchive& ar, int version, CSynth* synth);

  int m_orderIndex = -1;  // the place in the track list that the saved record carries
  int m_removedAt = -1;   // the place it left when taken off the sequencer, to come back to
  CSynth* m_seqSynth;

 protected:
  CSeqTrack* m_track;  // owned
};

// The window that shows the tracks (one per sequencer at most). The sequencer tells it when a
// track goes and when the tracks need laying out again; tracks ask it which one is selected.
class ISeqWindow {
 public:
  virtual ~ISeqWindow() = default;
  // The window clears its current track when the engine is being destroyed or when the current
  // track is io's.
  virtual void ForgetSeqIO(ISeqIO* io) = 0;
  // Lays out both of its panes again (the track list or a track's name changed).
  virtual void RelayoutPanes() = 0;
  // The selected track, or null.
  virtual ISeqIO* GetCurrentTrack() const = 0;
  // The sequencer goes with its engine: the window lets go of it and of every track.
  virtual void OnSequencerDeleted() = 0;
};

// Makes the media of the three kinds (0 audio, 1 MIDI, 2 automation); the sequenceable
// components install it, so the engine stays free of their media.
using SeqMediaFactory = CSeqSharedMedia* (*)(int kind, CSeqOwnerItemList* table);
void SetSeqMediaFactory(SeqMediaFactory factory);

class CSequencer {
 public:
  static constexpr int kMaxSegments = 64;
  static constexpr int kWorkFrames = 65536;
  static constexpr int kMaxBlockFrames = 16384;  // where an audio track's capture wraps

  explicit CSequencer(CSynth* synth);
  ~CSequencer();
  CSequencer(const CSequencer&) = delete;
  CSequencer& operator=(const CSequencer&) = delete;

  void PrepareBlock(int frames);
  void ProcessBlock();
  bool SetSampleRate(double rate);

  double GetPositionInBeats();
  double GetSamplesPerBeat();
  double GetSecondsPerBeat();
  double GetSampleRate();
  bool IsPlaying();
  double GetTempo();
  uint64_t GetPosition();
  int GetBeatsPerBar();
  // The loop's start and end in beats; answers whether it is active (enabled, not empty, the
  // start mark before its end).
  bool GetLoopInBeats(double& start, double& end);

  // The transport: the host's (or a stand-in's) play state, position, tempo, signature and loop.
  // A stop tells every track (recordings finish).
  void SetPlaying(bool playing);
  void SetPosition(uint64_t samples);
  void SetTempo(double bpm);
  void SetTimeSignature(int numerator, int denominator);
  void SetLoop(bool enabled, uint64_t start, uint64_t end);
  // While it follows a plug-in's host nothing is published back to the host transport values.
  void SetFollowsHost(bool follows);

  // The host's block: a process call of `frames` frames starts; its transport is taken when the
  // first piece of the block renders (a block still open is closed first): the play state and
  // position, and of the tempo, the time signature and the cycle (the loop) those the transport
  // says are valid. The sequencer then
  // prepares before the block's first piece and processes after its last, at most
  // kMaxBlockFrames at once. The engine renders the host block in pieces (split at MIDI events):
  // BeginPiece prepares a block when none is open and answers how much of `wanted` may render
  // now; EndPiece counts it and processes the block once it is used up. Without a host block
  // each piece is a block of its own.
  void BeginHostBlock(const wb::CHostTransport& transport, int frames);
  int BeginPiece(int wanted);
  void EndPiece(int frames);
  // Whether a piece of `frames` would be a block of its own that repeats the last quiet block
  // to the bit (no host block open, nothing changed since): BeginPiece would answer `frames` and
  // prepare nothing. The caller then renders the piece and calls ProcessBlock, as EndPiece would.
  bool RepeatsQuietBlock(int frames) const {
    return m_openFrames == 0 && m_hostFramesLeft == 0 && !m_transportPending && m_quietRepeats &&
           frames == m_info.blockLength && frames > 0 && frames <= kMaxBlockFrames &&
           m_quietChanges == m_changes.load(std::memory_order_acquire);
  }

  // The window that shows the tracks, or null.
  void SetWindow(ISeqWindow* window);
  ISeqWindow* GetWindow();

  void AddTrack(ISeqIO* io);
  // Takes io out of the list; the window forgets it when it was its current track and is laid
  // out again.
  void RemoveTrack(ISeqIO* io);
  bool MoveTrack(ISeqIO* io, ISeqIO* before, bool refresh);
  void UpdateSoloState();
  // Lays the window out again, unless the engine is being destroyed.
  void RefreshTrackWindows(ISeqIO* io);
  std::vector<ISeqIO*> GetTracks();
  bool AnyTrackSoloed();

  CSeqSharedMedia* CreateSharedMedia(int kind);
  CSeqOwnerItemList& GetMediaTable() { return m_media; }
  CSynth* GetSynth() const { return m_synth; }
  CMutex& GetLock() { return m_lock; }

  // The current block's segments (valid between PrepareBlock and the next one).
  int GetSegmentCount() const { return m_segmentCount; }
  const SeqSegment& GetSegment(int index) const { return m_segments[index]; }
  const SeqBlockInfo& GetBlockInfo() const { return m_info; }

 private:
  // A copy of a field of the time line or the track list, read under the lock.
  template <class T>
  T ReadLocked(const T& field) {
    CSingleLock lock(&m_lock, TRUE);
    return field;
  }

  ISeqWindow* m_window = nullptr;
  CSynth* m_synth;
  std::vector<ISeqIO*> m_tracks;
  CSeqOwnerItemList m_media{this};
  CMutex m_lock;
  int m_sigNumerator = 4;
  int m_sigDenominator = 4;
  double m_tempo = 120.0;
  double m_sampleRate = 44100.0;
  uint64_t m_position = 0;
  uint64_t m_startMark = 0;
  uint64_t m_loopStart = 0;
  uint64_t m_loopEnd = 0;
  bool m_loopEnabled = true;
  bool m_playing = false;
  bool m_followsHost = false;
  void ApplyHostTransport(const wb::CHostTransport& t);

  // What cutting a block into segments reads of the time line.
  struct Timeline {
    double sampleRate = 44100.0;
    double samplesPerBeat = 22050.0;
    uint64_t position = 0;
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0;
    bool loopActive = false;
    bool playing = false;
  };
  Timeline CurrentTimeline() const;  // under the lock
  void CutBlock(const Timeline& t, int frames);
  // Called under the lock by every change of the time line, the play state or the track list.
  void Changed() { m_changes.fetch_add(1, std::memory_order_release); }
  static constexpr uint64_t kNotQuiet = ~uint64_t{0};
  std::atomic<uint64_t> m_changes{0};
  // Owned by the block calls: the count of changes when a block last found the sequencer quiet
  // (no track, standing still) under the lock, and the time line it saw then.
  uint64_t m_quietChanges = kNotQuiet;
  Timeline m_quietTimeline;
  bool m_quietRepeats = false;  // the next quiet block of the same length is the last one again

  wb::CHostTransport m_pendingTransport;
  bool m_transportPending = false;
  int64_t m_hostFramesLeft = 0;  // of the host block not yet prepared
  int m_openFrames = 0;          // of the prepared block not yet rendered
  SeqSegment m_segments[kMaxSegments];
  int m_segmentCount = 0;
  SeqBlockInfo m_info;
};
