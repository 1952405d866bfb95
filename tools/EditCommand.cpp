// wirebench edit [FILE] [--seconds S] [--screenshot OUT.png] [--fit] [--scale S] [--headless]
// [--panels|--bare] [--select N] [--hscroll N]:
// opens the schematic window on a module file as a top-level window on the X display (run mode
// 0). Without FILE, or when FILE is not there yet, it opens a new schematic (an empty top module,
// "new schematic: FILE" printed; when FILE's folder does not exist either, standard error says
// so), titled with the file's name ("Untitled" without one), its top module placed with room
// around it in the root module. Ctrl+S,
// or Save in the background menu, writes the schematic to its file in the form it was read in
// (JSON stays JSON, tools/EditWindow.h; a new one without a name asks for one through the file
// chooser); Ctrl+Shift+S and Save As write it under a name the file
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
// components show, and the window's own questions, in order, as `wirebench run --answer` does:
// each first prints its `? dialog KIND key="value" ...` line (platform/Dialogs.h).
// --save OUT writes it after the last step (or when the window is closed) and ends the command
// (both as JSON when the name ends in ".json").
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
#include <functional>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "engine/WirelessOutputs.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "look/SchematicPainter.h"
#include "look/SymbolPicture.h"
#include "model/ModuleContents.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/ReplacingFile.h"
#include "platform/Dialogs.h"
#include "platform/InputHooks.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "platform/WindowsTimer.h"
#include "startup/AppSettings.h"
#include "startup/ExportCommands.h"
#include "startup/Vst3App.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxItem.h"
#include "toolbox/ToolboxLibrary.h"
#include "tools/Command.h"
#include "tools/EditPanels.h"
#include "tools/EditSteps.h"
#include "tools/EditLoop.h"
#include "tools/EditWindow.h"
#include "tools/HostedModule.h"
#include "tools/ModuleFile.h"
#include "tools/ToolboxSettings.h"

namespace {

using wb::tool::CEditWindow;
using wb::tool::EditOptions;
using wb::tool::kEndTimer;
using wb::tool::kStepTimer;
using wb::tool::CEditLoop;
using wb::tool::CStepFeeder;
using wb::tool::SaveBlob;
using wb::tool::SchematicTitle;
using wb::tool::WriteSchematicFile;

#define WB_EDIT_USAGE                                                                                           \
  "[FILE] [--seconds S] [--screenshot OUT.png] [--fit] [--scale S] [--headless] [--panels] [--bare] [--select N] " \
  "[--hscroll N] [--step STEP]... [--answer TEXT]... [--save OUT] [--clipboard OUT] [--hints] [--modules DIR]"
constexpr const char* kEditUsage = WB_EDIT_USAGE;

const char* const kEditHelp =
    "usage: wirebench edit " WB_EDIT_USAGE "\n"
    "\n"
    "Opens the schematic editor on FILE (a module blob or a JSON tree), or on a new schematic when\n"
    "FILE is not there yet or none is given: the toolbox on the left, the view in the middle, the\n"
    "navigator above and the status bar below.\n"
    "\n"
    "Mouse in the view:\n"
    "  left button     select (Shift toggles), move the selection, draw a rubber band, resize by\n"
    "                  the corner square, drag a link from an output to an input\n"
    "  double-click    open the selected module, or on an empty spot its parent\n"
    "  right button    the menu of the component, link or background under the pointer\n"
    "  wheel           zoom by 1.2, the point under the pointer brought to the centre;\n"
    "                  Ctrl+wheel scrolls (with Shift sideways)\n"
    "  middle button, or Alt with the left button: pan\n"
    "  a rest of 0.3 s on a pin or link shows its value; the status bar names what is under it\n"
    "Keys:\n"
    "  Space           search the toolbox (Return inserts the selected row at the pointer)\n"
    "  Delete          delete the selection      Ctrl+Z, Ctrl+Y (Ctrl+Shift+Z)  undo, redo\n"
    "  Ctrl+S          save                      Ctrl+Shift+S                   save as\n"
    "  arrows          move the selection a grid unit (with Ctrl too); the selected items of\n"
    "                  a front panel unlocked by Toggle Edit Panel a unit, an eighth with Ctrl\n"
    "  Escape          clear the selection; with none, end as closing the window does\n"
    "                  (unsaved edits ask first)\n"
    "\n"
    "docs/cli.md (\"wirebench edit\") has every option, step and gesture.\n";



// `edit` without a file, or with one that is not there yet, opens a new schematic.
bool IsNewSchematic(const std::string& file) {
  std::error_code error;
  return file.empty() || !std::filesystem::exists(file, error);
}

// The form Ctrl+S writes the file in: the form the file holds (JSON stays JSON), or for a new
// file the form of its name.
wb::tool::ModuleFileForm FormToKeep(const std::string& file, bool newSchematic) {
  using wb::tool::ModuleFileForm;
  if (newSchematic) return wb::tool::FormOfName(file, ModuleFileForm::Blob);
  // A file that cannot be read (a folder among them) says so when it is loaded.
  std::string text;
  if (!wb::tool::ReadWholeFile(file, text)) return ModuleFileForm::Blob;
  const std::vector<BYTE> bytes(text.begin(), text.end());
  return wb::tool::ModuleFileFormOf(bytes) == wb::tool::ModuleFileForm::Json ? ModuleFileForm::Json : ModuleFileForm::Blob;
}

// Where a new schematic's top module stands in the root module, in grid units: far enough from
// the root's top-left corner, where its view stops scrolling, that the module's label above it,
// its input pins left of it and the action bar under it (which starts left of the module) show
// whole when the view goes up to the root.
constexpr float kNewTopModuleAt = 8;

// The top module of a new schematic: an empty module, as a new document of the editor starts,
// held by the engine's root module as a loaded file is (a stored file keeps its own place).
wb::tool::ModuleInRoot NewSchematic(CSynth& synth) {
  CInstCustom* root = synth.GetRootModule();
  wb::tool::ModuleInRoot top(
      new CInstCustom(TypeIds::Custom, root, Gdiplus::PointF(kNewTopModuleAt, kNewTopModuleAt), &synth));
  root->GetContents()->AddComponent(top.get());
  return top;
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
  std::string why;
  if (!wb::ReplaceFileWith(path, bytes.data(), bytes.size(), &why)) {
    std::fprintf(stderr, "wirebench: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
  }
  std::printf("clipboard: %s, %zu bytes\n", path.c_str(), bytes.size());
  return true;
}

// The options; false for wrong usage, with `error` naming the value that is wrong and what its
// option takes (empty when the usage line says enough).
bool ReadOptions(const std::vector<std::string>& args, EditOptions& o, std::string& error) {
  // Without a file (the first argument an option, or none) the window opens a new schematic.
  const size_t first = !args.empty() && args[0].rfind("--", 0) != 0 ? 1 : 0;
  if (first) o.file = args[0];
  for (size_t i = first; i < args.size(); ++i) {
    if (wb::tool::ParseModulesOption(args, i, o.modules, error)) {
      if (!error.empty()) return false;
      continue;
    }
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    long long whole = 0;
    double number = 0;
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
      if (!wb::tool::ParseDecimal(args[++i], 0, 86400, false, number))
        return error = wb::tool::Takes(a, "a number of seconds from 0 to 86400", args[i]), false;
      o.seconds = number;
    } else if (a == "--scale" && hasValue) {
      if (!wb::tool::ParseDecimal(args[++i], 0, 16, true, number))
        return error = wb::tool::Takes(a, "a number above 0 up to 16", args[i]), false;
      o.scale = static_cast<float>(number);
    } else if (a == "--select" && hasValue) {
      if (!wb::tool::ParseWholeNumber(args[++i], 0, 1 << 20, whole))
        return error = wb::tool::Takes(a, "a component's place in the module, a whole number from 0", args[i]), false;
      o.select = static_cast<int>(whole);
    } else if (a == "--hscroll" && hasValue) {
      if (!wb::tool::ParseWholeNumber(args[++i], 0, 1024, whole))
        return error = wb::tool::Takes(a, "a whole number of grid units from 0 to 1024", args[i]), false;
      o.hscroll = static_cast<int>(whole);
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
      if (a.rfind("--", 0) == 0 && !hasValue) error = a + " needs a value";
      else if (a.rfind("--", 0) != 0) error = "unexpected argument " + a + " (the file comes first)";
      return false;
    }
  }
  if (!wb::tool::ReadEditSteps(o.steps, o.parsed, error)) return false;
  if (o.panels && o.bare) return error = "--panels and --bare exclude each other", false;
  // On a display the full layout is the default.
  if (!o.headless && !o.bare) o.panels = true;
  // A screenshot needs a moment to be taken in.
  return o.screenshot.empty() || o.seconds > 0 || (o.seconds = 0.05, true);
}

// The schematic the command edits: a new one, or the file read into the engine's root module as
// the plug-in reads its schematic. False with the reason when the file cannot be read.
bool OpenSchematic(const EditOptions& options, bool newSchematic, CSynth& synth, wb::tool::ModuleInRoot& module,
                   std::string& error) {
  if (newSchematic) {
    module = NewSchematic(synth);
  } else {
    try {
      // No tick reaches the schematic while it is half read.
      wb::ScopedTimerSuppression loading;
      synth.Phases().SetCollectingAfterLoad(true);
      module = wb::tool::LoadModuleIntoRoot(options.file, synth);
      synth.Phases().SetCollectingAfterLoad(false);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }
  // As the plug-in after reading its schematic: the wireless outputs take their stored partners
  // (a property panel's chain reaches into the editor modules its properties opened), then what
  // asked for it is told that the load is over.
  WirelessOutputsOf(synth).ResolveLinks();
  synth.Phases().RunQueuedAfterLoad();
  // The file is the schematic's path (a clipping takes its name).
  synth.SetSchematicPath(options.file.c_str());
  // The schematic has opened: its After Load components fire, as in a plug-in once it is built.
  synth.NotifyOpened();
  return true;
}

// The windows: in memory headless, else on the X display, where the dialogs are windows too; the
// dialogs the steps open take the answers in order. False with the reason when there is no display.
bool UseWindows(const EditOptions& options, CEditLoop& loop, std::string& error) {
  // A context menu takes the steps after the one that opened it; it closes without a choice
  // when the command ends.
  UsePopupMenus([&loop] { return loop.IsOver(); });
  if (options.headless) {
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  } else {
    auto backend = wb::MakeX11WindowBackend(loop.Real(), nullptr, error);
    if (!backend) return false;
    wb::SetWindowBackend(std::move(backend));
    wb::UseDialogWindows();
  }
  // The hooks of the plug-in's start-up: the wheel to the window under the pointer, one key-down
  // for a held Shift, Ctrl or Alt.
  wb::InstallInputHooks();
  wb::ClearDialogAnswers();
  for (const std::string& answer : options.answers) wb::QueueDialogAnswer(answer);
  wb::SetDialogEcho(!options.answers.empty());
  return true;
}

// What UseWindows and the menus set, undone.
void StopWindows() {
  CMenu::SetTracker({});
  wb::StopDialogWindows();
  wb::ClearDialogAnswers();
  wb::SetDialogEcho(false);
  wb::RemoveInputHooks();
  wb::SetWindowBackend(nullptr);
}

// With "Enable Auto Recovery" on, the schematic is saved to the folder "Recovery" under the user
// data folder, under the file's own name.
CAutoSaveTracker::Hooks RecoveryHooks(const std::string& file, CInstCustom& module) {
  return {[] { return GetAppSettings().m_enableAutoRecovery; },
          [](bool on) { GetAppSettings().m_enableAutoRecovery = on; },
          [] { return GetAppSettings().m_recoverySaveFrequency; },
          [file, &module] {
            const std::string folder = std::string(GetUserDataFolder().str()) + "/Recovery";
            std::error_code failed;
            std::filesystem::create_directories(folder, failed);
            const std::string name = std::filesystem::path(file).filename().string();
            return SaveBlob(module, folder + "/" + (name.empty() ? std::string("Untitled.hom") : name));
          }};
}

// The window's settings from the application's, its file, title and history.
void SetUpWindow(CEditWindow& window, const EditOptions& options, CInstCustom& module, CUndoHistory& history) {
  window.m_title = SchematicTitle(options.file);
  window.m_module = &module;
  window.SetDocumentModule(&module);
  window.m_history = &history;
  window.m_path = options.file;
  window.m_relativeNames = !options.file.empty() && std::filesystem::path(options.file).is_relative();
  window.m_form = options.form;
  window.Commands().SetUndoHistory(&history);
  window.Gestures().SetPointerSettings(GetAppSettings().m_mouseWheelScroll, GetAppSettings().m_middleClickResetView);
  // Ctrl+click on a front panel's coordinates label switches the setting itself.
  window.PanelEditing().GetPanelEditLayers().BindPixelsSetting(&GetAppSettings().m_showMeasurementsInPixels);
  window.AutoLink().SetAutoLinkSettings(GetAppSettings().m_enableAutoLink, GetAppSettings().m_autoLinkProximity,
                             GetAppSettings().m_autoComplete, GetAppSettings().m_completeDelay);
  history.SetEditedHandler([&window] { window.SendMessage(WM_NOTIFY, 99006, 0); });
}

// Makes the window (in the panels' main window with them) at 960 x 640, or with --fit at the
// frame `draw module` draws, shown on that frame; prints the view. False when it could not be made.
bool CreateEditWindow(CEditWindow& window, const EditOptions& options, CInstCustom& module, CEditPanels* panels) {
  RECT rect{0, 0, 960, 640};
  const float zoom = 8 * options.scale;
  const Gdiplus::RectF frame = wb::ModulePictureFrame(module, zoom);
  if (options.fit && frame.Width > 0) rect = RECT{0, 0, static_cast<LONG>(frame.Width), static_cast<LONG>(frame.Height)};
  if (panels) {
    if (!panels->Create(rect.right - rect.left, rect.bottom - rect.top, window.m_title)) rect = RECT{};
    const RECT view = panels->GetViewRect();
    if (rect.right > rect.left) rect = view;
  }
  if (rect.right <= rect.left || !(panels ? window.Create(rect, panels->GetMain(), 0, true)
                                          : window.Create(rect, nullptr, 0, true, true, window.m_title))) {
    std::fprintf(stderr, "wirebench: the window could not be created\n");
    return false;
  }
  if (options.fit && frame.Width > 0) window.Painting().ShowFrame(frame, zoom);
  // The notifications of the schematic's window components come to this window.
  wb::SetMainWindow(window.GetSafeHwnd());
  const Gdiplus::PointF scroll = window.GetView().GetScroll();
  std::printf("view: zoom %g, scroll %g %g, %ld x %ld pixels\n", window.GetView().GetZoom(), scroll.X, scroll.Y,
              static_cast<long>(rect.right - rect.left), static_cast<long>(rect.bottom - rect.top));
  std::fflush(stdout);
  return true;
}

// --select N: selects the module's component N and prints its client rectangle, where its
// connectors lie (inputs first), for steps that press on them, and the buttons of its action bar,
// each as its kind and its centre.
void SelectAsAsked(CEditWindow& window, CInstCustom& module, int select) {
  const auto& components = module.GetContents()->GetComponents();
  if (select < 0 || static_cast<size_t>(select) >= components.size()) return;
  CSchematicView& view = window.GetView();
  const CItemHandle selected(components[static_cast<size_t>(select)]);
  view.SetSelected(selected, true);
  const Gdiplus::RectF r = view.ViewToClientRect(selected.GetRect(view.GetZoom()));
  std::printf("selected: %g %g %g %g\n", r.X, r.Y, r.Width, r.Height);
  std::printf("connectors:");
  for (int i = 0; i < selected.Connectors().GetConnectorCount(); ++i) {
    const Gdiplus::PointF c = view.ViewToClient(selected.Connectors().GetConnectorPosition(i, view.GetZoom()));
    std::printf(" %g,%g", c.X, c.Y);
  }
  std::printf("\n");
  std::printf("actionbar:");
  for (int i = 0; i < view.GetActionBarButtonCount(); ++i) {
    const Gdiplus::RectF b = view.ViewToClientRect(view.ActionBar().GetActionBarButtonRect(i));
    std::printf(" %d:%g,%g", view.ActionBar().GetActionBarButton(i), std::floor(b.X + b.Width / 2),
                std::floor(b.Y + b.Height / 2));
  }
  std::printf("\n");
  std::fflush(stdout);
}

// --hscroll N: N grid units right through the horizontal scroll bar, and where it went.
void ScrollAsAsked(CEditWindow& window, int units) {
  if (!units) return;
  for (int i = 0; i < units; ++i) window.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  const Gdiplus::PointF moved = window.GetView().GetScroll();
  std::printf("scrolled: %g %g\n", moved.X, moved.Y);
  std::fflush(stdout);
}

// After the loop: --save and --clipboard written; 1 when one of them failed.
int WriteResults(const EditOptions& options, CInstCustom& module, const CUndoHistory& history) {
  int status = 0;
  if (!options.save.empty()) {
    if (SaveBlob(module, options.save)) {
      std::printf("saved: %s (%zu undo steps)\n", options.save.c_str(), history.GetUndoCount());
    } else {
      status = 1;
    }
  }
  if (!options.clipboard.empty() && !WriteClipboard(options.clipboard)) status = 1;
  return status;
}

// The schematic's window (in the panels with --panels) on the loop until the command ends: the
// window shown, the steps fed, the results written and the window taken down again.
int EditInWindow(const EditOptions& options, CSynth& synth, CInstCustom& module, CUndoHistory& history,
                 CToolbox& toolbox, CEditLoop& loop) {
  int status = 0;
  CEditWindow window([&loop] { loop.End(); }, options);
  window.m_toolbox = &toolbox;
  std::optional<CEditPanels> panels;
  if (options.panels) {
    // Closing the main window closes the schematic's window, which asks about unsaved edits.
    panels.emplace(toolbox, [&window] { window.PostMessage(WM_CLOSE, 0, 0); });
    window.m_panels = &*panels;
  }
  SetUpWindow(window, options, module, history);
  CStepFeeder feeder(options, loop, window, module, history, status);
  window.m_feedSteps = [&feeder] { feeder.Feed(); };
  loop.Post([&] {
    synth.Session().SetCurrentModule(&module);
    window.AttachSynth(&synth);
    toolbox.AttachSchematicWnd(&window);
    if (!CreateEditWindow(window, options, module, window.m_panels)) {
      status = 1;
      loop.End();
      return;
    }
    SelectAsAsked(window, module, options.select);
    ScrollAsAsked(window, options.hscroll);
    if (panels) panels->Attach(window);
    window.SetFocus();
    window.Repaint(0);
    feeder.Feed();
  });
  loop.Run(*synth.Phases().GetEventQueue());
  history.SetEditedHandler(nullptr);
  if (const int written = WriteResults(options, module, history)) status = written;
  status = status ? status : window.m_status;
  toolbox.AttachSchematicWnd(nullptr);
  SaveToolboxUsage(toolbox);
  if (panels) panels->Detach();
  window.AttachSynth(nullptr);
  wb::SetMainWindow(nullptr);
  window.DestroyWindow();
  return status;
}

int RunEdit(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kEditHelp, stdout);
    return 0;
  }
  EditOptions options;
  std::string usageError;
  if (!ReadOptions(args, options, usageError)) {
    if (!usageError.empty()) return wb::tool::UsageError(usageError);
    std::fprintf(stderr, "usage: wirebench edit %s\n", kEditUsage);
    return 2;
  }
  if (const int refused = wb::tool::RefuseMissingModulesFolder("edit", options.modules)) return refused;
  wb::ScopedRunMode mode(0);
  wb::ScopedSdkBaseFolder sdkFolder(options.modules.c_str());
  // "Create VST/VSTi" and "Create Standalone" run the export commands, their dialogs on screen.
  wb::InstallModuleExportCommands();
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  // On a real display the engine's event clock runs on its own timer, as in the plug-in; headless
  // it follows the virtual clock of the loop.
  CSynth synth(!options.headless);
  wb::tool::ModuleInRoot module;
  const bool newSchematic = IsNewSchematic(options.file);
  options.form = FormToKeep(options.file, newSchematic);
  std::string error;
  // The loop is there before the file is read: the timers that the load and its After Load
  // components start run on it.
  CEditLoop loop(options);
  // The windows are there before the file is read too: a view window that its scripts show at
  // load opens on the display.
  if (!UseWindows(options, loop, error)) return wb::tool::Fail(error);
  if (!OpenSchematic(options, newSchematic, synth, module, error)) {
    StopWindows();
    return wb::tool::Fail(error);
  }
  // A component to select that the module does not hold is refused before the window opens.
  const size_t componentCount = module->GetContents()->GetComponents().size();
  if (options.select >= 0 && static_cast<size_t>(options.select) >= componentCount) {
    module.reset();
    StopWindows();
    return wb::tool::Fail("--select " + std::to_string(options.select) + ": the module holds " +
                          std::to_string(componentCount) + " components" +
                          (componentCount ? " (--select takes 0 to " + std::to_string(componentCount - 1) + ")" : ""));
  }
  CAutoSaveTracker tracker(RecoveryHooks(options.file, *module));
  // The history goes before the module: the items its actions hold out of the module still name
  // their modules when they are deleted.
  std::optional<CUndoHistory> history;
  history.emplace(&tracker);
  // The editor's toolbox, filled from the user's folders, so that its keys work headless too.
  CToolbox toolbox;
  FillToolboxFromUserFolders(toolbox);
  if (newSchematic) std::printf("new schematic: %s\n", options.file.empty() ? "(untitled)" : options.file.c_str());
  // A new file in a folder that is not there cannot be saved: said now, not at the first save.
  if (newSchematic && !options.file.empty()) {
    const std::filesystem::path folder = std::filesystem::path(options.file).parent_path();
    std::error_code code;
    if (!folder.empty() && !std::filesystem::is_directory(folder, code))
      std::fprintf(stderr, "wirebench edit: the folder %s does not exist: %s cannot be saved until it is made\n",
                   folder.string().c_str(), options.file.c_str());
  }
  const int status = EditInWindow(options, synth, *module, *history, toolbox, loop);
  history.reset();
  synth.Session().SetCurrentModule(nullptr);
  module.reset();
  StopWindows();
  return status;
}

}  // namespace

WB_COMMAND_OWN_HELP("edit", kEditUsage,
           "open the schematic window on a module file, or on a new schematic when the file is not there yet or none is "
           "given (Ctrl+S saves; closing with unsaved edits asks first)",
           RunEdit);
