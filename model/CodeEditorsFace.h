// The code editors as the components that hold code see them: IMultiLineEditorOwner is what a
// component gives its editors (the snippet category, the colouring of its text, the palette and
// token colours, and what happens when the text changes and when editing ends); ICodeEditors is
// what the editor layer (codeedit/) does for it: draw the text into the schematic as a code view
// and open the editor window over the component. The editor layer installs itself with
// SetCodeEditors when a schematic window is made; until then nothing is drawn or opened.
#pragma once

#include <vector>

#include "model/MultiLineStateData.h"
#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "util/TextColourRanges.h"

namespace wb {
class CMultiLineEditor;
}

// An item of the code editor's context menu: a command (id above 0; enabled or greyed), a
// separator (id 0, no text) or a sub-menu (id 0, a text and its items).
struct CodeMenuItem {
  UINT id = 0;
  CString text;
  bool enabled = true;
  std::vector<CodeMenuItem> items;
};

class IMultiLineEditorOwner {
 public:
  virtual ~IMultiLineEditorOwner() = default;
  // The snippet sub-folder: "Dsp", "Asm", "Ruby" or "Text".
  virtual CString GetSnippetCategory() const = 0;
  // Colours a text (lines joined by CR LF): one range list per line, and the line of the first
  // error (-1 none). The default colours nothing.
  virtual void ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) {
    (void)text, (void)lines;
    errorLine = -1;
  }
  // The text in the editor window changed: its state now.
  virtual void OnTextChanged(const CMultiLineStateData& state) = 0;
  // Editing ended: the state when it began and now (equal after Escape).
  virtual void OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) = 0;
  // The view's palette (index 0..15: code, margin, margin separator, current word, selection,
  // similar, bookmark, info, warning, error, current line, error line, warning line, info line,
  // bookmark line, numbered bookmark line) and the token colours (alpha 0: none).
  virtual Gdiplus::ARGB GetEditorColour(int index, bool background) = 0;
  virtual Gdiplus::ARGB GetTokenColour(int kind, bool background) {
    (void)kind, (void)background;
    return 0x00FFFFFF;
  }
  // Items the owner puts at the top of the editor's context menu; the default adds none.
  virtual void AddContextMenuItems(std::vector<CodeMenuItem>& menu) { (void)menu; }
  // Sees every command of the editor's menu first: true when the owner handled it; a text it
  // sets in `replacement` then replaces the editor's selection as one undoable edit.
  virtual bool OnContextCommand(UINT id, CString& replacement) {
    (void)id, (void)replacement;
    return false;
  }
};

class ICodeEditors {
 public:
  virtual ~ICodeEditors() = default;
  // Draws the state's text as a code view into rect (pixels of g) with a font 2 x zoom pixels
  // high, from the state's top line; the picture is kept until the state, the size or the zoom
  // changes. True when lines follow below the drawn ones.
  virtual bool DrawInSchematic(IMultiLineEditorOwner& owner, const CMultiLineStateData& state, Gdiplus::Graphics* g,
                               const Gdiplus::RectF& rect, float zoom) = 0;
  // Opens the owner's editor window as a child of parentWindow (the HWND of the window that
  // shows the component's engine), over rect (window pixels), with the state and its colours, and gives it the focus; the caret
  // goes to click (pixels relative to rect) when it is not negative. False when no window shows
  // the engine or the editor is open already.
  virtual bool Open(IMultiLineEditorOwner& owner, void* parentWindow, const CMultiLineStateData& state, const RECT& rect,
                    POINT click, float zoom) = 0;
  virtual bool IsOpen(const IMultiLineEditorOwner& owner) const = 0;
  // The owner's open editor window marks the error on `line` (the last line when beyond it; -1:
  // no error) and gives its state; false when no editor window of the owner is open.
  virtual bool MarkErrorLine(IMultiLineEditorOwner& owner, int line, CMultiLineStateData& state) = 0;
  // The owner's open editor window colours its text again (the owner's colouring may have
  // changed) and is drawn again; nothing when none is open.
  virtual void Recolour(IMultiLineEditorOwner& owner) = 0;
  // The owner's editor window (also while it is closed), or null; for the code that drives it.
  virtual wb::CMultiLineEditor* GetWindowEditor(const IMultiLineEditorOwner& owner) = 0;
  // The default code of a snippet category ("{default}.txt" of the user's category folder), or
  // empty; what a newly placed component starts with.
  virtual CString LoadDefaultCode(const CString& category) = 0;
  // The owner is going away: its editors close without telling it.
  virtual void Forget(IMultiLineEditorOwner& owner) = 0;
};

class CInst;

namespace wb {
// Opens the owner's editor window over an area of a component (grid units, relative to the
// schematic) in the window that shows the component's engine, with the state; the caret goes
// to `at` (grid units, relative to the schematic) when both its parts are above 0. False when
// no editors are installed, no window shows the engine or the editor is open already.
bool OpenCodeEditorOver(CInst& component, IMultiLineEditorOwner& owner, const CMultiLineStateData& state,
                        const Gdiplus::RectF& area, Gdiplus::PointF at);

inline ICodeEditors*& CodeEditorsSlot() {
  static ICodeEditors* slot = nullptr;
  return slot;
}
// The installed code editors, or null.
inline ICodeEditors* CodeEditors() { return CodeEditorsSlot(); }
inline void SetCodeEditors(ICodeEditors* editors) { CodeEditorsSlot() = editors; }
}  // namespace wb
