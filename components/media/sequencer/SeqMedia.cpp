/*
 * Holds the content that sequencer clips share: audio samples, MIDI messages and automation
 * points, with their archive format, file import and file export. A medium registers itself in its
 * table when built, keeps a list of the clips using it, and reaches the sequencer through the
 * table when an export needs the tempo. Audio lives in blocks allocated on demand, and the frame
 * count is raised after the samples are in place, so the count marks what may be read. MIDI
 * lookups depend on entries being in time order. Reading from an archive replaces the old content
 * and throws on bad or short data.
 */
#include "components/media/sequencer/SeqMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "components/media/audiofiles/AudioFile.h"
#include "components/media/midi/MidiBuffer.h"
#include "components/media/sequencer/DlgSeqExportWave.h"
#include "components/media/midi/MidiFile.h"
#include "components/media/sequencer/SeqTrack.h"
#include "model/FileVersion.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ReplacingFile.h"
#include "util/Folders.h"

namespace {
constexpr uint32_t kMaxChannels = CSeqSharedWave::kMaxChannels;
// 1 << 20 is 1,048,576 bytes; a longer message length in an archive is refused before a buffer is
// sized for it.
constexpr int32_t kMaxMessageBytes = 1 << 20;
// Per thread, so a numbering opened on one thread is not seen by another.
thread_local CSeqMediaNumbering* t_numbering = nullptr;

void Refuse() { throw CArchiveException(CArchiveException::badSchema); }

// A file that could not be written (nor put in place): thrown with the system's reason, as the
// MIDI file's writer throws.
[[noreturn]] void ThrowNotWritten(const CString& path, int error) {
  throw CFileException(CFileException::CauseFromErrno(error), error, path);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// SeqLength

double SeqLength::InBeats(double spb) const {
  // spb is samples per beat: at 24000, a stored 48000 samples gives 2 beats. A tempo or rate that
  // is not yet known (spb of 0 or less) gives 0 instead of a division by zero.
  if (unit == kBeats) return value;
  return spb > 0 ? value / spb : 0.0;
}

double SeqLength::InSamples(double spb) const {
  if (unit == kSamples) return value;
  return spb > 0 ? value * spb : 0.0;
}

// Keeps the unit and converts the value into it, so a length in samples set to 2 beats at spb
// 24000 stores 48000. The result tells whether the stored number differs, by exact comparison.
bool SeqLength::SetFromBeats(double v, double spb) {
  const double stored = unit == kBeats ? v : (spb > 0 ? v * spb : 0.0);
  const bool changed = stored != value;
  value = stored;
  return changed;
}

bool SeqLength::SetFromSamples(double v, double spb) {
  const double stored = unit == kSamples ? v : (spb > 0 ? v / spb : 0.0);
  const bool changed = stored != value;
  value = stored;
  return changed;
}

// ---------------------------------------------------------------------------------------------
// CSeqSharedMedia

CSeqSharedMedia::CSeqSharedMedia(CSeqOwnerItemList* table) : m_table(table) {
  // Without a table the medium stands alone, and GetTableOwner then returns null.
  if (m_table) m_table->AddItem(this);
}

CSeqSharedMedia::~CSeqSharedMedia() {
  // The table is used here, so it must still exist when the medium is destroyed.
  if (m_table) m_table->RemoveItem(this);
}

void CSeqSharedMedia::Write(CArchive& ar) {
  // Name, then flag byte: the derived media write this header ahead of their own data, and Read
  // must take the fields in the same order.
  ar << m_name;
  ar << static_cast<BYTE>(m_flag ? 1 : 0);
}

void CSeqSharedMedia::Read(CArchive& ar, int) {
  BYTE flag = 0;
  ar >> m_name;
  ar >> flag;
  m_flag = flag != 0;
}

void CSeqSharedMedia::AddOwner(CSeqClip* clip) {
  // A clip is listed once however often it is added, so a single RemoveOwner drops it.
  if (std::find(m_owners.begin(), m_owners.end(), clip) == m_owners.end()) m_owners.push_back(clip);
}

void CSeqSharedMedia::RemoveOwner(CSeqClip* clip) {
  const auto it = std::find(m_owners.begin(), m_owners.end(), clip);
  if (it != m_owners.end()) m_owners.erase(it);
}

CSequencer* CSeqSharedMedia::GetTableOwner() const {
  // The cast is unchecked: the table's owner has to be a CSequencer.
  return m_table ? static_cast<CSequencer*>(m_table->GetOwner()) : nullptr;
}

CSeqSharedMedia* CreateSeqMedia(int kind, CSeqOwnerItemList* table) {
  switch (kind) {
    case 0: return new CSeqSharedWave(table);
    case 1: return new CSeqSharedMidi(table);
    case 2: return new CSeqSharedFloat(table);
    // An unknown kind gives null, which the caller has to handle.
    default: return nullptr;
  }
}

// Numberings nest: the constructor remembers the one in force and the destructor puts it back.
// They must therefore end in reverse order on the thread that made them, as local variables do.
CSeqMediaNumbering::CSeqMediaNumbering() : m_previous(t_numbering) { t_numbering = this; }
CSeqMediaNumbering::~CSeqMediaNumbering() { t_numbering = m_previous; }
CSeqMediaNumbering* CSeqMediaNumbering::Current() { return t_numbering; }

// ---------------------------------------------------------------------------------------------
// Audio

CSeqSharedWave::CSeqSharedWave(CSeqOwnerItemList* table)
    : CSeqSharedMedia(table), m_blocks(new std::atomic<float*>[kMaxBlocks]) {
  // Block and Clear take a null pointer to mean "not allocated", so the slots need a definite null
  // first. Relaxed order is enough because no other thread can know the object yet.
  for (uint32_t i = 0; i < kMaxBlocks; ++i) m_blocks[i].store(nullptr, std::memory_order_relaxed);
}

CSeqSharedWave::~CSeqSharedWave() { Clear(); }

// Returns the block, allocating it zeroed on first use. Its size comes from the current channel
// count, so the format must be set before the first block and stay unchanged while blocks exist.
// The check and the store are separate steps, which allows for one writing thread.
float* CSeqSharedWave::Block(uint32_t index) {
  float* block = m_blocks[index].load(std::memory_order_acquire);
  if (!block) {
    // The low 16 bits of m_channels are the channel count; at least 1 is used so the size is not
    // zero.
    const size_t bytes = size_t{kBlockFrames} * std::max<uint32_t>(m_channels & 0xFFFF, 1) * sizeof(float);
    block = static_cast<float*>(std::aligned_alloc(16, bytes));
    if (!block) throw CMemoryException();
    std::memset(block, 0, bytes);
    // Release order makes the zeroed memory visible to a reader that loads the pointer with
    // acquire in Frame.
    m_blocks[index].store(block, std::memory_order_release);
  }
  return block;
}

void CSeqSharedWave::SetFormat(uint32_t channels, int sampleRate) {
  // Existing blocks were sized for the old channel count, so they must go before it changes.
  Clear();
  m_channels = std::min(channels, kMaxChannels);
  m_sampleRate = sampleRate;
}

void CSeqSharedWave::Clear() {
  // The count drops first, so later Frame calls return null. Pointers that Frame gave out earlier
  // are invalid once the blocks are freed.
  m_frameCount.store(0, std::memory_order_release);
  for (uint32_t i = 0; i < kMaxBlocks; ++i) std::free(m_blocks[i].exchange(nullptr));
  m_channels = 0;
  m_sampleRate = 0;
}

bool CSeqSharedWave::AppendFrames(const float* source, uint32_t frames, uint32_t stride) {
  const uint32_t count = GetFrameCount();
  // Summed in 64 bits so that a large frame count cannot wrap past the capacity check. A refused
  // append stores nothing.
  if (uint64_t{count} + frames > uint64_t{kMaxBlocks} * kBlockFrames) return false;
  const uint32_t channels = m_channels & 0xFFFF;
  // `stride` is the number of floats per source frame. Surplus source channels are skipped, and
  // missing ones keep the block's zeros: a source of stride 1 fills channel 0 of a stereo medium
  // and leaves channel 1 silent.
  const uint32_t copy = std::min(channels, stride);
  for (uint32_t i = 0; i < frames; ++i) {
    // Samples are interleaved within a block: frame kBlockFrames + 5 lies in block 1, at float 5 *
    // channels.
    const uint32_t k = count + i;
    float* frame = Block(k / kBlockFrames) + size_t{k % kBlockFrames} * channels;
    std::memcpy(frame, source + size_t{stride} * i, copy * sizeof(float));
  }
  // Published after the copying, so a reader going by the count does not reach frames still being
  // filled.
  m_frameCount.store(count + frames, std::memory_order_release);
  return true;
}

const float* CSeqSharedWave::Frame(uint32_t frame) const {
  // The pointer returned below covers one frame for certain; the next frame may lie in another
  // block, so callers must not run on past a block's end.
  if (frame >= GetFrameCount()) return nullptr;
  const float* block = m_blocks[frame / kBlockFrames].load(std::memory_order_acquire);
  return block ? block + size_t{frame % kBlockFrames} * (m_channels & 0xFFFF) : nullptr;
}

float CSeqSharedWave::Sample(uint32_t frame, uint32_t channel) const {
  const float* f = Frame(frame);
  // A frame or channel outside the medium reads as silence, which ExportChannels relies on for
  // channel numbers the medium lacks.
  return f && channel < (m_channels & 0xFFFF) ? f[channel] : 0.0f;
}

SeqLength CSeqSharedWave::GetLength() const { return SeqLength{SeqLength::kSamples, double(GetFrameCount())}; }

void CSeqSharedWave::Write(CArchive& ar) {
  CSeqSharedMedia::Write(ar);
  const uint32_t frames = GetFrameCount();
  const uint32_t channels = m_channels & 0xFFFF;
  // m_channels is stored whole, while the sample data is sized by its low 16 bits; Read makes the
  // same distinction.
  ar << static_cast<int32_t>(frames) << static_cast<int32_t>(m_channels) << static_cast<int32_t>(m_sampleRate);
  for (uint32_t done = 0; done < frames;) {
    // Goes block by block, the last one cut to the frames left: two and a half blocks of audio are
    // written as full, full and half.
    const uint32_t n = std::min(frames - done, kBlockFrames);
    ar.Write(m_blocks[done / kBlockFrames].load(), n * channels * sizeof(float));
    done += n;
  }
}

void CSeqSharedWave::Read(CArchive& ar, int version) {
  CSeqSharedMedia::Read(ar, version);
  Clear();
  int32_t frames = 0, channels = 0, rate = 0;
  ar >> frames >> channels >> rate;
  // Counts the medium cannot hold are refused before anything is allocated; a count larger than
  // the bytes that follow fails at the first short block.
  if (frames < 0 || channels < 0 || static_cast<uint32_t>(channels & 0xFFFF) > kMaxChannels ||
      static_cast<uint64_t>(frames) > uint64_t{kMaxBlocks} * kBlockFrames || (frames > 0 && (channels & 0xFFFF) == 0))
    Refuse();
  m_channels = static_cast<uint32_t>(channels);
  m_sampleRate = rate;
  const uint32_t width = m_channels & 0xFFFF;
  for (uint32_t done = 0; done < static_cast<uint32_t>(frames);) {
    const uint32_t n = std::min(static_cast<uint32_t>(frames) - done, kBlockFrames);
    float* block = Block(done / kBlockFrames);
    if (ar.Read(block, n * width * sizeof(float)) != n * width * sizeof(float))
      throw CArchiveException(CArchiveException::endOfFile);
    done += n;
    // Raised after each complete block, so when the data runs short the blocks read before it
    // remain as content.
    m_frameCount.store(done, std::memory_order_release);
  }
}

bool CSeqSharedWave::Import(const CString& path) {
  std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::CreateReader(path);
  if (!reader) return false;
  const int rate = reader->GetSampleRate();
  const int channels = reader->GetChannelCount();
  if (rate <= 0 || channels <= 0 || static_cast<uint32_t>(channels) > kMaxChannels) return false;
  // The old content goes here, after the reader and its format were accepted; a file refused
  // earlier leaves the medium as it was.
  SetFormat(static_cast<uint32_t>(channels), rate);
  std::vector<float> buffer(size_t{kBlockFrames} * channels);
  for (;;) {
    const DWORD got = reader->Read(buffer.data(), static_cast<DWORD>(buffer.size()));
    // The reader counts single floats, not frames: 4096 floats of stereo are 2048 frames.
    const uint32_t frames = got / static_cast<uint32_t>(channels);
    if (frames > 0 && !AppendFrames(buffer.data(), frames, static_cast<uint32_t>(channels))) break;
    // A read that does not fill the buffer marks the end of the file.
    if (got < buffer.size()) break;
  }
  reader->Close();
  return GetFrameCount() > 0;
}

bool CSeqSharedWave::Export(const CString& path, double startBeats, double lengthBeats) {
  // Checked before the dialog opens, since ExportChannels could not convert beats without the
  // sequencer.
  if (!GetTableOwner()) return false;
  CDlgSeqExportWave dialog(static_cast<int>(m_channels & 0xFFFF));
  if (dialog.DoModal() != CDlgSeqExportWave::kOk) return false;
  return ExportChannels(path, startBeats, lengthBeats, dialog.GetSelectedChannels(), dialog.GetSampleFormat());
}

bool CSeqSharedWave::ExportChannels(const CString& path, double startBeats, double lengthBeats,
                                    const std::vector<int>& channels, int format) {
  // Writes a beat range of the chosen channels to a wave file. At 0.5 seconds per beat and 48000
  // Hz a beat is 24000 samples, so start 2 and length 4 give frames 48000 to 143999, cut at the
  // medium's end. False means there was nothing to write; a failed write throws.
  CSequencer* seq = GetTableOwner();
  if (!seq || channels.empty() || m_sampleRate <= 0) return false;
  // The range is converted with the medium's own rate.
  const double spb = seq->GetSecondsPerBeat() * m_sampleRate;
  const uint32_t frames = GetFrameCount();
  const double firstValue = std::max(0.0, startBeats * spb);
  // Compared as a double before the cast below, because converting a value too large for uint32_t
  // is undefined.
  if (firstValue >= frames) return false;
  const uint32_t first = static_cast<uint32_t>(firstValue);
  const uint32_t n = static_cast<uint32_t>(std::min<double>(frames - first, std::max(0.0, lengthBeats * spb)));
  if (n == 0) return false;
  std::vector<float> values;
  values.reserve(size_t{n} * channels.size());
  // Interleaves the channels in the order of the list, which need not be the medium's order.
  for (uint32_t i = 0; i < n; ++i)
    for (int c : channels) values.push_back(Sample(first + i, static_cast<uint32_t>(c)));
  AudioFile::CWaveFileWriter writer;
  const bool written =
      writer.Open(path, static_cast<AudioFile::WaveSampleFormat>(format), m_sampleRate, static_cast<int>(channels.size())) &&
      writer.Write(values.data(), static_cast<DWORD>(values.size()));
  // Close comes first in the test so that it runs even after a failed write, and its own failure
  // counts too.
  if (!writer.Close() || !written) ThrowNotWritten(path, writer.LastError());
  return true;
}

// ---------------------------------------------------------------------------------------------
// MIDI

CSeqSharedMidi::CSeqSharedMidi(CSeqOwnerItemList* table) : CSeqSharedMedia(table) {}
CSeqSharedMidi::~CSeqSharedMidi() { delete m_buffer; }

SeqLength CSeqSharedMidi::GetLength() const {
  return SeqLength{SeqLength::kBeats, m_buffer ? m_buffer->GetLength() : 0.0};
}

void CSeqSharedMidi::AddEvent(double time, const CMidiMessage& message) {
  // The buffer is made on the first event; until then a null buffer stands for an empty medium,
  // and the methods here test for it.
  if (!m_buffer) m_buffer = new CMidiBuffer();
  m_buffer->AddEntry(new CMidiBuffer::CEntry(time, new CMidiMessage(message)));
}

namespace {
// Appends the messages of the entries before `until` that `take` accepts; their count.
template <class Take>
int SeqMediaCollectBefore(const CMidiBuffer* buffer, double until, std::vector<const CMidiMessage*>& list, Take take) {
  if (!buffer) return 0;
  int n = 0;
  for (const CMidiBuffer::CEntry* e : buffer->GetEntries()) {
    // Stopping at the first late entry is right because the entries are in time order.
    if (e->m_time >= until) break;
    if (e->m_message && take(*e)) {
      // Adds to whatever the list already holds. The pointers refer to messages in the buffer, so
      // they are valid as long as those entries are.
      list.push_back(e->m_message);
      ++n;
    }
  }
  return n;
}
}  // namespace

int CSeqSharedMidi::CollectRange(double from, double to, std::vector<const CMidiMessage*>& list) const {
  // `from` is included and `to` is not, so with ranges 0 to 4 and 4 to 8 an event at 4 falls in
  // the second alone.
  return SeqMediaCollectBefore(m_buffer, to, list, [from](const CMidiBuffer::CEntry& e) { return e.m_time >= from; });
}

int CSeqSharedMidi::CollectSounding(double time, std::vector<const CMidiMessage*>& list) const {
  // Takes entries that start before `time` and whose partner comes at or after it: for a pair at 1
  // and 3, time 2 yields the message at 1.
  return SeqMediaCollectBefore(m_buffer, time, list, [time](const CMidiBuffer::CEntry& e) {
    return e.m_partner && e.m_partner->m_time >= time;
  });
}

int CSeqSharedMidi::CollectEnding(double time, std::vector<const CMidiMessage*>& list) const {
  if (!m_buffer) return 0;
  int n = 0;
  const auto& entries = m_buffer->GetEntries();
  // The mirror of CollectSounding: for a pair at 1 and 3, time 2 yields the message at 3. Walking
  // from the back lets it stop at the first entry before `time`, and lists the messages latest
  // first.
  for (auto it = entries.rbegin(); it != entries.rend() && (*it)->m_time >= time; ++it) {
    const CMidiBuffer::CEntry* e = *it;
    if (e->m_partner && e->m_partner->m_time < time && e->m_message) {
      list.push_back(e->m_message);
      ++n;
    }
  }
  return n;
}

void CSeqSharedMidi::Write(CArchive& ar) {
  CSeqSharedMedia::Write(ar);
  if (!m_buffer) {
    // Same layout as a filled buffer, a length and a count, so Read needs no special mark for an
    // empty one.
    ar << 0.0 << int32_t{0};
    return;
  }
  ar << m_buffer->GetLength() << static_cast<int32_t>(m_buffer->GetEntries().size());
  for (const CMidiBuffer::CEntry* e : m_buffer->GetEntries()) {
    ar << e->m_time;
    // An entry without a message is kept as a zero byte count, and Read restores it with a null
    // message.
    const int32_t count = e->m_message ? e->m_message->GetLength() : 0;
    ar << count;
    if (count > 0) ar.Write(e->m_message->GetData(), static_cast<UINT>(count));
  }
}

void CSeqSharedMidi::Read(CArchive& ar, int version) {
  CSeqSharedMedia::Read(ar, version);
  delete m_buffer;
  m_buffer = nullptr;
  double length = 0;
  uint32_t count = 0;
  ar >> length >> count;
  // Nothing stored leaves the buffer null; a length without entries still gets a buffer to hold
  // it. Written as a negation so that a NaN length also counts as none.
  if (count == 0 && !(length > 0)) return;
  m_buffer = new CMidiBuffer();
  m_buffer->SetLength(length);
  std::vector<BYTE> bytes;
  for (uint32_t i = 0; i < count; ++i) {  // entry by entry: a lying count fails on short data
    double time = 0;
    int32_t n = 0;
    ar >> time >> n;
    // Tested before the resize, so a corrupt size cannot ask for a huge allocation.
    if (n < 0 || n > kMaxMessageBytes) Refuse();
    CMidiMessage* message = nullptr;
    if (n > 0) {
      bytes.resize(static_cast<size_t>(n));
      if (ar.Read(bytes.data(), static_cast<UINT>(n)) != static_cast<UINT>(n))
        throw CArchiveException(CArchiveException::endOfFile);
      message = new CMidiMessage(bytes.data(), static_cast<DWORD>(n));
    }
    m_buffer->AddEntry(new CMidiBuffer::CEntry(time, message));
  }
}

bool CSeqSharedMidi::Import(const CString& path) {
  std::unique_ptr<CMidiFileData> file = ReadMidiFile(path);
  if (!file) return false;
  std::vector<const CMidiBuffer*> sources;
  for (const auto& track : file->m_tracks) sources.push_back(track.get());
  // The old events are dropped after the file was read successfully, so a failed import keeps
  // them.
  delete m_buffer;
  // Merges the file's tracks into one buffer, leaving out meta events (kind 0xFF) such as tempo
  // and end of track.
  m_buffer = new CMidiBuffer(sources, [](const CMidiBuffer::CEntry& e) {
    return !(e.m_message && e.m_message->GetKind() == 0xFF);
  });
  return true;
}

// Exports from beat `a` for `b` beats as two tracks, one with the tempo and one with the notes, at
// 96 ticks per beat.
bool CSeqSharedMidi::Export(const CString& path, double a, double b) {
  CSequencer* seq = GetTableOwner();
  if (!seq) return false;
  CMidiFileData file;
  file.m_format = 1;
  file.m_trackCount = 2;
  file.m_division = 96;
  file.m_beatsPerTick = 1.0 / 96.0;
  auto tempo = std::make_unique<CMidiBuffer>();
  // A tempo event holds microseconds per beat in three bytes, high byte first: 0.5 seconds is
  // 500000, or 07 A1 20.
  const uint32_t micros = static_cast<uint32_t>(seq->GetSecondsPerBeat() * 1000000.0);
  const BYTE setTempo[] = {0xFF, 0x51, 0x03, BYTE(micros >> 16), BYTE(micros >> 8), BYTE(micros)};
  const BYTE endOfTrack[] = {0xFF, 0x2F, 0x00};
  tempo->Insert(new CMidiBuffer::CEntry(0.0, new CMidiMessage(setTempo, sizeof setTempo)));
  tempo->Insert(new CMidiBuffer::CEntry(0.0, new CMidiMessage(endOfTrack, sizeof endOfTrack)));
  auto notes = std::make_unique<CMidiBuffer>();
  if (m_buffer) {
    for (const CMidiBuffer::CEntry* e : m_buffer->GetEntries()) {
      if (e->m_time >= a + b) break;
      if (!e->m_message) continue;
      if (e->m_time < a) {
        // A note begun before the range but still held at its start is moved to time 0: with a =
        // 4, a pair at 3 and 5 is written at 0 and 1.
        if (e->m_partner && e->m_partner->m_time >= a)
          notes->AddEntry(new CMidiBuffer::CEntry(0.0, new CMidiMessage(*e->m_message)));
      } else {
        notes->AddEntry(new CMidiBuffer::CEntry(e->m_time - a, new CMidiMessage(*e->m_message)));
      }
    }
  }
  // Ends notes whose closing entry lies beyond the range and was not copied. This has to precede
  // the end of track mark, which closes the track.
  notes->CloseOpenNotes(b);
  notes->Insert(new CMidiBuffer::CEntry(b, new CMidiMessage(endOfTrack, sizeof endOfTrack)));
  file.m_tracks.push_back(std::move(tempo));
  file.m_tracks.push_back(std::move(notes));
  return WriteMidiFile(path, file);
}

// ---------------------------------------------------------------------------------------------
// Automation

SeqLength CSeqSharedFloat::GetLength() const {
  return SeqLength{SeqLength::kBeats, m_points.empty() ? 0.0 : m_points.rbegin()->first};
}

void CSeqSharedFloat::AddPoint(double time, float value) { m_points.emplace(time, value); }

bool CSeqSharedFloat::ValueAt(double time, float* value) const {
  // The curve is stepped: the value is that of the last point at or before `time`. With points 0.2
  // at beat 1 and 0.8 at beat 3, beat 2 gives 0.2 and beat 3 gives 0.8; before beat 1 there is no
  // value and the result is false.
  auto it = m_points.upper_bound(time);
  if (it == m_points.begin()) return false;
  --it;
  if (value) *value = it->second;
  return true;
}

void CSeqSharedFloat::WritePoints(CArchive& ar, double a, double b) const {
  auto first = m_points.begin();
  double start = 0.0;
  // Times are written relative to `a` when it is positive: a = 4 and b = 4 store the points from 4
  // to 8 as 0 to 4, both ends included. With `b` at 0 or less the range runs to the last point.
  if (a > 0) {
    start = a;
    first = m_points.lower_bound(a);
  }
  auto last = b > 0 ? m_points.upper_bound(a + b) : m_points.end();
  int32_t count = 0;
  // Counted in a pass of its own because the count precedes the points in the archive.
  for (auto it = first; it != last && it != m_points.end(); ++it) ++count;
  ar << count;
  for (auto it = first; it != last && it != m_points.end(); ++it) ar << (it->first - start) << it->second;
}

void CSeqSharedFloat::ReadPoints(CArchive& ar) {
  // The old points go first, so a failure further on leaves just the points read up to then.
  Clear();
  int32_t count = 0;
  ar >> count;
  if (count < 0) Refuse();
  for (int32_t i = 0; i < count; ++i) {  // point by point: a lying count fails on short data
    double time = 0;
    float value = 0;
    ar >> time >> value;
    AddPoint(time, value);
  }
}

void CSeqSharedFloat::Write(CArchive& ar) {
  CSeqSharedMedia::Write(ar);
  // Negative bounds select the whole curve with its times unshifted.
  WritePoints(ar, -1, -1);
}

void CSeqSharedFloat::Read(CArchive& ar, int version) {
  CSeqSharedMedia::Read(ar, version);
  ReadPoints(ar);
}

bool CSeqSharedFloat::Export(const CString& path, double a, double b) {
  const CString folder = GetFolderOfPath(path);
  if (!folder.IsEmpty()) CreateFolderPath(folder);
  // Made whole in memory, then written beside its place and renamed into it.
  CMemFile memory(4096);
  CArchive ar(&memory, CArchive::store);
  // The file is this four-byte mark, the file version and the points; Import tests for the same
  // mark.
  ar.Write("WbAm", 4);
  ar << static_cast<WORD>(GetCurrentFileVersion());
  WritePoints(ar, a, b);
  // Closing flushes the archive's buffer, which must happen before the memory's data and length
  // are taken below.
  ar.Close();
  CReplacingFile out;
  // Commit is reached after a complete write, so a failure before it does not put a partial file
  // in place.
  if (!out.Open(path.str()) || !out.Write(memory.GetData(), static_cast<size_t>(memory.GetLength())) || !out.Commit())
    ThrowNotWritten(path, out.LastError());
  return true;
}

bool CSeqSharedFloat::Import(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return false;
  try {
    CArchive ar(&file, CArchive::load);
    char magic[4] = {};
    // Tested before ReadPoints clears the curve, so a file of another kind leaves the points
    // untouched.
    if (ar.Read(magic, 4) != 4 || std::memcmp(magic, "WbAm", 4) != 0) return false;
    WORD version = 0;
    // Read to get past it; the layout of the points does not depend on it.
    ar >> version;
    ReadPoints(ar);
    return true;
  } catch (CException&) {
    // Short or refused data is reported as false here, whereas Read lets the exception through.
    return false;
  }
}
