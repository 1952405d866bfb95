// The code editor's small modal dialogs: find, replace, go to line, and the file name of a text
// file or a snippet. Each is a top-level window of labels, text fields, check boxes, radio
// buttons and push buttons, drawn by itself, that runs in a modal loop of its own: Return presses
// the default button, Escape the Cancel button (id 2), Tab goes to the next field, and input for
// any other window is dropped while it runs. A dialog without text fields gives the keyboard to
// its buttons, as message boxes do: the default button has it at first (drawn with the default's
// border and a dotted frame inside), Tab and Shift+Tab or the arrow keys move it to the next or
// the previous button, and Space or Return presses the one that has it. A dialog sits 45 pixels
// left of the view it belongs to, level with its top, and stays on the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codeedit/CrystalTextBuffer.h"
#include "platform/CString.h"
#include "platform/Window.h"

namespace wb {

class CMultiLineEditor;
class CDialogField;

// The face and the frame of a dialog window of `width` x `height` pixels, which every dialog of
// ours and the windows drawn like one (progress, loading) paint first.
void DrawDialogFace(Gdiplus::Graphics* g, float width, float height);

class CCodeDialog : public CWnd {
 public:
  CCodeDialog(const CString& title, int width, int height);
  ~CCodeDialog() override;

  // Runs the dialog beside the view (its client area in screen pixels); the id of the button
  // that ended it, or IDCANCEL when it ended otherwise.
  int DoModal(const RECT& view);
  // Runs the dialog centred over its owner (the top window that has the keyboard, else the main
  // window), or on the desktop without one, as DoModal. Either way it belongs to that window.
  int DoModalCentred();
  // Where a dialog of the size goes beside the view, on the desktop.
  static POINT Placement(const RECT& view, const RECT& desktop, int width, int height);
  // The window a dialog about to open belongs to: the top window of ours that has the keyboard,
  // else the main window; never a pop-up, nor the dialog itself.
  static CWnd* FindOwner(const CWnd* dialog);

  void AddLabel(const RECT& r, const CString& text);
  // A section heading: its text in bold 13-pixel Tahoma, dark grey, on the dialog's face.
  void AddHeading(int id, const RECT& r, const CString& text);
  void AddEdit(int id, const RECT& r, const CString& text);
  void AddCheck(int id, const RECT& r, const CString& text, bool checked);
  // Radio buttons added one after another with the same group form one choice.
  void AddRadio(int id, int group, const RECT& r, const CString& text, bool checked);
  void AddButton(int id, const RECT& r, const CString& text, bool isDefault = false);
  // A drop list: it shows its chosen entry; a click opens its entries as a pop-up menu below it,
  // and the entry chosen there becomes its index (OnFieldChanged hears it).
  void AddList(int id, const RECT& r, const std::vector<CString>& entries, int index);
  // The headers of a tab control side by side; a click on one selects it (OnFieldChanged hears
  // it). The dialog shows the page of the selected header (its index + 1).
  void AddTabs(int id, const RECT& r, const std::vector<CString>& names, int index);
  // A picture: an image (its width, its height, then its ARGB pixels row by row from the top)
  // scaled into the rectangle; an empty one shows nothing.
  void AddPicture(int id, const RECT& r, const std::vector<std::uint32_t>& image);
  void SetPicture(int id, const std::vector<std::uint32_t>& image);
  // The controls added from now on belong to page `page` (0: to every page).
  void BeginPage(int page) { m_addingPage = page; }
  // Shows the controls of page `page` (and those of every page) and hides the others'.
  void ShowPage(int page);
  int GetPage() const { return m_page; }

  CString GetText(int id) const;
  void SetText(int id, const CString& text);
  bool IsChecked(int id) const;
  // A list's or tab control's index (-1 for another control).
  int GetIndex(int id) const;
  void SetIndex(int id, int index);
  void SetCheck(int id, bool checked);
  void EnableControl(int id, bool enabled);
  bool IsControlEnabled(int id) const;
  // A button pressed as a click presses it (a disabled one does nothing).
  void Press(int id);
  void EndDialog(int id);
  bool IsRunning() const { return m_running; }

  // An edit field's text changed (the field tells its dialog).
  void FieldChanged(int id) { OnFieldChanged(id); }

 protected:
  // Before the window is made: the controls are added.
  virtual void OnInit() {}
  // The size given at construction.
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The window and its fields are made, before it shows (child windows of its own go here).
  virtual void OnCreated() {}
  virtual void OnFieldChanged(int id) { (void)id; }
  // The text field that has the keyboard when the dialog opens (0: the first one shown).
  virtual int FirstField() const { return 0; }
  // From now on a letter key presses the button whose name starts with it (Y for Yes, N for
  // No), where the dialog has no text field.
  void AnswerByLetters() { m_letters = true; }
  // A pressed button: true ends the dialog with its id (the default for every button).
  virtual bool OnButton(int id) {
    (void)id;
    return true;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  struct Control;
  // Runs the dialog with its top left corner at the screen point.
  int RunAt(POINT at);
  Control* Find(int id);
  const Control* Find(int id) const;
  Control* ControlAt(POINT p);
  // The key messages that belong to the dialog; true when taken.
  bool Filter(const MSG& msg);
  void FocusNextField(bool back);
  // The shown, enabled buttons in the order they were added.
  std::vector<Control*> Buttons();
  // The keyboard goes to the next button (or the previous), round; answers true.
  bool FocusNextButton(bool back);
  bool HasShownField() const;
  bool IsShown(const Control& c) const;
  void OpenList(Control& c);

  CString m_title;
  int m_width, m_height;
  CWnd* m_owner = nullptr;  // while it opens
  std::vector<std::unique_ptr<Control>> m_controls;
  int m_pressed = 0;  // the button the left button went down on
  int m_focusButton = 0;  // the button that has the keyboard (0: none, a field has it)
  bool m_letters = false;
  int m_result = 0;
  bool m_running = false;
  int m_addingPage = 0, m_page = 0;
};

// The find dialog: the text (3202), whole word (3200), match case (3201), the direction (3207
// up, 3208 down), Find Next (1) and Cancel (2). Find Next searches from the editor's caret and
// selects the match, or says that there is none; the dialog stays open.
class CFindTextDlg : public CCodeDialog {
 public:
  explicit CFindTextDlg(CMultiLineEditor& editor);
  // What it starts with, and what it ends with.
  CString m_text;
  bool m_matchCase = false, m_wholeWord = false, m_up = false;

 protected:
  void OnInit() override;
  void OnFieldChanged(int id) override;
  bool OnButton(int id) override;

 private:
  void ReadFields();
  CMultiLineEditor& m_editor;
};

// The replace dialog: the text (3202), the replacement (3205), whole word (3200), match case
// (3201), the scope (3209 the selection, 3210 the whole text), Find Next (3206), Replace (3203),
// Replace All (3204) and Cancel (2).
class CEditReplaceDlg : public CCodeDialog {
 public:
  explicit CEditReplaceDlg(CMultiLineEditor& editor);
  CString m_text, m_replacement;
  bool m_matchCase = false, m_wholeWord = false;
  bool m_selectionScope = false;         // the search stays in the block
  bool m_selectionScopeEnabled = false;  // the editor has a selection to search in
  TextPosition m_current, m_blockBegin, m_blockEnd;

 protected:
  void OnInit() override;
  void OnFieldChanged(int id) override;
  bool OnButton(int id) override;

 private:
  void ReadFields();
  bool HighlightNext();
  void ReplaceFound();
  void NotFound();
  CMultiLineEditor& m_editor;
  bool m_found = false;
  TextPosition m_foundAt;
};

// The go-to-line dialog: the number (3212), OK (1) and Cancel (2). A text that is no whole
// decimal number is reported and the dialog stays open.
class CGotoTextDlg : public CCodeDialog {
 public:
  explicit CGotoTextDlg(CMultiLineEditor& editor);

 protected:
  void OnInit() override;
  void OnFieldChanged(int id) override;
  bool OnButton(int id) override;

 private:
  CMultiLineEditor& m_editor;
};

// The name of a text file to load or save (the field 3220; a name that is not a whole path is
// taken in the starting folder, without an extension ".txt" is added). Loading wants a file that
// exists; saving over one, or into a folder that is not there yet, asks first.
class CFileNameDlg : public CCodeDialog {
 public:
  CFileNameDlg(const CString& title, const CString& folder, const CString& name, bool save);
  // The full path, after OK.
  CString GetPath() const { return m_path; }

 protected:
  void OnInit() override;
  void OnFieldChanged(int id) override;
  bool OnButton(int id) override;

 private:
  CString Resolve(const CString& text) const;
  CString m_folder, m_name, m_path;
  bool m_save;
};

}  // namespace wb
