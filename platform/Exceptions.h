// The framework's exception family. They are thrown by value and caught by reference; each
// carries a cause code and a message text that says what went wrong.
#pragma once

#include <exception>
#include <string>

#include "platform/CString.h"

class CException : public std::exception {
 public:
  explicit CException(std::string what) : m_what(std::move(what)) {}
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  std::string m_what;
};

class CMemoryException : public CException {
 public:
  CMemoryException() : CException("out of memory") {}
};

class CArchiveException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    readOnly = 2,        // writing to an archive that is loading
    endOfFile = 3,       // reading past the end
    writeOnly = 4,       // reading from an archive that is storing
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };
  explicit CArchiveException(int cause, const CString& fileName = CString());
  int m_cause;
  CString m_strFileName;
};

class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  CFileException(int cause = none, int osError = 0, const CString& fileName = CString());
  // The cause that an errno value stands for.
  static int CauseFromErrno(int error);
  int m_cause;
  int m_lOsError;
  CString m_strFileName;
};

// Win32-style error code of a failed system call (the errno value here).
class CWin32Exception : public CException {
 public:
  explicit CWin32Exception(int error, const char* where = "");
  int m_error;
};
