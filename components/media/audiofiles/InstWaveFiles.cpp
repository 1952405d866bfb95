// The wave file components.
#include "components/media/audiofiles/InstWaveFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "components/generic/StoredPaths.h"
#include "components/media/audiofiles/AudioFile.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "util/Folders.h"

namespace {

// Beyond any wave a schematic keeps: a saved count or length past these is a damaged record.
constexpr int kMaxSavedEntries = 1 << 20;
// At this cap a record holds 268,435,456 values, or 1,073,741,824 bytes, so `n * 4` still fits the
// int that a block takes as its length.
constexpr int kMaxSavedValues = 1 << 28;
// The most values a block can span (its length in bytes is an int).
constexpr DWORD kMaxBlockValues = INT_MAX / 4;

// An output that does not exist is passed over, so callers can fire a fixed range of outputs
// without checking each one.
void Send(CInst& component, int output, DWORD triggerId) {
  if (CConnectorOut* out = component.GetOutput(output)) out->SendTrigger(triggerId);
}

float* NewBuffer(size_t values) { return AudioFile::AllocateBuffer(values); }

// A block of `values` floats over `buffer` (which it does not own).
wb::OwnedMemBlock BlockOver(float* buffer, int values, int kind) {
  // The length is given in bytes, so `values` must not exceed kMaxBlockValues: 536,870,911 values
  // make 2,147,483,644 bytes, the last multiple of four an int can hold. The buffer travels beside
  // the block because both have to be released, the block first.
  return {new CMemBlock(buffer, values * 4, kind), buffer};
}

// A file read whole: its values, rate and channel count; `values` null when nothing was read.
struct ReadFile {
  float* values = nullptr;
  DWORD count = 0;
  int rate = 0;
  int channels = 0;
};

// Reads the whole file of an open reader and closes it.
ReadFile ReadWhole(AudioFile::CAbstractAudioFileReader& reader) {
  ReadFile file;
  // Rate and channels are taken before Close, because a closed PCM reader answers 0 channels and a
  // rate of 44100 whatever the file held.
  file.rate = reader.GetSampleRate();
  file.channels = reader.GetChannelCount();
  // The largest DWORD as the limit asks for the whole rest of the file.
  file.count = reader.ReadAll(&file.values, 0xFFFFFFFF);
  reader.Close();
  // A block's length is an int of bytes: a file of more values is refused, not truncated.
  if (file.values && (file.count == 0 || file.count > kMaxBlockValues)) {
    AudioFile::FreeBuffer(file.values);
    // A null `values` is the one sign of failure that the callers test, so a refused file has to
    // look the same as an unreadable one.
    file.values = nullptr;
  }
  if (!file.values) file.count = 0;
  return file;
}

// When no reader accepts the file the result is a default ReadFile, whose null `values` tells the
// caller that nothing was read.
ReadFile ReadWhole(const CString& path) {
  std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::CreateReader(path);
  return reader ? ReadWhole(*reader) : ReadFile();
}

// Reads n floats of a record into a new buffer; throws on a damaged length or a short record.
float* ReadValues(CArchive& ar, int n, const char* what) {
  // The length comes straight from the record, so it is checked before it sizes an allocation; a
  // negative one would turn into a huge size_t.
  if (n < 0 || n > kMaxSavedValues)
    throw std::runtime_error(FormatString("Schematic Load: damaged %s length (%d)", what, n).str());
  float* buffer = NewBuffer(static_cast<size_t>(n));
  if (!buffer) throw std::runtime_error(FormatString("Schematic Load: no memory for a %s", what).str());
  const UINT bytes = static_cast<UINT>(n) * 4;
  if (ar.Read(buffer, bytes) != bytes) {
    // Nothing owns the buffer yet, so it must be freed before the exception leaves; on success it
    // belongs to the caller.
    AudioFile::FreeBuffer(buffer);
    throw std::runtime_error(FormatString("Schematic Load: a %s ends early", what).str());
  }
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CInstWaveLoad

CInstWaveLoad::CInstWaveLoad(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  QueueForAfterLoad();
}

CInstWaveLoad::~CInstWaveLoad() { wb::DestroyMemBlock(m_current); }

// Inputs 0 and 3 do nothing on their own trigger. LoadFile pulls the path and the channel
// selection from them while it runs.
void CInstWaveLoad::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 1) LoadFile(triggerId);
  else if (inIndex == 2) Clear(triggerId);
}

// Each status goes out under a fresh id, so the Loading message and the final one of the same load
// do not share an id.
void CInstWaveLoad::FireStatus() { Send(*this, 4, NewTriggerId()); }

// The three layout fields are set before the outputs fire, since a receiver may pull them through
// R2L_GetInt during its trigger. The status is not touched here: LoadFile sets Loaded afterwards,
// so output 4 still reads Loading while outputs 0 to 3 are announced.
void CInstWaveLoad::Replace(wb::OwnedMemBlock next, int rate, int channels, int values, DWORD triggerId) {
  m_sampleRate = rate;
  m_channels = channels;
  m_valueCount = values;
  wb::ReplaceMemBlock(m_current, next, [&] {
    for (int output = 0; output <= 3; ++output) Send(*this, output, triggerId);
  });
}

// Opens the file, reads it whole, reduces it to one channel if input 3 asks for that, and hands
// the buffer to Replace. The failure paths change only m_status, which is why the earlier block
// and its layout survive a failed load.
void CInstWaveLoad::LoadFile(DWORD triggerId) {
  const CString path = wb::ResolveStoredPath(*this, InString(0, triggerId));
  ReadFile file;
  if (std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::CreateReader(path)) {
    // Loading is announced after the file has opened but before the read, which runs to its end
    // inside this call.
    m_status = Loading;
    FireStatus();
    file = ReadWhole(*reader);
    if (!file.values) m_status = NothingRead;
  } else {
    m_status = NotOpened;
  }
  if (file.values) {
    const int c = file.channels;
    const int selection = InInt(3, triggerId);
    // A selection beyond the channel count falls through to the whole file: 3 on a stereo file
    // loads both channels, 2 loads the second one and -1 loads their mean. A mono file ignores the
    // selection.
    if (c > 1 && selection != 0 && selection <= c) {
      // One channel (counted from 1) or, for a negative selection, the mean of all of them.
      const DWORD frames = file.count / static_cast<DWORD>(c);
      float* mono = NewBuffer(frames);
      if (mono) {
        const float* in = file.values;
        if (selection > 0) {
          // Samples are interleaved, so with two channels and selection 2, frame 3 is read from
          // in[3 * 2 + 1], the eighth value.
          for (DWORD f = 0; f < frames; ++f) mono[f] = in[f * c + (selection - 1)];
        } else {
          for (DWORD f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int k = 0; k < c; ++k) sum += in[f * c + k];
            // Dividing by the channel count keeps the mean within the range of its inputs: 0.5 and
            // -0.1 give 0.2.
            mono[f] = sum / static_cast<float>(c);
          }
        }
      }
      // The interleaved buffer is done with whether or not the mono one could be allocated, so it
      // is freed ahead of that test.
      AudioFile::FreeBuffer(file.values);
      if (mono) {
        Replace(BlockOver(mono, static_cast<int>(frames), 1), file.rate, 1, static_cast<int>(frames), triggerId);
        m_status = Loaded;
      } else {
        // Running out of memory for the mono copy is reported like an unreadable file, and the
        // block already held stays current.
        m_status = NothingRead;
      }
    } else {
      const int values = static_cast<int>(file.count);
      // Without a selection no copy is made: the buffer from ReadAll becomes the block's memory,
      // so it must not be freed here.
      Replace(BlockOver(file.values, values, c), file.rate, c, values, triggerId);
      m_status = Loaded;
    }
  }
  // Every load attempt ends with the status output, whatever it came to.
  FireStatus();
}

// The members are emptied before the outputs fire, so a receiver that pulls during its trigger
// gets a null block and zeros. The old block stays alive in `old` until the last output has fired,
// and goes before the memory it points into.
void CInstWaveLoad::Clear(DWORD triggerId) {
  const wb::OwnedMemBlock old = m_current;
  m_current = wb::OwnedMemBlock();
  m_sampleRate = m_channels = m_valueCount = 0;
  for (int output = 0; output <= 3; ++output) Send(*this, output, triggerId);
  m_status = Empty;
  FireStatus();
  delete old.block;
  wb::FreeBlockMemory(old.memory);
}

void CInstWaveLoad::AfterLoad() { Send(*this, 0, NewTriggerId()); }

// Output 3 gives frames, not values: 88,200 values in 2 channels are 44,100 frames. The guard
// covers the cleared state and a record saved with no channels, where the division would fail.
int CInstWaveLoad::R2L_GetInt(DWORD, WORD outIndex) {
  switch (outIndex) {
    case 1: return m_sampleRate;
    case 2: return m_channels;
    case 3: return m_channels > 0 ? m_valueCount / m_channels : 0;
    case 4: return m_status;
    default: return 0;
  }
}

// A count of 0 stands for no block, yet the saved rate and channels are still taken over. A
// negative count is not caught by that branch and ends in the exception of ReadValues.
void CInstWaveLoad::LoadData(CArchive& ar, int) {
  int rate = 0, channels = 0, n = 0;
  ar >> rate >> channels >> n;
  if (n == 0) {
    wb::DestroyMemBlock(m_current);
    m_sampleRate = rate;
    m_channels = channels;
    m_valueCount = 0;
    m_status = Empty;
    return;
  }
  // The values are read before the current block is destroyed. ReadValues may throw, and then this
  // component still holds what it had.
  float* values = ReadValues(ar, n, "wave");
  wb::DestroyMemBlock(m_current);
  m_current = BlockOver(values, n, channels);
  m_sampleRate = rate;
  m_channels = channels;
  m_valueCount = n;
  m_status = Loaded;
}

// The fields must keep the order in which LoadData reads them. Without a block the count is
// written as 0 and no values follow.
void CInstWaveLoad::SaveData(CArchive& ar) {
  const int n = m_current.block ? m_valueCount : 0;
  ar << m_sampleRate << m_channels << n;
  if (n > 0) ar.Write(m_current.memory, static_cast<UINT>(n) * 4);
}

// ---------------------------------------------------------------------------------------------
// CInstWaveFileArray

CInstWaveFileArray::CInstWaveFileArray(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  QueueForAfterLoad();
}

CInstWaveFileArray::~CInstWaveFileArray() { Release(m_blocks, m_buffers); }

// Blocks are deleted before the buffers because they point into that memory without owning it.
// Both lists end up empty, so a list released once can be filled again.
void CInstWaveFileArray::Release(wb::MemBlockList& blocks, std::vector<void*>& buffers) {
  for (CMemBlock* block : blocks) delete block;
  for (void* buffer : buffers) wb::FreeBlockMemory(buffer);
  blocks.clear();
  buffers.clear();
}

void CInstWaveFileArray::Fire(int output, DWORD triggerId) { Send(*this, output, triggerId); }

// Inputs 0, 3 and 4 supply the count, the index and the path when another input triggers, and
// input 8 is asked during SaveData; their own triggers fall to the default case.
void CInstWaveFileArray::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case 1: SetCount(triggerId); break;
    case 2: ClearEntry(triggerId); break;
    case 5: LoadEntry(triggerId); break;
    case 6: SetMono(triggerId); break;
    case 7: ClearAll(triggerId); break;
    default: break;
  }
}

// A negative count is taken as 0. An unchanged count, or one above the limit that LoadData would
// refuse, returns without firing an output.
void CInstWaveFileArray::SetCount(DWORD triggerId) {
  const size_t count = static_cast<size_t>(std::max(0, InInt(0, triggerId)));
  if (count == m_blocks.size()) return;
  if (count > static_cast<size_t>(kMaxSavedEntries)) return;
  wb::MemBlockList droppedBlocks;
  std::vector<void*> droppedBuffers;
  if (count < m_blocks.size()) {
    // Shrinking the lists discards bare pointers without deleting anything, so the entries to be
    // cut are copied aside first and released after the outputs have fired.
    droppedBlocks.assign(m_blocks.begin() + count, m_blocks.end());
    droppedBuffers.assign(m_buffers.begin() + count, m_buffers.end());
  }
  // The four lists are resized together because one index addresses all of them; added entries
  // start with a null block and zeros.
  m_blocks.resize(count, nullptr);
  m_buffers.resize(count, nullptr);
  m_sampleRates.resize(count, 0);
  m_frameCounts.resize(count, 0);
  Fire(0, NewTriggerId());
  Fire(1, triggerId);
  Fire(2, triggerId);
  Release(droppedBlocks, droppedBuffers);
}

void CInstWaveFileArray::ClearEntry(DWORD triggerId) {
  const int i = InInt(3, triggerId);
  if (!ValidIndex(i)) return;
  // The single entry is wrapped in one-element lists so that Release can destroy it at the end in
  // its usual order.
  wb::MemBlockList oldBlock{m_blocks[i]};
  std::vector<void*> oldBuffer{m_buffers[i]};
  m_blocks[i] = nullptr;
  m_buffers[i] = nullptr;
  Fire(0, NewTriggerId());
  m_sampleRates[i] = 0;
  m_frameCounts[i] = 0;
  Fire(1, triggerId);
  Fire(2, triggerId);
  Release(oldBlock, oldBuffer);
}

// Loads one file into one entry, converting it to the list's layout when the channel counts
// differ. An invalid index, an unreadable file, an excessive length or a lack of memory returns
// before the entry is touched and without firing.
void CInstWaveFileArray::LoadEntry(DWORD triggerId) {
  const int i = InInt(3, triggerId);
  if (!ValidIndex(i)) return;
  const ReadFile file = ReadWhole(wb::ResolveStoredPath(*this, InString(4, triggerId)));
  if (!file.values) return;
  const int c = file.channels;
  const int layout = m_channels;
  float* values = file.values;
  DWORD frames = c > 0 ? file.count / static_cast<DWORD>(c) : 0;
  // The length test applies only to a conversion, since ReadWhole has already limited a file kept
  // as it is. For a stereo list it refuses more than 268,435,455 frames, whose doubled values
  // would overflow the block's byte length.
  if (c <= 0 || (c != layout && (frames == 0 || frames > kMaxBlockValues / static_cast<DWORD>(layout)))) {
    AudioFile::FreeBuffer(file.values);
    return;
  }
  if (c != layout) {
    values = NewBuffer(static_cast<size_t>(frames) * layout);
    if (!values) {
      AudioFile::FreeBuffer(file.values);
      return;
    }
    const float* in = file.values;
    if (layout == 2) {
      // A mono file on both sides; of more channels the first two.
      for (DWORD f = 0; f < frames; ++f) {
        values[2 * f] = in[f * c];
        // For a mono file both sides read the same value. With three channels, frame 2 takes in[6]
        // and in[7] and leaves out in[8].
        values[2 * f + 1] = in[f * c + (c == 1 ? 0 : 1)];
      }
    } else {
      const float scale = 1.0f / static_cast<float>(c);
      for (DWORD f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int k = 0; k < c; ++k) sum += in[f * c + k];
        values[f] = sum * scale;
      }
    }
    AudioFile::FreeBuffer(file.values);
  } else {
    frames = file.count / static_cast<DWORD>(layout);
  }
  wb::MemBlockList oldBlock{m_blocks[i]};
  std::vector<void*> oldBuffer{m_buffers[i]};
  // The length is rebuilt from whole frames, so a trailing partial frame stays outside the block:
  // 7 values in stereo make 3 frames and a block of 6 values.
  const int valueCount = static_cast<int>(frames) * layout;
  m_blocks[i] = new CMemBlock(values, valueCount * 4, layout);
  m_buffers[i] = values;
  m_sampleRates[i] = file.rate;
  m_frameCounts[i] = static_cast<int>(frames);
  Fire(0, triggerId);
  Fire(1, triggerId);
  Fire(2, triggerId);
  Release(oldBlock, oldBuffer);
}

// Converts the whole list by building a second pair of lists and swapping it in. A converted entry
// keeps its number of frames, so outputs 1 and 2 have nothing new to tell and only the blocks and
// the channel count are announced.
void CInstWaveFileArray::SetMono(DWORD triggerId) {
  CConnectorIn* input = GetInput(6);
  const bool mono = input && input->GetBoolean(triggerId);
  if (mono == (m_channels == 1)) return;
  const int layout = mono ? 1 : 2;
  wb::MemBlockList blocks(m_blocks.size(), nullptr);
  std::vector<void*> buffers(m_blocks.size(), nullptr);
  for (size_t k = 0; k < m_blocks.size(); ++k) {
    const CMemBlock* block = m_blocks[k];
    if (!block) continue;
    const float* in = static_cast<const float*>(block->GetData());
    const size_t values = static_cast<size_t>(block->GetLength()) / 4;
    const size_t made = mono ? values / 2 : values * 2;
    if (!mono && made > kMaxBlockValues) continue;  // too long to double: the entry becomes empty
    float* out = NewBuffer(made);
    // An entry whose buffer cannot be allocated keeps the null that the new lists were filled
    // with, and the loop goes on with the next one.
    if (!out) continue;
    if (mono) {
      // Left and right are averaged, so 0.5 and 0.25 become 0.375, and 882 stereo values shrink to
      // 441.
      for (size_t f = 0; f < made; ++f) out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
    } else {
      for (size_t v = 0; v < values; ++v) out[2 * v] = out[2 * v + 1] = in[v];
    }
    blocks[k] = new CMemBlock(out, static_cast<int>(made) * 4, layout);
    buffers[k] = out;
  }
  // After the swap the local lists hold the old blocks, which Release destroys once the outputs
  // have announced the new ones.
  m_blocks.swap(blocks);
  m_buffers.swap(buffers);
  // Set before firing, because output 3 answers with this field.
  m_channels = layout;
  Fire(0, triggerId);
  Fire(3, triggerId);
  Release(blocks, buffers);
}

// Empties the entries but keeps their number: the block lists are swapped for equally long lists
// of nulls and the rates and frame counts are zeroed in place.
void CInstWaveFileArray::ClearAll(DWORD triggerId) {
  wb::MemBlockList blocks(m_blocks.size(), nullptr);
  std::vector<void*> buffers(m_blocks.size(), nullptr);
  m_blocks.swap(blocks);
  m_buffers.swap(buffers);
  std::fill(m_sampleRates.begin(), m_sampleRates.end(), 0);
  std::fill(m_frameCounts.begin(), m_frameCounts.end(), 0);
  Fire(0, NewTriggerId());
  Fire(1, triggerId);
  Fire(2, triggerId);
  Release(blocks, buffers);
}

void CInstWaveFileArray::AfterLoad() { Fire(0, NewTriggerId()); }

wb::IntArray* CInstWaveFileArray::R2L_GetIntArray(DWORD, WORD outIndex) {
  if (outIndex == 1) return &m_sampleRates;
  if (outIndex == 2) return &m_frameCounts;
  return nullptr;
}

void CInstWaveFileArray::LoadData(CArchive& ar, int fileVersion) {
  // Unlike the single wave component, the old entries go before the record is read, so a damaged
  // record leaves this list empty.
  Release(m_blocks, m_buffers);
  m_sampleRates.clear();
  m_frameCounts.clear();
  int channels = 2;
  if (fileVersion >= 85) ar >> channels;
  int count = 0;
  ar >> count;
  if (count < 0 || count > kMaxSavedEntries)
    throw std::runtime_error(FormatString("Schematic Load: damaged wave file array count (%d)", count).str());
  // Every entry is mono or stereo; a damaged channel count is taken as the default, stereo.
  m_channels = channels == 1 ? 1 : 2;
  try {
    for (int k = 0; k < count; ++k) {
      int n = 0;
      ar >> n;
      float* values = n != 0 ? ReadValues(ar, n, "wave file array entry") : nullptr;
      m_blocks.push_back(values ? new CMemBlock(values, n * 4, m_channels) : nullptr);
      m_buffers.push_back(values);
      int rate = 0;
      // Records before version 88 carry no frame count, so it is worked out from the values: 1,000
      // values in 2 channels are 500 frames, with the rate left at 0. Newer records overwrite
      // both.
      int frames = channels > 0 ? n / channels : 0;
      if (fileVersion >= 88) ar >> rate >> frames;
      m_sampleRates.push_back(rate);
      m_frameCounts.push_back(frames);
    }
  } catch (...) {
    // An exception can arrive halfway through the list. The entries read so far are released and
    // all four lists emptied, so their lengths agree again before the error goes on to the caller.
    Release(m_blocks, m_buffers);
    m_sampleRates.clear();
    m_frameCounts.clear();
    throw;
  }
}

// When input 8 is true the samples are left out but the number of entries is kept: each is written
// with a zero length, rate and frame count. The shape of the record is the same either way, so
// LoadData needs no flag.
void CInstWaveFileArray::SaveData(CArchive& ar) {
  CConnectorIn* noSamples = GetInput(8);
  const bool withoutSamples = noSamples && noSamples->GetBoolean(NewTriggerId());
  ar << m_channels << static_cast<int>(m_blocks.size());
  for (size_t k = 0; k < m_blocks.size(); ++k) {
    const CMemBlock* block = m_blocks[k];
    const int n = block && !withoutSamples ? block->GetLength() / 4 : 0;
    ar << n;
    if (n > 0) ar.Write(block->GetData(), static_cast<UINT>(n) * 4);
    if (withoutSamples)
      ar << 0 << 0;
    else
      ar << m_sampleRates[k] << m_frameCounts[k];
  }
}

// ---------------------------------------------------------------------------------------------
// CInstWaveSave

void CInstWaveSave::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  Send(*this, WriteFile(triggerId) ? 0 : 1, NewTriggerId());
}

bool CInstWaveSave::WriteFile(DWORD triggerId) {
  CConnectorIn* blockIn = GetInput(0);
  CMemBlock* block = blockIn ? blockIn->R2L_GetMemArray(triggerId) : nullptr;
  if (!block || !block->GetData()) return false;
  const CString path = wb::NativePath(InString(2, triggerId));
  const CString folder = GetFolderOfPath(path);
  if (folder.IsEmpty()) return false;
  if (!FolderExists(folder)) CreateFolderPath(folder);
  // The outcome of the creation is judged by looking for the folder again, not by a return value.
  if (!FolderExists(folder)) return false;
  CString name = GetFileNameOfPath(path);
  SplitOffExtension(name);
  if (name.IsEmpty()) return false;
  const CString target = folder + "/" + name + ".wav";

  const int rate = InInt(3, triggerId);
  const CString text = InString(4, triggerId);
  // Text that matches none of the four names below, empty text included, leaves 16-bit integers.
  AudioFile::WaveSampleFormat format = AudioFile::Int16;
  if (text == "float32") format = AudioFile::Float32;
  else if (text == "int24") format = AudioFile::Int24;
  else if (text == "int32") format = AudioFile::Int32;
  else if (text == "int8") format = AudioFile::Int8;

  AudioFile::CWaveFileWriter writer;
  // The block's length is in bytes, while the writer counts values of four bytes. The block's kind
  // is passed on as the channel count.
  const DWORD values = static_cast<DWORD>(block->GetLength()) / 4;
  if (!writer.Open(target, format, rate, block->GetKind()) ||
      !writer.Write(static_cast<const float*>(block->GetData()), values)) {
    // Close is needed on this path as well: it ends the attempt, and after a failed write it drops
    // the temporary file and leaves an earlier file at the target as it was.
    writer.Close();
    return false;
  }
  // The file is in place only when Close put it there: a failed rename is a failure.
  return writer.Close();
}
