/*
 * Converts a plain schematic stream to and from a ZIP container held in memory and puts an
 * ordinary archive in front of it. When loading, the constructor fetches the whole container,
 * unzips it into the memory file and only then opens the archive over it. When storing, the caller
 * fills the memory file through the archive, and Close flushes, zips and delivers the result.
 * Abort is the common end of both directions, and the destructor relies on it to drop a store that
 * was not closed. Failures of libzip are turned into exceptions after its objects have been
 * released.
 */
#include "engine/CompressedSchematicArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"

namespace {

[[noreturn]] void Throw(const std::string& what, const std::string& reason) {
  throw std::runtime_error("Compressed schematic: " + what + (reason.empty() ? "" : " (" + reason + ")"));
}

std::string ErrorText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? text : "";
}

// For calls that return a bare error code. The text is copied into a string before the error
// object that may own it is finished.
std::string ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = ErrorText(&error);
  zip_error_fini(&error);
  return text;
}

// A source over a buffer that stays ours; the archive and its source are freed together.
struct ZipReader {
  // Takes over once the open succeeds: discarding the archive also frees its source, so the source
  // must not be freed separately after that.
  zip_t* archive = nullptr;
  ~ZipReader() {
    if (archive) zip_discard(archive);
  }
};

std::vector<BYTE> ReadWholeFile(const CString& path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) Throw("cannot open " + path.str(), "");
  std::vector<BYTE> bytes;
  BYTE chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end and on an error, so the flag has to be read before the file is
  // closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) Throw("cannot read " + path.str(), "");
  return bytes;
}

}  // namespace

std::vector<BYTE> UnzipSchematic(const BYTE* data, size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  // The zero flag leaves the buffer with the caller, so data must stay alive until the reader is
  // gone.
  zip_source_t* source = zip_source_buffer_create(size ? data : nullptr, size, 0, &error);
  if (!source) {
    const std::string reason = ErrorText(&error);
    zip_error_fini(&error);
    Throw("cannot read the container", reason);
  }
  ZipReader reader;
  reader.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!reader.archive) {
    // A failed open does not take over the source, so it is still ours to free.
    zip_source_free(source);
    const std::string reason = ErrorText(&error);
    zip_error_fini(&error);
    Throw("not a ZIP container", reason);
  }
  zip_error_fini(&error);
  if (zip_get_num_entries(reader.archive, 0) < 1) Throw("the container holds no entry", "");
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The valid bits tell which fields were filled in; without the size bit stat.size means nothing.
  if (zip_stat_index(reader.archive, 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    Throw("cannot read the first entry", zip_strerror(reader.archive));
  // The bound of 2^31 - 1 also keeps the length within the UINT cast in LoadZipBytes.
  if (stat.size > 0x7FFFFFFFull) Throw("the first entry is too large", "");
  zip_file_t* entry = zip_fopen_index(reader.archive, 0, 0);
  if (!entry) Throw("cannot open the first entry", zip_strerror(reader.archive));
  // The size in the directory is a claim: the buffer grows with what the entry really holds, so
  // a container that promises gigabytes and holds a few bytes costs a few bytes.
  constexpr size_t kChunk = 1 << 16;
  std::vector<BYTE> bytes;
  // An entry of 150000 bytes is asked for in pieces of 65536, 65536 and 18928. An empty entry
  // skips the loop and gives an empty result.
  while (bytes.size() < stat.size) {
    const size_t done = bytes.size();
    const size_t want = static_cast<size_t>(std::min<zip_uint64_t>(kChunk, stat.size - done));
    bytes.resize(done + want);
    const zip_int64_t got = zip_fread(entry, bytes.data() + done, want);
    if (got <= 0) {
      const std::string reason = got < 0 ? zip_file_strerror(entry) : "the entry ends early";
      zip_fclose(entry);
      Throw("cannot read the first entry", reason);
    }
    // A short read is not an error: the unused tail is cut off and the next round continues from
    // there.
    bytes.resize(done + static_cast<size_t>(got));
  }
  if (const int closed = zip_fclose(entry); closed != 0) Throw("the first entry is damaged", ErrorText(closed));
  return bytes;
}

std::vector<BYTE> ZipSchematic(const BYTE* data, size_t size, int level) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) {
    const std::string reason = ErrorText(&error);
    zip_error_fini(&error);
    Throw("cannot create the container", reason);
  }
  zip_source_keep(target);  // the bytes are read from it after the archive is closed
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) {
    const std::string reason = ErrorText(&error);
    zip_error_fini(&error);
    // The archive did not take its reference, so both are dropped here: the one from creation and
    // the one from zip_source_keep.
    zip_source_free(target);
    zip_source_free(target);
    Throw("cannot create the container", reason);
  }
  zip_error_fini(&error);
  // The reason is copied first because its text belongs to the archive. Discarding drops the
  // archive's reference to the target, and the free after it drops ours.
  auto fail = [&](const std::string& what) {
    const std::string reason = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(target);
    Throw(what, reason);
  };
  // The bytes are not copied here; they are read when zip_close compresses them, so data must stay
  // valid until then.
  zip_source_t* content = zip_source_buffer(archive, size ? data : nullptr, size, 0);
  if (!content) fail("cannot add the schematic");
  const zip_int64_t index = zip_file_add(archive, CCompressedSchematicArchive::kEntryName, content, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // Only a successful add hands the content source to the archive; after a failure it must be
    // freed here.
    zip_source_free(content);
    fail("cannot add the schematic");
  }
  // A level outside 1..9 is replaced by 5, so 0 does not mean storing without compression.
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                               static_cast<zip_uint32_t>(level < 1 || level > 9 ? 5 : level)) != 0)
    fail("cannot set the compression");
  // A failed zip_close leaves the archive allocated, which is why fail can still read its error
  // and discard it.
  if (zip_close(archive) != 0) fail("cannot write the container");

  std::vector<BYTE> bytes;
  bool ok = zip_source_open(target) == 0;
  if (ok) {
    BYTE chunk[65536];
    zip_int64_t got;
    while ((got = zip_source_read(target, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // The loop ends on 0 at the end of the data and on a negative value after an error; only the
    // first is a success.
    ok = got == 0;
    zip_source_close(target);
  }
  zip_source_free(target);
  // Even a container for an empty schematic has ZIP records, so no bytes at all means failure.
  if (!ok || bytes.empty()) Throw("cannot read back the written container", "");
  return bytes;
}

CCompressedSchematicArchive::CCompressedSchematicArchive(const CString& fileName, bool loading, int level)
    : m_fileName(fileName), m_loading(loading), m_level(level) {
  if (m_loading) {
    const std::vector<BYTE> zipped = ReadWholeFile(fileName);
    LoadZipBytes(zipped.data(), zipped.size());
  }
  OpenArchive();
}

CCompressedSchematicArchive::CCompressedSchematicArchive(CFile* file, bool loading, int level)
    : m_loading(loading), m_level(level), m_file(file) {
  // Loading with a null file skips this part and gives an archive over an empty memory file.
  if (m_loading && file) {
    const ULONGLONG position = file->GetPosition();
    const ULONGLONG length = file->GetLength();
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // end; the empty buffer is then refused by UnzipSchematic.
    std::vector<BYTE> zipped(static_cast<size_t>(length > position ? length - position : 0));
    if (!zipped.empty() && file->Read(zipped.data(), static_cast<UINT>(zipped.size())) != zipped.size())
      Throw("cannot read the container", "short read");
    LoadZipBytes(zipped.data(), zipped.size());
  }
  OpenArchive();
}

CCompressedSchematicArchive::~CCompressedSchematicArchive() {
  // Exceptions are swallowed because one that leaves a destructor ends the program.
  try {
    Abort();
  } catch (...) {
  }
}

void CCompressedSchematicArchive::LoadZipBytes(const BYTE* data, size_t size) {
  const std::vector<BYTE> plain = UnzipSchematic(data, size);
  if (!plain.empty()) m_memFile.Write(plain.data(), static_cast<UINT>(plain.size()));
  // The write left the position at the end, where the archive would find nothing to read.
  m_memFile.SeekToBegin();
}

void CCompressedSchematicArchive::OpenArchive() {
  m_archive = std::make_unique<CArchive>(&m_memFile, m_loading ? CArchive::load : CArchive::store, 4096);
}

void CCompressedSchematicArchive::Close() {
  if (m_closed) return;
  if (!m_loading) {
    // The archive buffers up to 4096 bytes, so without the flush the tail would be missing from
    // the container. If zipping or writing throws, m_closed is still false and the destructor
    // abandons the store.
    m_archive->Flush();
    const std::vector<BYTE> zipped = ZipSchematic(m_memFile.GetData(), static_cast<size_t>(m_memFile.GetLength()), m_level);
    if (m_file) {
      m_file->Write(zipped.data(), static_cast<UINT>(zipped.size()));  // throws CFileException on failure
    } else {
      std::string why;
      if (!wb::ReplaceFileWith(m_fileName.str(), zipped.data(), zipped.size(), &why))
        Throw("cannot write " + m_fileName.str() + ": " + why, "");
    }
  }
  Abort();
}

void CCompressedSchematicArchive::Abort() {
  if (m_closed) return;
  // Set before the work, so that an exception halfway does not lead to a second attempt. The
  // archive goes before the memory file it works on.
  m_closed = true;
  if (m_archive) m_archive->Abort();
  m_memFile.Close();
}
