/*
 * Draws and runs modal windows for messages, for choosing files, folders and save names, and for
 * picking a colour. A Run function at the end builds its window on the stack and calls the
 * window's Run, which blocks in DoModalCentred and turns the button's id into an answer, or into
 * nothing when cancelled. OnInit lays out the controls, OnButton checks the input and keeps the
 * window open by returning false, and OnPaint draws over what the base class paints. The chooser
 * and the colour window report bad input through ShowDialogBox, so UseDialogWindows must have
 * installed the handlers for those warnings to appear as windows from here.
 */
#include "codeedit/DialogWindows.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "codeedit/CodeDialogs.h"
#include "look/DrawingHelpers.h"
#include "platform/ColourDialog.h"
#include "platform/MessageLoop.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/StringUtils.h"
#include "util/TextWrap.h"

namespace wb {

namespace {

constexpr int kDialogWindowsButtonW = 84, kDialogWindowsButtonH = 26, kGap = 10;
// Ids by which GetText, SetText and FirstField address the chooser's edit fields; the name field
// does not exist when a folder is chosen.
constexpr int kFolderField = 3301, kNameField = 3302;
constexpr int kRowH = 18, kDialogWindowsRows = 12;
constexpr Gdiplus::ARGB kInk = 0xFF000000, kDialogWindowsFrame = 0xFF7A7A7A, kChosen = 0xFFCCE8FF;

// Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for
// negative values, which a plain char may hold for bytes above 0x7F.
std::string DialogWindowsLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A wild-card match: `*` any run, `?` any one character.
bool Matches(const char* name, const char* pattern) {
  // A used-up pattern matches only a used-up name, so the whole name has to match and not just its
  // beginning.
  if (!*pattern) return !*name;
  // The star either stands for nothing, and matching goes on after it, or swallows one character
  // and stays in force. For "take.wav" and "*.wav" it swallows "take" before ".wav" matches
  // literally. The test of *name keeps the recursion from running past the terminator.
  if (*pattern == '*') return Matches(name, pattern + 1) || (*name && Matches(name + 1, pattern));
  return *name && (*pattern == '?' || *pattern == *name) && Matches(name + 1, pattern + 1);
}

// A dialog opened while a window holds the mouse (a press on a panel's button) takes the mouse
// over, as an activated window does: the holder hears of the loss. When the dialog has gone, the
// window that had the keyboard has it again (a chooser after its question).
class CModalFocus {
 public:
  // The focus is noted before the dialog opens and takes it, so the object has to be constructed
  // ahead of DoModalCentred.
  CModalFocus() : m_focus(GetFocus()) {
    if (CWnd* holder = FromHandle(GetCapture())) holder->ReleaseCapture();
  }
  ~CModalFocus() {
    // The window is looked up again from its handle, as it may have gone while the dialog ran;
    // then nothing gets the focus.
    if (CWnd* back = m_focus ? FromHandle(m_focus) : nullptr) back->SetFocus();
  }
  // A copy would give the focus back a second time, when it too is destroyed.
  CModalFocus(const CModalFocus&) = delete;
  CModalFocus& operator=(const CModalFocus&) = delete;

 private:
  HWND m_focus;
};

// Turns edges into origin and size: the chooser's list, with edges 10, 42, 470 and 262, becomes x
// 10, y 42, width 460 and height 220.
Gdiplus::RectF RectOf(const RECT& r) {
  return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                        static_cast<float>(r.bottom - r.top));
}

// --- the message box ---


std::vector<std::pair<int, CString>> ButtonsOf(UINT type) {
  // The order counts: the first button becomes the default, and the number of buttons enters the
  // box's width. Types without a case of their own get OK alone.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

bool HasIcon(UINT type) {
  // The icon is a number in these four bits and not a set of flags, so it is compared whole: the
  // warning's 0x30 contains the bits of both error (0x10) and question (0x20).
  const UINT icon = type & 0xF0;
  return icon == MB_ICONINFORMATION || icon == MB_ICONQUESTION || icon == MB_ICONWARNING || icon == MB_ICONERROR;
}

// The icon covers x 14 to 46, so text beside it starts 12 pixels further on.
int TextLeft(UINT type) { return HasIcon(type) ? 58 : 16; }

// The box's measures: 7 pixels a character, at most 640 pixels wide.
constexpr int kCharW = 7, kMaxBoxW = 640;

// The text's lines, each wrapped to the widest box (a long path after a '/'), so that the box
// grows downwards to show the whole text.
std::vector<std::string> DialogWindowsLinesOf(const CString& text, UINT type) {
  // With an icon this gives (640 - 58 - 16) / 7 = 80 characters a line, without one 86. The
  // margins are those of DialogWindowsBoxWidth, so a full line of 80 needs 58 + 560 + 16 = 634
  // pixels and still fits the widest box.
  return WrapText(text.str(), static_cast<size_t>((kMaxBoxW - TextLeft(type) - 16) / kCharW));
}

// The box's size: the text's lines (7 pixels a character, 18 a line) beside the icon, above the
// row of buttons; 260 to 640 pixels wide.
int DialogWindowsBoxWidth(const std::vector<std::string>& lines, UINT type) {
  // Code points are counted, not bytes, so that accented letters in UTF-8 do not widen the box.
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, CodePointCount(line));
  // Three buttons need 3 * 94 + 10 = 292 pixels, more than the minimum of 260, so a short question
  // with Yes, No and Cancel is 292 wide.
  const int buttonsW = static_cast<int>(ButtonsOf(type).size()) * (kDialogWindowsButtonW + kGap) + kGap;
  return std::clamp(std::max(TextLeft(type) + static_cast<int>(longest) * kCharW + 16, buttonsW), 260, kMaxBoxW);
}

int BoxHeight(const std::vector<std::string>& lines, UINT type) {
  // Margin, text or icon (whichever is taller), margin, buttons, margin. One line beside an icon
  // gives 16 + 32 + 16 + 26 + 12 = 102; three lines take 54 instead of 32 and give 124.
  return 16 + std::max(static_cast<int>(lines.size()) * kRowH, HasIcon(type) ? 32 : kRowH) + 16 + kDialogWindowsButtonH + 12;
}

class CMessageBoxWnd : public CCodeDialog {
 public:
  // Wraps the text once and hands the lines to the private constructor, because the base class
  // needs the finished size before any member exists.
  CMessageBoxWnd(const CString& text, const CString& caption, UINT type)
      : CMessageBoxWnd(DialogWindowsLinesOf(text, type), caption, type) {}

  int Run() {
    const CModalFocus focus;
    const int result = DoModalCentred();
    // Escape answers the box's cancel: No for Yes and No, OK for OK alone.
    if (result != IDCANCEL) return result;
    const UINT buttons = m_type & MB_TYPEMASK;
    // IDCANCEL comes back from Escape even when the box has no Cancel button, so it is mapped to
    // an answer that the caller's type allows.
    return buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL ? IDCANCEL : IDOK;
  }

 protected:
  void OnInit() override {
    AnswerByLetters();
    for (size_t i = 0; i < m_lines.size(); ++i) {
      const int y = 16 + static_cast<int>(i) * kRowH;
      AddLabel(RECT{TextLeft(), y, GetWidth() - 10, y + kRowH}, CString(m_lines[i]));
    }
    // The row ends one gap before the right edge: in a box 260 wide, two buttons start at 260 -
    // 188 = 72 and cover 72 to 156 and 166 to 250.
    int x = GetWidth() - static_cast<int>(m_buttons.size()) * (kDialogWindowsButtonW + kGap);
    const int y = GetHeight() - 12 - kDialogWindowsButtonH;
    for (size_t i = 0; i < m_buttons.size(); ++i, x += kDialogWindowsButtonW + kGap)
      AddButton(m_buttons[i].first, RECT{x, y, x + kDialogWindowsButtonW, y + kDialogWindowsButtonH}, m_buttons[i].second, i == 0);
  }
  void OnPaint() override {
    CCodeDialog::OnPaint();
    if (!HasIcon()) return;
    CClientDC dc(this);
    Gdiplus::Graphics* g = dc.GetGraphics();
    if (!g) return;
    static const struct {
      Gdiplus::ARGB colour;
      const char* mark;
    } kIcons[] = {{0xFF1E64C8, "i"}, {0xFF1E64C8, "?"}, {0xFFE6A500, "!"}, {0xFFD23228, "x"}};
    // Maps the icon's number to its table entry: 4 to "i", 2 to "?", 3 to "!", and what remains to
    // "x". The HasIcon test above leaves only 1 for that last case.
    const auto& icon = kIcons[((m_type & 0xF0) >> 4) == 4 ? 0 : ((m_type & 0xF0) >> 4) == 2 ? 1 : ((m_type & 0xF0) >> 4) == 3 ? 2 : 3];
    g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::SolidBrush fill(icon.colour);
    const Gdiplus::RectF box(14, 16, 32, 32);
    g->FillEllipse(&fill, box);
    const Gdiplus::Font font(u"Arial", 20, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    DrawTextInRect(g, box, icon.mark, &font, 0xFFFFFFFF, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
  }

 private:
  // The base class is initialised first, so both sizes are computed from the lines before they are
  // moved into m_lines.
  CMessageBoxWnd(std::vector<std::string> lines, const CString& caption, UINT type)
      : CCodeDialog(caption, DialogWindowsBoxWidth(lines, type), BoxHeight(lines, type)),
        m_type(type),
        m_lines(std::move(lines)),
        m_buttons(ButtonsOf(type)) {}
  // The qualification is needed: inside the class the plain name finds this member, which takes no
  // argument, and hides the free function.
  bool HasIcon() const { return wb::HasIcon(m_type); }
  int TextLeft() const { return wb::TextLeft(m_type); }

  UINT m_type;
  std::vector<std::string> m_lines;
  std::vector<std::pair<int, CString>> m_buttons;
};

// --- the file and folder chooser ---

class CChooserWnd : public CCodeDialog {
 public:
  // The mode decides whether there is a name field, how tall the window is, whether files are
  // listed, and what OK checks.
  enum class Mode { Open, Save, Folder };
  CChooserWnd(Mode mode, const CString& title, const CString& folder, const CString& name, const CString& filter,
              const CString& extension)
      : CCodeDialog(title, kWidth, HeightOf(mode)),
        m_mode(mode), m_title(title), m_name(name), m_extension(extension), m_patterns(FirstFilterPatterns(filter)) {
    std::error_code failed;
    const std::filesystem::path start(folder.str());
    // An empty or unusable start folder falls back to the current directory. The overloads with an
    // error code report failure without throwing. The path is made absolute here because
    // OpenFolder joins relative names to m_folder.
    m_folder = FolderText(!folder.IsEmpty() && std::filesystem::is_directory(start, failed)
                              ? std::filesystem::absolute(start, failed)
                              : std::filesystem::current_path(failed));
  }

  std::optional<CString> Run() {
    const CModalFocus focus;
    if (DoModalCentred() != IDOK) return std::nullopt;
    return CString(m_result);
  }

 protected:
  void OnInit() override {
    AddLabel(RECT{10, 10, 70, 32}, "Folder:");
    AddEdit(kFolderField, RECT{72, 10, kWidth - 10, 32}, CString(m_folder));
    // The button row starts at y 274 for a folder and at 306 below a name field; HeightOf adds up
    // the same distances, so the two must change together.
    int y = kListBottom + 12;
    if (m_mode != Mode::Folder) {
      AddLabel(RECT{10, kNameTop, 80, kNameTop + 22}, "File name:");
      AddEdit(kNameField, RECT{82, kNameTop, kWidth - 10, kNameTop + 22}, m_name);
      y = kNameTop + 22 + 12;
    }
    const char* ok = m_mode == Mode::Open ? "Open" : m_mode == Mode::Save ? "Save" : "Choose";
    AddButton(IDOK, RECT{kWidth - 2 * (kDialogWindowsButtonW + kGap), y, kWidth - kDialogWindowsButtonW - 2 * kGap, y + kDialogWindowsButtonH}, ok, true);
    AddButton(IDCANCEL, RECT{kWidth - kDialogWindowsButtonW - kGap, y, kWidth - kGap, y + kDialogWindowsButtonH}, "Cancel");
    ReadFolder();
  }

  // The name is what a user types first, as desktop file choosers start: the folder field is
  // for a change of folder.
  int FirstField() const override { return m_mode == Mode::Folder ? 0 : kNameField; }

  // True lets the window close with this button, false keeps it open. Each path that returns true
  // for OK has set m_result first, which Run then hands out.
  bool OnButton(int id) override {
    if (id != IDOK) return true;
    // A folder typed into the folder field opens.
    const std::string typed = GetText(kFolderField).str();
    // A changed folder field makes OK a change of folder only, and the name field is not looked at
    // this time. OpenFolder writes the normalised path back, so the next OK finds the field equal
    // to m_folder and goes on to accept.
    if (!typed.empty() && typed != m_folder) {
      if (OpenFolder(typed)) return false;
      ShowDialogBox(CString(typed + "\nThe folder was not found."), GetTitle(), MB_OK | MB_ICONWARNING);
      // The shown folder is put back, otherwise the next OK would try the same wrong path again.
      SetText(kFolderField, CString(m_folder));
      return false;
    }
    if (m_mode == Mode::Folder) {
      m_result = m_folder;
      return true;
    }
    std::string name = GetText(kNameField).str();
    if (name.empty()) return false;
    // A name starting with "/" is a full path by itself; others are joined to the folder, with the
    // root handled apart so that the result is "/a" and not "//a".
    std::string path = name[0] == '/' ? name : (m_folder == "/" ? "/" : m_folder + "/") + name;
    std::error_code failed;
    // Typing ".." as the name also lands here and goes up one folder.
    if (std::filesystem::is_directory(path, failed)) {
      OpenFolder(path);
      SetText(kNameField, CString());
      return false;
    }
    if (m_mode == Mode::Open) {
      if (!std::filesystem::is_regular_file(path, failed)) {
        ShowDialogBox(CString(path + "\nThe file was not found."), GetTitle(), MB_OK | MB_ICONWARNING);
        return false;
      }
    } else {
      // Only the last part of the path is searched for a dot, as a folder's name may hold one.
      // With the extension "wav", "take" becomes "take.wav" while "take.1" stays. This comes
      // before the existence test so that the question is about the path that will be returned.
      const std::string leaf = std::filesystem::path(path).filename().string();
      if (leaf.find('.') == std::string::npos && !m_extension.IsEmpty()) path += "." + m_extension.str();
      if (std::filesystem::exists(path, failed) &&
          ShowDialogBox(CString(path + " already exists.\nDo you want to replace it?"), GetTitle(),
                        MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    }
    m_result = path;
    return true;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (message == WM_MOUSEWHEEL) {
      // The wheel's movement is the signed high word, 120 for a notch; without the cast to short,
      // turning towards the user would read as a large positive number. One notch forward scrolls
      // three rows up.
      const int notches = static_cast<short>((wParam >> 16) & 0xFFFF) / 120;
      Scroll(-3 * notches);
      return 0;
    }
    if (message == WM_LBUTTONDOWN && p.x >= 10 && p.x < kWidth - 10 && p.y >= kListTop && p.y < kListBottom) {
      // The rows begin 2 pixels below the list's top edge. With m_top at 5, a click at y 100 gives
      // (100 - 42 - 2) / 18 = 3 and so entry 8.
      const size_t row = m_top + static_cast<size_t>((p.y - kListTop - 2) / kRowH);
      // A click in the blank space below the last entry picks nothing.
      if (row < m_entries.size()) Pick(row);
      return 0;
    }
    return CCodeDialog::WindowProc(message, wParam, lParam);
  }

  void OnPaint() override {
    CCodeDialog::OnPaint();
    CClientDC dc(this);
    Gdiplus::Graphics* g = dc.GetGraphics();
    if (!g) return;
    const Gdiplus::RectF list = RectOf(RECT{10, kListTop, kWidth - 10, kListBottom});
    Gdiplus::SolidBrush white(0xFFFFFFFF), chosen(kChosen);
    Gdiplus::Pen frame(kDialogWindowsFrame, 1);
    g->FillRectangle(&white, list);
    g->DrawRectangle(&frame, list);
    const Gdiplus::Font font(u"Arial", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    // The name is read from the field at each painting, so the highlight needs no selection state
    // of its own.
    const std::string name = m_mode == Mode::Folder ? std::string() : GetText(kNameField).str();
    for (size_t i = m_top; i < m_entries.size() && i < m_top + kDialogWindowsRows; ++i) {
      const float y = static_cast<float>(kListTop + 2 + static_cast<int>(i - m_top) * kRowH);
      const Gdiplus::RectF row(list.X + 1, y, list.Width - 2, kRowH);
      const Entry& e = m_entries[i];
      if (!e.folder && e.name == name) g->FillRectangle(&chosen, row);
      DrawTextInRect(g, Gdiplus::RectF(row.X + 6, row.Y, row.Width - 8, row.Height),
                     CString(e.folder && e.name != ".." ? e.name + "/" : e.name), &font, kInk,
                     Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
    }
  }

 private:
  // The name is stored bare; the "/" after a folder is added only in painting, so Pick can pass
  // the name on unchanged.
  struct Entry {
    std::string name;
    bool folder;
  };
  // The list holds 12 rows of 18 pixels plus 2 above and 2 below, which puts its bottom at 262 and
  // the name field at 272.
  static constexpr int kWidth = 480, kListTop = 42, kListBottom = kListTop + kDialogWindowsRows * kRowH + 4, kNameTop = kListBottom + 10;

  CString GetTitle() const { return m_title; }

  bool OpenFolder(const std::string& folder) {
    std::error_code failed;
    std::filesystem::path path(folder);
    // ".." picked in "/home/a" becomes "/home/a/..", which FolderText shortens to "/home".
    if (path.is_relative()) path = std::filesystem::path(m_folder) / path;
    // On failure nothing has been changed yet, so the list and the field still show the old
    // folder.
    if (!std::filesystem::is_directory(path, failed)) return false;
    // Has to be set before the next two calls, which both read it.
    m_folder = FolderText(path);
    SetText(kFolderField, CString(m_folder));
    ReadFolder();
    return true;
  }

  // Rebuilds the list from m_folder and scrolls it to the top. An unreadable folder is no error
  // here: the list then holds just "..", by which the user can leave again.
  void ReadFolder() {
    m_entries.clear();
    m_top = 0;
    if (m_folder != "/") m_entries.push_back(Entry{"..", true});
    std::vector<Entry> folders, files;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(m_folder, failed), end; !failed && it != end; it.increment(failed)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      // An error code of its own, so that one entry whose kind cannot be read does not end the
      // loop through failed.
      std::error_code kind;
      if (it->is_directory(kind))
        folders.push_back(Entry{name, true});
      else if (m_mode != Mode::Folder && MatchesPatterns(CString(name), m_patterns))
        files.push_back(Entry{name, false});
    }
    const auto byName = [](const Entry& a, const Entry& b) { return DialogWindowsLower(a.name) < DialogWindowsLower(b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    m_entries.insert(m_entries.end(), folders.begin(), folders.end());
    m_entries.insert(m_entries.end(), files.begin(), files.end());
    if (GetSafeHwnd()) Invalidate();
  }

  void Pick(size_t row) {
    // A copy, not a reference: OpenFolder takes the name by reference and ends in ReadFolder,
    // which clears m_entries.
    const Entry e = m_entries[row];
    if (e.folder) {
      OpenFolder(e.name);
      return;
    }
    SetText(kNameField, CString(e.name));
    Invalidate();
  }

  void Scroll(int rows) {
    // 20 entries can scroll to row 8 at most, 12 or fewer not at all. The sum below is made in int
    // because scrolling up from the top goes below zero before it is clamped.
    const int most = std::max(0, static_cast<int>(m_entries.size()) - kDialogWindowsRows);
    m_top = static_cast<size_t>(std::clamp(static_cast<int>(m_top) + rows, 0, most));
    Invalidate();
  }

  // Gives 312 for a folder and 344 with the name field. It is static because the constructor calls
  // it for the base class, before the members exist.
  static int HeightOf(Mode mode) {
    return mode == Mode::Folder ? kListBottom + 12 + kDialogWindowsButtonH + 12 : kNameTop + 22 + 12 + kDialogWindowsButtonH + 12;
  }
  // A folder's path as the field shows it: normalised, without a trailing "/" (but the root).
  static std::string FolderText(const std::filesystem::path& path) {
    // Works on the text alone, without asking the disk, so symbolic links in the path stay as they
    // are.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // An empty path, as when the current directory cannot be read, becomes the root, so m_folder
    // is never empty.
    if (text.empty()) text.push_back('/');
    return text;
  }

  Mode m_mode;
  CString m_title, m_name, m_extension;
  std::vector<CString> m_patterns;
  // m_folder is kept absolute and in FolderText's form, since OnButton compares it with the
  // field's text and joins names to it.
  std::string m_folder, m_result;
  std::vector<Entry> m_entries;
  // Index of the first row shown; reset whenever the list is rebuilt, and kept by Scroll within
  // its limits.
  size_t m_top = 0;
};

// --- the colour dialog ---

class CColourWnd : public CCodeDialog {
 public:
  // The alpha byte is dropped: 0xFF1E64C8 is kept as 0x1E64C8, and the answer has no alpha either.
  explicit CColourWnd(Gdiplus::ARGB initial) : CCodeDialog("Colour", kWidth, kHeight), m_colour(initial & 0xFFFFFFu) {}

  std::optional<Gdiplus::ARGB> Run() {
    const CModalFocus focus;
    if (DoModalCentred() != IDOK) return std::nullopt;
    return m_colour;
  }

 protected:
  void OnInit() override {
    static const char* const kNames[3] = {"Red", "Green", "Blue"};
    for (int k = 0; k < 3; ++k) {
      const int y = 12 + 28 * k;
      AddLabel(RECT{10, y, 60, y + 22}, kNames[k]);
      // Shifts by 16, 8 and 0 take out the parts in the order of the labels: 0x1E64C8 fills the
      // fields with 30, 100 and 200.
      AddEdit(kRedField + k, RECT{62, y, 122, y + 22}, CString(std::to_string((m_colour >> (16 - 8 * k)) & 0xFF)));
    }
    AddButton(IDOK, RECT{kWidth - 2 * (kDialogWindowsButtonW + kGap), kHeight - 12 - kDialogWindowsButtonH, kWidth - kDialogWindowsButtonW - 2 * kGap, kHeight - 12},
              "OK", true);
    AddButton(IDCANCEL, RECT{kWidth - kDialogWindowsButtonW - kGap, kHeight - 12 - kDialogWindowsButtonH, kWidth - kGap, kHeight - 12}, "Cancel");
  }
  void OnFieldChanged(int) override {
    // While a field is empty or out of range, m_colour keeps the last valid colour, so the swatch
    // does not flicker to something else during typing.
    if (const std::optional<Gdiplus::ARGB> typed = Typed()) m_colour = *typed;
    if (GetSafeHwnd()) Invalidate();
  }
  bool OnButton(int id) override {
    if (id != IDOK) return true;
    if (const std::optional<Gdiplus::ARGB> typed = Typed()) {
      m_colour = *typed;
      return true;
    }
    ShowDialogBox("Red, green and blue are each a whole number from 0 to 255.", "Colour", MB_OK | MB_ICONWARNING);
    return false;
  }
  // The colour beside the fields.
  void OnPaint() override {
    CCodeDialog::OnPaint();
    CClientDC dc(this);
    Gdiplus::Graphics* g = dc.GetGraphics();
    if (!g) return;
    // m_colour has no alpha, and without the opaque byte added here the swatch would be fully
    // transparent.
    Gdiplus::SolidBrush fill(0xFF000000u | m_colour);
    Gdiplus::Pen frame(kDialogWindowsFrame, 1);
    const Gdiplus::RectF swatch(140, 12, kWidth - 150, 78);
    g->FillRectangle(&fill, swatch);
    g->DrawRectangle(&frame, swatch);
  }

 private:
  // Green and blue take the two ids after kRedField, so these must stay free.
  static constexpr int kWidth = 280, kHeight = 140, kRedField = 3401;
  // The three fields as a colour; nothing while one is not a whole number from 0 to 255.
  std::optional<Gdiplus::ARGB> Typed() const {
    Gdiplus::ARGB rgb = 0;
    for (int k = 0; k < 3; ++k) {
      const std::string text = GetText(kRedField + k).str();
      // Signs, blanks and more than three digits are refused before std::stoi, which would
      // otherwise throw on empty or overlong text. "007" passes as 7.
      if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      const int v = std::stoi(text);
      if (v > 255) return std::nullopt;
      // Each part moves the earlier ones up by a byte: 30, 100 and 200 give 0x1E, 0x1E64 and then
      // 0x1E64C8.
      rgb = rgb << 8 | static_cast<Gdiplus::ARGB>(v);
    }
    return rgb;
  }
  Gdiplus::ARGB m_colour;
};

}  // namespace

std::vector<CString> FirstFilterPatterns(const CString& filter) {
  // A filter without a bar has no pattern list, so everything matches.
  if (filter.Find('|') < 0) return {CString("*")};
  // The list between the first bar and the next.
  CString rest = filter;
  TakeToken(rest, "|");
  std::vector<CString> fields, patterns;
  SplitString(TakeToken(rest, "|"), fields, ";", false, false);
  // "*.*" is turned into "*" because Matches takes the dot literally and would leave out a name
  // such as "README".
  for (const CString& p : fields)
    if (!p.IsEmpty()) patterns.push_back(p == "*.*" ? CString("*") : p);
  // An empty list would match no file at all, so it becomes one that matches everything.
  if (patterns.empty()) patterns.push_back("*");
  return patterns;
}

bool MatchesPatterns(const CString& name, const std::vector<CString>& patterns) {
  // Matches compares case exactly, so the name and the patterns are both lowered first.
  const std::string lower = DialogWindowsLower(name.str());
  for (const CString& p : patterns)
    if (Matches(lower.c_str(), DialogWindowsLower(p.str()).c_str())) return true;
  return false;
}

int RunMessageBoxWindow(const CString& text, const CString& caption, UINT type) {
  // A thread without a loop of windows shows no box.
  if (!CMessageLoop::Current()) return 0;
  CMessageBoxWnd box(text, caption, type);
  return box.Run();
}

std::optional<CString> RunFileChooserWindow(const FileDialogRequest& request) {
  CChooserWnd chooser(request.save ? CChooserWnd::Mode::Save : CChooserWnd::Mode::Open, request.title, request.folder,
                      request.fileName, request.filter, request.extension);
  return chooser.Run();
}

std::optional<Gdiplus::ARGB> RunColourWindow(Gdiplus::ARGB initial) {
  CColourWnd dialog(initial);
  return dialog.Run();
}

// The name, filter and extension are left empty, as the folder mode shows no name field and lists
// no files.
std::optional<CString> RunFolderChooserWindow(const FolderDialogRequest& request) {
  CChooserWnd chooser(CChooserWnd::Mode::Folder, request.title, request.folder, CString(), CString(), CString());
  return chooser.Run();
}

// The message box handler also serves the warnings and the replace question of the other windows,
// which then run as a second modal window on top of the first.
void UseDialogWindows() {
  SetFileDialogHandler(RunFileChooserWindow);
  SetFolderDialogHandler(RunFolderChooserWindow);
  SetDialogBoxHandler(RunMessageBoxWindow);
  SetColourDialogHandler(RunColourWindow);
}

// Must clear each handler that UseDialogWindows sets, so a new one has to be added in both places.
void StopDialogWindows() {
  SetFileDialogHandler(nullptr);
  SetFolderDialogHandler(nullptr);
  SetDialogBoxHandler(nullptr);
  SetColourDialogHandler(nullptr);
}

}  // namespace wb
