// wirebench edit [FILE] [--seconds S] [--screenshot OUT.png] [--fit] [--scale S] [--headless]
// [--panels|--bare] [--select N] [--hscroll N]:
// opens the schematic window on a module file as a top-level window on the X display (run mode
// 0). Without FILE, or when FILE is not there yet, it opens a new schematic (an empty top module,
// "new schematic: FILE" printed), titled with the file's name ("Untitled" without one). Ctrl+S,
// or Save in the background menu, writes the schematic to its file (a new one without a name
// asks for one through the file chooser); Ctrl+Shift+S and Save As write it under a name the file
// chooser gives, which becomes the window's file; each prints "saved: PATH, title "TITLE"", and the
// title's " *" goes. A file is written through a temporary beside it and a rename, so a failed
// save leaves the earlier file whole (a message box says why). Escape or closing the window ends
// it; with --seconds it ends by itself after that time. With unsaved edits (and no --save) each
// of those first asks "Save the changes to NAME before closing?" with Yes (save), No (don't save)
// and Cancel; Cancel, a failed save, or a box that could not be shown keeps the window open
// ("close: cancelled"). --screenshot saves what the window shows at the first end request.
// --fit opens the view on the frame `draw module` draws, at the same scale (zoom 8 x S, default
// S = 2), so both show the same pixels; without it the module's own zoom and scroll.
// --headless paints into memory instead of a display (for the screenshot alone); --select N
// selects the module's component N (from 0, in the order of its contents) and prints its client
// rectangle, the client points of its connectors, inputs first, and the kind and centre of each
// button of its action bar; --hscroll N moves the
// view N grid units right through the horizontal scroll bar and prints where it went.
// --step STEP feeds the window input in order, as real input is queued (tools/EditSteps.h: pointer
// steps in client pixels, keys held across steps, wait:MS; headless the clock is virtual and
// moves only at the waits; drop:X,Y,PATH[|PATH] and droptext:X,Y,TEXT drop files or a text from
// another program and print "drop: done" or "drop: nothing done"); the window keeps an undo history, so Ctrl+Z undoes and Ctrl+Y or
// Ctrl+Shift+Z redoes; --step save:PATH writes the module as a blob at that point of the steps.
// --answer TEXT (repeatable) answers the dialogs and the drop lists' menus that the schematic's
// components show, in order, as `wirebench run --answer` does: each first prints its
// `? dialog KIND key="value" ...` line (platform/Dialogs.h).
// --save OUT writes it after the last step (or when the window is closed) and ends the command.
// --hints prints what the pointer's place shows whenever it changes: "hint: CURSOR | TIP | TITLE |
// TEXT" (the cursor by its id, line feeds as \n).
// --clipboard OUT writes what the clipboard holds at the end (a PNG picture, else UTF-8 text); FILE
// is the schematic's path, so Shift+D and Shift+F clippings are named after it.
// The action bar's Create VST/VSTi and Create Standalone run the export commands with their
// dialogs on screen beside the view (kept on the desktop, so over the view's top-left corner),
// which the steps answer like any window.
// The window is the application's main window for the schematic's zoom component: a zoom it
// sets prints "zoom: Z" (the view's new zoom).
// --modules DIR: the SDK module libraries of that folder join the toolbox (and the module's own).
// --panels shows the main window instead: the toolbox on the left, the navigator and bookmarks
// above and the status bar below the view (tools/EditPanels.h); step points and the screenshot
// are then the main window's, and each panel's place is printed as "panel NAME X Y W H". On a
// display that is the default; --bare shows the view alone there (headless it is the default).
// The toolbox's search takes keys only where the toolbox shows: in the bare view Space and the
// letters are the view's own keys.
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "editor/actions/AutoSaveTracker.h"
#include "editor/actions/UndoHistory.h"
#include "codeedit/DialogWindows.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "editor/controls/PopupMenu.h"
#include "editor/window/SchematicWnd.h"
#include "components/gui/WindowSteering.h"
#include "engine/EngineRegistries.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "look/SchematicPainter.h"
#include "look/SymbolPicture.h"
#include "model/ModuleContents.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "model/ModuleBlob.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/ReplacingFile.h"
#include "platform/DragDrop.h"
#include "platform/MessageLoop_headless.h"
#include "platform/MessageLoop_posix.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "startup/AppSettings.h"
#include "startup/ExportCommands.h"
#include "startup/Vst3App.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxItem.h"
#include "toolbox/ToolboxLibrary.h"
#include "tools/Command.h"
#include "tools/EditPanels.h"
#include "tools/EditSteps.h"
#include "tools/HostedModule.h"
#include "tools/ModuleFile.h"
#include "tools/ToolboxSettings.h"

namespace {

constexpr const char* kEditUsage =
    "[FILE] [--seconds S] [--screenshot OUT.png] [--fit] [--scale S] [--headless] [--panels] [--bare] [--select N] "
    "[--hscroll N] [--step STEP]... [--answer TEXT]... [--save OUT] [--clipboard OUT] [--hints] [--modules DIR]";

constexpr UINT_PTR kEndTimer = 900;
constexpr UINT_PTR kStepTimer = 901;  // the end of a wait: step

struct EditOptions {
  std::string file, screenshot, save, modules, clipboard;
  std::vector<std::string> steps, answers;
  std::vector<wb::tool::EditStep> parsed;
  double seconds = 0;
  float scale = 2;
  bool fit = false, headless = false, panels = false, bare = false, hints = false;
  int select = -1;
  int hscroll = 0;
};

// Writes the module as a blob through a temporary file beside the path and a rename, so that a
// failed save leaves the file that was there whole; false with the reason.
bool WriteSchematicFile(CInstCustom& module, const std::string& path, std::string& why) {
  std::vector<BYTE> bytes;
  try {
    bytes = wb::WriteModuleBlob(module);
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
  CReplacingFile file;
  if (file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit()) return true;
  why = std::strerror(file.LastError() ? file.LastError() : EIO);
  return false;
}

bool SaveBlob(CInstCustom& module, const std::string& path) {
  std::string why;
  if (WriteSchematicFile(module, path, why)) return true;
  std::fprintf(stderr, "wirebench: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

// `edit` without a file, or with one that is not there yet, opens a new schematic.
bool IsNewSchematic(const std::string& file) {
  std::error_code error;
  return file.empty() || !std::filesystem::exists(file, error);
}

// The top module of a new schematic: an empty module, as a new document of the editor starts,
// held by the engine's root module as a loaded file is.
wb::tool::ModuleInRoot NewSchematic(CSynth& synth) {
  CInstCustom* root = synth.GetRootModule();
  wb::tool::ModuleInRoot top(new CInstCustom(TypeIds::Custom, root, Gdiplus::PointF(0, 0), &synth));
  root->GetContents()->AddComponent(top.get());
  return top;
}

// The window's title for a schematic file ("Untitled" for a new one without a name).
std::string SchematicTitle(const std::string& file) {
  return "Wirebench - " + (file.empty() ? std::string("Untitled") : file);
}

// --clipboard OUT: what the clipboard holds at the end: a picture as its PNG file, else a text
// in UTF-8; nothing there writes nothing and fails.
bool WriteClipboard(const std::string& path) {
  std::vector<BYTE> bytes;
  if (!wb::ReadClipboard("image/png", bytes)) {
    std::string text, utf8;
    std::u16string wide;
    if (wb::GetClipboardText(text) && wb::DecodeCodePage(CP_ACP, text, wide) == 0 &&
        wb::EncodeCodePage(CP_UTF8, wide, utf8) == 0)
      bytes.assign(utf8.begin(), utf8.end());
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "wirebench: the clipboard holds nothing\n");
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "wirebench: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("clipboard: %s, %zu bytes\n", path.c_str(), bytes.size());
  return true;
}

bool ReadOptions(const std::vector<std::string>& args, EditOptions& o) {
  // Without a file (the first argument an option, or none) the window opens a new schematic.
  const size_t first = !args.empty() && args[0].rfind("--", 0) != 0 ? 1 : 0;
  if (first) o.file = args[0];
  for (size_t i = first; i < args.size(); ++i) {
    std::string modulesError;
    if (wb::tool::ParseModulesOption(args, i, o.modules, modulesError)) {
      if (!modulesError.empty()) return false;
      continue;
    }
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--fit") {
      o.fit = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--panels") {
      o.panels = true;
    } else if (a == "--bare") {
      o.bare = true;
    } else if (a == "--hints") {
      o.hints = true;
    } else if (a == "--seconds" && hasValue) {
      char* end = nullptr;
      o.seconds = std::strtod(args[++i].c_str(), &end);
      if (!end || *end || o.seconds < 0 || o.seconds > 86400) return false;
    } else if (a == "--scale" && hasValue) {
      char* end = nullptr;
      o.scale = std::strtof(args[++i].c_str(), &end);
      if (!end || *end || o.scale <= 0 || o.scale > 16) return false;
    } else if (a == "--select" && hasValue) {
      char* end = nullptr;
      o.select = static_cast<int>(std::strtol(args[++i].c_str(), &end, 10));
      if (!end || *end || o.select < 0) return false;
    } else if (a == "--hscroll" && hasValue) {
      char* end = nullptr;
      o.hscroll = static_cast<int>(std::strtol(args[++i].c_str(), &end, 10));
      if (!end || *end || o.hscroll < 0 || o.hscroll > 1024) return false;
    } else if (a == "--step" && hasValue) {
      o.steps.push_back(args[++i]);
    } else if (a == "--answer" && hasValue) {
      o.answers.push_back(args[++i]);
    } else if (a == "--save" && hasValue) {
      o.save = args[++i];
    } else if (a == "--clipboard" && hasValue) {
      o.clipboard = args[++i];
    } else if (a == "--screenshot" && hasValue) {
      o.screenshot = args[++i];
    } else {
      return false;
    }
  }
  std::string error;
  if (!wb::tool::ReadEditSteps(o.steps, o.parsed, error)) {
    std::fprintf(stderr, "wirebench: %s\n", error.c_str());
    return false;
  }
  if (o.panels && o.bare) {
    std::fprintf(stderr, "wirebench: --panels and --bare exclude each other\n");
    return false;
  }
  // On a display the full layout is the default.
  if (!o.headless && !o.bare) o.panels = true;
  // A screenshot needs a moment to be taken in.
  return o.screenshot.empty() || o.seconds > 0 || (o.seconds = 0.05, true);
}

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

 protected:
  // The history's notice of an edit (99006): "*" in the title while the module differs from its
  // last save. As the application's main window, the schematic's zoom component's notice
  // (99004): a zoom above 0 times "Default Zoom" becomes the view's zoom (the scroll scaled with
  // it), printed, and the engine's zoom listeners hear of it. Its full-screen component's notice
  // (99005) toggles the full screen of the top-level window that shows the view, printed with the
  // view's new size, and the engine's full-screen listeners hear of it.
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // The hint and status texts of the pop-ups and panels: the status bar of the panels shows
    // the status text (the tip when there is none).
    if (wParam == kHintNotify) {
      CHintNotify hint;
      if (TakeHintNotify(lParam, hint)) ShowStatusLines(hint.tip, hint.status);
      *result = 0;
      return true;
    }
    if (wParam == wb::kNotifyZoom && lParam) {
      const float asked = reinterpret_cast<const wb::ZoomNotify*>(lParam)->zoom * wb::DefaultZoom();
      CSchematicView& view = GetView();
      const float old = view.GetZoom();
      if (asked > 0 && std::isfinite(asked) && old > 0) {
        const Gdiplus::PointF scroll = view.GetScroll();
        view.SetZoomAt(Gdiplus::PointF(scroll.X * asked / old, scroll.Y * asked / old), std::min(asked, 200.0f));
        std::printf("zoom: %g\n", view.GetZoom());
        std::fflush(stdout);
        Repaint(1);
        if (CSynth* synth = GetSynth()) RegistriesOf(*synth).NotifyZoomChanged();
      }
      *result = 0;
      return true;
    }
    if (wParam == wb::kNotifyFullScreen && lParam) {
      if (CWnd* top = GetTopLevelParent()) top->SetFullScreen(!top->IsFullScreen());
      RECT client{};
      GetClientRect(&client);
      std::printf("full screen: %d, %ld x %ld pixels\n", IsFullScreen() ? 1 : 0, static_cast<long>(client.right),
                  static_cast<long>(client.bottom));
      std::fflush(stdout);
      if (CSynth* synth = GetSynth()) RegistriesOf(*synth).NotifyFullScreenChanged();
      *result = 0;
      return true;
    }
    if (wParam != 99006) return CSchematicWnd::OnNotify(wParam, lParam, result);
    const CUndoHistory* history = GetUndoHistory();
    const std::string title = m_title + (history && history->IsModified() ? " *" : "");
    // The title is the top-level window's: the panels' main window when they show.
    (m_panels && m_panels->GetMain() ? m_panels->GetMain() : static_cast<CWnd*>(this))->SetWindowText(title);
    if (m_options.hints && title != m_shownTitle) {
      std::printf("title: %s\n", title.c_str());
      std::fflush(stdout);
    }
    m_shownTitle = title;
    *result = 0;
    return true;
  }
  // As the application's main window, the commands the editor sends it: "Focus Mode" (10083)
  // prints "focus mode: LABEL" of the single selected module, and Space (10115), sent when
  // neither the toolbox's search nor the window used the key, prints "space".
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The characters typed go to the toolbox's search while it takes the keys.
    if (message == WM_CHAR && SearchTakesKeys() && m_toolbox->TypeSearchCharacter(static_cast<char>(wParam))) return 0;
    if (message != WM_COMMAND || ((wParam & 0xFFFF) != kMainCmdFocusMode && (wParam & 0xFFFF) != kMainCmdSpace))
      return CSchematicWnd::WindowProc(message, wParam, lParam);
    if ((wParam & 0xFFFF) == kMainCmdFocusMode) {
      const std::vector<CItemHandle>& selection = GetView().GetSelection();
      if (selection.size() == 1 && selection.front().IsModule()) {
        std::printf("focus mode: %s\n", selection.front().GetLabel().GetString());
        std::fflush(stdout);
      }
    } else {
      std::printf("space\n");
      std::fflush(stdout);
    }
    return 0;
  }
  void OnClose() override { End(); }
  // The background menu's Save and Save As.
  static constexpr UINT kCmdSave = 57603, kCmdSaveAs = 57604, kCmdReleaseSync = 10120;
  // The context menus of the editing environment; their commands act on the window.
  bool LoadContextMenu(int resourceId, CMenu& menu) override {
    switch (resourceId) {
      case 103:
        menu.AppendSubMenu("Favourites").AppendItem(0, "(none)");
        menu.AppendSubMenu("Recent Items").AppendItem(0, "(none)");
        menu.AppendItem(kCmdUndo, "Undo");
        menu.AppendItem(kCmdRedo, "Redo");
        menu.AppendItem(kCmdSave, "Save\tCtrl+S");
        menu.AppendItem(kCmdSaveAs, "Save As...\tCtrl+Shift+S");
        // Ctrl+Shift+S saves under a new name here, so the synchronisation is released from the menu.
        menu.AppendItem(kCmdReleaseSync, "Release Synchronisation");
        return true;
      case 104:
        menu.AppendItem(kCmdDelete, "Delete");
        menu.AppendItem(kCmdUndo, "Undo");
        menu.AppendItem(kCmdRedo, "Redo");
        menu.AppendItem(kCmdCreateStandalone, "Create Standalone");
        return true;
      case 105:
        menu.AppendItem(kCmdAddLinkPoint, "Add Bend Point");
        menu.AppendItem(kCmdRemoveLinkPoint, "Remove Bend Point");
        menu.AppendItem(kCmdClearLinkPoints, "Remove All Bend Points");
        menu.AppendItem(kCmdToggleLinkStraight, "Curved");
        menu.AppendItem(kCmdToggleLinkTriggers, "Block Triggers");
        menu.AppendItem(kCmdDeleteLink, "Delete Link");
        return true;
      case 106:
        menu.AppendItem(kCmdDelete, "Delete");
        return true;
      default: return false;
    }
  }
  void OnContextMenuCommand(UINT id) override {
    if (id == kCmdDelete) DeleteSelection();
    if (id == kCmdUndo) Undo();
    if (id == kCmdRedo) Redo();
    if (id == kCmdCreateStandalone) ExportSelectedModule();
    if (id == kCmdSave || id == kCmdSaveAs) SaveSchematic(id == kCmdSaveAs);
    if (id == kCmdReleaseSync) ReleaseSynchronisation();
    // A favourite or recently used toolbox item goes in where the menu was opened.
    const bool recent = id >= kCmdFirstRecent && id < kCmdFirstRecent + kMaxToolboxMenuItems;
    const bool favourite = id >= kCmdFirstFavourite && id < kCmdFirstFavourite + kMaxToolboxMenuItems;
    if (m_toolbox && (recent || favourite)) {
      const std::vector<CGOToolboxItem*> items = recent ? m_toolbox->GetRecentItems() : m_toolbox->GetFavoriteItems();
      const size_t k = id - (recent ? kCmdFirstRecent : kCmdFirstFavourite);
      if (k < items.size()) InsertToolboxItem(items[k]->GetKey());
    }
  }
  // Escape ends the command when the window did not use it (to clear a selection), after asking
  // about unsaved edits. Ctrl+S saves, Ctrl+Shift+S saves under a new name.
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (vk == 'S' && ctrl && !(GetKeyState(VK_MENU) & 0x8000) && GetDragMode() == kIdle) {
      SaveSchematic(shift);
      return;
    }
    // The toolbox's search takes its keys first (Space starts it, Escape ends it), except while a
    // gesture runs (keys during a new-link drag name its suggestions).
    if (SearchTakesKeys() && m_toolbox->HandleSearchKey(vk, shift, ctrl)) return;
    CSchematicWnd::OnKeyDown(vk, repeat, flags);
    if (vk == VK_ESCAPE && !WasLastKeyUsed()) End();
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kStepTimer) {
      KillTimer(kStepTimer);
      if (m_feedSteps) m_feedSteps();
      return;
    }
    if (id != kEndTimer) return CSchematicWnd::OnTimer(id);
    KillTimer(kEndTimer);
    End();
  }

 private:
  // The toolbox's search takes keys where the toolbox shows (the panels), with Alt up and no
  // gesture running; Ctrl only for its own keys.
  bool SearchTakesKeys() {
    return m_toolbox && m_panels && GetDragMode() == kIdle && !(GetKeyState(VK_MENU) & 0x8000);
  }

  // Ctrl+S: the schematic to its file, or (a new one, or asked: Ctrl+Shift+S) to the name the file
  // chooser gives. A failed save says why in a message box and leaves the file as it was. True
  // when it was saved.
  bool SaveSchematic(bool askName) {
    if (!m_module) return false;
    std::string path = m_path;
    if (askName || path.empty()) {
      wb::FileDialogRequest request;
      request.save = true;
      request.title = askName ? "Save Schematic As" : "Save Schematic";
      request.filter = "Module files (*.hom)|*.hom|All files (*.*)|*.*||";
      request.extension = "hom";
      const std::filesystem::path shown(path.empty() ? "Untitled.hom" : path);
      request.fileName = CString(shown.filename().string());
      if (shown.has_parent_path()) request.folder = CString(shown.parent_path().string());
      const std::optional<CString> chosen = wb::ChooseFile(request);
      if (!chosen || chosen->IsEmpty()) return false;
      path = chosen->str();
    }
    std::string why;
    if (!WriteSchematicFile(*m_module, path, why)) {
      std::fprintf(stderr, "wirebench: cannot save %s: %s\n", path.c_str(), why.c_str());
      std::fflush(stderr);
      wb::ShowDialogBox(CString("The schematic could not be saved to " + path + ": " + why + "."), "Wirebench",
                        MB_OK | MB_ICONERROR);
      return false;
    }
    if (path != m_path) {
      m_path = path;
      m_title = SchematicTitle(path);
      if (CSynth* synth = GetSynth()) synth->SetSchematicPath(path.c_str());
    }
    if (m_history) m_history->MarkSaved();
    SendMessage(WM_NOTIFY, 99006, 0);
    std::printf("saved: %s, title \"%s\"\n", path.c_str(), m_shownTitle.c_str());
    std::fflush(stdout);
    return true;
  }

  // Closing with unsaved edits asks Save (Yes), Don't Save (No) or Cancel; true when the window
  // may close. With --save the command writes the schematic itself; a box that could not be
  // shown (no display and no answer) keeps the window, as Cancel does.
  bool MayClose() {
    if (!m_options.save.empty() || !m_history || !m_history->IsModified()) return true;
    const std::string name = m_path.empty() ? std::string("Untitled") : std::filesystem::path(m_path).filename().string();
    const int answer = wb::ShowDialogBox(CString("Save the changes to " + name + " before closing?"), "Wirebench",
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) return SaveSchematic(false);
    return answer == IDNO;
  }

  // The command ends (the end timer, an unused Escape, the window closed) once unsaved edits are
  // saved or given up: the screenshot shows the window as it was at the first request.
  void End() {
    if (m_ended || m_asking) return;
    if (!m_shotTaken) {
      m_shotTaken = true;
      TakeScreenshot();
    }
    m_asking = true;
    const bool close = MayClose();
    m_asking = false;
    if (!close) {
      std::printf("close: cancelled\n");
      std::fflush(stdout);
      return;
    }
    m_ended = true;
    m_quit();
  }

  void TakeScreenshot() {
    if (!m_options.screenshot.empty()) {
      std::unique_ptr<Gdiplus::Bitmap> shot(m_panels ? m_panels->Capture(*this) : wb::CaptureScreenArea(GetSafeHwnd()));
      if (!shot || !wb::SavePng(*shot, m_options.screenshot.c_str())) {
        std::fprintf(stderr, "wirebench: cannot save the window's picture to %s\n", m_options.screenshot.c_str());
        m_status = 1;
      } else {
        std::printf("%s: %u x %u pixels\n", m_options.screenshot.c_str(), shot->GetWidth(), shot->GetHeight());
      }
    }
  }

  // --hints: "hint: CURSOR | TIP | TITLE | TEXT" when it changed (line feeds as \n, the cursor
  // by its id: the system's by their Windows ids).
  void OnHintsShown(const CHints& shown) override {
    if (!m_options.hints) return;
    const std::string line = std::to_string(shown.cursor) + " | " + Escaped(shown.tip) + " | " + Escaped(shown.title) + " | " +
                             Escaped(shown.text);
    if (line == m_lastHint) return;
    m_lastHint = line;
    std::printf("hint: %s\n", line.c_str());
    std::fflush(stdout);
  }

  // A text on one line: line feeds as \n.
  static std::string Escaped(const CString& s) {
    std::string out;
    for (const char c : std::string(s.GetString())) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
  }
  // The status bar's two lines (99002): the panels' status bar shows the text (the title when
  // there is none); --hints prints "status: TITLE | TEXT" when they changed.
  void ShowStatusLines(const CString& title, const CString& text) {
    if (m_panels) m_panels->ShowStatus(text);
    if (!m_options.hints) return;
    const std::string line = Escaped(title) + " | " + Escaped(text);
    if (line == m_lastStatus) return;
    m_lastStatus = line;
    std::printf("status: %s\n", line.c_str());
    std::fflush(stdout);
  }

  std::string m_lastHint, m_lastStatus, m_shownTitle;
  bool m_ended = false, m_asking = false, m_shotTaken = false;
  static constexpr UINT kCmdDelete = 57632, kCmdUndo = 57643, kCmdRedo = 57644;
  std::function<void()> m_quit;
  const EditOptions& m_options;
};

int RunEdit(const std::vector<std::string>& args) {
  EditOptions options;
  if (!ReadOptions(args, options)) {
    std::fprintf(stderr, "usage: wirebench edit %s\n", kEditUsage);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  wb::ScopedSdkBaseFolder sdkFolder(options.modules.c_str());
  // "Create VST/VSTi" and "Create Standalone" run the export commands, their dialogs on screen.
  wb::InstallModuleExportCommands();
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  // On a real display the engine's event clock runs on its own timer, as in the plug-in; headless
  // it follows the virtual clock of the loop (below).
  CSynth synth(!options.headless);
  wb::tool::ModuleInRoot module;
  const bool newSchematic = IsNewSchematic(options.file);
  if (newSchematic) module = NewSchematic(synth);
  else try {
    synth.Phases().SetCollectingAfterLoad(true);
    module = wb::tool::LoadModuleIntoRoot(options.file, synth);
    synth.Phases().SetCollectingAfterLoad(false);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  // As the plug-in after reading its schematic: the wireless outputs take their stored partners
  // (a property panel's chain reaches into the editor modules its properties opened), then what
  // asked for it is told that the load is over.
  synth.Registries().ResolveWirelessLinks();
  synth.Phases().RunQueuedAfterLoad();
  // The file is the schematic's path (a clipping takes its name).
  synth.SetSchematicPath(options.file.c_str());

  // Headless the loop runs on a virtual clock that only the steps' waits (and --seconds) move.
  std::optional<wb::CPosixMessageLoop> realLoop;
  std::optional<wb::CHeadlessMessageLoop> virtualLoop;
  if (options.headless)
    virtualLoop.emplace(true);
  else
    realLoop.emplace();
  wb::CMessageLoop& loop = options.headless ? static_cast<wb::CMessageLoop&>(*virtualLoop) : *realLoop;
  bool quit = false;
  // Headless without an end of its own the command stops a second after the waits and --seconds.
  std::uint64_t limit = static_cast<std::uint64_t>(options.seconds * 1000) + 1000;
  for (const wb::tool::EditStep& step : options.parsed) limit += step.waitMs;
  // A context menu takes the steps after the one that opened it; it closes without a choice
  // when the command ends.
  UsePopupMenus([&] { return quit || (virtualLoop && virtualLoop->Now() > limit); });
  const auto endLoop = [&] {
    quit = true;
    if (realLoop) realLoop->Quit();
  };
  if (options.headless) {
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  } else {
    std::string error;
    auto backend = wb::MakeX11WindowBackend(&*realLoop, nullptr, error);
    if (!backend) return wb::tool::Fail(error);
    wb::SetWindowBackend(std::move(backend));
    // On the display the dialogs are windows.
    wb::UseDialogWindows();
  }
  // The answers of the dialogs the steps open, in order.
  wb::ClearDialogAnswers();
  for (const std::string& answer : options.answers) wb::QueueDialogAnswer(answer);
  wb::SetDialogEcho(!options.answers.empty());
  int status = 0;
  // With "Enable Auto Recovery" on, the schematic is saved to the folder "Recovery" under the
  // user data folder, under the file's own name.
  CAutoSaveTracker tracker({[] { return GetAppSettings().m_enableAutoRecovery; },
                            [](bool on) { GetAppSettings().m_enableAutoRecovery = on; },
                            [] { return GetAppSettings().m_recoverySaveFrequency; },
                            [&] {
                              const std::string folder = std::string(GetUserDataFolder().str()) + "/Recovery";
                              std::error_code failed;
                              std::filesystem::create_directories(folder, failed);
                              const std::string name = std::filesystem::path(options.file).filename().string();
                              return SaveBlob(*module, folder + "/" + (name.empty() ? std::string("Untitled.hom") : name));
                            }});
  // The history goes before the module: the items its actions hold out of the module still name
  // their modules when they are deleted.
  std::optional<CUndoHistory> history;
  history.emplace(&tracker);
  // The editor's toolbox, filled from the user's folders, so that its keys work headless too.
  CToolbox toolbox;
  FillToolboxFromUserFolders(toolbox);
  {
    CEditWindow window(endLoop, options);
    // The step inputs not yet given to a window, and the task that gives them out.
    struct CPendingInput {
      bool save, endsBatch;
      std::function<void()> run;
    };
    std::deque<CPendingInput> pending;
    bool delivering = false, endWhenDelivered = false;
    std::function<void()> deliver;
    window.m_toolbox = &toolbox;
    std::optional<CEditPanels> panels;
    if (options.panels) {
      // Closing the main window closes the schematic's window, which asks about unsaved edits.
      panels.emplace(toolbox, [&window] { window.PostMessage(WM_CLOSE, 0, 0); });
      window.m_panels = &*panels;
    }
    window.m_title = SchematicTitle(options.file);
    window.m_module = module.get();
    window.m_history = &*history;
    window.m_path = options.file;
    if (newSchematic) std::printf("new schematic: %s\n", options.file.empty() ? "(untitled)" : options.file.c_str());
    window.Commands().SetUndoHistory(&*history);
    window.Gestures().SetPointerSettings(GetAppSettings().m_mouseWheelScroll, GetAppSettings().m_middleClickResetView);
    // Ctrl+click on a front panel's coordinates label switches the setting itself.
    window.PanelEditing().GetPanelEditLayers().BindPixelsSetting(&GetAppSettings().m_showMeasurementsInPixels);
    window.AutoLink().SetAutoLinkSettings(GetAppSettings().m_enableAutoLink, GetAppSettings().m_autoLinkProximity,
                               GetAppSettings().m_autoComplete, GetAppSettings().m_completeDelay);
    history->SetEditedHandler([&] { window.SendMessage(WM_NOTIFY, 99006, 0); });
    loop.Post([&] {
      synth.Session().SetCurrentModule(module.get());
      window.AttachSynth(&synth);
      toolbox.AttachSchematicWnd(&window);
      RECT rect{0, 0, 960, 640};
      const float zoom = 8 * options.scale;
      const Gdiplus::RectF frame = wb::ModulePictureFrame(*module, zoom);
      if (options.fit && frame.Width > 0) rect = RECT{0, 0, static_cast<LONG>(frame.Width), static_cast<LONG>(frame.Height)};
      if (panels) {
        if (!panels->Create(rect.right - rect.left, rect.bottom - rect.top, window.m_title)) rect = RECT{};
        const RECT view = panels->GetViewRect();
        if (rect.right > rect.left) rect = view;
      }
      if (rect.right <= rect.left || !(panels ? window.Create(rect, panels->GetMain(), 0, true)
                                              : window.Create(rect, nullptr, 0, true, true, window.m_title))) {
        std::fprintf(stderr, "wirebench: the window could not be created\n");
        status = 1;
        endLoop();
        return;
      }
      if (options.fit && frame.Width > 0) window.Painting().ShowFrame(frame, zoom);
      // The notifications of the schematic's window components come to this window.
      wb::SetMainWindow(window.GetSafeHwnd());
      const Gdiplus::PointF scroll = window.GetView().GetScroll();
      std::printf("view: zoom %g, scroll %g %g, %ld x %ld pixels\n", window.GetView().GetZoom(), scroll.X, scroll.Y,
                  static_cast<long>(rect.right - rect.left), static_cast<long>(rect.bottom - rect.top));
      std::fflush(stdout);
      const auto& components = module->GetContents()->GetComponents();
      if (options.select >= 0 && static_cast<size_t>(options.select) < components.size()) {
        CSchematicView& view = window.GetView();
        const CItemHandle selected(components[static_cast<size_t>(options.select)]);
        view.SetSelected(selected, true);
        const Gdiplus::RectF r = view.ViewToClientRect(selected.GetRect(view.GetZoom()));
        std::printf("selected: %g %g %g %g\n", r.X, r.Y, r.Width, r.Height);
        // Where its connectors lie (inputs first), for steps that press on them.
        std::printf("connectors:");
        for (int i = 0; i < selected.GetConnectorCount(); ++i) {
          const Gdiplus::PointF c = view.ViewToClient(selected.GetConnectorPosition(i, view.GetZoom()));
          std::printf(" %g,%g", c.X, c.Y);
        }
        std::printf("\n");
        // And the buttons of its action bar, each as its kind and its centre.
        std::printf("actionbar:");
        for (int i = 0; i < view.GetActionBarButtonCount(); ++i) {
          const Gdiplus::RectF b = view.ViewToClientRect(view.GetActionBarButtonRect(i));
          std::printf(" %d:%g,%g", view.GetActionBarButton(i), std::floor(b.X + b.Width / 2), std::floor(b.Y + b.Height / 2));
        }
        std::printf("\n");
        std::fflush(stdout);
      }
      for (int i = 0; i < options.hscroll; ++i) window.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
      if (options.hscroll) {
        const Gdiplus::PointF moved = window.GetView().GetScroll();
        std::printf("scrolled: %g %g\n", moved.X, moved.Y);
        std::fflush(stdout);
      }
      if (panels) panels->Attach(window);
      window.SetFocus();
      window.Repaint(0);
      // The steps enter the queue as real input does, up to each wait, whose timer feeds the rest.
      // Each input goes in only once the one before was handled, to the window that would receive
      // it then: the pointer to the window under it (or holding the mouse), keys to the focus.
      deliver = [&] {
        // Moves and wheel turns go in together, as a burst of real input waits in the queue; a
        // press, release or key goes last in its batch, since the window it reaches may open or
        // close others; a save runs once what went before was handled.
        bool posted = false;
        while (!pending.empty()) {
          CPendingInput& next = pending.front();
          if (next.save && posted) break;
          const std::function<void()> run = std::move(next.run);
          const bool ends = next.save || next.endsBatch;
          pending.pop_front();
          run();
          posted = true;
          if (ends) break;
        }
        delivering = !pending.empty();
        if (delivering)
          loop.Post([&] { deliver(); });
        else if (endWhenDelivered)
          loop.Post([&] { endLoop(); });
      };
      const auto route = [&window](const wb::tool::EditInput& input) {
        CWnd* target = &window;
        LPARAM lParam = input.lParam;
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        window.ClientToScreen(&at);
        if (input.message >= WM_KEYDOWN && input.message <= WM_SYSKEYUP) {
          if (CWnd* focus = FromHandle(GetFocus())) target = focus;
        } else if (input.screenPoint) {
          lParam = MAKELPARAM(at.x, at.y);
        } else if (CWnd* holder = FromHandle(GetCapture())) {
          target = holder;
        } else if (CWnd* under = FromHandle(WindowFromPoint(at))) {
          target = under;
        }
        if (target != &window && !input.screenPoint && input.message >= WM_MOUSEMOVE) {
          target->ScreenToClient(&at);
          lParam = MAKELPARAM(at.x, at.y);
        }
        target->PostMessage(input.message, input.wParam, lParam);
      };
      window.m_feedSteps = [&, route, next = size_t{0}]() mutable {
        const auto start = [&] {
          if (!delivering) deliver();
        };
        for (; next < options.parsed.size(); ++next) {
          const wb::tool::EditStep& step = options.parsed[next];
          if (step.kind == wb::tool::EditStep::Wait) {
            ++next;
            window.SetTimer(kStepTimer, std::max(1u, step.waitMs));
            start();
            return;
          }
          if (step.kind == wb::tool::EditStep::Drop) {
            // Another program's drag: over the point, then dropped there.
            pending.push_back(CPendingInput{false, true, [&window, step] {
              wb::CDragData data;
              data.offersFiles = !step.files.empty();
              data.files = step.files;
              data.offersText = step.files.empty();
              data.text = step.text;
              POINT at = step.at;
              window.ClientToScreen(&at);
              wb::DragMoveAt(data, MK_LBUTTON, at);
              const bool done = wb::DropAt(data, MK_LBUTTON, at);
              std::printf("drop: %s\n", done ? "done" : "nothing done");
              std::fflush(stdout);
            }});
            continue;
          }
          if (step.kind == wb::tool::EditStep::Save) {
            pending.push_back(CPendingInput{true, false, [&, path = step.path] {
              if (!SaveBlob(*module, path)) {
                status = 1;
                return;
              }
              std::printf("saved: %s, title \"%s\"\n", path.c_str(), window.GetWindowText().c_str());
              std::fflush(stdout);
              history->MarkSaved();
            }});
            continue;
          }
          for (const wb::tool::EditInput& input : step.inputs) {
            const bool endsBatch = input.message != WM_MOUSEMOVE && input.message != WM_MOUSEWHEEL;
            if (panels) {
              pending.push_back(CPendingInput{false, endsBatch, [&, input] {
                panels->Post(window, input.message, input.wParam, input.lParam, input.screenPoint);
              }});
              continue;
            }
            pending.push_back(CPendingInput{false, endsBatch, [route, input] { route(input); }});
          }
        }
        if (options.seconds > 0) window.SetTimer(kEndTimer, static_cast<UINT>(options.seconds * 1000));
        if (!options.save.empty() && options.seconds <= 0) endWhenDelivered = true;
        start();
      };
      window.m_feedSteps();
    });
    if (realLoop) {
      realLoop->Run();
    } else {
      // Time moves a millisecond at a time so that nothing runs after the window ended the
      // command; without an end of its own it stops a second after the waits and --seconds.
      // The engine's event clock moves with it, so that what a component sets for a later time
      // (a script's output, edit field or drop list) falls due as the window's timer flushes it.
      virtualLoop->AdvanceTime(0);
      CTimedEventQueue* queue = synth.Phases().GetEventQueue();
      while (!quit && virtualLoop->Now() < limit) {
        queue->AdvanceTo(queue->GetCurrentTime() + 0.001);
        virtualLoop->AdvanceTime(1);
      }
    }
    history->SetEditedHandler(nullptr);
    if (!options.save.empty()) {
      if (SaveBlob(*module, options.save)) {
        std::printf("saved: %s (%zu undo steps)\n", options.save.c_str(), history->GetUndoCount());
      } else {
        status = 1;
      }
    }
    if (!options.clipboard.empty() && !WriteClipboard(options.clipboard)) status = 1;
    status = status ? status : window.m_status;
    toolbox.AttachSchematicWnd(nullptr);
    SaveToolboxUsage(toolbox);
    if (panels) panels->Detach();
    window.AttachSynth(nullptr);
    wb::SetMainWindow(nullptr);
    window.DestroyWindow();
    panels.reset();
  }
  history.reset();
  synth.Session().SetCurrentModule(nullptr);
  module.reset();
  CMenu::SetTracker({});
  wb::StopDialogWindows();
  wb::ClearDialogAnswers();
  wb::SetDialogEcho(false);
  wb::SetWindowBackend(nullptr);
  return status;
}

}  // namespace

WB_COMMAND("edit", kEditUsage,
           "open the schematic window on a module file, or on a new schematic when the file is not there yet or none is "
           "given (Ctrl+S saves; closing with unsaved edits asks first)",
           RunEdit);
