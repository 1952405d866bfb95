// Tracks and clips: a track holds its component's clips on the time line, its mute, solo and
// record-arm flags and the clip being recorded; a clip places a stretch of a shared medium on the
// time line. Tracks play their clips before the engine renders a segment and record after.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "components/media/sequencer/SeqMedia.h"
#include "engine/Sequencer.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CMidiMessage;
class CPrimitiveSymbol;
class CSeqTrackBase;
struct CSeqClipImage;

class CSeqClip {
 public:
  explicit CSeqClip(CSeqTrackBase* track, int kind);
  virtual ~CSeqClip();
  CSeqClip(const CSeqClip&) = delete;
  CSeqClip& operator=(const CSeqClip&) = delete;

  void Write(CArchive& ar);
  void Read(CArchive& ar, int version);
  CSeqClip* Clone() const;

  int GetKind() const { return m_kind; }
  bool HasNoMedia() const { return m_media == nullptr; }
  CSeqSharedMedia* GetMedia() const { return m_media; }
  // Joins `media` as one of its owners after leaving the old one.
  void AttachMedia(CSeqSharedMedia* media);
  // Leaves the medium; the medium goes with its last owner.
  void DetachMedia();
  CSequencer* GetSequencer() const;
  CSeqOwnerItemList* GetMediaTable() const;

  double GetOffset() const { return m_offset; }
  bool SetOffset(double beats);
  SeqLength GetMediaLength() const;
  bool IsRecording() const { return m_recording; }
  bool SetRecording(bool recording);
  double GetStart() const { return m_start; }
  double GetLengthInBeats(double spb) const;
  double GetLengthInSamples(double spb) const;
  bool SetStart(double beats, int mode);
  bool SetLengthInBeats(double value, double spb);
  bool SetLengthInSamples(double value, double spb);

  // Playback and recording helpers (see the track kinds).
  void AddFloatPoint(double time, float value);
  bool AddMidiEvent(double time, const CMidiMessage& message);
  void AppendRecordedAudio(ISeqIO* io, const SeqBlockInfo& info, const SeqSegment& segment);
  void PlayWave(ISeqIO* io, const SeqBlockInfo& info, const SeqSegment& segment);
  void CollectMidiEvents(const SeqBlockInfo& info, const SeqSegment& segment, std::vector<const CMidiMessage*>& list);
  bool FloatValueAt(const SeqBlockInfo& info, const SeqSegment& segment, float* value);

  // The image of its content that drawing caches (SeqDrawing.h).
  CSeqClipImage& ImageCache();

  CSeqTrackBase* m_track;
  CString m_name;
  bool m_selected = false;
  int m_colourIndex = 8;

 private:
  double SamplesPerBeat(double spb) const;
  // The clip's window in a segment, in beats: false when it does not overlap.
  void Window(const SeqBlockInfo& info, const SeqSegment& segment, double* clipEnd, double* from, double* to) const;

  int m_kind;
  CSeqSharedMedia* m_media = nullptr;
  double m_offset = 0.0;
  bool m_recording = false;
  double m_start = 0.0;
  SeqLength m_length;
  std::unique_ptr<CSeqClipImage> m_image;
};

// The clips and flags shared by the three track kinds.
class CSeqTrackBase : public CSeqTrack {
 public:
  enum Flag { kFlagFirst = 0, kFlagMute = 1, kFlagSolo = 2, kFlagArm = 3 };

  explicit CSeqTrackBase(ISeqIO* io) : m_io(io) {}
  ~CSeqTrackBase() override;

  void Write(CArchive& ar) override;
  void Read(CArchive& ar, int version) override;
  bool IsSoloed() const override { return m_flags[kFlagSolo] != 0; }
  void OnPlayStateChanged(bool playing) override;
  void PrepareSegment(const SeqBlockInfo&, const SeqSegment&) override {}
  void ProcessSegment(const SeqBlockInfo&, const SeqSegment&) override {}

  int32_t GetFlags() const;
  bool SetFlags(const uint8_t flags[4]);
  bool SetFlag(Flag flag, bool on);
  bool IsAudible() const;
  // The sequencer window's current track is this one.
  bool IsSelected() const;
  bool IsRecording() const;
  void AddClip(CSeqClip* clip);
  void RemoveClip(CSeqClip* clip);
  void SortClips();
  CSeqClip* CreateClip(int kind);
  void FinishRecording();
  const std::vector<CSeqClip*>& GetClips() const { return m_clips; }
  CSeqClip* GetRecordingClip() const { return m_recordingClip; }
  ISeqIO* GetIO() const { return m_io; }
  CSequencer* GetSequencer() const { return m_io ? m_io->GetSequencer() : nullptr; }

  // The preset parameters record their value; the MIDI track component records its messages.
  void RecordValue(float value);
  bool RecordMidi(const CMidiMessage& message);

  float m_value = 1.0f;

 protected:
  virtual void OnFlagsChanged(const uint8_t old[4]);
  void StartRecording(double position);

  ISeqIO* m_io;
  uint8_t m_flags[4] = {1, 0, 0, 0};
  std::vector<CSeqClip*> m_clips;  // owned, sorted by start
  CSeqClip* m_recordingClip = nullptr;  // owned until it joins the clips
};

class CSeqTrackMidi : public CSeqTrackBase {
 public:
  using CSeqTrackBase::CSeqTrackBase;
  int GetKind() const override { return 1; }
  void OnPlayStateChanged(bool playing) override;
  void PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) override;
  void ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) override;

 protected:
  void OnFlagsChanged(const uint8_t old[4]) override;

 private:
  std::vector<const CMidiMessage*> m_events;
};

class CSeqTrackStream : public CSeqTrackBase {
 public:
  using CSeqTrackBase::CSeqTrackBase;
  int GetKind() const override { return 0; }
  void PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) override;
  void ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) override;
};

class CSeqTrackPresetFloat : public CSeqTrackBase {
 public:
  using CSeqTrackBase::CSeqTrackBase;
  int GetKind() const override { return 2; }
  void PrepareSegment(const SeqBlockInfo& info, const SeqSegment& segment) override;
  void ProcessSegment(const SeqBlockInfo& info, const SeqSegment& segment) override;
};

// The label rectangle of a track component at `position`: above its body, as wide as the body
// less one grid unit (6 without a symbol).
Gdiplus::RectF TrackLabelRect(const CPrimitiveSymbol* symbol, Gdiplus::PointF position);

// Makes the sequencer's media of these kinds (installed once at start-up).
void InstallSeqMedia();
