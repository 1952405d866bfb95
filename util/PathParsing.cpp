// Path splitting after the run time's splitter and the shell's path functions (argument
// split, unquoting, canonicalisation), written without their fixed-size buffers.
#include "util/PathParsing.h"

#include "util/StringUtils.h"

namespace {

// The offset of the first space that is not inside double quotes, or -1.
int FindArgumentSpace(const CString& text) {
  bool quoted = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    // An unclosed quote leaves the rest of the text quoted, so no later space splits it.
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ' ' && !quoted) return i;
  }
  return -1;
}

// Removes double quotes that enclose the whole text.
void UnquoteSpaces(CString& text) {
  if (text.GetLength() >= 2 && text[0] == '"' && text[text.GetLength() - 1] == '"')
    text = text.Mid(1, text.GetLength() - 2);
}

}  // namespace

namespace wb {

void SplitPath(const CString& path, CString& drive, CString& directory, CString& name, CString& extension) {
  // The outputs are emptied before the path is read, so the path must not be one of them.
  drive.Empty();
  directory.Empty();
  name.Empty();
  extension.Empty();
  CString rest = path;
  if (rest.GetLength() >= 2 && rest[1] == ':') {
    drive = rest.Left(2);
    rest = rest.Mid(2);
  }
  int lastSeparator = -1;
  for (int i = 0; i < rest.GetLength(); ++i)
    if (rest[i] == '\\' || rest[i] == '/') lastSeparator = i;
  // Without a separator lastSeparator is -1, so the directory is empty and the whole rest is the
  // name.
  directory = rest.Left(lastSeparator + 1);
  rest = rest.Mid(lastSeparator + 1);
  // Searched only after the directory is cut off, so a dot in a folder name does not count:
  // "C:\a.b\x.tar.gz" gives "C:", "\a.b\", "x.tar" and ".gz".
  int dot = rest.ReverseFind('.');
  if (dot < 0) {
    name = rest;
  } else {
    name = rest.Left(dot);
    extension = rest.Mid(dot);
  }
}

CString CanonicalizePath(const CString& path) {
  // The root that ".." cannot climb above: a drive, a leading backslash, or "\\server\share".
  CString root, rest = path;
  if (rest.GetLength() >= 2 && rest[1] == ':') {
    root = rest.Left(2);
    rest = rest.Mid(2);
  }
  // For "\\srv\data\x\..\..\y" the root is "\\srv\data" and takes the next backslash too; the
  // second ".." then finds no element to remove, and the result is "\\srv\data\y".
  if (root.IsEmpty() && StartsWith(rest, "\\\\")) {
    int server = rest.Find('\\', 2);
    int share = server < 0 ? -1 : rest.Find('\\', server + 1);
    int cut = share < 0 ? rest.GetLength() : share;
    root = rest.Left(cut);
    rest = rest.Mid(cut);
  }
  if (StartsWith(rest, "\\")) {
    root += '\\';
    rest = rest.Mid(1);
  }
  // Noted before the split, because the loop drops empty elements and with them any closing
  // backslash.
  const bool trailing = !rest.IsEmpty() && rest[rest.GetLength() - 1] == '\\';
  std::vector<CString> parts;
  int pos = 0;
  while (pos <= rest.GetLength()) {
    int next = rest.Find('\\', pos);
    if (next < 0) next = rest.GetLength();
    CString part = rest.Mid(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.IsEmpty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  CString out = root;
  JoinStrings(parts, out, "\\", false);
  // When ".." has cancelled every element nothing is added: "C:\a\..\" gives "C:\", whose
  // backslash came with the root.
  if (trailing && !parts.empty()) out += '\\';
  return out;
}

}  // namespace wb

CParsePath::CParsePath(const CString& text, bool folder, bool splitArguments) { Parse(text, folder, splitArguments); }

// The order matters: the arguments are cut off while the quotes still protect spaces, and only
// then are the quotes removed. From "C:\my files\a.wav" in quotes followed by /x, the argument
// text is /x and the path keeps its space.
void CParsePath::Parse(const CString& text, bool folder, bool splitArguments) {
  m_drive.Empty();
  m_directory.Empty();
  m_fileName.Empty();
  m_extension.Empty();
  m_argumentText.Empty();
  m_arguments.clear();
  m_relative = FALSE;
  m_text = text;

  CString copy = text;
  if (splitArguments) {
    int space = FindArgumentSpace(copy);
    if (space >= 0) {
      m_argumentText = copy.Mid(space + 1);
      copy = copy.Left(space);
    }
  }
  UnquoteSpaces(copy);
  if (copy.IsEmpty()) return;

  CString name, extension;
  wb::SplitPath(copy, m_drive, m_directory, name, extension);
  // SplitPath splits at both separators, but CanonicalizePath and the relative test below know
  // only the backslash.
  m_directory.Replace('/', '\\');
  // A bare file name has no directory, so m_relative stays FALSE and GetAbsolutePath answers empty
  // for it.
  if (!m_directory.IsEmpty()) m_relative = m_directory[0] != '\\';
  // SplitPath has taken "v1.2" apart into "v1" and ".2"; joining them again makes "C:\lib\v1.2"
  // the directory "\lib\v1.2\", with no file name.
  if (folder) {
    // The last element is a folder name, dots and all.
    m_directory = AddTrailingBackslash(AddTrailingBackslash(m_directory) + name + extension);
  } else {
    m_fileName = name;
  }
  if (!m_fileName.IsEmpty()) {
    m_extension = extension;
    m_extension.Remove('.');
  }
}

CString CParsePath::GetFileName() const {
  return m_extension.IsEmpty() ? m_fileName : m_fileName + '.' + m_extension;
}

CString CParsePath::GetPath(bool withArguments, bool asGiven) {
  // The text as Parse received it, with its quotes and arguments still in place.
  if (asGiven) return m_text;
  CString path = m_drive + m_directory + GetFileName();
  if (withArguments) path += GetArgumentText();
  return path;
}

CString CParsePath::GetAbsolutePath(const CString& baseFolder) {
  if (!m_relative || baseFolder.IsEmpty()) return CString();
  return wb::CanonicalizePath(AddTrailingBackslash(baseFolder) + GetPath());
}

// The reference is to the member list, which the next Parse clears.
const std::vector<CParsePath::CArgument>& CParsePath::GetArguments() {
  if (!m_argumentText.IsEmpty() && m_arguments.empty()) ParseArguments();
  return m_arguments;
}

CString CParsePath::GetArgumentText() {
  if (!m_argumentText.IsEmpty()) return m_argumentText;
  CString text;
  for (const CArgument& argument : m_arguments) {
    if (!argument.m_name.IsEmpty()) {
      text += ' ';
      text += argument.m_switch;
      text += argument.m_name;
    }
    if (argument.m_value.Find(' ') < 0)
      text += ' ' + argument.m_value;
    else
      text += " \"" + argument.m_value + '"';
  }
  return text.TrimLeft();
}

// A word starting with "/" or "-" waits in pending for a value, and a value or the next such word
// completes the argument. "/a 5 -b" gives a with value 5, then b without a value, which the last
// line adds after the loop.
void CParsePath::ParseArguments() {
  CString work = m_argumentText;
  work.Trim();
  // Each word is ended by the space after it, so the last one needs a space too.
  work += ' ';
  CArgument pending;
  auto add = [&] {
    CArgument argument = pending;
    if (argument.m_name.Remove('/')) pending.m_switch = '/';
    if (argument.m_name.Remove('-')) pending.m_switch = '-';
    argument.m_name.Remove(' ');
    // The switch character stays in pending when name and value are cleared, so an argument with
    // only a value takes that of the argument before it.
    argument.m_switch = pending.m_switch;
    m_arguments.push_back(argument);
    pending.m_name.Empty();
    pending.m_value.Empty();
  };
  for (int b; (b = work.FindOneOf(" \"")) >= 0;) {
    if (work[b] == '"') {
      int close = work.Find('"', b + 1);
      // With no closing quote the remaining text is dropped, but a waiting name is still added
      // below.
      if (close < 0) break;
      pending.m_value = work.Mid(b + 1, close - b - 1);
      work = work.Mid(close + 1);
    } else {
      CString word = work.Left(b);
      if (StartsWith(work, "/") || StartsWith(work, "-")) {
        if (!pending.m_name.IsEmpty()) add();
        pending.m_name = word;
      } else {
        pending.m_value = word;
      }
      work = work.Mid(b + 1);
    }
    if (!pending.m_value.IsEmpty()) add();
    work.TrimLeft();
  }
  if (!pending.m_name.IsEmpty()) add();
}
