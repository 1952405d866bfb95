// CMultiLineEditor: the code editor of the components that hold code. It is a text view over a
// buffer of its own (CCrystalTextBuffer) and asks everything that depends on the kind of code
// (the colouring, the palette, the token colours, what happens when the text changes and when
// editing ends) of its owner (IMultiLineEditorOwner, model/CodeEditorsFace.h).
//
// It is used in two ways: as a child window over a component while the user edits (the keys,
// the mouse and the focus go to it; editing ends when the focus leaves it, Escape first puts the
// text back as it was), and without a window, when it only draws the code into the schematic.
//
// The view draws a grid of fixed-width cells: a margin (line numbers, or a marker for an error
// line), then each line with its runs of colour: the token colour of the owner's colouring, and
// over it the background of the selection or of the word at the caret, blended by alpha.
#pragma once

#include <memory>
#include <vector>

#include "codeedit/CodeDialogs.h"
#include "codeedit/CrystalTextBuffer.h"
#include "codeedit/Snippets.h"
#include "codeedit/TextSearch.h"
#include "model/CodeEditorsFace.h"
#include "platform/Window.h"

namespace wb {

class CMultiLineEditor : public CWnd, private ITextBufferListener {
 public:
  explicit CMultiLineEditor(IMultiLineEditorOwner* owner);
  ~CMultiLineEditor() override;

  // --- the text and its state ---------------------------------------------------------------
  void SetText(const CString& text);
  CString GetText() const { return m_buffer.GetText(); }
  void SaveState(CMultiLineStateData& state) const;
  // Takes the state (text, line flags, top line) as the one editing starts from.
  void RestoreState(const CMultiLineStateData& state);
  const CMultiLineStateData& GetStartState() const { return m_startState; }
  // A text of the buffer as the owner takes it: the owner's own text when it is the one the window
  // opened on.
  CString OwnerText(const CString& text) const { return text == m_openBufferText ? m_openText : text; }
  // The owner colours the text again.
  void Recolour();
  CCrystalTextBuffer& Buffer() { return m_buffer; }
  const std::vector<CTextColourRanges>& GetLineColours() const { return m_lines; }

  // --- the view -------------------------------------------------------------------------------
  // The zoom sets the font (2 x zoom pixels high); the margin shows line numbers when the view is
  // wider than 40 x zoom and higher than 2 x zoom.
  void SetZoom(float zoom);
  void SetTabSize(int n) { m_tabSize = n > 0 ? n : 4; }
  int GetTopLine() const { return m_topLine; }
  // The columns scrolled off at the left: the editor window follows the caret sideways.
  int GetHorizontalOffset() const { return m_offsetChar; }
  void ScrollToLine(int line);
  // Sets the columns scrolled off at the left (0 to the longest line's length - 1).
  void ScrollToChar(int offset);
  // The editor window's scroll bars, drawn while the window is higher than 36 pixels: the
  // vertical one at its right edge while the lines do not all fit, the horizontal one at its
  // bottom edge while the longest line does not. Their width, and each thumb in client pixels
  // (empty when there is no bar).
  static constexpr int kScrollBarWidth = 12;
  RECT GetScrollThumb() const;
  RECT GetHorzScrollThumb() const;
  // The longest line's length in visual columns (tabs expanded).
  int GetLongestLine() const;
  // The rows that fit the height (after a draw or a paint).
  int GetScreenLines() const { return m_screenLines; }
  int GetLineCount() const { return m_buffer.GetLineCount(); }
  // Draws the rows from the top line into rect; true when lines follow below the drawn ones.
  bool Draw(Gdiplus::Graphics* g, const Gdiplus::RectF& rect);

  // --- caret and selection ----------------------------------------------------------------------
  TextPosition GetCursor() const { return m_cursor; }
  TextPosition GetAnchor() const { return m_anchor; }
  void SetCursor(TextPosition p, bool extend);
  bool HasSelection() const { return !(m_cursor == m_anchor); }

  // --- editing ---------------------------------------------------------------------------------
  // Replaces the selection (or inserts at the caret) as one undoable edit of the action; with
  // mergeUndo it joins the undo group of the edit before it.
  void ReplaceSelection(const CString& text, int action, bool mergeUndo = false);
  // A key as the window gets it; true when the editor used it.
  bool OnKey(UINT vk, bool ctrl, bool shift);
  void OnCharacter(unsigned char c);
  // Tab: over selected lines one tab more at each line's start; else a tab replaces the
  // selection, or while overwriting the caret goes on to the next tab stop.
  void Tab();
  // Shift+Tab: over selected lines a tab (or its spaces) less at each line's start; else the
  // caret goes back to the tab stop before it.
  void Untab();
  // Ctrl+L: the caret's line with its line break.
  void DeleteLine();
  // A click at client pixels.
  void ClickAt(POINT p, bool extend);

  // --- the clipboard (text with CR LF line ends) ---------------------------------------------------
  // Copy puts the selected text there; Cut deletes the selection once the clipboard took it (a
  // text the clipboard refused stays where it was); Paste replaces the selection by the
  // clipboard's text, deleting it when there is none. Each answers whether it did anything.
  bool Copy();
  bool Cut();
  bool Paste();
  // Ctrl+D: the selection inserted again after itself and selected, or without one the caret's
  // line copied below it with the caret in the copy.
  void Duplicate();
  // The clipboard's text with a CR put before every LF that lacks one; false when it has none.
  static bool GetFromClipboard(CString& text);
  // False for an empty text or when the clipboard refused it.
  static bool PutToClipboard(const CString& text);
  // The editor whose window has the focus, or null.
  static CMultiLineEditor* GetActive();
  // The auto-scroll timer of a mouse selection (every 100 ms while the button is held).
  static constexpr UINT_PTR kSelectTimer = 1001;
  // The mouse cursor over the line numbers, where a press selects whole lines; the text has the
  // I-beam, the selection and the scroll bars the arrow.
  static constexpr HCURSOR kMarginCursor = 3101;

  // --- the context menu and its commands ---------------------------------------------------------
  enum Command : UINT {
    kCmdCopy = 3000,
    kCmdPaste = 3001,
    kCmdCut = 3002,
    kCmdSelectAll = 3003,
    kCmdUndo = 3010,
    kCmdRedo = 3011,
    kCmdFind = 3038,
    kCmdReplace = 3039,
    kCmdFindPrevious = 3040,
    kCmdFindNext = 3041,
    kCmdGotoLine = 3042,
    kCmdToggleBookmark = 3066,
    kCmdNextBookmark = 3067,
    kCmdPreviousBookmark = 3068,
    kCmdClearBookmarks = 3069,
    kCmdDeleteLine = 3072,
    kCmdDuplicate = 3073,
    kCmdNextOccurrence = 3074,
    kCmdPreviousOccurrence = 3075,
    kCmdSetDefault = 61000,
    kCmdSaveSnippet = 61001,
    kCmdOpenSnippetsFolder = 61002,
    kCmdLoadTextFile = 61003,
    kCmdSaveTextFile = 61004,
  };
  // The menu as it opens now: the owner's items, the snippets, then the
  // view's commands (each enabled when it can run).
  std::vector<CodeMenuItem> BuildContextMenu();
  // Shows the menu at client pixels ((-1, -1): at the caret) and runs the chosen command; a point
  // in the line-number margin shows none.
  void ShowContextMenu(POINT client);

  // --- searching ---------------------------------------------------------------------------------
  // The search that find next and find previous (F3, Shift+F3) repeat; flags kFindMatchCase,
  // kFindWholeWord, kFindUp (codeedit/TextSearch.h).
  void SetSearch(const CString& text, int flags);
  bool HasSearch() const { return m_searchValid; }
  // Selects the next match of the remembered search (the other way round with `reverse`),
  // round the end; false, with the not-found message, when there is none.
  bool FindNext(bool reverse);
  // The next or previous occurrence of the selection (plain text), or of the identifier at the
  // caret (whole identifiers), round the end; the caret keeps its place in the range.
  void FindOccurrence(bool forward);
  // Selects length characters from a position (length 0: puts the caret there).
  void SelectFound(TextPosition at, int length);

  // --- drag and drop ------------------------------------------------------------------------------
  // A text dropped at a position (from another program, or the selection dragged within the
  // editor: `move` takes it from where it was, unless it is dropped onto itself, which only puts
  // the caret there). One undoable edit; the dropped text ends selected.
  void DropText(const CString& text, TextPosition at, bool move);
  // The drop mark at a client point while a drag is over the editor (false: none).
  void ShowDropMark(POINT client, bool show);

  // --- dialogs and text files ------------------------------------------------------------------
  // Runs one of the editor's dialogs beside it; editing goes on meanwhile, and the focus comes
  // back to the editor afterwards. The id of the button that ended it.
  int DoModalDialog(CCodeDialog& dialog);
  bool IsDialogUp() const { return m_dialogUp; }
  // Ctrl+F, Ctrl+H, Ctrl+G: the find, replace and go-to-line dialogs.
  void FindDialog();
  void ReplaceDialog();
  void GotoLineDialog();
  // The file's text replaces the whole text (or the selection) as one undoable edit; false when
  // the file could not be read.
  bool LoadTextFile(const CString& path, bool replaceAll);
  // Writes the selection (or the whole text, with nothing selected or selectionOnly false).
  bool SaveTextFile(const CString& path, bool selectionOnly) const;
  // The commands behind the menu's "Load Text File...", "Save Text File..." and "Save
  // Snippet...": the file name in a dialog, then the file; true when a file was read or written.
  bool LoadTextFileDialog();
  bool SaveTextFileDialog();
  bool SaveSnippet();

  // --- snippets and default code -----------------------------------------------------------------
  static constexpr int kCommandSetDefault = kCmdSetDefault;
  static constexpr int kCommandFirstSnippet = 61200;
  // The snippets of the owner's category; snippet i is command kCommandFirstSnippet + i.
  const std::vector<CodeSnippet>& BuildSnippetMenu();
  // The snippet sub-menu of the last BuildSnippetMenu: the category folder's snippets, then a
  // sub-menu per folder below it that holds any, then Set Default and Open
  // Snippets Folder....
  CodeMenuItem SnippetSubMenu() const;
  // A command of the editor's menu; the owner sees it first. True when the owner or the editor
  // handled it. Set Default writes the selection, or the whole text, as the category's default
  // code; a snippet replaces the selection (or goes in at the caret) as one undoable edit.
  bool OnCommand(int id);

  // --- the window ------------------------------------------------------------------------------
  // Opens the window as a child of parent over rect, takes the state, colours it and takes the
  // focus; the caret goes to click (client pixels) unless it is negative.
  bool Open(CWnd* parent, const RECT& rect, const CMultiLineStateData& state, POINT click);
  bool IsEditing() const { return GetSafeHwnd() != nullptr; }
  // Ends editing as the focus loss does (the owner hears OnEditorClosed once).
  void EndEditing();
  // Escape: the text as editing began, then editing ends.
  void Cancel();
  // The owner goes away: the window closes without telling it.
  void Detach() { m_owner = nullptr; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnKillFocus() override;
  void OnTimer(UINT_PTR id) override;

 private:
  // The focus goes back where it came from (the window the editor sits on when that is gone),
  // which ends editing.
  void ReturnFocus();
  // A button press anywhere in the thread outside the active editor ends its editing before
  // the press is handled.
  static void WatchPresses(const MSG& msg);
  // The mouse selection: its start, each move while the button is held, and its end.
  void StartSelecting(POINT p, bool shift, bool ctrl);
  void FollowMouse(POINT p);
  void StopSelecting();
  int LineAt(int y) const;
  TextPosition PositionAt(POINT p) const;
  // Whether a client x lies in the margin of line numbers (none without them).
  bool IsInMargin(float x) const;
  // Whether a client point lies on the selected text.
  bool IsOverSelection(POINT p) const;
  bool IsOnScrollBar(POINT p) const;
  // The anonymous bookmark of a line on or off; a line with a numbered bookmark takes none.
  void ToggleBookmark(int line);
  // A right press at client pixels (the release brings the context menu).
  void RightPress(POINT p);
  // The mouse cursor for the pointer at client pixels.
  void ChooseCursor(POINT p);
  void OnEditOperation(int action, const CString& text) override;
  // One tab more (or less) at the start of each line of a selection over several lines.
  void IndentBlock(bool in);
  void Changed();
  void EnsureCursorVisible();
  Gdiplus::ARGB Colour(int index, bool background) const;
  int VisualColumn(int line, int index) const;
  int CharIndexForColumn(int line, int column) const;
  TextPosition WordLeft(TextPosition p) const;
  TextPosition WordRight(TextPosition p) const;
  TextPosition PrevWordStart(TextPosition p) const;
  CTextColourRanges LineRanges(int line) const;
  void Measure(Gdiplus::Graphics* g, const Gdiplus::RectF& rect);
  float MarginWidth() const;

  IMultiLineEditorOwner* m_owner;
  CWnd* m_parent = nullptr;  // the window the editor window sits on
  CCrystalTextBuffer m_buffer;
  std::vector<CTextColourRanges> m_lines;
  unsigned m_colourings = 0;  // counts Recolour calls
  CMultiLineStateData m_startState;
  // The owner's text as the window opened on it, and that text as the buffer gives it back (its
  // lines joined by CR LF): a text the editing leaves as it began goes back to the owner as it
  // came, its line ends untouched.
  CString m_openText, m_openBufferText;
  TextPosition m_cursor, m_anchor;
  int m_topLine = 0;
  int m_offsetChar = 0;
  int m_screenChars = 1;  // the columns that fit right of the margin
  int m_tabSize = 4;
  float m_zoom = 5.0f;
  // Measured by the last draw.
  float m_lineHeight = 10.0f, m_charWidth = 6.0f;
  int m_screenLines = 1;
  bool m_lineNumbers = false;
  bool m_closing = false;
  bool m_overwrite = false;  // Insert: typing replaces the character after the caret
  std::vector<CodeSnippet> m_snippets;
  HWND m_previousFocus = nullptr;
  // The remembered search.
  std::string m_searchText;
  int m_searchFlags = 0;
  bool m_searchValid = false;
  UINT TrackItems(const std::vector<CodeMenuItem>& items, POINT screen);
  bool m_dialogUp = false;
  // A drag of a scroll bar's thumb: the pointer's coordinate along the bar and the top line (or
  // the column offset) where it began.
  bool m_thumbDrag = false, m_thumbHorz = false;
  int m_thumbFrom = 0, m_thumbFromPos = 0;
  bool HasScrollBar() const;
  bool HasHorzScrollBar() const;
  // The rows and columns that fit a window of this size, the bars left out.
  void Layout(float width, float height);
  // A press in a scroll bar: the thumb is taken, the track pages; false outside the bars.
  bool PressScrollBar(POINT p);
  // The thumb follows the pointer while it is held.
  void DragThumb(POINT p);
  // Near an edge while a drag is over the editor, the text scrolls a line (or a column) towards
  // it; answers whether it did.
  bool DoDragScroll(POINT client);
  POINT m_dropPoint{0, 0};
  // A press in the selection may begin a drag of it; the drop mark shows where it would go.
  bool m_pendingDrag = false, m_dragging = false, m_showDrop = false;
  // The selection dragged out of the window, to another of ours or to another program; a drop
  // there that moved the text takes it away here.
  bool m_draggingOut = false;
  void DragOut(POINT client, bool ctrl, bool drop);
  POINT m_dragFrom{0, 0};
  TextPosition m_dropAt;
  class CTextDropTarget;
  std::unique_ptr<CTextDropTarget> m_dropTarget;
  CString SelectedOrAll() const;
  void OpenSnippetsFolder();
  // A mouse selection in progress: whole words (Ctrl) or whole lines (a press in the margin),
  // the line the anchor's selection started on, and the last point the mouse was at.
  bool m_selecting = false, m_wordMode = false, m_lineMode = false;
  TextPosition m_selectStart;
  POINT m_mouse{0, 0};
};

}  // namespace wb
