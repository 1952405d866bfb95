// The archive's buffering, its length prefixes and the UTF-16 string reader.
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

// Windows-1252 places these characters at 0x80..0x9F; elsewhere below 0x100 it is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Code units below 0x80 and from 0xA0 to 0xFF keep their value; the rest are searched in the
// table. The euro sign U+20AC sits at index 0 and becomes 0x80. The 0xFFFD test keeps the
// unassigned slots from matching, so U+FFFD itself gives '?' and not 0x81.
char AnsiFromCodeUnit(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c && c != 0xFFFD) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

CString Utf16ToAnsi(const WCHAR* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ++i;  // a surrogate pair stands for one character outside the code page
    // c still holds the high surrogate after a pair was skipped, so a pair gives one '?', and so
    // does a lone surrogate.
    out += (c >= 0xD800 && c <= 0xDFFF) ? '?' : AnsiFromCodeUnit(c);
  }
  return CString(std::move(out));
}

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_file(file), m_loading((mode & load) != 0) {
  // The floor of 128 bytes also guarantees that a one-byte read goes through the buffer, which
  // ReadString relies on when it steps back.
  m_buffer.resize(static_cast<size_t>(std::max(bufferSize, 128)));
}

CArchive::~CArchive() {
  // Like the original, a storing archive that is not closed flushes when it goes; errors
  // cannot leave a destructor, so they are dropped here (Close reports them).
  if (!m_closed && !m_loading) {
    try {
      FlushBuffer();
    } catch (...) {
    }
  }
}

void CArchive::Close() {
  if (m_closed) return;
  Flush();
  m_closed = true;
}

// Marking the archive closed makes the destructor skip its flush, so bytes still buffered are
// dropped.
void CArchive::Abort() { m_closed = true; }

void CArchive::Flush() {
  if (m_loading) {
    // Give back what was read ahead so the file stands right after what was consumed.
    if (m_end > m_begin) m_file->Seek(-static_cast<LONGLONG>(m_end - m_begin), CFile::current);
    m_begin = m_end = 0;
  } else {
    FlushBuffer();
  }
}

void CArchive::FlushBuffer() {
  if (m_end) {
    size_t n = m_end;
    // Emptied before the write: if Write throws, the destructor's flush finds nothing and does not
    // send the same bytes again.
    m_end = 0;
    m_file->Write(m_buffer.data(), static_cast<UINT>(n));
  }
}

void CArchive::FillBuffer() {
  m_begin = 0;
  m_end = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

UINT CArchive::Read(void* buffer, UINT count) {
  if (!m_loading) throw CArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
  auto* out = static_cast<BYTE*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (m_begin == m_end) {
      // Large reads bypass the buffer.
      if (count - done >= m_buffer.size()) {
        // With a 4096-byte buffer holding 96 unread bytes, a read of 5000 copies the 96 and
        // fetches the other 4904 here. One such fetch ends the loop, so a file that runs out gives
        // a short count.
        UINT n = m_file->Read(out + done, static_cast<UINT>(count - done));
        done += n;
        break;
      }
      FillBuffer();
      if (m_end == 0) break;
    }
    size_t n = std::min(count - done, m_end - m_begin);
    std::memcpy(out + done, m_buffer.data() + m_begin, n);
    m_begin += n;
    done += n;
  }
  return static_cast<UINT>(done);
}

void CArchive::ReadExact(void* buffer, UINT count) {
  if (Read(buffer, count) != count)
    throw CArchiveException(CArchiveException::endOfFile, m_file->GetFilePath());
}

void CArchive::RequireLeft(ULONGLONG bytes) {
  const ULONGLONG buffered = m_end - m_begin;
  if (bytes <= buffered) return;
  // The file position is already past the bytes read ahead, so those are counted separately: with
  // 500 unread in the buffer and 400 left in the file, up to 900 pass.
  const ULONGLONG fileLeft = m_file->GetLength() - m_file->GetPosition();
  if (bytes > buffered + fileLeft) throw CArchiveException(CArchiveException::endOfFile, m_file->GetFilePath());
}

std::vector<BYTE> CArchive::ReadBytes(ULONGLONG count) {
  if (!m_loading) throw CArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
  RequireLeft(count);
  std::vector<BYTE> bytes(static_cast<size_t>(count));
  for (size_t done = 0; done < bytes.size();) {
    // ReadExact takes a 32-bit count, so longer data is read in pieces of at most 1 GiB.
    const UINT piece = static_cast<UINT>(std::min<size_t>(bytes.size() - done, 0x40000000));
    ReadExact(bytes.data() + done, piece);
    done += piece;
  }
  return bytes;
}

void CArchive::Write(const void* buffer, UINT count) {
  if (m_loading) throw CArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
  if (count == 0) return;  // an empty piece may come without a buffer
  const auto* in = static_cast<const BYTE*>(buffer);
  if (count >= m_buffer.size()) {
    // Earlier bytes must reach the file before this large piece, or the order would change.
    FlushBuffer();
    m_file->Write(in, count);
    return;
  }
  if (m_end + count > m_buffer.size()) FlushBuffer();
  std::memcpy(m_buffer.data() + m_end, in, count);
  m_end += count;
}

void CArchive::WriteCount(DWORD_PTR count) {
  // 0xFFFF is reserved as the sign that a DWORD follows, so a count of 65534 takes two bytes and
  // 65535 takes six.
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  }
}

DWORD_PTR CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD d;
  *this >> d;
  return d;
}

void CArchive::WriteString(const char* text) {
  if (text) Write(text, static_cast<UINT>(std::strlen(text)));
}

bool CArchive::ReadString(CString& line) {
  line.Empty();
  BYTE ch;
  bool any = false;
  while (Read(&ch, 1) == 1) {
    any = true;
    if (ch == '\n') break;
    if (ch == '\r') {
      // The byte just read came from the buffer, so stepping back stays in range and the next read
      // returns it: "ab", CR, "cd" gives the lines "ab" and "cd".
      if (Read(&ch, 1) == 1 && ch != '\n') --m_begin;  // a lone CR ends the line too
      break;
    }
    line += static_cast<char>(ch);
  }
  // False only when no byte was left; an empty line has consumed its terminator and gives true.
  return any;
}

CArchive& CArchive::operator>>(bool& v) {
  BYTE b;
  *this >> b;
  v = b != 0;
  return *this;
}

void CArchive::WriteStringLength(ULONGLONG length, bool unicode) {
  if (unicode) *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
    return;
  }
  *this << static_cast<BYTE>(0xFF);
  // 0xFFFE is left out of the WORD form because it marks wide text. A length of 300 is written as
  // 0xFF and a WORD, 65534 as 0xFF, 0xFFFF and a DWORD.
  if (length < 0xFFFE) {
    *this << static_cast<WORD>(length);
    return;
  }
  *this << static_cast<WORD>(0xFFFF);
  if (length < 0xFFFFFFFFull) {
    *this << static_cast<DWORD>(length);
    return;
  }
  *this << static_cast<DWORD>(0xFFFFFFFFu) << length;
}

ULONGLONG CArchive::ReadStringLength(bool& unicode) {
  unicode = false;
  for (;;) {
    BYTE b;
    *this >> b;
    if (b < 0xFF) return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE) {
      // The marker may come once; a repeat throws, which also limits the loop to two passes.
      if (unicode) throw CArchiveException(CArchiveException::genericException, m_file->GetFilePath());
      unicode = true;  // the real length follows the marker
      continue;
    }
    if (w < 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d < 0xFFFFFFFFu) return d;
    ULONGLONG q;
    *this >> q;
    return q;
  }
}

CArchive& CArchive::operator<<(const CString& s) {
  WriteStringLength(static_cast<ULONGLONG>(s.GetLength()));
  Write(s.GetString(), static_cast<UINT>(s.GetLength()));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  bool unicode;
  ULONGLONG length = ReadStringLength(unicode);
  // A length that cannot be in what is left is a damaged archive, not a reason to allocate.
  const ULONGLONG bytes = unicode ? length * 2 : length;
  RequireLeft(bytes);
  if (unicode) {
    // Here length counts UTF-16 code units of two bytes each, not bytes.
    std::u16string wide(static_cast<size_t>(length), u'\0');
    ReadExact(wide.data(), static_cast<UINT>(bytes));
    s = Utf16ToAnsi(wide.data(), wide.size());
  } else {
    std::string text(static_cast<size_t>(length), '\0');
    ReadExact(text.data(), static_cast<UINT>(length));
    s = CString(std::move(text));
  }
  return *this;
}
