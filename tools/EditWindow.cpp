/*
 * Runs the schematic window of the edit command: it saves the schematic, keeps its title, answers
 * notices, menus and keys, and ends the command. Saving builds the whole file in memory through
 * SchematicBytes before the disk is touched, and the window's own path, form and title change
 * after the write has succeeded. Mouse presses and releases pass through WindowProc, which
 * brackets the base class's handling so that a value changed by a control can mark the history
 * modified. The end timer, an unused Escape and a close request meet in End, which takes the
 * screenshot, asks about unsaved edits and then calls m_quit. Hint, status and title lines are
 * printed when they differ from the last one, and each of these is flushed at once.
 */
#include "tools/EditWindow.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "components/gui/WindowSteering.h"
#include "editor/actions/UndoHistory.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "editor/controls/PopupMenu.h"
#include "engine/WindowLink.h"
#include "engine/Synth.h"
#include "look/DrawingHelpers.h"
#include "look/SymbolPicture.h"
#include "model/ModelSettings.h"
#include "model/ModuleBlob.h"
#include "platform/Dialogs.h"
#include "platform/ReplacingFile.h"
#include "startup/Vst3App.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxItem.h"
#include "tools/EditPanels.h"
#include "tools/ModuleJson.h"

namespace wb::tool {

namespace {

// The name comes by value, so lowering its case leaves the caller's string alone. The tail is not
// lowered and has to be given in lower case: "Song.JSON" matches ".json". The length test comes
// first, since a name shorter than the tail would make the unsigned subtraction wrap.
bool EndsWith(std::string name, const char* tail) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t n = std::strlen(tail);
  return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
}

// The bytes of the module in the form; false with the reason. The JSON tree is built once more
// as `module build` builds it, so that a tree that would not read back is never written.
bool SchematicBytes(CInstCustom& module, ModuleFileForm form, std::vector<BYTE>& bytes, std::string& why) {
  try {
    if (form == ModuleFileForm::Blob) {
      bytes = wb::WriteModuleBlob(module);
      return true;
    }
    // The blob built from the text is thrown away; the call matters for the exception it throws on
    // a tree it refuses. The bytes are assigned after it, so a refused tree leaves them as they
    // were.
    const std::string text = ModuleToJson(module) + "\n";
    (void)BuildModuleBlob(text);
    bytes.assign(text.begin(), text.end());
    return true;
  } catch (const std::exception& e) {
    why = form == ModuleFileForm::Json ? std::string("the JSON form cannot hold it: ") + e.what() : e.what();
  } catch (const CString& text) {
    // A CString can be thrown as well as a standard exception, and either one becomes the reason
    // in the same wording.
    why = form == ModuleFileForm::Json ? "the JSON form cannot hold it: " + text.str() : text.str();
  }
  return false;
}

bool WriteBytes(const std::vector<BYTE>& bytes, const std::string& path, std::string& why) {
  return wb::ReplaceFileWith(path, bytes.data(), bytes.size(), &why);
}

}  // namespace

ModuleFileForm FormOfName(const std::string& path, ModuleFileForm otherwise) {
  if (EndsWith(path, ".json")) return ModuleFileForm::Json;
  if (EndsWith(path, ".hom")) return ModuleFileForm::Blob;
  return otherwise;
}

bool WriteSchematicFile(CInstCustom& module, const std::string& path, ModuleFileForm form, std::string& why) {
  std::vector<BYTE> bytes;
  // The order of the && matters: a module that cannot be put in the form returns before the file
  // is touched.
  return SchematicBytes(module, form, bytes, why) && WriteBytes(bytes, path, why);
}

bool SaveBlob(CInstCustom& module, const std::string& path) {
  std::string why;
  if (WriteSchematicFile(module, path, FormOfName(path, ModuleFileForm::Blob), why)) return true;
  std::fprintf(stderr, "wirebench: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

namespace {

// The name a saved file shows in the title, in the form the window's first file was named in: a
// file named relative to the working folder keeps each successor relative to it (when inside
// it), as the command line named the first; an absolute name or a new schematic shows the path
// chosen.
std::string ShownPath(const std::string& chosen, bool namedRelative) {
  namespace fs = std::filesystem;
  // With the working folder /work, "/work/a/b.hom" shows as "a/b.hom". "/other/b.hom" would become
  // "../other/b.hom", whose first part is "..", so the chosen path is shown unchanged, as it also
  // is when no relative path exists or the working folder cannot be read.
  if (!namedRelative) return chosen;
  std::error_code error;
  const fs::path base = fs::current_path(error);
  if (error) return chosen;
  const fs::path relative = fs::path(chosen).lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") return chosen;
  return relative.string();
}

}  // namespace

std::string SchematicTitle(const std::string& file) {
  return "Wirebench - " + (file.empty() ? std::string("Untitled") : file);
}

// A notice handled here sets the result to 0 and returns true. A zoom or full-screen notice with a
// zero lParam does not match its branch and goes to the base class, so the zoom pointer is not
// read when it is null.
bool CEditWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (wParam == kHintNotify) {
    ShowHintNotify(lParam);
  } else if (wParam == wb::kNotifyZoom && lParam) {
    ZoomAsAsked(reinterpret_cast<const wb::ZoomNotify*>(lParam)->zoom);
  } else if (wParam == wb::kNotifyFullScreen && lParam) {
    ToggleFullScreen();
  } else if (wParam == 99006) {
    ShowEditedTitle();
  } else {
    return CSchematicWnd::OnNotify(wParam, lParam, result);
  }
  *result = 0;
  return true;
}

void CEditWindow::ShowHintNotify(LPARAM lParam) {
  CHintNotify hint;
  if (TakeHintNotify(lParam, hint)) ShowStatusLines(hint.tip, hint.status);
}

void CEditWindow::ZoomAsAsked(float zoom) {
  const float asked = zoom * wb::DefaultZoom();
  CSchematicView& view = GetView();
  const float old = view.GetZoom();
  // The test is written as a negation so that a NaN fails it too, since comparing NaN with 0 gives
  // false. A positive old zoom is needed for the division below.
  if (!(asked > 0 && std::isfinite(asked) && old > 0)) return;
  const Gdiplus::PointF scroll = view.GetScroll();
  // The scroll grows by the same factor as the zoom: from zoom 1 to 2, a scroll of (100, 50)
  // becomes (200, 100).
  view.SetZoomAt(Gdiplus::PointF(scroll.X * asked / old, scroll.Y * asked / old), std::min(asked, 200.0f));
  std::printf("zoom: %g\n", view.GetZoom());
  std::fflush(stdout);
  Repaint(1);
  if (CSynth* synth = GetSynth()) WindowLinkOf(*synth).NotifyZoomChanged();
}

void CEditWindow::ToggleFullScreen() {
  if (CWnd* top = GetTopLevelParent()) top->SetFullScreen(!top->IsFullScreen());
  RECT client{};
  GetClientRect(&client);
  std::printf("full screen: %d, %ld x %ld pixels\n", IsFullScreen() ? 1 : 0, static_cast<long>(client.right),
              static_cast<long>(client.bottom));
  std::fflush(stdout);
  if (CSynth* synth = GetSynth()) WindowLinkOf(*synth).NotifyFullScreenChanged();
}

void CEditWindow::ShowEditedTitle() {
  const CUndoHistory* history = GetUndoHistory();
  const std::string title = m_title + (history && history->IsModified() ? " *" : "");
  // The title is the top-level window's: the panels' main window when they show.
  (m_panels && m_panels->GetMain() ? m_panels->GetMain() : static_cast<CWnd*>(this))->SetWindowText(title);
  if (m_options.hints && title != m_shownTitle) {
    std::printf("title: %s\n", title.c_str());
    std::fflush(stdout);
  }
  // Kept even when nothing is printed, because SaveSchematic reports the title from this field.
  m_shownTitle = title;
}

LRESULT CEditWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The characters typed go to the toolbox's search while it takes the keys.
  if (message == WM_CHAR && SearchTakesKeys() && m_toolbox->TypeSearchCharacter(static_cast<char>(wParam))) return 0;
  const bool press = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                     message == WM_RBUTTONDBLCLK;
  if (press || message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
    if (press) BeforePress();
    // The base class handles the message between the two steps: the module's bytes have to be
    // taken before a control can react to the press, and the capture can be examined once it has.
    const LRESULT result = CSchematicWnd::WindowProc(message, wParam, lParam);
    // The flag stays set once a press has left a control holding the capture. With two buttons
    // down, a release that leaves the capture in place does not end the press; the release after
    // which it is empty does.
    if (press) m_controlPressed = m_controlPressed || !GetGuiCapture().IsEmpty();
    if (!press && m_controlPressed && GetGuiCapture().IsEmpty()) AfterControlPress();
    return result;
  }
  // The low word of wParam is the command's id, so the high word is masked off before comparing.
  if (message != WM_COMMAND || ((wParam & 0xFFFF) != kMainCmdFocusMode && (wParam & 0xFFFF) != kMainCmdSpace))
    return CSchematicWnd::WindowProc(message, wParam, lParam);
  if ((wParam & 0xFFFF) == kMainCmdFocusMode) {
    const std::vector<CItemHandle>& selection = GetView().GetSelection();
    // With no selection, several items or a single item that is not a module, nothing is printed,
    // yet the command still counts as handled.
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

void CEditWindow::BeforePress() {
  // A second button pressed while a control is held must not replace the bytes taken at the first
  // press. A schematic already modified has its mark, so writing out the module is spared.
  if (m_controlPressed || !m_module || !m_history || m_history->IsModified()) return;
  m_beforePress = wb::WriteModuleBlob(*m_module);
  m_pressWatched = true;
}

// Relies on the bytes BeforePress took. If the press began on a modified schematic there may be
// none to compare, and m_pressWatched tells the two cases apart. The history is asked before the
// module is written out again, so an edit it already knows of costs no comparison.
void CEditWindow::AfterControlPress() {
  m_controlPressed = false;
  if (!m_pressWatched) return;
  m_pressWatched = false;
  // An edit of the history during the press says so itself.
  if (m_module && m_history && !m_history->IsModified() && wb::WriteModuleBlob(*m_module) != m_beforePress)
    m_history->MarkChangedOutside();
  m_beforePress.clear();
}

// Fills the menu for the ids known here and returns false for others, leaving the menu empty. The
// text after a tab is the shortcut shown beside the entry; it does not make the key work, which is
// the task of the key handling.
bool CEditWindow::LoadContextMenu(int resourceId, CMenu& menu) {
  switch (resourceId) {
    case 103:
      menu.AppendSubMenu("Favourites").AppendItem(0, "(none)");
      menu.AppendSubMenu("Recent Items").AppendItem(0, "(none)");
      menu.AppendItem(kCmdUndo, "Undo\tCtrl+Z");
      menu.AppendItem(kCmdRedo, "Redo\tCtrl+Y");
      menu.AppendItem(kCmdSave, "Save\tCtrl+S");
      menu.AppendItem(kCmdSaveAs, "Save As...\tCtrl+Shift+S");
      // Ctrl+Shift+S saves under a new name here, so the synchronisation is released from the menu.
      menu.AppendItem(kCmdReleaseSync, "Release Synchronisation");
      return true;
    case 104:
      menu.AppendItem(kCmdDelete, "Delete");
      menu.AppendItem(kCmdUndo, "Undo\tCtrl+Z");
      menu.AppendItem(kCmdRedo, "Redo\tCtrl+Y");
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

void CEditWindow::OnContextMenuCommand(UINT id) {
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
    // The id's distance from the first id of its range is the item's index: the first id plus 2
    // means the third item. The list is fetched anew, so the index is checked against its present
    // length.
    const size_t k = id - (recent ? kCmdFirstRecent : kCmdFirstFavourite);
    if (k < items.size()) InsertToolboxItem(items[k]->GetKey());
  }
  RefreshStatusLines();
}

void CEditWindow::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // Tested before the search and the base class see the key. With Alt held the key is not taken as
  // a save, which also covers AltGr, reported by Windows as Ctrl and Alt together. During a
  // gesture the key goes on to the base class.
  if (vk == 'S' && ctrl && !(GetKeyState(VK_MENU) & 0x8000) && GetDragMode() == kIdle) {
    SaveSchematic(shift);
    return;
  }
  // The toolbox's search takes its keys first (Space starts it, Escape ends it), except while a
  // gesture runs (keys during a new-link drag name its suggestions).
  if (SearchTakesKeys() && m_toolbox->HandleSearchKey(vk, shift, ctrl)) {
    RefreshStatusLines();  // Return may have put a component in, selected alone
    return;
  }
  CSchematicWnd::OnKeyDown(vk, repeat, flags);
  // Asked after the base class has handled the key, since the answer concerns that handling.
  if (vk == VK_ESCAPE && !WasLastKeyUsed()) End();
}

void CEditWindow::OnLButtonDown(UINT flags, POINT point) {
  if (m_toolbox) m_toolbox->LeaveSearch();
  CSchematicWnd::OnLButtonDown(flags, point);
}

void CEditWindow::OnRButtonDown(UINT flags, POINT point) {
  if (m_toolbox) m_toolbox->LeaveSearch();
  CSchematicWnd::OnRButtonDown(flags, point);
}

void CEditWindow::OnTimer(UINT_PTR id) {
  if (id == kStepTimer) {
    // A window timer repeats until it is killed. It is killed before the steps are fed, because
    // feeding them may start the same timer for the next wait, and a later kill would cancel that
    // one.
    KillTimer(kStepTimer);
    if (m_feedSteps) m_feedSteps();
    return;
  }
  if (id != kEndTimer) return CSchematicWnd::OnTimer(id);
  KillTimer(kEndTimer);
  End();
}

bool CEditWindow::SearchTakesKeys() {
  // Callers use m_toolbox without a test of their own once this is true, so the null test has to
  // stay in it.
  return m_toolbox && m_panels && GetDragMode() == kIdle && !(GetKeyState(VK_MENU) & 0x8000);
}

std::optional<std::string> CEditWindow::ChooseSaveName(const std::string& before, bool askName, ModuleFileForm form) {
  wb::FileDialogRequest request;
  request.save = true;
  request.title = askName ? "Save Schematic As" : "Save Schematic";
  const bool json = form == ModuleFileForm::Json;
  request.filter = json ? "Module JSON files (*.json)|*.json|Module files (*.hom)|*.hom|All files (*.*)|*.*||"
                        : "Module files (*.hom)|*.hom|All files (*.*)|*.*||";
  request.extension = json ? "json" : "hom";
  // "/work/a.hom" offers "a.hom" in the folder /work, while a bare "a.hom" leaves the request's
  // folder unset.
  const std::filesystem::path shown(before.empty() ? "Untitled.hom" : before);
  request.fileName = CString(shown.filename().string());
  if (shown.has_parent_path()) request.folder = CString(shown.parent_path().string());
  const std::optional<CString> chosen = wb::ChooseFile(request);
  // A cancelled chooser and an empty name both give no value, which callers treat as giving up the
  // save.
  if (!chosen || chosen->IsEmpty()) return std::nullopt;
  return chosen->str();
}

bool CEditWindow::SaveSchematic(bool askName) {
  if (!m_module) return false;
  // Path and form are worked on as copies, so a cancelled or failed save leaves the window tied to
  // its present file.
  std::string path = m_path;
  ModuleFileForm form = m_form;
  if (askName || path.empty()) {
    const std::optional<std::string> chosen = ChooseSaveName(path, askName, m_form);
    if (!chosen) return false;
    path = *chosen;
    // A name with another ending keeps the present form: a schematic opened as JSON and saved as
    // "b.txt" is still written as JSON.
    form = FormOfName(path, m_form);
  }
  std::vector<BYTE> bytes;
  std::string why;
  bool made = SchematicBytes(*m_module, form, bytes, why);
  if (!made && form == ModuleFileForm::Json) {
    // A JSON file keeps JSON: a schematic its JSON form cannot hold goes under a new name as a
    // module file, never as a blob under the JSON file's name.
    std::fprintf(stderr, "wirebench: cannot save %s as JSON: %s\n", path.c_str(), why.c_str());
    std::fflush(stderr);
    wb::ShowDialogBox(CString("The schematic cannot be saved as JSON to " + path + ": " + why +
                              ".\nChoose a name to save it under as a module file."),
                      "Wirebench", MB_OK | MB_ICONWARNING);
    const std::optional<std::string> chosen =
        ChooseSaveName(std::filesystem::path(path).replace_extension(".hom").string(), true, ModuleFileForm::Blob);
    if (!chosen) return false;
    path = *chosen;
    form = FormOfName(path, ModuleFileForm::Blob);
    // A name ending in ".json" chosen here leaves made false, so nothing is written and the
    // message below gives the reason from the first attempt.
    made = form == ModuleFileForm::Blob && SchematicBytes(*m_module, form, bytes, why);
  }
  if (!made || !WriteBytes(bytes, path, why)) {
    std::fprintf(stderr, "wirebench: cannot save %s: %s\n", path.c_str(), why.c_str());
    std::fflush(stderr);
    wb::ShowDialogBox(CString("The schematic could not be saved to " + path + ": " + why + "."), "Wirebench",
                      MB_OK | MB_ICONERROR);
    return false;
  }
  m_form = form;
  if (path != m_path) {
    m_title = SchematicTitle(ShownPath(path, m_relativeNames));
    m_path = path;
    if (CSynth* synth = GetSynth()) synth->SetSchematicPath(path.c_str());
  }
  // The history is marked saved before the notice goes out. SendMessage returns after OnNotify has
  // run ShowEditedTitle, which then finds no modification and drops the " *", so the line printed
  // below carries the new title.
  if (m_history) m_history->MarkSaved();
  SendMessage(WM_NOTIFY, 99006, 0);
  std::printf("saved: %s, title \"%s\"\n", path.c_str(), m_shownTitle.c_str());
  std::fflush(stdout);
  return true;
}

bool CEditWindow::MayClose() {
  if (!m_options.save.empty() || !m_history || !m_history->IsModified()) return true;
  const std::string name = m_path.empty() ? std::string("Untitled") : std::filesystem::path(m_path).filename().string();
  const int answer = wb::ShowDialogBox(CString("Save the changes to " + name + " before closing?"), "Wirebench",
                                       MB_YESNOCANCEL | MB_ICONQUESTION);
  // Yes allows closing if the save succeeded; a failed save or a cancelled file chooser keeps the
  // window open, so the edits are not lost.
  if (answer == IDYES) return SaveSchematic(false);
  return answer == IDNO;
}

void CEditWindow::End() {
  // The question box runs a message loop of its own, in which the end timer or another close
  // request can arrive here again. m_asking turns those away while the box is open, and m_ended
  // keeps m_quit from being called twice.
  if (m_ended || m_asking) return;
  if (!m_shotTaken) {
    m_shotTaken = true;
    TakeScreenshot();
  }
  m_asking = true;
  const bool close = MayClose();
  m_asking = false;
  // m_ended stays false, so a later request asks again, but the screenshot is not retaken.
  if (!close) {
    std::printf("close: cancelled\n");
    std::fflush(stdout);
    return;
  }
  m_ended = true;
  m_quit();
}

void CEditWindow::TakeScreenshot() {
  if (!m_options.screenshot.empty()) {
    std::unique_ptr<Gdiplus::Bitmap> shot(m_panels ? m_panels->Capture(*this) : wb::CaptureScreenArea(GetSafeHwnd()));
    // This reason serves the case without a bitmap, where SavePng is not reached. A failure sets
    // m_status to 1 and does not stop the command from ending.
    std::string why = "the window cannot be captured";
    if (!shot || !wb::SavePng(*shot, m_options.screenshot.c_str(), &why)) {
      std::fprintf(stderr, "wirebench: cannot save the window's picture to %s: %s\n", m_options.screenshot.c_str(),
                   why.c_str());
      m_status = 1;
    } else {
      std::printf("%s: %u x %u pixels\n", m_options.screenshot.c_str(), shot->GetWidth(), shot->GetHeight());
    }
  }
}

void CEditWindow::OnHintsShown(const CHints& shown) {
  if (!m_options.hints) return;
  const std::string line = std::to_string(shown.cursor) + " | " + Escaped(shown.tip) + " | " + Escaped(shown.title) + " | " +
                           Escaped(shown.text);
  if (line == m_lastHint) return;
  m_lastHint = line;
  std::printf("hint: %s\n", line.c_str());
  std::fflush(stdout);
}

std::string CEditWindow::Escaped(const CString& s) {
  std::string out;
  for (const char c : std::string(s.GetString())) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

void CEditWindow::ShowStatusLines(const CString& title, const CString& text) {
  // The panels get the text before the --hints test and before the comparison with the last line,
  // so both of those limit the printing alone.
  if (m_panels) m_panels->ShowStatus(title, text);
  if (!m_options.hints) return;
  const std::string line = Escaped(title) + " | " + Escaped(text);
  if (line == m_lastStatus) return;
  m_lastStatus = line;
  std::printf("status: %s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace wb::tool
