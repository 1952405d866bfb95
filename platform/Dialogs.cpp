// The dialog services and their answers.
#include "platform/Dialogs.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/HexDigit.h"

namespace wb {
namespace {

// One mutex guards the handlers, the echo flag and the answers. The answers form a single
// first-in, first-out queue for every kind of dialog, so they must be queued in the order in which
// the dialogs will ask.
struct DialogState {
  std::mutex mutex;
  FileDialogHandler file;
  FolderDialogHandler folder;
  DialogBoxHandler box;
  std::deque<std::string> answers;
  bool echo = false;
};

// Built on first use, so a handler can be installed even from another file's static
// initialisation.
DialogState& GetDialogState() {
  static DialogState state;
  return state;
}

// The next answer, printing the dialog's line first when echo is on; nothing without one.
std::optional<std::string> TakeAnswer(const std::string& line) {
  DialogState& s = GetDialogState();
  std::lock_guard lock(s.mutex);
  // With no answer waiting, nothing is printed even when echo is on.
  if (s.answers.empty()) return std::nullopt;
  std::string answer = s.answers.front();
  s.answers.pop_front();
  // Printing under the lock keeps the echoed lines in the order the answers were taken; the flush
  // lets a reader on a pipe see each line at once.
  if (s.echo) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  return answer;
}

// Changes only ASCII letters, whatever the locale; the bytes of accented characters pass through
// unchanged.
std::string DialogsLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return "OK|Cancel";
    case MB_YESNO: return "Yes|No";
    case MB_YESNOCANCEL: return "Yes|No|Cancel";
    default: return "OK";
  }
}

std::string IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONINFORMATION: return "information";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONERROR: return "error";
    default: return "none";
  }
}

}  // namespace

std::optional<std::string> TakeDialogAnswer(const std::string& line) { return TakeAnswer(line); }

// An empty handler uninstalls the current one; the former is returned so that a caller can put it
// back.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  std::lock_guard lock(GetDialogState().mutex);
  return std::exchange(GetDialogState().file, std::move(handler));
}

FolderDialogHandler SetFolderDialogHandler(FolderDialogHandler handler) {
  std::lock_guard lock(GetDialogState().mutex);
  return std::exchange(GetDialogState().folder, std::move(handler));
}

DialogBoxHandler SetDialogBoxHandler(DialogBoxHandler handler) {
  std::lock_guard lock(GetDialogState().mutex);
  return std::exchange(GetDialogState().box, std::move(handler));
}

void QueueDialogAnswer(const std::string& answer) {
  std::lock_guard lock(GetDialogState().mutex);
  GetDialogState().answers.push_back(answer);
}

void ClearDialogAnswers() {
  std::lock_guard lock(GetDialogState().mutex);
  GetDialogState().answers.clear();
}

// True only for that moment: another thread may take the answer before the caller acts on it.
bool HasDialogAnswer() {
  std::lock_guard lock(GetDialogState().mutex);
  return !GetDialogState().answers.empty();
}

void SetDialogEcho(bool echo) {
  std::lock_guard lock(GetDialogState().mutex);
  GetDialogState().echo = echo;
}

// Builds one line per dialog, such as ? dialog folder title="Pick" folder="/tmp".
std::string DialogLine(const char* kind, const std::vector<std::pair<const char*, std::string>>& fields) {
  std::string line = std::string("? dialog ") + kind;
  for (const auto& [key, value] : fields) {
    line += std::string(" ") + key + "=\"";
    for (char c : value) {
      // A quote or backslash gets a backslash before it, so say "hi" is written as say \"hi\"; a
      // newline turns into a space to keep the dialog on one line.
      if (c == '"' || c == '\\') line += '\\';
      line += c == '\n' ? ' ' : c;
    }
    line += '"';
  }
  return line;
}

std::optional<CString> ChooseFile(const FileDialogRequest& request) {
  FileDialogHandler handler;
  {
    std::lock_guard lock(GetDialogState().mutex);
    // A queued answer goes before the handler, which is copied only when the queue is empty.
    if (GetDialogState().answers.empty()) handler = GetDialogState().file;
  }
  // Called with the lock released, so a handler may show another dialog or queue answers without
  // deadlocking. With neither handler nor answer, the dialog counts as cancelled instead of
  // waiting.
  if (handler) return handler(request);
  const auto answer = TakeAnswer(DialogLine(request.save ? "save" : "open", {{"title", request.title.GetString()},
                                                                             {"filter", request.filter.GetString()},
                                                                             {"name", request.fileName.GetString()},
                                                                             {"ext", request.extension.GetString()},
                                                                             {"folder", request.folder.GetString()}}));
  if (!answer || answer->empty()) return std::nullopt;
  // A button's name is that button, never a file of that name in the working folder: OK (Yes)
  // takes the name the dialog proposes, No and Cancel close it.
  const std::string button = DialogsLower(*answer);
  if (button == "cancel" || button == "no") return std::nullopt;
  if (button == "ok" || button == "yes") {
    // OK without a proposed name has nothing to choose, so it cancels.
    if (request.fileName.IsEmpty()) return std::nullopt;
    return request.folder.IsEmpty() ? request.fileName : request.folder + "/" + request.fileName;
  }
  // Any other answer is the path itself, with its case kept and without the request's folder put
  // before it.
  return CString(answer->c_str());
}

std::optional<CString> ChooseFolder(const FolderDialogRequest& request) {
  FolderDialogHandler handler;
  {
    std::lock_guard lock(GetDialogState().mutex);
    if (GetDialogState().answers.empty()) handler = GetDialogState().folder;
  }
  if (handler) return handler(request);
  const auto answer =
      TakeAnswer(DialogLine("folder", {{"title", request.title.GetString()}, {"folder", request.folder.GetString()}}));
  if (!answer || answer->empty() || DialogsLower(*answer) == "cancel") return std::nullopt;
  return CString(answer->c_str());
}

int ShowDialogBox(const CString& text, const CString& caption, UINT type) {
  DialogBoxHandler handler;
  {
    std::lock_guard lock(GetDialogState().mutex);
    if (GetDialogState().answers.empty()) handler = GetDialogState().box;
  }
  if (handler) return handler(text, caption, type);
  const auto answer = TakeAnswer(DialogLine("message", {{"title", caption.GetString()},
                                                        {"text", text.GetString()},
                                                        {"buttons", ButtonsOf(type)},
                                                        {"icon", IconOf(type)}}));
  // 0 is no button's ID: it tells the caller that neither a handler nor an answer was there.
  if (!answer) return 0;
  const std::string a = DialogsLower(*answer);
  const UINT buttons = type & MB_TYPEMASK;
  const bool yesNo = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
  // OK and Yes stand for each other, so the same answer accepts either style of box.
  if (a == "ok") return yesNo ? IDYES : IDOK;
  if (a == "yes") return yesNo ? IDYES : IDOK;
  // On an OK/Cancel box "no" gives IDCANCEL; on a box with OK alone it can only give IDOK.
  if (a == "no") return yesNo ? IDNO : (buttons == MB_OK ? IDOK : IDCANCEL);
  // "Cancel", an empty answer and anything else: the box's cancel (OK alone has none).
  if (buttons == MB_OK) return IDOK;
  // A Yes/No box has no Cancel, so "cancel" or an unknown word such as "maybe" counts as No there.
  return buttons == MB_YESNO ? IDNO : IDCANCEL;
}

// Sets queued when an answer was used up, even a malformed one, so the caller can tell a cancelled
// dialog from one that nobody answered.
std::optional<unsigned> TakeColourAnswer(unsigned initialRgb, bool& queued) {
  // Holds '#', six digits and the terminator; the mask drops the alpha byte so that the text fits:
  // 0xFF0A0B0C gives #0A0B0C.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%06X", initialRgb & 0xFFFFFFu);
  const auto answer = TakeAnswer(DialogLine("colour", {{"colour", hex}}));
  queued = answer.has_value();
  // Anything not shaped like #RRGGBB cancels, "cancel" and the empty answer included.
  if (!answer || answer->size() != 7 || (*answer)[0] != '#') return std::nullopt;
  unsigned rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = (*answer)[i];
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Each digit shifts the earlier ones up by four bits: #FF8000 reaches 0xFF after two digits
    // and ends as 0xFF8000, red in the highest of the three bytes.
    rgb = rgb * 16 + static_cast<unsigned>(digit);
  }
  return rgb;
}

}  // namespace wb
