// The media the sequencer's clips share: audio frames, MIDI events and automation points. A
// medium lives as long as some clip owns it and sits in the sequencer's media table meanwhile.
//
// The audio thread appends recorded frames while the UI thread reads them: the frame blocks never
// move (the block list has a fixed room), and the frame count is published after the frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/Sequencer.h"
#include "platform/CString.h"

class CArchive;
class CMidiBuffer;
class CMidiMessage;
class CSeqClip;

struct SeqLength {
  enum Unit : int { kSamples = 0, kBeats = 1 };
  int unit = kBeats;
  double value = 0.0;
  double InBeats(double spb) const;
  double InSamples(double spb) const;
  bool SetFromBeats(double v, double spb);
  bool SetFromSamples(double v, double spb);
};

class CSeqSharedMedia {
 public:
  explicit CSeqSharedMedia(CSeqOwnerItemList* table);
  virtual ~CSeqSharedMedia();
  CSeqSharedMedia(const CSeqSharedMedia&) = delete;
  CSeqSharedMedia& operator=(const CSeqSharedMedia&) = delete;

  virtual int GetKind() const = 0;
  virtual void Write(CArchive& ar);
  virtual void Read(CArchive& ar, int version);
  virtual bool Import(const CString& path) = 0;
  // Writes the part of the medium in the window to a file (beside it, renamed into place when
  // whole); false when there is nothing to write (or a dialog was cancelled), a CFileException
  // with the system's reason when the file cannot be written.
  virtual bool Export(const CString& path, double startBeats, double lengthBeats) = 0;
  virtual SeqLength GetLength() const = 0;

  void AddOwner(CSeqClip* clip);
  void RemoveOwner(CSeqClip* clip);
  int GetOwnerCount() const { return static_cast<int>(m_owners.size()); }
  CSequencer* GetTableOwner() const;

  int m_index = -1;
  CString m_name;
  bool m_flag = true;

 protected:
  CSeqOwnerItemList* m_table;
  std::vector<CSeqClip*> m_owners;
};

class CSeqSharedWave : public CSeqSharedMedia {
 public:
  static constexpr uint32_t kBlockFrames = 65536;
  static constexpr uint32_t kMaxBlocks = 4096;
  static constexpr uint32_t kMaxChannels = 64;  // a medium of more channels is refused

  explicit CSeqSharedWave(CSeqOwnerItemList* table);
  ~CSeqSharedWave() override;
  int GetKind() const override { return 0; }
  void Write(CArchive& ar) override;
  void Read(CArchive& ar, int version) override;
  bool Import(const CString& path) override;
  // Writes the frames of the range (converted with the medium's own rate) of the channels the
  // export dialog selects; `channels` and `format` stand for the dialog's answer when given.
  bool Export(const CString& path, double startBeats, double lengthBeats) override;
  bool ExportChannels(const CString& path, double startBeats, double lengthBeats, const std::vector<int>& channels,
                      int format);
  SeqLength GetLength() const override;

  // Appends frames of `stride` values (min(channels, stride) of them copied); false when the
  // medium is full.
  bool AppendFrames(const float* source, uint32_t frames, uint32_t stride);
  void Clear();
  void SetFormat(uint32_t channels, int sampleRate);

  uint32_t GetFrameCount() const { return m_frameCount.load(std::memory_order_acquire); }
  uint32_t GetChannels() const { return m_channels; }
  int GetSampleRate() const { return m_sampleRate; }
  // Sample `channel` of frame `frame` (0 outside).
  float Sample(uint32_t frame, uint32_t channel) const;
  const float* Frame(uint32_t frame) const;

 private:
  float* Block(uint32_t index);
  std::unique_ptr<std::atomic<float*>[]> m_blocks;
  std::atomic<uint32_t> m_frameCount{0};
  uint32_t m_channels = 0;
  int m_sampleRate = 0;
};

class CSeqSharedMidi : public CSeqSharedMedia {
 public:
  explicit CSeqSharedMidi(CSeqOwnerItemList* table);
  ~CSeqSharedMidi() override;
  int GetKind() const override { return 1; }
  void Write(CArchive& ar) override;
  void Read(CArchive& ar, int version) override;
  bool Import(const CString& path) override;
  bool Export(const CString& path, double startBeats, double lengthBeats) override;
  SeqLength GetLength() const override;

  void AddEvent(double time, const CMidiMessage& message);
  int CollectRange(double from, double to, std::vector<const CMidiMessage*>& list) const;
  int CollectSounding(double time, std::vector<const CMidiMessage*>& list) const;
  int CollectEnding(double time, std::vector<const CMidiMessage*>& list) const;
  CMidiBuffer* GetBuffer() const { return m_buffer; }

 private:
  CMidiBuffer* m_buffer = nullptr;  // owned
};

class CSeqSharedFloat : public CSeqSharedMedia {
 public:
  explicit CSeqSharedFloat(CSeqOwnerItemList* table) : CSeqSharedMedia(table) {}
  int GetKind() const override { return 2; }
  void Write(CArchive& ar) override;
  void Read(CArchive& ar, int version) override;
  bool Import(const CString& path) override;
  bool Export(const CString& path, double startBeats, double lengthBeats) override;
  SeqLength GetLength() const override;

  void AddPoint(double time, float value);
  void Clear() { m_points.clear(); }
  bool ValueAt(double time, float* value) const;
  void WritePoints(CArchive& ar, double start, double length) const;
  void ReadPoints(CArchive& ar);
  const std::map<double, float>& GetPoints() const { return m_points; }

 private:
  std::map<double, float> m_points;
};

// A new medium of kind 0, 1 or 2 (null for any other) in `table` (which may be null).
CSeqSharedMedia* CreateSeqMedia(int kind, CSeqOwnerItemList* table);

// Numbers the media of one read or write: a clip whose medium is not numbered yet writes -2 and
// the medium's record at once; later clips of that medium write its number. Without a scope
// every clip carries its own copy of its medium.
class CSeqMediaNumbering {
 public:
  CSeqMediaNumbering();
  ~CSeqMediaNumbering();
  CSeqMediaNumbering(const CSeqMediaNumbering&) = delete;
  CSeqMediaNumbering& operator=(const CSeqMediaNumbering&) = delete;
  static CSeqMediaNumbering* Current();

  std::map<const CSeqSharedMedia*, int> m_written;
  std::vector<CSeqSharedMedia*> m_read;  // not owned: the clips own them

 private:
  CSeqMediaNumbering* m_previous;
};
