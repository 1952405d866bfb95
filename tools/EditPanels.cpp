#include "tools/EditPanels.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "editor/controls/EditAutoClose.h"
#include "editor/items/DirectoryWatcher.h"
#include "editor/items/ModuleFileLocation.h"
#include "editor/view/SchematicView.h"
#include "editor/window/SchematicWindow.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "startup/AppSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/PanelWnd.h"
#include "toolbox/Statusbar.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxItem.h"
#include "toolbox/ToolboxLibrary.h"
#include "toolbox/ToolboxTags.h"
#include "util/Folders.h"
#include "toolbox/ToolboxPanel.h"
#include "toolbox/ViewportStrip.h"

namespace {

// How often the module folders' changes are taken in.
constexpr UINT_PTR kFolderTimer = 1;
constexpr UINT kFolderPollMs = 250;

// The sizes of the panels around the view.
constexpr int kToolboxWidth = 240, kStripHeight = 64, kStatusbarHeight = 30;
// The smallest view the main window shrinks to (a view made smaller at first keeps its size).
constexpr int kMinViewWidth = 400, kMinViewHeight = 240;

// A panel window that takes no keys: on a display the keyboard reaches the window under the
// pointer in the focused top-level window, and the keys a panel gets go on to the schematic
// window, as the steps send them (CEditPanels::Post), so that typing into the toolbox's search
// works wherever the pointer rests.
class CKeylessPanelWnd : public CPanelWnd {
 public:
  using CPanelWnd::CPanelWnd;
  std::function<CWnd*()> m_keysTo;  // the window that takes the keys instead
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
                     message == WM_CHAR;
    CWnd* target = key && m_keysTo ? m_keysTo() : nullptr;
    if (target && target != this && target->GetSafeHwnd()) return target->SendMessage(message, wParam, lParam);
    return CPanelWnd::WindowProc(message, wParam, lParam);
  }
};

class CMainWnd : public CKeylessPanelWnd {
 public:
  CMainWnd(Handlers handlers, std::function<void()> quit) : CKeylessPanelWnd(std::move(handlers)), m_quit(std::move(quit)) {}
  std::function<void()> m_tick;  // the folder timer's

 protected:
  void OnClose() override { m_quit(); }
  void OnTimer(UINT_PTR id) override {
    if (id == kFolderTimer && m_tick) m_tick();
  }

 private:
  std::function<void()> m_quit;
};

RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// The in-place edit of a row's tags: its tags joined by ", "; a changed text gives the row the
// tags typed and writes the tag files.
class CTagEditor : public IEditorOwner {
 public:
  CTagEditor(CToolbox& toolbox, const CToolboxItemKey& key, std::function<void()> done)
      : m_toolbox(toolbox), m_key(key), m_done(std::move(done)) {}
  CEditAutoClose& GetEdit() { return m_edit; }
  void OnEditChanged(const CString&) override {}
  void OnEditFinished(const CString& initialText, const CString& finalText, bool, bool) override {
    CGOToolboxItem* row = m_toolbox.FindItem(m_key);
    if (row && finalText != initialText) {
      for (const CString& path : m_toolbox.SetItemTags(*row, ParseTagList(finalText)))
        std::printf("tags written: %s\n", path.GetString());
      std::fflush(stdout);
    }
    if (m_done) m_done();
  }

 private:
  CToolbox& m_toolbox;
  CToolboxItemKey m_key;
  std::function<void()> m_done;
  CEditAutoClose m_edit{this};
};

}  // namespace

struct CEditPanels::Parts {
  CToolbox& toolbox;
  CDirectoryWatcher watcher;
  CToolboxPanel toolboxPanel;
  CStatusbar statusbar;
  std::unique_ptr<CViewportStrip> navigator, bookmarks;
  std::unique_ptr<CMainWnd> main;
  std::unique_ptr<CKeylessPanelWnd> toolboxWnd, navigatorWnd, bookmarksWnd, statusbarWnd;
  std::unique_ptr<CTagEditor> tagEditor;
  int viewWidth = 0, viewHeight = 0, minViewWidth = 0, minViewHeight = 0;
  ISchematicWindow* view = nullptr;  // the attached schematic window
  // The window a press took the pointer to, until the release of the button that pressed
  // (captureUp), as the window system's capture does.
  CWnd* captured = nullptr;
  UINT captureUp = 0;
  CWnd* hovered = nullptr;  // the window of the last pointer move
  CString openLabel;        // the title's line without a status text

  explicit Parts(CToolbox& t) : toolbox(t), toolboxPanel(t) {}
  RECT ToolboxRect() const { return Rect(0, 0, kToolboxWidth, 2 * kStripHeight + viewHeight + kStatusbarHeight); }
  RECT NavigatorRect() const { return Rect(kToolboxWidth, 0, viewWidth, kStripHeight); }
  RECT BookmarksRect() const { return Rect(kToolboxWidth, kStripHeight, viewWidth, kStripHeight); }
  RECT ViewRect() const { return Rect(kToolboxWidth, 2 * kStripHeight, viewWidth, viewHeight); }
  RECT StatusbarRect() const { return Rect(kToolboxWidth, 2 * kStripHeight + viewHeight, viewWidth, kStatusbarHeight); }
  // The panels laid out again for a main window of the size: the view takes what the toolbox, the
  // strips and the status bar leave, down to its smallest size.
  void Layout(int width, int height);
  // Where keys go: the focused window (an in-place edit, the quick selector) unless that is the
  // main window or a panel, which take no keys; then the schematic window.
  CWnd* KeyTarget(CWnd& view) const {
    CWnd* focus = FromHandle(GetFocus());
    const CWnd* panels[] = {main.get(), toolboxWnd.get(), navigatorWnd.get(), bookmarksWnd.get(), statusbarWnd.get()};
    return focus && std::find(std::begin(panels), std::end(panels), focus) == std::end(panels) ? focus : &view;
  }
  // The windows that take pointer steps, each with its rectangle in the main window (a later one
  // above an earlier one).
  std::vector<std::pair<CWnd*, RECT>> PointerWindows(ISchematicWindow& view) const;
  void MakeWnd(ISchematicWindow& view, std::unique_ptr<CKeylessPanelWnd>& wnd, CPanelWnd::Handlers handlers,
               const RECT& rect);
  void AttachToolbox(ISchematicWindow& view);
  void AttachStrips(ISchematicWindow& view);
  // The status bar, its zoom and the open module's name in its title.
  void AttachStatusbar(ISchematicWindow& view);
  void WatchModuleFolders();
  // Prints where each panel lies in the main window.
  void PrintPlaces() const;
};

CEditPanels::CEditPanels(CToolbox& toolbox, std::function<void()> quit) : m_parts(std::make_unique<Parts>(toolbox)) {
  CPanelWnd::Handlers handlers;
  handlers.draw = [](Gdiplus::Graphics* g) { g->Clear(GetUiStyle(UiStyleIds::ColorToolboxSplitter).GetColour()); };
  // Every size the main window takes (the first, a window manager's, a maximised one) lays the
  // panels out again.
  Parts* parts = m_parts.get();
  handlers.size = [parts](float w, float h) { parts->Layout(static_cast<int>(w), static_cast<int>(h)); };
  m_parts->main = std::make_unique<CMainWnd>(handlers, std::move(quit));
}

CEditPanels::~CEditPanels() {
  Detach();
  for (CPanelWnd* wnd : {m_parts->toolboxWnd.get(), m_parts->navigatorWnd.get(), m_parts->bookmarksWnd.get(),
                         m_parts->statusbarWnd.get()})
    if (wnd && wnd->GetSafeHwnd()) wnd->DestroyWindow();
  if (m_parts->main->GetSafeHwnd()) m_parts->main->DestroyWindow();
}

bool CEditPanels::Create(int viewWidth, int viewHeight, const std::string& title) {
  Parts& p = *m_parts;
  p.viewWidth = viewWidth;
  p.viewHeight = viewHeight;
  p.minViewWidth = std::min(viewWidth, kMinViewWidth);
  p.minViewHeight = std::min(viewHeight, kMinViewHeight);
  const RECT all = Rect(0, 0, kToolboxWidth + viewWidth, 2 * kStripHeight + viewHeight + kStatusbarHeight);
  if (!p.main->Create(all, nullptr, 0, true, true, title)) return false;
  // The window manager keeps the window at least as large as the smallest layout.
  CFrameStyle style;
  style.minWidth = kToolboxWidth + p.minViewWidth;
  style.minHeight = 2 * kStripHeight + p.minViewHeight + kStatusbarHeight;
  p.main->SetFrameStyle(style);
  return true;
}

void CEditPanels::Parts::Layout(int width, int height) {
  if (!minViewWidth) return;  // the first WM_SIZE, before Create has the sizes
  viewWidth = std::max(minViewWidth, width - kToolboxWidth);
  viewHeight = std::max(minViewHeight, height - 2 * kStripHeight - kStatusbarHeight);
  // Without the view (before Attach, after Detach) the panels' handlers have nothing to show.
  if (!view) return;
  const std::pair<CWnd*, RECT> places[] = {{toolboxWnd.get(), ToolboxRect()},
                                           {navigatorWnd.get(), NavigatorRect()},
                                           {bookmarksWnd.get(), BookmarksRect()},
                                           {view ? view->GetWnd() : nullptr, ViewRect()},
                                           {statusbarWnd.get(), StatusbarRect()}};
  for (const auto& [wnd, r] : places)
    if (wnd && wnd->GetSafeHwnd()) wnd->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // The strips frame the area the view shows, which the new size changed.
  for (CPanelWnd* strip : {navigatorWnd.get(), bookmarksWnd.get()})
    if (strip && strip->GetSafeHwnd()) strip->Redraw();
}

CWnd* CEditPanels::GetMain() { return m_parts->main.get(); }

RECT CEditPanels::GetViewRect() const { return m_parts->ViewRect(); }

std::vector<std::pair<CWnd*, RECT>> CEditPanels::Parts::PointerWindows(ISchematicWindow& view) const {
  std::vector<std::pair<CWnd*, RECT>> windows;
  for (CWnd* wnd : {view.GetWnd(), static_cast<CWnd*>(toolboxWnd.get()), static_cast<CWnd*>(navigatorWnd.get()),
                    static_cast<CWnd*>(bookmarksWnd.get()), static_cast<CWnd*>(statusbarWnd.get())}) {
    if (!wnd || !wnd->GetSafeHwnd()) continue;
    RECT r;
    wnd->GetWindowRect(&r);
    windows.emplace_back(wnd, r);
  }
  return windows;
}

// The steps of CEditPanels::Attach, each for one panel.
void CEditPanels::Parts::MakeWnd(ISchematicWindow& view, std::unique_ptr<CKeylessPanelWnd>& wnd,
                                 CPanelWnd::Handlers handlers, const RECT& rect) {
  wnd = std::make_unique<CKeylessPanelWnd>(std::move(handlers));
  wnd->m_keysTo = [this, &view] { return KeyTarget(*view.GetWnd()); };
  wnd->Create(rect, main.get(), 0, true);
}

void CEditPanels::Parts::AttachToolbox(ISchematicWindow& view) {
  CPanelWnd::Handlers handlers;
  handlers.size = [this](float w, float h) { toolboxPanel.SetSize(w, h); };
  handlers.draw = [this](Gdiplus::Graphics* g) { toolboxPanel.Draw(g); };
  handlers.click = [this](Gdiplus::PointF at) { return toolboxPanel.Click(at); };
  handlers.wheel = [this](Gdiplus::PointF at, int delta) { return toolboxPanel.Wheel(at, delta); };
  handlers.move = [this](Gdiplus::PointF at, UINT flags) { return toolboxPanel.Move(at, flags); };
  // A row dragged out of the toolbox and released over the view goes in where it was released.
  handlers.release = [this, &view](Gdiplus::PointF at) {
    if (toolboxPanel.Release()) return false;  // the scroll bar's thumb let go
    CGOToolboxItem* row = toolboxPanel.TakePressedRow();
    RECT panel;
    toolboxWnd->GetClientRect(&panel);
    if (!row || (at.X >= 0 && at.X < panel.right && at.Y >= 0 && at.Y < panel.bottom)) return false;
    POINT point{static_cast<LONG>(at.X), static_cast<LONG>(at.Y)};
    toolboxWnd->ClientToScreen(&point);
    view.GetWnd()->ScreenToClient(&point);
    RECT client;
    view.GetWnd()->GetClientRect(&client);
    if (point.x < 0 || point.y < 0 || point.x >= client.right || point.y >= client.bottom) return false;
    const Gdiplus::PointF dropped =
        view.GetView().ClientToView(Gdiplus::PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
    if (view.InsertToolboxItemAt(row->GetKey(), dropped)) toolbox.AfterListInsert(row);
    return true;
  };
  // "Toolbox Scale": the size of the rows' pictures (pixels a grid unit; 0: rows without one).
  toolboxPanel.GetList().SetPreviewScale(GetAppSettings().m_toolboxScale);
  MakeWnd(view, toolboxWnd, handlers, ToolboxRect());
  toolboxPanel.SetHintHandler([this](const CString& tip, const Gdiplus::RectF& tool, const CString& status) {
    toolboxWnd->ShowHint(tip, tool, status);
  });
  toolboxPanel.SetTagEditHandler([this](CGOToolboxItem& row, const Gdiplus::RectF& line) {
    if (tagEditor && tagEditor->GetEdit().IsOpen()) return;
    tagEditor = std::make_unique<CTagEditor>(toolbox, row.GetKey(), [this] { toolboxWnd->Redraw(); });
    const RECT r{static_cast<LONG>(line.X), static_cast<LONG>(line.Y), static_cast<LONG>(line.X + line.Width),
                 static_cast<LONG>(line.Y + line.Height)};
    tagEditor->GetEdit().Open(toolboxWnd.get(), r, JoinTagList(row.GetTags()), 0xFFFFFFFF, 0xFF000000);
  });
}

// The navigator and the bookmarks: two strips of the view's viewports.
void CEditPanels::Parts::AttachStrips(ISchematicWindow& view) {
  CSchematicView& schematic = view.GetView();
  navigator = std::make_unique<CViewportStrip>(&schematic, false);
  bookmarks = std::make_unique<CViewportStrip>(&schematic, true);
  for (const auto& row : {std::tuple{navigator.get(), &navigatorWnd, NavigatorRect()},
                          std::tuple{bookmarks.get(), &bookmarksWnd, BookmarksRect()}}) {
    CViewportStrip* strip = std::get<0>(row);
    std::unique_ptr<CKeylessPanelWnd>* wnd = std::get<1>(row);
    const RECT rect = std::get<2>(row);
    CPanelWnd::Handlers handlers;
    handlers.size = [strip](float w, float h) { strip->SetSize(w, h); };
    handlers.draw = [strip](Gdiplus::Graphics* g) { strip->Draw(g); };
    handlers.click = [strip, &view](Gdiplus::PointF at) {
      if (!strip->Click(at)) return false;
      view.Repaint(1);
      return true;
    };
    handlers.move = [strip](Gdiplus::PointF at, UINT) { return strip->Move(at); };
    handlers.release = [strip](Gdiplus::PointF) { return strip->Release(); };
    handlers.wheel = [strip](Gdiplus::PointF, int delta) {
      const float before = strip->GetScroll();
      strip->SetScroll(before + delta / 120.0f * strip->GetCellWidth());
      return strip->GetScroll() != before;
    };
    MakeWnd(view, *wnd, handlers, rect);
    CPanelWnd* shown = wnd->get();
    strip->SetRedrawHandler([shown] { shown->Redraw(); });
    strip->SetHintHandler(
        [shown](const CString& tip, const Gdiplus::RectF& tool, const CString& status) { shown->ShowHint(tip, tool, status); });
  }
}

void CEditPanels::Parts::AttachStatusbar(ISchematicWindow& view) {
  CSchematicView& schematic = view.GetView();
  CPanelWnd::Handlers bar;
  bar.draw = [this](Gdiplus::Graphics* g) {
    statusbar.Draw(g, statusbarWnd->GetClientArea());
  };
  bar.size = [this](float w, float h) { statusbar.Relayout(Gdiplus::RectF(0, 0, w, h)); };
  bar.click = [this](Gdiplus::PointF at) { return statusbar.Click(at); };
  bar.move = [this](Gdiplus::PointF at, UINT flags) { return statusbar.Move(at, flags); };
  bar.release = [this](Gdiplus::PointF) { return statusbar.Release(); };
  MakeWnd(view, statusbarWnd, bar, StatusbarRect());
  statusbar.AttachView(&schematic);
  statusbar.SetZoomedHandler([this, &view] {
    std::printf("zoom: %g\n", view.GetView().GetZoom());
    std::fflush(stdout);
    view.Repaint(1);
    for (CPanelWnd* strip : {navigatorWnd.get(), bookmarksWnd.get()}) strip->Redraw();
  });
  openLabel = schematic.GetOpenModule() ? schematic.GetOpenModule()->GetLabel() : CString();
  statusbar.SetTitle(CString(), openLabel);
}

void CEditPanels::Parts::WatchModuleFolders() {
  // What other programs change in the module folders joins the list (the toolbox stops the
  // watcher around its own writes).
  std::vector<CString> folders;
  for (int kind : {CModuleFileLocation::kInstalled, CModuleFileLocation::kUser}) {
    const CString folder = GetModulesFolder(kind);
    if (!folder.IsEmpty() && FolderExists(folder)) folders.push_back(folder);
  }
  watcher.SetFolders(folders);
  watcher.Restart();
  toolbox.SetDirectoryWatcher(&watcher);
  // Components dragged from the schematic reach the toolbox's rows in the toolbox window.
  toolbox.SetItemsLocator([this](POINT screen) {
    if (!toolboxWnd || WindowFromPoint(screen) != toolboxWnd->GetSafeHwnd()) return false;
    toolboxWnd->ScreenToClient(&screen);
    return toolboxPanel.GetListRect().Contains(Gdiplus::PointF(static_cast<float>(screen.x), static_cast<float>(screen.y)));
  });
  main->m_tick = [this] {
    const std::vector<CString> changed = watcher.TakeChanged();
    if (changed.empty()) return;
    std::vector<CString> skipped;
    ApplyModuleFolderChanges(toolbox, changed, &skipped);
    for (const CString& why : skipped) std::fprintf(stderr, "wirebench: skipped %s\n", why.GetString());
  };
  main->SetTimer(kFolderTimer, kFolderPollMs);
}

void CEditPanels::Parts::PrintPlaces() const {
  // Where each panel lies in the main window.
  const Gdiplus::RectF search = toolboxPanel.GetSearchRect(), list = toolboxPanel.GetListRect();
  const struct {
    const char* name;
    RECT r;
  } rows[] = {{"toolbox", ToolboxRect()},
              {"search", Rect(static_cast<int>(search.X), static_cast<int>(search.Y), static_cast<int>(search.Width),
                              static_cast<int>(search.Height))},
              {"list", Rect(static_cast<int>(list.X), static_cast<int>(list.Y), static_cast<int>(list.Width),
                            static_cast<int>(list.Height))},
              {"navigator", NavigatorRect()},
              {"bookmarks", BookmarksRect()},
              {"view", ViewRect()},
              {"statusbar", StatusbarRect()}};
  for (const auto& row : rows)
    std::printf("panel %s %ld %ld %ld %ld\n", row.name, static_cast<long>(row.r.left), static_cast<long>(row.r.top),
                static_cast<long>(row.r.right - row.r.left), static_cast<long>(row.r.bottom - row.r.top));
  std::fflush(stdout);
}

void CEditPanels::Attach(ISchematicWindow& view) {
  Parts& p = *m_parts;
  p.view = &view;
  p.main->m_keysTo = [&p, &view] { return p.KeyTarget(*view.GetWnd()); };
  p.AttachToolbox(view);
  p.AttachStrips(view);
  p.AttachStatusbar(view);
  p.toolbox.SetListChangedHandler([&p] {
    p.toolboxPanel.Sync();
    if (p.toolboxWnd) p.toolboxWnd->Redraw();
  });
  view.GetView().Navigation().RebuildNavigator(true, false);
  p.toolbox.ApplyFilter(true);
  p.WatchModuleFolders();
  p.PrintPlaces();
}

void CEditPanels::Detach() {
  Parts& p = *m_parts;
  // An open tag edit ends as a cancel.
  if (p.tagEditor && p.tagEditor->GetEdit().IsOpen()) p.tagEditor->GetEdit().Finish(false, true);
  p.tagEditor.reset();
  if (p.main->GetSafeHwnd()) p.main->KillTimer(kFolderTimer);
  p.main->m_tick = nullptr;
  // The view goes: the panels' keys go nowhere.
  for (CKeylessPanelWnd* wnd : {static_cast<CKeylessPanelWnd*>(p.main.get()), p.toolboxWnd.get(), p.navigatorWnd.get(),
                                p.bookmarksWnd.get(), p.statusbarWnd.get()})
    if (wnd) wnd->m_keysTo = nullptr;
  p.toolbox.SetDirectoryWatcher(nullptr);
  p.toolbox.SetItemsLocator(nullptr);
  p.watcher.StopAll();
  p.toolbox.SetListChangedHandler(nullptr);
  p.statusbar.AttachView(nullptr);
  p.navigator.reset();
  p.bookmarks.reset();
  p.view = nullptr;
}

void CEditPanels::ShowStatus(const CString& title, const CString& text) {
  Parts& p = *m_parts;
  if (!title.IsEmpty() && !text.IsEmpty())
    p.statusbar.SetTitle(title, text);
  else if (!title.IsEmpty() || !text.IsEmpty())
    p.statusbar.SetTitle(p.openLabel, title.IsEmpty() ? text : title);
  else
    p.statusbar.SetTitle(CString(), p.openLabel);
  if (p.statusbarWnd) p.statusbarWnd->Redraw();
}

void CEditPanels::Post(ISchematicWindow& view, UINT message, WPARAM wParam, LPARAM lParam, bool screenPoint) {
  Parts& p = *m_parts;
  const bool pointer = message >= 0x0200 && message <= 0x020E;
  if (!pointer) {
    p.KeyTarget(*view.GetWnd())->PostMessage(message, wParam, lParam);
    return;
  }
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (screenPoint) {
    // The wheel carries a screen point: it goes to the window under it.
    p.main->ClientToScreen(&at);
  }
  const POINT local{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  CWnd* target = p.captured;
  if (!target) {
    // The window under the point, where it really lies.
    target = p.main.get();
    for (const auto& [wnd, r] : p.PointerWindows(view))
      if (local.x >= r.left && local.x < r.right && local.y >= r.top && local.y < r.bottom) target = wnd;
  }
  // A press takes the pointer unless another button holds it already; only the release of the
  // button that took it gives it up.
  UINT up = 0;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) up = WM_LBUTTONUP;
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) up = WM_RBUTTONUP;
  if (message == WM_MBUTTONDOWN) up = WM_MBUTTONUP;
  if (up && !p.captured) {
    p.captured = target;
    p.captureUp = up;
  }
  if (p.captured && message == p.captureUp) p.captured = nullptr;
  if (message == WM_MOUSEMOVE && target != p.hovered) {
    if (p.hovered && p.hovered != p.main.get()) p.hovered->PostMessage(WM_MOUSELEAVE, 0, 0);
    p.hovered = target;
  }
  if (!screenPoint) {
    RECT r;
    target->GetWindowRect(&r);
    if (target == p.main.get()) r = RECT{0, 0, 0, 0};
    at = POINT{local.x - r.left, local.y - r.top};
  }
  target->PostMessage(message, wParam, MAKELPARAM(at.x, at.y));
}

Gdiplus::Bitmap* CEditPanels::Capture(ISchematicWindow& view) {
  Parts& p = *m_parts;
  std::unique_ptr<Gdiplus::Bitmap> main(wb::CaptureWindow(p.main->GetSafeHwnd()));
  if (!main) return nullptr;
  std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(main.get()));
  for (const auto& [wnd, r] : p.PointerWindows(view)) {
    std::unique_ptr<Gdiplus::Bitmap> part(wb::CaptureWindow(wnd->GetSafeHwnd()));
    if (part) g->DrawImage(part.get(), static_cast<float>(r.left), static_cast<float>(r.top));
  }
  g.reset();
  return main.release();
}
