// CParsePath splits a file path (optionally followed by command-line arguments) into drive,
// directory, file name and extension, tells whether the directory part is relative, rebuilds
// the path and resolves a relative path against a base folder. Components that load files
// named in a schematic use it to find them next to another file. Paths keep their Windows form
// (drive letters, backslashes); any length is accepted.
#pragma once

#include <vector>

#include "platform/CString.h"

class CParsePath {
 public:
  class CArgument {
   public:
    virtual ~CArgument() = default;
    char m_switch = '/';
    CString m_name;
    CString m_value;
  };

  // `folder`: the text names a folder, so its last element belongs to the directory.
  explicit CParsePath(const CString& text, bool folder = false, bool splitArguments = false);
  virtual ~CParsePath() = default;

  void Parse(const CString& text, bool folder, bool splitArguments);

  bool IsRelative() const { return m_relative; }
  // Drive followed by directory.
  CString GetFolder() const { return m_drive + m_directory; }
  // File name with its extension.
  CString GetFileName() const;
  // The rebuilt path (or the text as given), with the argument text appended on request.
  CString GetPath(bool withArguments = false, bool asGiven = false);
  // The relative path resolved against a base folder, "." and ".." elements resolved; empty
  // when the path is not relative or the base folder is empty.
  CString GetAbsolutePath(const CString& baseFolder);
  // The arguments, parsed from the argument text on first use.
  const std::vector<CArgument>& GetArguments();

  const CString& GetDrive() const { return m_drive; }
  const CString& GetDirectory() const { return m_directory; }
  const CString& GetName() const { return m_fileName; }
  const CString& GetExtension() const { return m_extension; }
  CString GetArgumentText();

 private:
  void ParseArguments();

  CString m_text;
  CString m_drive;
  CString m_directory;
  CString m_fileName;
  CString m_extension;
  CString m_argumentText;
  std::vector<CArgument> m_arguments;
  BOOL m_relative = FALSE;
};

namespace wb {
// The run time's path splitter: drive ("X:"), directory (up to the last slash or backslash),
// file name and extension (from the last dot of the name, dot included).
void SplitPath(const CString& path, CString& drive, CString& directory, CString& name, CString& extension);
// Resolves "." and ".." elements of a backslash path; ".." never climbs above the root.
CString CanonicalizePath(const CString& path);
}  // namespace wb
