// Audio file readers and the WAV writer. A reader turns a file into interleaved 32-bit float
// values (one value is one sample of one channel): WAV (PCM 8, 16, 24 and 32 bits, IEEE float 32
// and 64 bits, also inside WAVE_FORMAT_EXTENSIBLE, whose sub-format decides), AIFF and AIFF-C
// (big- and little-endian PCM, float) and MP3 (through libmpg123). CreateReader picks the reader
// by the file's contents, never by its name. CWaveFileWriter writes interleaved float values as a
// RIFF/WAVE file in one of five sample formats, clamping what does not fit the integer formats.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/ReplacingFile.h"
#include "platform/WinTypes.h"

struct mpg123_handle_struct;

namespace AudioFile {

// A buffer handed out by ReadAll: memory-block memory (wb::AllocateBlockMemory: 16-byte aligned,
// sized in whole 16-byte units, zero-filled), so that it may become a block's memory as it is.
// The caller frees it with FreeBuffer.
float* AllocateBuffer(size_t values);
void FreeBuffer(float* buffer);

class CAbstractAudioFileReader {
 public:
  virtual ~CAbstractAudioFileReader() = default;
  virtual bool Open(const CString& path) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // Up to `count` values into `out`; fewer at the end of the data, 0 when closed.
  virtual DWORD Read(float* out, DWORD count) = 0;
  // At most `maxCount` of the remaining values in a new buffer (see AllocateBuffer) put in `*out`;
  // the number of values. When fewer arrive than the file promised, *out is null and 0 returned.
  virtual DWORD ReadAll(float** out, DWORD maxCount) = 0;
  virtual int GetChannelCount() const { return 2; }
  virtual int GetSampleRate() const { return 44100; }
};

// A reader of uncompressed samples that lie in one chunk of the file: the WAV and AIFF readers
// find the chunk and the sample layout, this reads and converts them.
class CPcmFileReader : public CAbstractAudioFileReader {
 public:
  ~CPcmFileReader() override { CPcmFileReader::Close(); }
  bool IsOpen() const override { return m_file != nullptr; }
  void Close() override;
  DWORD Read(float* out, DWORD count) override;
  DWORD ReadAll(float** out, DWORD maxCount) override;
  int GetChannelCount() const override { return m_file ? m_channels : 0; }
  int GetSampleRate() const override { return m_file && m_rate > 0 ? m_rate : 44100; }
  // The values not read yet.
  DWORD GetRemainingValues() const;
  // The values that the sample chunk's header promises. Reading stops where the file ends, so a
  // file cut short holds fewer (the values there at the start); a header that gives the largest
  // lengths (0x7FFFF000 and above: a file written to a pipe, its length unknown) promises only
  // what the file holds.
  DWORD GetPromisedValues() const;

 protected:
  enum class Encoding { Unsigned, Signed, Float };
  // Opens the file for reading (closing an earlier one); false when it cannot be opened. A
  // reader that opens resources opens a path that is no file as the product's "WAVE" resource of
  // that name, else its "WAV" resource.
  bool OpenFile(const CString& path);
  virtual bool OpensResources() const { return false; }
  // Reads `count` bytes at `offset`; false when the file holds fewer.
  bool ReadAt(long long offset, void* bytes, size_t count);
  long long FileSize() const { return m_fileSize; }
  // Checks the layout set by the subclass and seeks to the first sample; false when the layout
  // is not one this reader converts.
  bool StartData();

  FILE* m_file = nullptr;
  std::vector<BYTE> m_resourceCopy;  // the bytes m_file reads when it was opened from a resource
  long long m_fileSize = 0;
  int m_channels = 0;
  int m_rate = 0;
  // The bytes of one value in the file (its container); of an integer value the bytes that hold
  // it, the container's least significant ones (0 for all of them), and the bits of those that
  // count, their most significant ones (0 for all of them).
  int m_bytesPerSample = 0;
  int m_sampleBytes = 0;
  int m_validBits = 0;
  Encoding m_encoding = Encoding::Signed;
  bool m_bigEndian = false;
  long long m_dataOffset = 0;
  DWORD m_dataSize = 0;
  DWORD m_promisedDataSize = 0;  // what the header gives, before it is cut to the file's end
  DWORD m_bytesRead = 0;

 private:
  std::vector<BYTE> m_raw;
};

class CWaveFileReader : public CPcmFileReader {
 public:
  // False (and closed) for a missing file (and no resource of its name), a first chunk other than RIFF/WAVE, a missing or short
  // "fmt " chunk, a format other than PCM, IEEE float or an extensible one of those two, a sample
  // width it cannot convert or a missing "data" chunk.
  bool Open(const CString& path) override;
  // The format tag the samples are read by (the sub-format of an extensible file).
  int GetFormatTag() const { return m_formatTag; }

 protected:
  bool OpensResources() const override { return true; }

 private:
  int m_formatTag = 0;
};

class CAiffFileReader : public CPcmFileReader {
 public:
  // False (and closed) unless the file is a FORM of type AIFF or AIFC with a "COMM" chunk, an
  // "SSND" chunk and samples of a kind it converts (AIFF-C: "NONE", "sowt", "fl32", "fl64").
  bool Open(const CString& path) override;
};

class CMP3FileReader : public CAbstractAudioFileReader {
 public:
  ~CMP3FileReader() override { CMP3FileReader::Close(); }
  // False when the file cannot be opened or no MPEG audio frame can be decoded from its start.
  bool Open(const CString& path) override;
  bool IsOpen() const override { return m_handle != nullptr; }
  void Close() override;
  // Decoding errors end the values early; they never escape as exceptions.
  DWORD Read(float* out, DWORD count) override;
  // The whole rest of the stream (`maxCount` is not used); null and 0 when nothing decodes.
  DWORD ReadAll(float** out, DWORD maxCount) override;
  int GetChannelCount() const override { return m_channels > 0 ? m_channels : 2; }
  int GetSampleRate() const override { return m_rate > 0 ? m_rate : 44100; }

 private:
  mpg123_handle_struct* m_handle = nullptr;
  int m_channels = 0;
  long m_rate = 0;
  bool m_ended = false;
  std::vector<short> m_pcm;
  size_t m_pcmCount = 0;
  size_t m_pcmIndex = 0;
};

// A reader open on the file: WAV first, then AIFF, then MP3; null when none opens it.
std::unique_ptr<CAbstractAudioFileReader> CreateReader(const CString& path);

// A file cut short: true, with the frames its header promises and the frames it holds, when a
// WAV or AIFF reader that has read nothing yet finds fewer frames than promised; false for a
// whole file, or another kind of reader.
bool IsCutShort(const CAbstractAudioFileReader& reader, DWORD& promisedFrames, DWORD& heldFrames);

enum WaveSampleFormat { Int8 = 0, Int16 = 1, Int24 = 2, Int32 = 3, Float32 = 4 };

class CWaveFileWriter {
 public:
  virtual ~CWaveFileWriter() { Close(); }
  // Starts a file (a temporary one beside `path` until Close); false when it cannot be created or
  // the format code is unknown.
  bool Open(const CString& path, WaveSampleFormat format = Int16, int sampleRate = 44100, int channels = 2);
  bool IsOpen() const { return m_file.IsOpen(); }
  // errno of the file's last failure (to open, write or put it in place), 0 when none.
  int LastError() const { return m_file.LastError(); }
  // Appends interleaved values. Integer formats clamp to their range (1.0 in 16 bits is 32767);
  // false when no file is open, the count is 0 or writing fails (the file is then dropped at Close).
  bool Write(const float* values, DWORD count);
  // Writes the chunk sizes and puts the file in place of `path`; false when that fails or a write
  // failed before (the earlier file at `path`, if any, stays as it was).
  bool Close();

 private:
  CReplacingFile m_file;
  WaveSampleFormat m_format = Int16;
  int m_rate = 44100;
  int m_channels = 2;
  DWORD m_fmtSize = 16;
  unsigned long long m_dataBytes = 0;
  bool m_failed = false;
};

}  // namespace AudioFile
