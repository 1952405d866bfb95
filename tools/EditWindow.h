// The window of `wirebench edit` (tools/EditCommand.cpp): the schematic window as the
// application's main window. It keeps the schematic's file and title, saves on Ctrl+S and from
// its background menu, asks about unsaved edits before the command ends, prints what --hints
// asks for and takes the --screenshot.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/window/SchematicWnd.h"
#include "tools/EditSteps.h"
#include "tools/ModuleFile.h"

class CEditPanels;
class CInstCustom;
class CToolbox;
class CUndoHistory;

namespace wb::tool {

constexpr UINT_PTR kEndTimer = 900;
constexpr UINT_PTR kStepTimer = 901;  // the end of a wait: step

struct EditOptions {
  std::string file, screenshot, save, modules, clipboard;
  // The form FILE was read in (a blob or its JSON tree): Ctrl+S writes it back in that form.
  ModuleFileForm form = ModuleFileForm::Blob;
  std::vector<std::string> steps, answers;
  std::vector<wb::tool::EditStep> parsed;
  double seconds = 0;
  float scale = 2;
  bool fit = false, headless = false, panels = false, bare = false, hints = false;
  int select = -1;
  int hscroll = 0;
};

// The form of a file name: JSON for a name that ends in ".json", a blob for one that ends in
// ".hom" (either in any case); any other name keeps `otherwise` (the form the file was opened in).
ModuleFileForm FormOfName(const std::string& path, ModuleFileForm otherwise);

// Writes the module in the form through a temporary file beside the path and a rename, so that a
// failed save leaves the file that was there whole; false with the reason. A module whose JSON
// tree does not build again is not written as JSON ("the JSON form cannot hold it: WHY").
bool WriteSchematicFile(CInstCustom& module, const std::string& path, ModuleFileForm form, std::string& why);
// As WriteSchematicFile in the form of the name (a blob unless it ends in ".json"), the reason
// printed to the standard error.
bool SaveBlob(CInstCustom& module, const std::string& path);

// The window's title for a schematic file ("Untitled" for a new one without a name).
std::string SchematicTitle(const std::string& file);

// The window of the command: an unused Escape and closing end the loop; the end timer takes the
// screenshot and ends it too.
class CEditWindow : public CSchematicWnd {
 public:
  CEditWindow(std::function<void()> quit, const EditOptions& options) : m_quit(std::move(quit)), m_options(options) {}
  int m_status = 0;
  std::string m_title;
  std::function<void()> m_feedSteps;  // posts the steps up to the next wait
  CToolbox* m_toolbox = nullptr;
  CEditPanels* m_panels = nullptr;  // with --panels: the screenshot is theirs
  // The schematic's module, its history and its file (empty for a new one not yet named).
  CInstCustom* m_module = nullptr;
  CUndoHistory* m_history = nullptr;
  std::string m_path;
  ModuleFileForm m_form = ModuleFileForm::Blob;  // the form m_path is written in
  // The command line named the file relative to the working folder: every name it is saved
  // under shows so in the title (when inside that folder), however the file chooser gave it.
  bool m_relativeNames = false;

 protected:
  // The history's notice of an edit (99006): "*" in the title while the module differs from its
  // last save. As the application's main window, the schematic's zoom component's notice
  // (99004): a zoom above 0 times "Default Zoom" becomes the view's zoom (the scroll scaled with
  // it), printed, and the engine's zoom listeners hear of it. Its full-screen component's notice
  // (99005) toggles the full screen of the top-level window that shows the view, printed with the
  // view's new size, and the engine's full-screen listeners hear of it.
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // As the application's main window, the commands the editor sends it: "Focus Mode" (10083)
  // prints "focus mode: LABEL" of the single selected module, and Space (10115), sent when
  // neither the toolbox's search nor the window used the key, prints "space".
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnClose() override { End(); }
  // The background menu's Save and Save As.
  static constexpr UINT kCmdSave = 57603, kCmdSaveAs = 57604, kCmdReleaseSync = 10120;
  // The context menus of the editing environment; their commands act on the window.
  bool LoadContextMenu(int resourceId, CMenu& menu) override;
  void OnContextMenuCommand(UINT id) override;
  // Escape ends the command when the window did not use it (to clear a selection), after asking
  // about unsaved edits. Ctrl+S saves, Ctrl+Shift+S saves under a new name.
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  // A press in the view takes the keyboard from the toolbox's search, for the view or for the
  // text field the press opens.
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  void OnTimer(UINT_PTR id) override;

 private:
  // The toolbox's search takes keys where the toolbox shows (the panels), with Alt up and no
  // gesture running; Ctrl only for its own keys.
  bool SearchTakesKeys();
  // A control on a panel that the schematic shows (a switch flipped, a knob turned) changes what
  // Save writes without an edit of the history: a press on an unmodified schematic keeps its
  // module's bytes, and when a control held the press, its end compares them with the module's
  // then; a difference marks the schematic modified.
  void BeforePress();
  void AfterControlPress();
  // The steps of OnNotify: the hint and status texts of the pop-ups and panels; the zoom a zoom
  // component asks for (times "Default Zoom"); the full screen toggled; the title after an edit.
  void ShowHintNotify(LPARAM lParam);
  void ZoomAsAsked(float zoom);
  void ToggleFullScreen();
  void ShowEditedTitle();

  // Ctrl+S: the schematic to its file in the form it was opened in, or (a new one, or asked:
  // Ctrl+Shift+S) to the name the file chooser gives, in the form of that name. A failed save
  // says why in a message box and leaves the file as it was; a JSON file that cannot hold the
  // schematic asks for a new name instead. True when it was saved.
  bool SaveSchematic(bool askName);
  // The file chooser's name for a save (in the folder of `before`, offering the form's files).
  std::optional<std::string> ChooseSaveName(const std::string& before, bool askName, ModuleFileForm form);

  // Closing with unsaved edits asks Save (Yes), Don't Save (No) or Cancel; true when the window
  // may close. With --save the command writes the schematic itself; a box that could not be
  // shown (no display and no answer) keeps the window, as Cancel does.
  bool MayClose();

  // The command ends (the end timer, an unused Escape, the window closed) once unsaved edits are
  // saved or given up: the screenshot shows the window as it was at the first request.
  void End();

  void TakeScreenshot();

  // --hints: "hint: CURSOR | TIP | TITLE | TEXT" when it changed (line feeds as \n, the cursor
  // by its id: the system's by their Windows ids).
  void OnHintsShown(const CHints& shown) override;

  // A text on one line: line feeds as \n.
  static std::string Escaped(const CString& s);
  // The status bar's two lines (99002): the panels' status bar shows both, the title above the
  // text; --hints prints "status: TITLE | TEXT" when they changed.
  void ShowStatusLines(const CString& title, const CString& text);

  std::string m_lastHint, m_lastStatus, m_shownTitle;
  std::vector<BYTE> m_beforePress;  // the module's bytes at a press on the unmodified schematic
  bool m_pressWatched = false, m_controlPressed = false;
  bool m_ended = false, m_asking = false, m_shotTaken = false;
  static constexpr UINT kCmdDelete = 57632, kCmdUndo = 57643, kCmdRedo = 57644;
  std::function<void()> m_quit;
  const EditOptions& m_options;
};

}  // namespace wb::tool
