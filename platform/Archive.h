// CArchive: the binary archive of the schematic serialisation, byte for byte the classic
// framework's format. Numbers are little-endian in their Windows widths; a string is its length
// (one byte below 0xFF; else 0xFF and a 16-bit count below 0xFFFE; else 0xFF, 0xFFFF and a
// 32-bit count; else 0xFFFFFFFF and a 64-bit count), then its bytes. A reader that meets the
// 16-bit count 0xFFFE finds a UTF-16 string behind it and reads that instead.
//
// Reading past the end throws CArchiveException(endOfFile); reading from a storing archive or
// writing to a loading one throws writeOnly or readOnly.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_loading; }
  bool IsStoring() const { return !m_loading; }
  CFile* GetFile() const { return m_file; }

  // Writes what is buffered to the file (storing) or drops the read-ahead (loading).
  void Flush();
  void Close();
  void Abort();

  // Raw bytes. Read returns how many it got (fewer at the end of the file, without throwing).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Reads exactly count bytes or throws endOfFile.
  void ReadExact(void* buffer, UINT count);
  // Reads exactly count bytes into a new vector. A count beyond what is left of the archive
  // throws endOfFile before anything is allocated, so a damaged length never asks for memory.
  std::vector<BYTE> ReadBytes(ULONGLONG count);
  // Throws endOfFile when fewer than `bytes` are left in the buffer and the file together: a
  // reader checks a saved element count against what is left before it allocates for it.
  void RequireLeft(ULONGLONG bytes);

  // Element counts: a 16-bit count below 0xFFFF, else 0xFFFF and a 32-bit count.
  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  // Text lines (no length prefix); ReadString takes one line without its line end.
  void WriteString(const char* text);
  bool ReadString(CString& line);

  CArchive& operator<<(BYTE v) { return Put(v); }
  CArchive& operator<<(char v) { return Put(v); }
  CArchive& operator<<(signed char v) { return Put(v); }
  CArchive& operator<<(WORD v) { return Put(v); }
  CArchive& operator<<(short v) { return Put(v); }
  CArchive& operator<<(int v) { return Put(v); }
  CArchive& operator<<(unsigned v) { return Put(v); }
  CArchive& operator<<(LONGLONG v) { return Put(v); }
  CArchive& operator<<(ULONGLONG v) { return Put(v); }
  CArchive& operator<<(float v) { return Put(v); }
  CArchive& operator<<(double v) { return Put(v); }
  CArchive& operator<<(bool v) { return Put(static_cast<BYTE>(v ? 1 : 0)); }
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(const char* s) { return *this << CString(s); }

  CArchive& operator>>(BYTE& v) { return Get(v); }
  CArchive& operator>>(char& v) { return Get(v); }
  CArchive& operator>>(signed char& v) { return Get(v); }
  CArchive& operator>>(WORD& v) { return Get(v); }
  CArchive& operator>>(short& v) { return Get(v); }
  CArchive& operator>>(int& v) { return Get(v); }
  CArchive& operator>>(unsigned& v) { return Get(v); }
  CArchive& operator>>(LONGLONG& v) { return Get(v); }
  CArchive& operator>>(ULONGLONG& v) { return Get(v); }
  CArchive& operator>>(float& v) { return Get(v); }
  CArchive& operator>>(double& v) { return Get(v); }
  CArchive& operator>>(bool& v);
  CArchive& operator>>(CString& s);

  // The length prefix alone; ReadStringLength sets unicode when the UTF-16 marker preceded it.
  void WriteStringLength(ULONGLONG length, bool unicode = false);
  ULONGLONG ReadStringLength(bool& unicode);

 private:
  template <typename T>
  CArchive& Put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Write(&v, sizeof v);  // the host is little-endian, as the format is
    return *this;
  }
  template <typename T>
  CArchive& Get(T& v) {
    ReadExact(&v, sizeof v);
    return *this;
  }
  void FillBuffer();
  void FlushBuffer();

  CFile* m_file;
  bool m_loading;
  bool m_closed = false;
  std::vector<BYTE> m_buffer;
  size_t m_begin = 0;  // loading: next unread byte in the buffer
  size_t m_end = 0;    // loading: end of valid bytes; storing: bytes waiting to be written
};

// UTF-16 to the ANSI code page (Windows-1252); characters it lacks become '?'.
CString Utf16ToAnsi(const WCHAR* text, size_t length);
