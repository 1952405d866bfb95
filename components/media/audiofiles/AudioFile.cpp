/*
 * Reads WAV, AIFF and MP3 files as float samples and writes WAV files. The two uncompressed
 * readers parse their chunks in Open, fill in shared layout fields (data offset, widths, encoding,
 * byte order) and leave the decoding to CPcmFileReader, whose Read moves forward from where
 * StartData put the file. MP3 goes through libmpg123 and a buffer of 16-bit values. CreateReader
 * tries the formats in turn. The writer starts with a header whose sizes are zero, appends
 * converted samples and fills in the sizes in Close, so a file is finished only once Close returns
 * true.
 */
#include "components/media/audiofiles/AudioFile.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "model/MemBlock.h"
#include "platform/Resources.h"

namespace AudioFile {

namespace {

// Each byte is widened before its shift: as a signed int, a top byte of 0x80 or more would
// overflow when shifted by 24.
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Be32(const BYTE* p) { return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]); }
WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

// The 80-bit IEEE extended number of an AIFF sample rate; 0 for what is no sensible rate.
double Extended(const BYTE* p) {
  const int exponent = ((p[0] & 0x7F) << 8) | p[1];
  unsigned long long mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
  if (exponent == 0 || exponent == 0x7FFF || mantissa == 0) return 0;
  // The mantissa is a 64-bit integer with its binary point after the top bit, hence the further
  // 63. For 44100 the exponent is 16398 and the mantissa 0xAC44 followed by 48 zero bits; scaling
  // by 2^-48 leaves 0xAC44, which is 44100.
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (p[0] & 0x80) ? -value : value;
}

// The GUID tail that every WAVE_FORMAT_EXTENSIBLE sub-format of a plain format tag shares.
const BYTE kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

// The buffers are memory-block memory, so that a wave component hands a buffer read from a file
// to a block as it is.
float* AllocateBuffer(size_t values) {
  // Without this test the multiplication below could wrap and yield a block far smaller than asked
  // for.
  if (values > SIZE_MAX / sizeof(float)) return nullptr;
  return static_cast<float*>(wb::AllocateBlockMemory(std::max<size_t>(1, values) * sizeof(float)));
}

void FreeBuffer(float* buffer) { wb::FreeBlockMemory(buffer); }

// ---- uncompressed readers

bool CPcmFileReader::OpenFile(const CString& path) {
  // Clears the fields of an earlier file, so one reader can open several files in turn.
  Close();
  CString trimmed = path;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return false;
  m_file = std::fopen(trimmed.GetString(), "rb");
  if (!m_file && OpensResources()) {
    // Not a file: a sound the product carries under that name, as a "WAVE" resource, else a
    // "WAV" one, read from a copy of its bytes.
    m_resourceCopy = wb::FindNamedResource("WAVE", trimmed);
    if (m_resourceCopy.empty()) m_resourceCopy = wb::FindNamedResource("WAV", trimmed);
    // The stream reads straight from m_resourceCopy, so that buffer must neither move nor be freed
    // while the file is open.
    if (!m_resourceCopy.empty()) m_file = fmemopen(m_resourceCopy.data(), m_resourceCopy.size(), "rb");
  }
  if (!m_file) return false;
  // The size found here is the bound for ReadAt. The position is left at the end, so whoever reads
  // next has to seek first, as ReadAt and StartData do.
  if (std::fseek(m_file, 0, SEEK_END) != 0 || (m_fileSize = std::ftell(m_file)) < 0) {
    Close();
    return false;
  }
  return true;
}

bool CPcmFileReader::ReadAt(long long offset, void* bytes, size_t count) {
  // The bound is a subtraction, so a huge count cannot overflow a sum. Reading 8 bytes at offset
  // 12 of a 20-byte file passes, 9 bytes do not.
  if (offset < 0 || offset > m_fileSize || static_cast<long long>(count) > m_fileSize - offset) return false;
  return std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(bytes, 1, count, m_file) == count;
}

bool CPcmFileReader::StartData() {
  // Read depends on these widths: its float branch copies a sample into 8 bytes and decodes only 4
  // or 8, and its integer branch shifts by 24 - 8k, which stays non-negative only up to 4 bytes.
  const bool known = m_encoding == Encoding::Float ? (m_bytesPerSample == 4 || m_bytesPerSample == 8)
                                                   : (m_bytesPerSample >= 1 && m_bytesPerSample <= 4);
  if (!known || m_channels < 1 || m_channels > 1024) return false;
  m_bytesRead = 0;
  return std::fseek(m_file, static_cast<long>(m_dataOffset), SEEK_SET) == 0;
}

void CPcmFileReader::Close() {
  // The stream goes before the resource copy it may be reading from.
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_resourceCopy.clear();
  m_fileSize = 0;
  m_channels = 0;
  m_rate = 0;
  m_bytesPerSample = 0;
  m_sampleBytes = 0;
  m_validBits = 0;
  m_dataOffset = 0;
  m_dataSize = 0;
  m_promisedDataSize = 0;
  m_bytesRead = 0;
}

DWORD CPcmFileReader::GetRemainingValues() const {
  // The last test also keeps the unsigned subtraction below from wrapping. A partial sample at the
  // end is rounded away.
  if (!m_file || m_bytesPerSample <= 0 || m_bytesRead >= m_dataSize) return 0;
  return (m_dataSize - m_bytesRead) / static_cast<DWORD>(m_bytesPerSample);
}

DWORD CPcmFileReader::GetPromisedValues() const {
  constexpr DWORD kUnknownLength = 0x7FFFF000;
  if (!m_file || m_bytesPerSample <= 0) return 0;
  // A promised size at or above kUnknownLength counts as no promise, and the bytes present are
  // used instead. Otherwise a header promising 4000 bytes of 2-byte samples gives 2000 values,
  // even if the file holds only 1000 bytes.
  const DWORD bytes = m_promisedDataSize >= kUnknownLength ? m_dataSize : std::max(m_promisedDataSize, m_dataSize);
  return bytes / static_cast<DWORD>(m_bytesPerSample);
}

DWORD CPcmFileReader::Read(float* out, DWORD count) {
  if (!m_file || !out || count == 0) return 0;
  const size_t width = static_cast<size_t>(m_bytesPerSample);
  // width is the step from sample to sample, sampleWidth the bytes that are decoded. A 24-bit
  // sample in a 4-byte container has width 4 and sampleWidth 3; m_sampleBytes of 0 means the whole
  // container.
  const size_t sampleWidth = m_sampleBytes > 0 && m_sampleBytes < m_bytesPerSample ? static_cast<size_t>(m_sampleBytes) : width;
  DWORD done = 0;
  DWORD want = std::min(count, GetRemainingValues());
  constexpr DWORD kStep = 16384;
  while (done < want) {
    // Working in steps bounds the raw buffer at 16384 samples, however many values are asked for.
    const DWORD n = std::min(want - done, kStep);
    m_raw.resize(n * width);
    // The division keeps whole samples only, and m_bytesRead counts just those.
    const size_t got = std::fread(m_raw.data(), 1, m_raw.size(), m_file) / width;
    m_bytesRead += static_cast<DWORD>(got * width);
    for (size_t i = 0; i < got; ++i) {
      const BYTE* s = m_raw.data() + i * width;
      float& v = out[done + i];
      if (m_encoding == Encoding::Float) {
        BYTE b[8];
        // Puts the bytes in little-endian order, lowest first, which is how the copies below
        // expect them.
        for (size_t k = 0; k < width; ++k) b[k] = m_bigEndian ? s[width - 1 - k] : s[k];
        if (width == 4) {
          std::memcpy(&v, b, 4);
        } else {
          double d;
          std::memcpy(&d, b, 8);
          v = static_cast<float>(d);
        }
      } else if (m_encoding == Encoding::Unsigned) {
        // Unsigned samples have their zero at 128: 0 gives -1, 128 gives 0 and 255 gives
        // 0.9921875.
        v = s[m_bigEndian ? 0 : sampleWidth - 1] / 128.0f - 1.0f;
      } else {
        // The sample's bytes become the top of a 32-bit integer (so a sample in the low bytes of
        // a wider container is sign-extended from its own top bit), and the bits below its valid
        // ones are left out.
        uint32_t u = 0;
        // The most significant byte comes first, at bit 24. The little-endian 16-bit bytes 00 40
        // become 0x40000000, which the scaling below turns into 0.5.
        for (size_t k = 0; k < sampleWidth; ++k)
          u |= uint32_t(m_bigEndian ? s[k] : s[sampleWidth - 1 - k]) << (24 - 8 * k);
        // With 20 valid bits the mask is 0xFFFFF000. The range test matters because 0 would mean a
        // shift by 32, which is undefined.
        if (m_validBits > 0 && m_validBits < 32) u &= ~uint32_t{0} << (32 - m_validBits);
        v = static_cast<float>(static_cast<int32_t>(u) * (1.0 / 2147483648.0));
      }
    }
    done += static_cast<DWORD>(got);
    if (got < n) break;  // the data chunk is longer than the file
  }
  return done;
}

DWORD CPcmFileReader::ReadAll(float** out, DWORD maxCount) {
  if (!out) return 0;
  *out = nullptr;
  if (!m_file) return 0;
  // Counts from the current position, so after some Read calls only the rest is returned.
  const DWORD n = std::min(maxCount, GetRemainingValues());
  float* buffer = AllocateBuffer(n);
  if (!buffer) return 0;
  // All or nothing: a short read releases the buffer and reports 0. On success the caller owns the
  // buffer and releases it with FreeBuffer, even when no values were left and the count is 0.
  if (Read(buffer, n) < n) {
    FreeBuffer(buffer);
    return 0;
  }
  *out = buffer;
  return n;
}

bool CWaveFileReader::Open(const CString& path) {
  m_formatTag = 0;
  if (!OpenFile(path)) return false;
  BYTE head[12];
  if (!ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    Close();
    return false;
  }
  // The chunks inside the RIFF chunk, as far as the file goes; "data" may stand before "fmt ".
  const long long end = std::min<long long>(FileSize(), 8LL + Le32(head + 4));
  BYTE fmt[40] = {};
  DWORD fmtSize = 0;
  bool haveFmt = false, haveData = false;
  for (long long pos = 12; pos + 8 <= end;) {
    BYTE chunk[8];
    if (!ReadAt(pos, chunk, 8)) break;
    const DWORD size = Le32(chunk + 4);
    if (!haveFmt && std::memcmp(chunk, "fmt ", 4) == 0) {
      fmtSize = size;
      // Only the first 40 bytes are kept. A shorter chunk leaves the rest of fmt zero, so the
      // extensible fields then read as 0.
      if (size < 16 || !ReadAt(pos + 8, fmt, std::min<size_t>(size, sizeof fmt))) break;
      haveFmt = true;
    } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
      m_dataOffset = pos + 8;
      m_promisedDataSize = size;
      // Clipped to what the file holds, while m_promisedDataSize keeps the header's figure;
      // IsCutShort compares the two.
      m_dataSize = static_cast<DWORD>(std::min<long long>(size, FileSize() - m_dataOffset));
      haveData = true;
    }
    // Chunks are padded to an even length: one of size 5 takes 8 + 5 + 1 = 14 bytes. The sum is
    // 64-bit, so a size near 4 GB cannot wrap and send the loop backwards.
    pos += 8 + static_cast<long long>(size) + (size & 1);
  }
  // Tag 0 stands for a missing format chunk and is refused below, as only 1 and 3 are accepted.
  int tag = haveFmt ? Le16(fmt) : 0;
  const int bits = Le16(fmt + 14);
  int validBits = bits;
  const bool extensible = tag == 0xFFFE;
  if (extensible) {
    // The sub-format GUID decides: PCM or IEEE float in the shared GUID form, nothing else. The
    // bits per sample are then the container's, and the valid bits say how many of them count.
    const bool full = fmtSize >= 40 && Le16(fmt + 16) >= 22;
    // The first two bytes of the GUID, at offset 24, hold the plain format tag; the 14 after them
    // must match the shared tail.
    tag = full && std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) == 0 ? Le16(fmt + 24) : 0;
    if (full && Le16(fmt + 18) > 0 && Le16(fmt + 18) <= bits) validBits = Le16(fmt + 18);
  }
  m_channels = Le16(fmt + 2);
  m_rate = static_cast<int>(Le32(fmt + 4));
  // Each value fills its share of the block align: a container that may be wider than the bits
  // (24-bit samples in 4 bytes). The extensible format gives the container's bits and the valid
  // ones at its top; the plain one gives the sample's bits, the sample in the container's low
  // bytes (as the writer and ALSA's S24_LE put it), sign-extended from its own top bit.
  const int blockAlign = Le16(fmt + 12);
  const int packed = (bits + 7) / 8;
  // Stereo 24-bit data with a block align of 8 gives 8 / 2 = 4 bytes each, enough for the 3 packed
  // ones, so the container is 4 bytes wide. A block align that does not divide evenly or is too
  // small falls back to the packed width. The channel test comes first to avoid dividing by zero.
  const bool byBlock = m_channels > 0 && blockAlign % m_channels == 0 && blockAlign / m_channels >= packed;
  m_bytesPerSample = byBlock ? blockAlign / m_channels : packed;
  // 0 makes Read take the whole container, which suits extensible samples, as they sit at its top,
  // and floats, which have no narrower part.
  m_sampleBytes = extensible || tag == 3 ? 0 : packed;
  m_validBits = tag == 3 ? 0 : validBits;
  m_encoding = tag == 3 ? Encoding::Float : bits <= 8 ? Encoding::Unsigned : Encoding::Signed;
  m_bigEndian = false;
  // Comes after the layout fields are set, because StartData checks them and then seeks to the
  // data.
  if (!haveData || (tag != 1 && tag != 3) || !StartData()) {
    Close();
    return false;
  }
  m_formatTag = tag;
  return true;
}

bool CAiffFileReader::Open(const CString& path) {
  if (!OpenFile(path)) return false;
  BYTE head[12];
  if (!ReadAt(0, head, 12) || std::memcmp(head, "FORM", 4) != 0 ||
      (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0)) {
    Close();
    return false;
  }
  const bool compressedForm = std::memcmp(head + 8, "AIFC", 4) == 0;
  const long long end = std::min<long long>(FileSize(), 8LL + Be32(head + 4));
  BYTE comm[22] = {};
  bool haveComm = false, haveData = false;
  for (long long pos = 12; pos + 8 <= end;) {
    BYTE chunk[8];
    if (!ReadAt(pos, chunk, 8)) break;
    const DWORD size = Be32(chunk + 4);
    if (!haveComm && std::memcmp(chunk, "COMM", 4) == 0) {
      // The AIFC form adds a four-byte compression type at offset 18, so its chunk must be at
      // least 22 bytes long.
      const size_t need = compressedForm ? 22 : 18;
      if (size < need || !ReadAt(pos + 8, comm, need)) break;
      haveComm = true;
    } else if (!haveData && std::memcmp(chunk, "SSND", 4) == 0) {
      BYTE ssnd[8];
      if (size < 8 || !ReadAt(pos + 8, ssnd, 8)) break;
      const DWORD offset = Be32(ssnd);
      // Keeps the unsigned size - 8 - offset below from wrapping.
      if (offset > size - 8) break;
      // The samples follow the 8-byte chunk header, the 8 bytes of SSND fields and the offset: a
      // chunk at 54 with offset 0 has its data at 70.
      m_dataOffset = pos + 16 + offset;
      m_promisedDataSize = size - 8 - offset;
      // The offset may point past the end of a truncated file, where the difference is negative;
      // it then counts as no data.
      m_dataSize = static_cast<DWORD>(std::max<long long>(0, std::min<long long>(size - 8 - offset, FileSize() - m_dataOffset)));
      haveData = true;
    }
    pos += 8 + static_cast<long long>(size) + (size & 1);
  }
  const int bits = Be16(comm + 6);
  m_channels = Be16(comm);
  const double rate = Extended(comm + 8);
  // A rate outside the range becomes 0 but does not stop the file from opening. The upper limit
  // also keeps the rounded value within an int.
  m_rate = rate > 0 && rate < 1e7 ? static_cast<int>(std::lround(rate)) : 0;
  m_bytesPerSample = (bits + 7) / 8;
  m_encoding = Encoding::Signed;  // AIFF's 8-bit samples are signed too
  m_bigEndian = true;
  bool known = true;
  if (compressedForm) {
    const BYTE* kind = comm + 18;
    // This kind changes only the byte order; the width still comes from the COMM bits. The float
    // kinds below set their own width instead.
    if (std::memcmp(kind, "sowt", 4) == 0) {
      m_bigEndian = false;
    } else if (std::memcmp(kind, "fl32", 4) == 0 || std::memcmp(kind, "FL32", 4) == 0) {
      m_encoding = Encoding::Float;
      m_bytesPerSample = 4;
    } else if (std::memcmp(kind, "fl64", 4) == 0 || std::memcmp(kind, "FL64", 4) == 0) {
      m_encoding = Encoding::Float;
      m_bytesPerSample = 8;
    } else {
      known = std::memcmp(kind, "NONE", 4) == 0;
    }
  }
  if (!haveComm || !haveData || !known || !StartData()) {
    Close();
    return false;
  }
  return true;
}

// ---- MP3

namespace {
void InitialiseMpg123() {
  static std::once_flag once;
  // call_once lets several threads open files at once: one initialises the library while the
  // others wait.
  std::call_once(once, [] { mpg123_init(); });
}
}  // namespace

bool CMP3FileReader::Open(const CString& path) {
  Close();
  CString trimmed = path;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return false;
  InitialiseMpg123();
  int error = 0;
  m_handle = mpg123_new(nullptr, &error);
  if (!m_handle) return false;
  mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Only 16-bit output, in whatever rate and channels the stream has.
  mpg123_format_none(m_handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  // Read takes the decoder's output as shorts, so no other encoding may be allowed here.
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  int encoding = 0;
  if (mpg123_open(m_handle, trimmed.GetString()) != MPG123_OK ||
      mpg123_getformat(m_handle, &m_rate, &m_channels, &encoding) != MPG123_OK || m_channels < 1) {
    Close();
    return false;
  }
  // The first frame must decode: a file that merely holds a stray frame header is no MP3.
  m_pcm.resize(1152 * 2 * 2);
  size_t bytes = 0;
  int result = mpg123_read(m_handle, m_pcm.data(), m_pcm.size() * sizeof(short), &bytes);
  // The first read may announce the format instead of delivering samples, so it is repeated once.
  if (result == MPG123_NEW_FORMAT) result = mpg123_read(m_handle, m_pcm.data(), m_pcm.size() * sizeof(short), &bytes);
  if ((result != MPG123_OK && result != MPG123_DONE) || bytes == 0) {
    Close();
    return false;
  }
  // The values of this trial read stay pending, so the first Read call starts with them and the
  // beginning of the sound is not lost.
  m_pcmCount = bytes / sizeof(short);
  m_pcmIndex = 0;
  m_ended = result == MPG123_DONE;
  return true;
}

void CMP3FileReader::Close() {
  if (m_handle) {
    mpg123_close(m_handle);
    mpg123_delete(m_handle);
  }
  m_handle = nullptr;
  m_channels = 0;
  m_rate = 0;
  m_ended = false;
  // The buffer itself stays allocated; these two counters alone say which of its values are valid.
  m_pcmCount = m_pcmIndex = 0;
}

DWORD CMP3FileReader::Read(float* out, DWORD count) {
  if (!m_handle || !out) return 0;
  DWORD done = 0;
  while (done < count) {
    if (m_pcmIndex >= m_pcmCount) {
      if (m_ended) break;
      size_t bytes = 0;
      const int result = mpg123_read(m_handle, m_pcm.data(), m_pcm.size() * sizeof(short), &bytes);
      // Taken before the result is examined, because values can arrive together with an end or an
      // error. They are still delivered, and m_ended stops the next refill.
      m_pcmCount = bytes / sizeof(short);
      m_pcmIndex = 0;
      // A format change mid-stream, the end and every decoding error end the values here; a
      // frame that yields nothing is passed over.
      if (result != MPG123_OK) m_ended = true;
      if (m_pcmCount == 0) {
        if (m_ended) break;
        continue;
      }
    }
    const size_t n = std::min<size_t>(count - done, m_pcmCount - m_pcmIndex);
    // Maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < n; ++i) out[done + i] = m_pcm[m_pcmIndex + i] * (1.0f / 32768.0f);
    m_pcmIndex += n;
    done += static_cast<DWORD>(n);
  }
  return done;
}

DWORD CMP3FileReader::ReadAll(float** out, DWORD) {
  if (!out) return 0;
  *out = nullptr;
  if (!m_handle) return 0;
  std::vector<float> all;
  constexpr DWORD kBlock = 262144;
  for (;;) {
    const size_t at = all.size();
    all.resize(at + kBlock);
    const DWORD got = Read(all.data() + at, kBlock);
    all.resize(at + got);
    // A block that is not full means the stream has ended. The second test stops while the total
    // still fits the DWORD that is returned.
    if (got < kBlock || all.size() > 0xFFFFFFFFu - kBlock) break;
  }
  if (all.empty()) return 0;
  float* buffer = AllocateBuffer(all.size());
  if (!buffer) return 0;
  // The vector's memory cannot be given away, so the values are copied into a buffer that
  // FreeBuffer can release.
  std::memcpy(buffer, all.data(), all.size() * sizeof(float));
  *out = buffer;
  return static_cast<DWORD>(all.size());
}

std::unique_ptr<CAbstractAudioFileReader> CreateReader(const CString& path) {
  // WAV and AIFF come first because their signatures settle the matter at once, while the MP3
  // reader has to try decoding. Each assignment destroys the reader that failed.
  std::unique_ptr<CAbstractAudioFileReader> reader = std::make_unique<CWaveFileReader>();
  if (reader->Open(path)) return reader;
  reader = std::make_unique<CAiffFileReader>();
  if (reader->Open(path)) return reader;
  reader = std::make_unique<CMP3FileReader>();
  if (reader->Open(path)) return reader;
  return nullptr;
}

bool IsCutShort(const CAbstractAudioFileReader& reader, DWORD& promisedFrames, DWORD& heldFrames) {
  const auto* pcm = dynamic_cast<const CPcmFileReader*>(&reader);
  const int channels = reader.GetChannelCount();
  // Ask before reading any values: the remaining count shrinks with each Read while the promised
  // one does not, so a partly read file would look cut short. The two outputs are set only when
  // the result is true.
  if (!pcm || channels < 1 || pcm->GetPromisedValues() <= pcm->GetRemainingValues()) return false;
  promisedFrames = pcm->GetPromisedValues() / static_cast<DWORD>(channels);
  heldFrames = pcm->GetRemainingValues() / static_cast<DWORD>(channels);
  return true;
}

// ---- WAV writer

namespace {
struct FormatRow {
  WORD tag;
  WORD bits;
};
// Indexed by WaveSampleFormat, so the rows must keep the order of its values: Int8, Int16, Int24,
// Int32, Float32.
constexpr FormatRow kFormats[] = {{1, 8}, {1, 16}, {1, 24}, {1, 32}, {3, 32}};

void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
void PutLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// x scaled by `scale`, truncated toward zero and held within [low, high]; NaN is 0.
long long AudioFileScaled(float x, double scale, long long low, long long high) {
  // NaN fails both comparisons below and would reach the integer cast, which is undefined for it.
  if (std::isnan(x)) return 0;
  const double v = std::trunc(static_cast<double>(x) * scale);
  // The limits are applied before the cast, since casting an out-of-range double is undefined. A
  // sample of 1.0 scaled by 32768 is held at 32767.
  return v <= static_cast<double>(low) ? low : v >= static_cast<double>(high) ? high : static_cast<long long>(v);
}
}  // namespace

bool CWaveFileWriter::Open(const CString& path, WaveSampleFormat format, int sampleRate, int channels) {
  Close();
  // The format is checked because it indexes kFormats, the channel count because its header field
  // has 16 bits.
  if (format < Int8 || format > Float32 || channels < 1 || channels > 0xFFFF || sampleRate < 1) return false;
  CString trimmed = path;
  trimmed.Trim();
  if (trimmed.IsEmpty() || !m_file.Open(trimmed.GetString())) return false;
  m_format = format;
  m_rate = sampleRate;
  m_channels = channels;
  m_dataBytes = 0;
  m_failed = false;
  const FormatRow row = kFormats[format];
  // The float format carries two more bytes, an extension size that stays zero.
  m_fmtSize = format == Float32 ? 18 : 16;
  BYTE header[12 + 8 + 18 + 8] = {};
  std::memcpy(header, "RIFF", 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe32(header + 16, m_fmtSize);
  BYTE* fmt = header + 20;
  const WORD blockAlign = static_cast<WORD>(channels * (row.bits / 8));
  PutLe16(fmt, row.tag);
  PutLe16(fmt + 2, static_cast<WORD>(channels));
  PutLe32(fmt + 4, static_cast<DWORD>(sampleRate));
  PutLe32(fmt + 8, static_cast<DWORD>(sampleRate) * blockAlign);
  PutLe16(fmt + 12, blockAlign);
  PutLe16(fmt + 14, row.bits);
  BYTE* data = fmt + m_fmtSize;
  std::memcpy(data, "data", 4);
  // Writes 44 bytes for the integer formats and 46 for float. The RIFF and data sizes are still
  // zero here and are filled in by Close.
  if (!m_file.Write(header, static_cast<size_t>(data + 8 - header))) {
    m_file.Abort();
    return false;
  }
  return true;
}

bool CWaveFileWriter::Write(const float* values, DWORD count) {
  if (!m_file.IsOpen() || !values || count == 0 || m_failed) return false;
  const size_t width = kFormats[m_format].bits / 8;
  // The 64 bytes kept back cover what Close adds to the RIFF size, at most 39 with the pad byte.
  if (m_dataBytes + count * width > 0xFFFFFFFFull - 64) {
    m_failed = true;  // a RIFF file cannot say its size
    return false;
  }
  std::vector<BYTE> bytes(count * width);
  BYTE* p = bytes.data();
  for (DWORD i = 0; i < count; ++i, p += width) {
    const float x = values[i];
    switch (m_format) {
      case Int8:
        // Adding 1 moves the range to unsigned: -1 gives 0, 0 gives 128, and 1 would give 256 and
        // is held at 255.
        p[0] = static_cast<BYTE>(AudioFileScaled(x + 1.0f, 128.0, 0, 255));
        break;
      case Int16:
        PutLe16(p, static_cast<WORD>(AudioFileScaled(x, 32768.0, -32768, 32767)));
        break;
      case Int24: {
        // Scaled to 32 bits, of which the top three bytes are stored: 0.5 becomes 0x40000000 and
        // is written as 00 00 40.
        const auto v = static_cast<uint32_t>(AudioFileScaled(x, 2147483648.0, INT32_MIN, INT32_MAX));
        p[0] = static_cast<BYTE>(v >> 8);
        p[1] = static_cast<BYTE>(v >> 16);
        p[2] = static_cast<BYTE>(v >> 24);
        break;
      }
      case Int32:
        PutLe32(p, static_cast<DWORD>(AudioFileScaled(x, 2147483648.0, INT32_MIN, INT32_MAX)));
        break;
      case Float32:
        std::memcpy(p, &x, 4);
        break;
    }
  }
  if (!m_file.Write(bytes.data(), bytes.size())) {
    // The failure sticks: later writes are refused, and Close aborts the file instead of
    // committing it.
    m_failed = true;
    return false;
  }
  m_dataBytes += bytes.size();
  return true;
}

bool CWaveFileWriter::Close() {
  if (!m_file.IsOpen()) return false;
  bool ok = !m_failed;
  if (ok && (m_dataBytes & 1)) ok = m_file.Write("", 1);  // the pad byte of an odd-sized chunk
  BYTE size[4];
  // Everything after the first 8 bytes of the file. For 100 bytes of 16-bit samples this is 4 + 8
  // + 16 + 8 + 100 = 136, in a file of 144 bytes.
  const DWORD riffSize = static_cast<DWORD>(4 + 8 + m_fmtSize + 8 + m_dataBytes + (m_dataBytes & 1));
  PutLe32(size, riffSize);
  ok = ok && m_file.WriteAt(4, size, 4);
  // The data size leaves out the pad byte, although the RIFF size includes it.
  PutLe32(size, static_cast<DWORD>(m_dataBytes));
  // The field lies at offset 40 for the integer formats and at 42 for float.
  ok = ok && m_file.WriteAt(12 + 8 + m_fmtSize + 4, size, 4);
  if (!ok) {
    m_file.Abort();
    return false;
  }
  // Reached only after both sizes are written, so a file with zero sizes is never committed.
  return m_file.Commit();
}

}  // namespace AudioFile
