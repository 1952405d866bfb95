/*
 * Runs small modal dialogs for the text editor: a base class draws and handles its own controls,
 * and the find, replace, go to line and file name dialogs are built on it. A run starts in DoModal
 * or DoModalCentred, which pick an owner and a place and hand over to RunAt; that calls OnInit to
 * list the controls, makes the window and the text fields, and loops until EndDialog is called.
 * During the loop Filter sees input first, then WindowProc handles the mouse, and both reach the
 * derived dialog through OnButton and OnFieldChanged. OnButton returns true to close the dialog
 * and false to keep it open. Controls are rebuilt on each run, so a dialog that remembers its
 * settings keeps them in its own members.
 */
#include "codeedit/CodeDialogs.h"

#include <algorithm>
#include <cctype>

#include "codeedit/MultiLineEditor.h"
#include "codeedit/TextSearch.h"
#include "editor/controls/EditAutoClose.h"
#include "editor/controls/PopupMenu.h"
#include "look/DrawingHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/Folders.h"

namespace wb {

namespace {

constexpr Gdiplus::ARGB kFace = 0xFFF0F0F0, kText = 0xFF000000, kGrey = 0xFF9A9A9A, kFrame = 0xFF7A7A7A;
constexpr int kButtonW = 84, kButtonH = 26;

// A dialog's top left corner moved so that the dialog stays on the desktop.
POINT OnDesktop(int x, int y, const RECT& desktop, int width, int height) {
  // The far edges are limited first and zero last, so a dialog larger than the desktop still shows
  // its top left corner. With a desktop 1920 wide and a dialog 400 wide, x = 1700 becomes 1520 and
  // x = -145 becomes 0.
  x = std::min(x, static_cast<int>(desktop.right - desktop.left) - width);
  y = std::min(y, static_cast<int>(desktop.bottom - desktop.top) - height);
  return POINT{std::max(0, x), std::max(0, y)};
}

// The messages that a running dialog keeps from other windows. Whatever is not named here, such as
// painting, passes through Filter untouched, so the windows behind the dialog go on drawing
// themselves.
bool IsInput(UINT m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSKEYUP) || m == WM_CHAR || m == WM_MOUSEMOVE || IsButtonPress(m) ||
         m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP || m == WM_MOUSEWHEEL;
}

// The format string comes from the resources. With a count the number is the first argument and
// the text the second, so such a string must name them in that order; a negative count means that
// the string takes the text alone.
void Say(UINT id, const char* text, int count = -1) {
  CString message;
  if (count >= 0)
    message.Format(LoadStringResource(id).GetString(), count, text);
  else
    message.Format(LoadStringResource(id).GetString(), text);
  AfxMessageBox(message.GetString(), MB_OK);
}

}  // namespace

// A text field that tells its dialog of each change.
class CDialogField : public CEditStyled {
 public:
  // Holds a plain reference to the dialog, so the dialog must outlive the field; it does, because
  // the field belongs to one of the dialog's controls.
  CDialogField(CCodeDialog& dialog, int id) : m_dialog(dialog), m_id(id) {}

 protected:
  void OnTextChanged() override { m_dialog.FieldChanged(m_id); }

 private:
  CCodeDialog& m_dialog;
  int m_id;
};

// One item of a dialog. Except for Edit, a control has no window of its own: OnPaint draws it and
// ControlAt finds it by its rectangle. Controls are held by pointer, so a Control* stays good
// while more are added.
struct CCodeDialog::Control {
  enum Kind { Label, Edit, Check, Radio, Button, List, Tabs, Picture, Heading } kind = Label;
  int id = 0;
  // Radio buttons with the same number exclude each other, whatever page they are on.
  int group = 0;
  // 0 shows the control on every page; n shows it while the tab with index n - 1 is selected.
  int page = 0;
  // The chosen entry of a List or Tabs control, or -1 when none is chosen.
  int index = -1;
  std::vector<CString> entries;
  RECT rect{};
  // For an Edit control this is the text before its field is made and after the field is gone;
  // while the field exists, the field's own text counts.
  CString text;
  bool checked = false;
  bool enabled = true;
  bool isDefault = false;
  // Made by RunAt for Edit controls, and released there once the loop has ended.
  std::unique_ptr<CDialogField> field;
  std::unique_ptr<Gdiplus::Bitmap> picture;
};

CCodeDialog::CCodeDialog(const CString& title, int width, int height) : m_title(title), m_width(width), m_height(height) {}

// RunAt leaves early when a field cannot be made, so fields may still exist here. Their windows go
// before the dialog's window, which is their parent.
CCodeDialog::~CCodeDialog() {
  for (auto& c : m_controls)
    if (c->field) c->field->DestroyWindow();
  DestroyWindow();
}

// Puts the dialog to the left of the view with a gap of 45 pixels. For a view at x = 900 and a
// width of 400 that is x = 455; for a view at x = 300 it would be -145, which OnDesktop turns into
// 0.
POINT CCodeDialog::Placement(const RECT& view, const RECT& desktop, int width, int height) {
  return OnDesktop(view.left - 45 - width, view.top, desktop, width, height);
}

// The other Add methods, apart from AddEdit, start from a label and then change the kind of the
// last control, so page, rectangle and text are set in this one place.
void CCodeDialog::AddLabel(const RECT& r, const CString& text) {
  auto c = std::make_unique<Control>();
  c->kind = Control::Label;
  c->page = m_addingPage;
  c->rect = r;
  c->text = text;
  m_controls.push_back(std::move(c));
}

// Stores the text without making a window, because OnInit runs before the dialog has one. RunAt
// creates the field later from what is kept here.
void CCodeDialog::AddEdit(int id, const RECT& r, const CString& text) {
  auto c = std::make_unique<Control>();
  c->kind = Control::Edit;
  c->page = m_addingPage;
  c->id = id;
  c->rect = r;
  c->text = text;
  m_controls.push_back(std::move(c));
}

void CCodeDialog::AddCheck(int id, const RECT& r, const CString& text, bool checked) {
  AddLabel(r, text);
  m_controls.back()->kind = Control::Check;
  m_controls.back()->id = id;
  m_controls.back()->checked = checked;
}

void CCodeDialog::AddRadio(int id, int group, const RECT& r, const CString& text, bool checked) {
  AddCheck(id, r, text, checked);
  m_controls.back()->kind = Control::Radio;
  m_controls.back()->group = group;
}

void CCodeDialog::AddButton(int id, const RECT& r, const CString& text, bool isDefault) {
  AddLabel(r, text);
  m_controls.back()->kind = Control::Button;
  m_controls.back()->id = id;
  m_controls.back()->isDefault = isDefault;
}

void CCodeDialog::AddList(int id, const RECT& r, const std::vector<CString>& entries, int index) {
  AddButton(id, r, CString());
  Control& c = *m_controls.back();
  c.kind = Control::List;
  c.entries = entries;
  // An index outside the entries becomes -1, so the painting code can use any index that is not
  // negative without a further check.
  c.index = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
}

void CCodeDialog::AddTabs(int id, const RECT& r, const std::vector<CString>& names, int index) {
  AddList(id, r, names, index);
  m_controls.back()->kind = Control::Tabs;
  // Pages count from 1 because 0 stands for every page: tab 0 shows page 1. With no valid tab the
  // page is 0, and just the controls common to all pages appear.
  m_page = m_controls.back()->index + 1;
}

void CCodeDialog::AddHeading(int id, const RECT& r, const CString& text) {
  AddLabel(r, text);
  m_controls.back()->kind = Control::Heading;
  m_controls.back()->id = id;
}

void CCodeDialog::AddPicture(int id, const RECT& r, const std::vector<std::uint32_t>& image) {
  AddLabel(r, CString());
  m_controls.back()->kind = Control::Picture;
  m_controls.back()->id = id;
  SetPicture(id, image);
}

// The image is its width, its height and then the ARGB pixels row by row. A picture 2 wide and 3
// high needs 8 entries, and its pixel (1, 2) is entry 2 + 2 * 2 + 1 = 7. An image that is too
// short, empty or larger than 1024 either way clears the picture.
void CCodeDialog::SetPicture(int id, const std::vector<std::uint32_t>& image) {
  Control* c = Find(id);
  if (!c || c->kind != Control::Picture) return;
  c->picture.reset();
  const size_t w = image.size() >= 2 ? image[0] : 0, h = image.size() >= 2 ? image[1] : 0;
  // The limits on w and h are tested before the product, so w * h is at most 1048576 and cannot
  // overflow.
  if (w > 0 && h > 0 && w <= 1024 && h <= 1024 && image.size() >= 2 + w * h) {
    c->picture = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(w), static_cast<INT>(h), Gdiplus::PixelFormat32bppARGB);
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x)
        c->picture->SetPixel(static_cast<INT>(x), static_cast<INT>(y), image[2 + y * w + x]);
  }
  if (GetSafeHwnd()) Invalidate();
}

int CCodeDialog::GetIndex(int id) const {
  const Control* c = Find(id);
  return c && (c->kind == Control::List || c->kind == Control::Tabs) ? c->index : -1;
}

// Ignores an index outside the entries. It does not call OnFieldChanged, so code that sets an
// index does not set off the handler for a user's choice; the mouse code calls that itself.
void CCodeDialog::SetIndex(int id, int index) {
  Control* c = Find(id);
  if (!c || (c->kind != Control::List && c->kind != Control::Tabs) || index < 0 ||
      index >= static_cast<int>(c->entries.size()))
    return;
  c->index = index;
  if (c->kind == Control::Tabs) ShowPage(index + 1);
  if (GetSafeHwnd()) Invalidate();
}

bool CCodeDialog::IsShown(const Control& c) const { return c.page == 0 || c.page == m_page; }

// Field windows have to be shown or hidden one by one here, while the drawn controls simply follow
// m_page at the next paint. Without moving the focus, typing could still go to a field that is no
// longer visible.
void CCodeDialog::ShowPage(int page) {
  m_page = page;
  bool focusHidden = false;
  CDialogField* first = nullptr;
  for (auto& c : m_controls) {
    if (!c->field) continue;
    c->field->ShowWindow(IsShown(*c));
    if (!IsShown(*c) && c->field->HasFocus()) focusHidden = true;
    if (IsShown(*c) && !first) first = c->field.get();
  }
  // The focus goes to the page's first field when its field was hidden.
  if (focusHidden && first) {
    first->SetFocus();
    first->GetModel().SelectAll();
  } else if (focusHidden) {
    SetFocus();
  }
  if (GetSafeHwnd()) Invalidate();
}

void CCodeDialog::OpenList(Control& c) {
  CMenu menu;
  // Menu commands are the entry index plus 1, since 0 is the answer when nothing was chosen. Entry
  // 0 is thus command 1, and the chosen command is reduced by 1 again below.
  for (size_t i = 0; i < c.entries.size(); ++i) menu.AppendItem(static_cast<UINT>(i + 1), c.entries[i]);
  if (c.index >= 0) menu.CheckItem(static_cast<UINT>(c.index + 1), true);
  POINT below{c.rect.left, c.rect.bottom};
  ClientToScreen(&below);
  const UINT chosen = menu.Track(below, this);
  if (chosen == 0 || chosen > c.entries.size()) return;
  c.index = static_cast<int>(chosen) - 1;
  Invalidate();
  // Called even when the user picks the entry that was already chosen.
  OnFieldChanged(c.id);
}

// Labels are left out because they carry id 0, which nobody asks for. When no shown control has
// the id, the first hidden one is returned, so values on other pages can still be read; null means
// that no control has it.
CCodeDialog::Control* CCodeDialog::Find(int id) {
  // Two pages may use one id: the control of the page shown comes first.
  Control* hidden = nullptr;
  for (auto& c : m_controls)
    if (c->id == id && c->kind != Control::Label) {
      if (IsShown(*c)) return c.get();
      if (!hidden) hidden = c.get();
    }
  return hidden;
}

// The search changes nothing in the dialog, so both versions can share one body.
const CCodeDialog::Control* CCodeDialog::Find(int id) const { return const_cast<CCodeDialog*>(this)->Find(id); }

// Works before, during and after a run: it asks the field while there is one, else it takes the
// stored text. OnInit relies on this when it calls OnFieldChanged before any field exists. An
// unknown id gives an empty text.
CString CCodeDialog::GetText(int id) const {
  const Control* c = Find(id);
  if (!c) return CString();
  return c->field ? c->field->GetText() : c->text;
}

void CCodeDialog::SetText(int id, const CString& text) {
  Control* c = Find(id);
  if (!c) return;
  c->text = text;
  if (c->field) c->field->SetText(text);
}

bool CCodeDialog::IsChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked;
}

// Checking a radio button first clears its whole group, itself included, and then sets the one
// asked for. Unchecking one leaves the others alone, so a group can end up with none checked.
void CCodeDialog::SetCheck(int id, bool checked) {
  Control* c = Find(id);
  if (!c) return;
  if (c->kind == Control::Radio && checked)
    for (auto& other : m_controls)
      if (other->kind == Control::Radio && other->group == c->group) other->checked = false;
  c->checked = checked;
  if (GetSafeHwnd()) Invalidate();
}

// A disabled text field becomes read-only; other controls turn grey and ignore clicks. Before the
// field exists the state is just stored, and RunAt applies it when it makes the field.
void CCodeDialog::EnableControl(int id, bool enabled) {
  Control* c = Find(id);
  if (!c) return;
  c->enabled = enabled;
  if (c->field) c->field->SetReadOnly(!enabled);
  if (GetSafeHwnd()) Invalidate();
}

bool CCodeDialog::IsControlEnabled(int id) const {
  const Control* c = Find(id);
  return c && c->enabled;
}

// The one way to activate a button, for mouse and keyboard alike, so a disabled button is refused
// here for both. The dialog closes with this id if OnButton agrees.
void CCodeDialog::Press(int id) {
  Control* c = Find(id);
  // Cancel is always there to press, even when the dialog has no such button.
  if (id != IDCANCEL && (!c || !c->enabled || c->kind != Control::Button)) return;
  if (OnButton(id)) EndDialog(id);
  if (GetSafeHwnd()) Invalidate();
}

// Destroys nothing: it makes the loop's stop condition true, and RunAt takes the window down after
// the loop has returned. The handler that called it can therefore still use the controls.
void CCodeDialog::EndDialog(int id) {
  m_result = id;
  m_running = false;
}

// Finds what a click can act on; labels, headings and pictures do nothing, and text fields get the
// mouse in their own windows. The right and bottom edges lie outside the control, and where two
// overlap the one added first wins.
CCodeDialog::Control* CCodeDialog::ControlAt(POINT p) {
  for (auto& c : m_controls)
    if (c->kind != Control::Label && c->kind != Control::Edit && c->kind != Control::Picture &&
        c->kind != Control::Heading && IsShown(*c) &&
        p.x >= c->rect.left &&
        p.x < c->rect.right && p.y >= c->rect.top && p.y < c->rect.bottom)
      return c.get();
  return nullptr;
}

void CCodeDialog::FocusNextField(bool back) {
  std::vector<CDialogField*> fields;
  for (auto& c : m_controls)
    if (c->field && IsShown(*c)) fields.push_back(c->field.get());
  if (fields.empty()) return;
  const HWND focus = GetFocus();
  size_t at = 0;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->GetSafeHwnd() == focus) at = back ? i + fields.size() - 1 : i + 1;
  CDialogField* next = fields[at % fields.size()];
  next->SetFocus();
  next->GetModel().SelectAll();
  next->Invalidate();
}

std::vector<CCodeDialog::Control*> CCodeDialog::Buttons() {
  std::vector<Control*> buttons;
  for (auto& c : m_controls)
    if (c->kind == Control::Button && c->enabled && IsShown(*c)) buttons.push_back(c.get());
  return buttons;
}

bool CCodeDialog::HasShownField() const {
  return std::any_of(m_controls.begin(), m_controls.end(), [&](const auto& c) { return c->field && IsShown(*c); });
}

// Moves the keyboard mark among the enabled buttons shown, going round at the ends. If the marked
// button is no longer among them, it starts at the first, or at the last when going back. The
// answer is true even without buttons, as Filter returns it to say that the key is used up.
bool CCodeDialog::FocusNextButton(bool back) {
  const std::vector<Control*> buttons = Buttons();
  if (buttons.empty()) return true;
  size_t at = back ? buttons.size() - 1 : 0;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->id == m_focusButton) at = (back ? i + buttons.size() - 1 : i + 1) % buttons.size();
  m_focusButton = buttons[at]->id;
  Invalidate();
  return true;
}

// Looks at each message of the modal loop before it is delivered; true means it goes no further.
// Keys that run the dialog are taken here, because the focus is usually in a text field, which
// would otherwise get Enter, Tab and Escape itself.
bool CCodeDialog::Filter(const MSG& msg) {
  if (!IsInput(msg.message)) return false;
  CWnd* target = FromHandle(msg.hwnd);
  // Belongs to the dialog if it is for the dialog's own window or for a direct child, which is
  // what the text fields are.
  const bool mine = target == this || (target && GetParentOf(msg.hwnd) == GetSafeHwnd());
  // Input for other windows waits until the dialog is gone: it is dropped.
  if (!mine) return true;
  // The buttons have the keyboard in a dialog without text fields.
  const bool buttons = !HasShownField();
  if (msg.message == WM_KEYDOWN) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg.wParam) {
      case VK_RETURN:
        // Without text fields Enter presses the button that has the keyboard, which need not be
        // the default one. With fields it presses the default button, and Press refuses that while
        // it is disabled.
        if (buttons && m_focusButton) {
          Press(m_focusButton);
          return true;
        }
        for (auto& c : m_controls)
          if (c->isDefault && IsShown(*c)) Press(c->id);
        return true;
      case VK_ESCAPE:
        Press(IDCANCEL);
        return true;
      case VK_TAB:
        if (buttons) return FocusNextButton(shift);
        FocusNextField(shift);
        return true;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        return buttons && FocusNextButton(msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      case VK_SPACE:
        // In a dialog with fields the space has to reach the field as text, so it is passed on.
        if (!buttons || !m_focusButton) return false;
        Press(m_focusButton);
        return true;
      default:
        // Where m_letters is set, a letter presses the first enabled button whose text begins with
        // it. Key codes for letters equal their capitals, so 'C' finds "Cancel". With Ctrl held
        // the key is left alone, and dialogs with fields need the letters for typing.
        if (!buttons || !m_letters || msg.wParam < 'A' || msg.wParam > 'Z' || GetKeyState(VK_CONTROL) < 0) return false;
        for (Control* c : Buttons())
          if (!c->text.IsEmpty() && std::toupper(static_cast<unsigned char>(c->text.str()[0])) == static_cast<int>(msg.wParam)) {
            Press(c->id);
            break;
          }
        return true;
    }
  }
  if (msg.message != WM_CHAR) return false;
  // The key presses were dealt with above, but their characters arrive as messages of their own.
  // They are dropped here so that a field does not receive a return, tab or escape character; the
  // space is dropped just where it works as a button key.
  return msg.wParam == '\r' || msg.wParam == '\t' || msg.wParam == 27 || (buttons && msg.wParam == ' ');
}

// Prefers the window that has the focus over the main window, and passes over hidden windows,
// popups and the dialog itself. It has to run before the dialog takes the focus, so both DoModal
// methods call it before RunAt.
CWnd* CCodeDialog::FindOwner(const CWnd* dialog) {
  for (const HWND candidate : {GetTopWindowOf(GetFocus()), GetMainWindow()}) {
    CWnd* wnd = FromHandle(candidate);
    if (wnd && wnd != dialog && wnd->IsWindowVisible() && !wnd->GetFrameStyle().popup) return wnd;
  }
  return nullptr;
}

int CCodeDialog::DoModal(const RECT& view) {
  m_owner = FindOwner(this);
  return RunAt(Placement(view, GetVirtualScreen(), m_width, m_height));
}

int CCodeDialog::DoModalCentred() {
  const RECT desktop = GetVirtualScreen();
  m_owner = FindOwner(this);
  RECT over = desktop;
  if (m_owner) {
    // Over the owner's client area where the screen shows it.
    RECT client;
    m_owner->GetClientRect(&client);
    POINT origin{0, 0};
    m_owner->ClientToScreen(&origin);
    // A client rectangle starts at 0, so its right and bottom are its size; adding the origin
    // gives screen coordinates. An owner at x = 200 that is 1000 wide centres a dialog 400 wide at
    // 200 + 300 = 500.
    over = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  return RunAt(OnDesktop(static_cast<int>(over.left + (over.right - over.left - m_width) / 2),
                         static_cast<int>(over.top + (over.bottom - over.top - m_height) / 2), desktop, m_width,
                         m_height));
}

// The body of both DoModal methods. It returns the id the dialog was ended with, or IDCANCEL when
// a window could not be made or the loop reports failure. The controls stay after the run so that
// the caller can read them, and are cleared at the start of the next one.
int CCodeDialog::RunAt(POINT at) {
  m_controls.clear();
  m_addingPage = m_page = 0;
  // Comes before Create, so OnInit sees a dialog without windows; texts and enabled states set
  // there are kept in the controls and given to the fields further down.
  OnInit();
  if (!Create(RECT{at.x, at.y, at.x + m_width, at.y + m_height}, nullptr, 0, false, true, m_title.str())) return IDCANCEL;
  SetFrameStyle(CFrameStyle{false, false, false, false, true});
  if (m_owner) SetOwner(m_owner);
  m_owner = nullptr;
  CDialogField* first = nullptr;
  for (auto& c : m_controls) {
    if (c->kind != Control::Edit) continue;
    c->field = std::make_unique<CDialogField>(*this, c->id);
    if (!c->field->Create(c->rect, this, 0, true)) return IDCANCEL;
    c->field->SetFont("Arial", 0, 14);
    c->field->SetText(c->text);
    c->field->SetReadOnly(!c->enabled);
    c->field->ShowWindow(IsShown(*c));
    // The first shown field gets the focus unless the one named by FirstField is also shown, in
    // which case that one replaces it.
    if ((!first || c->id == FirstField()) && IsShown(*c)) first = c->field.get();
  }
  OnCreated();
  ShowWindow(true);
  m_focusButton = 0;
  if (first) {
    first->SetFocus();
    first->GetModel().SelectAll();
  } else {
    SetFocus();
    // The default button has the keyboard, else the first.
    const std::vector<Control*> buttons = Buttons();
    const auto preferred = std::find_if(buttons.begin(), buttons.end(), [](const Control* c) { return c->isDefault; });
    if (!buttons.empty()) m_focusButton = (preferred != buttons.end() ? *preferred : buttons.front())->id;
  }
  // Must be set before the loop, whose stop condition is that the dialog is no longer running.
  m_running = true;
  m_result = IDCANCEL;
  // Filter gets the messages first, and the loop ends after EndDialog has cleared m_running.
  if (!RunModalLoop([this] { return !m_running; }, [this](const MSG& msg) { return Filter(msg); })) m_result = IDCANCEL;
  m_running = false;
  // The fields keep their last text for the caller.
  for (auto& c : m_controls)
    if (c->field) {
      // The text has to be copied before the field is destroyed, since GetText falls back on this
      // copy once the field is gone.
      c->text = c->field->GetText();
      c->field->DestroyWindow();
      c->field.reset();
    }
  DestroyWindow();
  return m_result;
}

LRESULT CCodeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN: {
      Control* c = ControlAt(p);
      // Remembers where the press began. A button acts on release, and only if the release is on
      // the same one, so dragging off it cancels the click; check boxes, radio buttons, lists and
      // tabs act on the press at once.
      m_pressed = c && c->enabled ? c->id : 0;
      if (!c || !c->enabled) return 0;
      if (c->kind == Control::Check) SetCheck(c->id, !c->checked);
      if (c->kind == Control::Radio) SetCheck(c->id, true);
      if (c->kind == Control::List) {
        m_pressed = 0;
        OpenList(*c);
      }
      if (c->kind == Control::Tabs) {
        const int count = std::max<int>(1, static_cast<int>(c->entries.size()));
        // Splits the width evenly. With three tabs across 300 pixels, a click 150 pixels in gives
        // 150 * 3 / 300 = tab 1. ControlAt has made sure that the click is left of the right edge,
        // so the result stays below count.
        const int tab = (p.x - c->rect.left) * count / std::max<int>(1, c->rect.right - c->rect.left);
        if (tab != c->index) {
          SetIndex(c->id, tab);
          OnFieldChanged(c->id);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      Control* c = ControlAt(p);
      const int pressed = m_pressed;
      m_pressed = 0;
      if (c && c->id == pressed && c->kind == Control::Button) Press(c->id);
      return 0;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

void DrawDialogFace(Gdiplus::Graphics* g, float width, float height) {
  const Gdiplus::SolidBrush face(kFace);
  const Gdiplus::Pen frame(kFrame, 1);
  g->FillRectangle(&face, Gdiplus::RectF(0, 0, width, height));
  // A pen 1 wide draws the right and bottom lines at x + width and y + height, so both are reduced
  // by 1 to stay inside the window.
  g->DrawRectangle(&frame, Gdiplus::RectF(0, 0, width - 1, height - 1));
}

// Draws everything except the text fields' contents from the state in the controls, which is why
// methods that change that state call Invalidate.
void CCodeDialog::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  const Gdiplus::Font font(u"Arial", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  const Gdiplus::Font titleFont(u"Arial", 13, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  DrawDialogFace(g, static_cast<float>(m_width), static_cast<float>(m_height));
  for (const auto& c : m_controls) {
    if (!IsShown(*c)) continue;
    const Gdiplus::RectF r(static_cast<float>(c->rect.left), static_cast<float>(c->rect.top),
                           static_cast<float>(c->rect.right - c->rect.left), static_cast<float>(c->rect.bottom - c->rect.top));
    const Gdiplus::ARGB ink = c->enabled ? kText : kGrey;
    switch (c->kind) {
      case Control::Label:
        DrawTextInRect(g, r, c->text, &font, ink, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
        break;
      case Control::Edit: {
        Gdiplus::Pen border(kFrame, 1);
        // The field's window covers r itself, so the frame is drawn one pixel outside it: for a
        // field from 92 to 390 the lines lie at 91 and 390.
        g->DrawRectangle(&border, Gdiplus::RectF(r.X - 1, r.Y - 1, r.Width + 1, r.Height + 1));
        break;
      }
      case Control::Check:
      case Control::Radio: {
        const Gdiplus::RectF box(r.X, r.Y + (r.Height - 13) / 2, 13, 13);
        Gdiplus::SolidBrush white(0xFFFFFFFF), mark(ink);
        Gdiplus::Pen border(ink, 1);
        if (c->kind == Control::Check) {
          g->FillRectangle(&white, box);
          g->DrawRectangle(&border, box);
          // The mark is centred in the box of 13: 3 + 7 + 3 for the square, and 4 + 5 + 4 for the
          // dot of a radio button below.
          if (c->checked) g->FillRectangle(&mark, Gdiplus::RectF(box.X + 3, box.Y + 3, 7, 7));
        } else {
          g->FillEllipse(&white, box);
          g->DrawEllipse(&border, box);
          if (c->checked) g->FillEllipse(&mark, Gdiplus::RectF(box.X + 4, box.Y + 4, 5, 5));
        }
        DrawTextInRect(g, Gdiplus::RectF(r.X + 19, r.Y, r.Width - 19, r.Height), c->text, &font, ink,
                       Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
        break;
      }
      case Control::Button: {
        // The button that has the keyboard has the default's border, and a dotted frame inside.
        const bool focused = m_focusButton != 0 && c->id == m_focusButton && !HasShownField();
        // When the buttons have the keyboard, the blue border moves with the focus, because Enter
        // then presses the focused button. In a dialog with fields it stays on the default button.
        const bool marked = m_focusButton != 0 && !HasShownField() ? focused : c->isDefault;
        Gdiplus::SolidBrush fill(0xFFE1E1E1);
        Gdiplus::Pen border(marked ? 0xFF0078D7 : 0xFFADADAD, marked ? 2.0f : 1.0f);
        g->FillRectangle(&fill, r);
        g->DrawRectangle(&border, Gdiplus::RectF(r.X, r.Y, r.Width - 1, r.Height - 1));
        if (focused) {
          Gdiplus::Pen dots(kText, 1);
          dots.SetDashStyle(Gdiplus::DashStyleDot);
          g->DrawRectangle(&dots, Gdiplus::RectF(r.X + 4, r.Y + 4, r.Width - 9, r.Height - 9));
        }
        DrawTextInRect(g, r, c->text, &font, ink, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
        break;
      }
      case Control::List: {
        // The chosen entry in a white box with the drop arrow at its right.
        Gdiplus::SolidBrush white(0xFFFFFFFF), arrow(ink);
        Gdiplus::Pen border(kFrame, 1);
        g->FillRectangle(&white, r);
        g->DrawRectangle(&border, Gdiplus::RectF(r.X, r.Y, r.Width - 1, r.Height - 1));
        const CString shown = c->index >= 0 ? c->entries[static_cast<size_t>(c->index)] : CString();
        // The text starts 4 pixels in and leaves 20 at the right for the arrow, so a long entry
        // does not run under it.
        DrawTextInRect(g, Gdiplus::RectF(r.X + 4, r.Y, r.Width - 24, r.Height), shown, &font, ink,
                       Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
        const Gdiplus::PointF tip[3] = {{r.X + r.Width - 16, r.Y + r.Height / 2 - 2},
                                        {r.X + r.Width - 6, r.Y + r.Height / 2 - 2},
                                        {r.X + r.Width - 11, r.Y + r.Height / 2 + 3}};
        g->FillPolygon(&arrow, tip, 3);
        break;
      }
      case Control::Heading: {
        const Gdiplus::Font heading(u"Tahoma", 13, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        DrawTextInRect(g, r, c->text, &heading, 0xFF404040, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear, false);
        break;
      }
      case Control::Picture:
        if (c->picture) g->DrawImage(c->picture.get(), r);
        break;
      case Control::Tabs: {
        // The headers side by side; the selected one joins the page below it.
        const float w = r.Width / static_cast<float>(std::max<size_t>(1, c->entries.size()));
        Gdiplus::Pen border(kFrame, 1);
        Gdiplus::SolidBrush chosen(0xFFFFFFFF), other(0xFFE1E1E1);
        for (size_t i = 0; i < c->entries.size(); ++i) {
          const Gdiplus::RectF tab(r.X + w * static_cast<float>(i), r.Y, w - 2, r.Height);
          g->FillRectangle(static_cast<int>(i) == c->index ? &chosen : &other, tab);
          g->DrawRectangle(&border, tab);
          DrawTextInRect(g, tab, c->entries[i], static_cast<int>(i) == c->index ? &titleFont : &font, ink,
                         Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
        }
        break;
      }
    }
  }
}

// --- find ------------------------------------------------------------------------------------

CFindTextDlg::CFindTextDlg(CMultiLineEditor& editor) : CCodeDialog("Find", 400, 108), m_editor(editor) {}

// Fills the controls from the members, which hold the settings of the last use for as long as this
// dialog object lives.
void CFindTextDlg::OnInit() {
  AddLabel(RECT{10, 12, 90, 34}, "Find what:");
  AddEdit(3202, RECT{92, 12, 390, 34}, m_text);
  AddCheck(3200, RECT{10, 46, 200, 64}, "Match whole word only", m_wholeWord);
  AddCheck(3201, RECT{10, 72, 200, 90}, "Match case", m_matchCase);
  AddLabel(RECT{210, 46, 270, 64}, "Direction:");
  AddRadio(3207, 1, RECT{210, 72, 260, 90}, "Up", m_up);
  AddRadio(3208, 1, RECT{262, 72, 330, 90}, "Down", !m_up);
  AddButton(IDOK, RECT{306, 44, 306 + kButtonW, 44 + kButtonH}, "Find Next", true);
  AddButton(IDCANCEL, RECT{336, 76, 390, 100}, "Cancel");
  // Called by hand to set the first state of Find Next, which is disabled while there is no text
  // to find.
  OnFieldChanged(3202);
}

void CFindTextDlg::OnFieldChanged(int id) {
  if (id == 3202) EnableControl(IDOK, !GetText(3202).IsEmpty());
}

void CFindTextDlg::ReadFields() {
  m_text = GetText(3202);
  m_wholeWord = IsChecked(3200);
  m_matchCase = IsChecked(3201);
  // Reading the Up button is enough, as its group holds just one other, Down.
  m_up = IsChecked(3207);
}

// The fields are read before the id is looked at, so closing with Cancel also keeps the text and
// options for the next time.
bool CFindTextDlg::OnButton(int id) {
  ReadFields();
  if (id != IDOK) return true;
  // The editor keeps the search itself, so FindNext needs no text and can go on from the match it
  // selected.
  m_editor.SetSearch(m_text, (m_matchCase ? kFindMatchCase : 0) | (m_wholeWord ? kFindWholeWord : 0) | (m_up ? kFindUp : 0));
  m_editor.FindNext(false);
  return false;  // it stays open; the next press searches on from the match
}

// --- replace ---------------------------------------------------------------------------------

CEditReplaceDlg::CEditReplaceDlg(CMultiLineEditor& editor) : CCodeDialog("Replace", 400, 168), m_editor(editor) {}

void CEditReplaceDlg::OnInit() {
  AddLabel(RECT{10, 12, 96, 34}, "Find what:");
  AddEdit(3202, RECT{98, 12, 390, 34}, m_text);
  AddLabel(RECT{10, 42, 96, 64}, "Replace with:");
  AddEdit(3205, RECT{98, 42, 390, 64}, m_replacement);
  AddCheck(3200, RECT{10, 76, 200, 94}, "Match whole word only", m_wholeWord);
  AddCheck(3201, RECT{10, 100, 200, 118}, "Match case", m_matchCase);
  AddRadio(3209, 1, RECT{220, 76, 390, 94}, "In the selection", m_selectionScope);
  AddRadio(3210, 1, RECT{220, 100, 390, 118}, "In the whole text", !m_selectionScope);
  // Without a selection to search in, this choice is greyed and cannot be clicked.
  EnableControl(3209, m_selectionScopeEnabled);
  const int y = 132;
  AddButton(3206, RECT{10, y, 10 + kButtonW, y + kButtonH}, "Find Next", true);
  AddButton(3203, RECT{104, y, 104 + kButtonW, y + kButtonH}, "Replace");
  AddButton(3204, RECT{198, y, 198 + kButtonW, y + kButtonH}, "Replace All");
  AddButton(IDCANCEL, RECT{306, y, 306 + kButtonW, y + kButtonH}, "Cancel");
  // A match from an earlier run no longer counts; the first press has to search again before
  // anything can be replaced.
  m_found = false;
  OnFieldChanged(3202);
}

void CEditReplaceDlg::OnFieldChanged(int id) {
  if (id != 3202) return;
  const bool any = !GetText(3202).IsEmpty();
  for (int button : {3206, 3203, 3204}) EnableControl(button, any);
}

void CEditReplaceDlg::ReadFields() {
  m_text = GetText(3202);
  m_replacement = GetText(3205);
  m_wholeWord = IsChecked(3200);
  m_matchCase = IsChecked(3201);
  m_selectionScope = IsChecked(3209);
}

// Searches from m_foundAt, within the block or in the whole text, and selects the match in the
// editor; ReplaceFound depends on that selection. After a miss m_current is set to the start of
// the block or text, so the next press begins there.
bool CEditReplaceDlg::HighlightNext() {
  const int flags = (m_matchCase ? kFindMatchCase : 0) | (m_wholeWord ? kFindWholeWord : 0);
  TextPosition found;
  const bool hit = m_selectionScope
                       ? FindTextInBlock(m_editor.Buffer(), m_text.str(), m_foundAt, m_blockBegin, m_blockEnd, flags, false, found)
                       : FindText(m_editor.Buffer(), m_text.str(), m_foundAt, flags, true, found);
  if (!hit) {
    m_current = m_selectionScope ? m_blockBegin : TextPosition{};
    return false;
  }
  m_foundAt = found;
  m_editor.SelectFound(found, m_text.GetLength());
  return true;
}

// The highlighted match becomes the replacement; the block's ends on its line keep their places.
void CEditReplaceDlg::ReplaceFound() {
  // Replaces whatever the editor has selected, so it may be called only while the match found by
  // HighlightNext is still selected.
  m_editor.ReplaceSelection(m_replacement, kActionReplace);
  // Tests whether there is a block and not whether it is the chosen scope, so its ends stay right
  // if the user switches to the selection later. Replacing "cat" by "tiger" gives a delta of 2: a
  // block end at column 10 behind the match moves to 12, while one at or before the match stays.
  if (m_selectionScopeEnabled) {
    const int delta = m_replacement.GetLength() - m_text.GetLength();
    for (TextPosition* p : {&m_blockBegin, &m_blockEnd})
      if (p->line == m_foundAt.line && p->ch > m_foundAt.ch) p->ch += delta;
  }
  // Has to follow the block adjustment, which compares with the old position. The next search then
  // starts behind the new text, so a replacement that contains the search text is not found again.
  m_foundAt.ch += m_replacement.GetLength();
}

void CEditReplaceDlg::NotFound() { Say(3300, m_text.GetString()); }

bool CEditReplaceDlg::OnButton(int id) {
  ReadFields();
  switch (id) {
    case 3206:  // Find Next: past the match shown
    case 3203:  // Replace: the match shown, then the next one
      // With a match on show, Find Next goes one character on so as not to find it again, and
      // Replace changes it first. Without one, both buttons just search from m_current, so the
      // first press of Replace changes nothing. A miss is reported in this second case alone.
      if (m_found) {
        if (id == 3203)
          ReplaceFound();
        else
          ++m_foundAt.ch;
        m_found = HighlightNext();
      } else {
        m_foundAt = m_current;
        m_found = HighlightNext();
        if (!m_found) NotFound();
      }
      return false;
    case 3204: {
      int n = 0;
      // The match on show is replaced first and counted as 1, then the rest is added: with three
      // more the message says 4.
      if (m_found) {
        ReplaceFound();
        n = 1;
      } else {
        m_foundAt = m_current;
      }
      // The rest in one loop that ends once it came round to where it started, so that a
      // replacement that matches the text again is not replaced over and over.
      const int flags = (m_matchCase ? kFindMatchCase : 0) | (m_wholeWord ? kFindWholeWord : 0);
      n += ReplaceAll(m_editor.Buffer(), m_text.str(), m_replacement.str(), flags, m_foundAt, m_selectionScope, m_blockBegin,
                      m_blockEnd);
      // The text has changed, so no match is on show any more and the next press has to search
      // afresh.
      m_found = false;
      if (n == 0) NotFound();
      else if (n == 1) Say(3302, m_text.GetString());
      else Say(3303, m_text.GetString(), n);
      return false;
    }
    default:
      return true;
  }
}

// --- go to line ------------------------------------------------------------------------------

CGotoTextDlg::CGotoTextDlg(CMultiLineEditor& editor) : CCodeDialog("Go to Line", 280, 84), m_editor(editor) {}

void CGotoTextDlg::OnInit() {
  AddLabel(RECT{10, 12, 100, 34}, "Line number:");
  AddEdit(3212, RECT{102, 12, 270, 34}, CString());
  AddButton(IDOK, RECT{92, 48, 92 + kButtonW, 48 + kButtonH}, "OK", true);
  AddButton(IDCANCEL, RECT{186, 48, 186 + kButtonW, 48 + kButtonH}, "Cancel");
  OnFieldChanged(3212);
}

void CGotoTextDlg::OnFieldChanged(int id) {
  if (id == 3212) EnableControl(IDOK, !GetText(3212).IsEmpty());
}

// A line that GotoLineNumber does not accept is reported and the dialog stays open for another
// try. An accepted one is selected with length 0, which places the caret at column 0 without
// marking text.
bool CGotoTextDlg::OnButton(int id) {
  if (id != IDOK) return true;
  const CString field = GetText(3212);
  int line = 0;
  if (!GotoLineNumber(m_editor.Buffer(), field.str(), line)) {
    Say(3301, field.GetString());
    return false;
  }
  m_editor.SelectFound({0, line}, 0);
  return true;
}

// --- a file name -----------------------------------------------------------------------------

CFileNameDlg::CFileNameDlg(const CString& title, const CString& folder, const CString& name, bool save)
    : CCodeDialog(title, 480, 84), m_folder(folder), m_name(name), m_save(save) {}

void CFileNameDlg::OnInit() {
  AddLabel(RECT{10, 12, 80, 34}, "File name:");
  AddEdit(3220, RECT{82, 12, 470, 34}, AddTrailingSeparator(m_folder) + m_name);
  AddButton(IDOK, RECT{292, 48, 292 + kButtonW, 48 + kButtonH}, m_save ? "Save" : "Open", true);
  AddButton(IDCANCEL, RECT{386, 48, 386 + kButtonW, 48 + kButtonH}, "Cancel");
  OnFieldChanged(3220);
}

void CFileNameDlg::OnFieldChanged(int id) {
  if (id == 3220) EnableControl(IDOK, !GetText(3220).IsEmpty());
}

// Turns the typed text into a full path. With the folder "/home/me", "a" becomes "/home/me/a.txt",
// while "/tmp/x.c" stays as it is. An empty text does not get this far from the dialog, as its
// button is disabled then.
CString CFileNameDlg::Resolve(const CString& text) const {
  CString path = text;
  // A name that is not a whole path lies in the dialog's folder, never in the working folder.
  if (!path.IsEmpty() && path[0] != '/') path = AddTrailingSeparator(m_folder) + path;
  // The dot is looked for in the file name alone, so "/a.b/c" still becomes "/a.b/c.txt". A dot
  // anywhere in the name counts, so "notes." gets no ending.
  CString name = GetFileNameOfPath(path);
  if (name.Find('.') < 0) path += ".txt";
  return path;
}

// Each check that fails or is answered with No returns false, so the user can correct the name in
// the open dialog. Opening needs an existing file; saving asks about a missing folder first and
// about an existing file second.
bool CFileNameDlg::OnButton(int id) {
  if (id != IDOK) return true;
  const CString path = Resolve(GetText(3220));
  if (!m_save && !FileExists(path)) {
    AfxMessageBox(FormatString("%s\nThe file was not found.", path.GetString()).GetString(), MB_OK | MB_ICONWARNING);
    return false;
  }
  // Text typed into the name (a slash among it) must not make folders unasked.
  const CString folder = GetFolderOfPath(path);
  // Both folders get a trailing separator before they are compared, so "/a" and "/a/" count as the
  // same. The dialog's own folder is accepted without a question even if it is missing. No is the
  // default answer, and Yes just lets the path through: no folder is made here.
  if (m_save && !folder.IsEmpty() && AddTrailingSeparator(folder) != AddTrailingSeparator(m_folder) && !FolderExists(folder) &&
      AfxMessageBox(FormatString("%s\nThe folder does not exist. Do you want to create it?", folder.GetString()).GetString(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return false;
  if (m_save && FileExists(path) &&
      AfxMessageBox(FormatString("%s already exists.\nDo you want to replace it?", path.GetString()).GetString(),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
    return false;
  // Set after the last check, so a refused name leaves the earlier path unchanged.
  m_path = path;
  return true;
}

}  // namespace wb
