// Mouse steps and the headless picture of the top module's front panel.
#include "tools/RunPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "editor/controls/EditAutoClose.h"
#include "engine/EditorSessionFace.h"
#include "engine/SchematicViewFace.h"
#include "look/DrawingHelpers.h"
#include "look/SymbolPicture.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tools/RunSteps.h"

namespace wb::tool {

namespace {

constexpr float kPixelsPerCell = 8.0f;
constexpr int kMaxPicture = 16384;

bool ReadNumbers(const std::string& text, size_t count, std::vector<float>& numbers) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const float v = std::strtof(item.c_str(), &end);
    if (item.empty() || *end != '\0' || !std::isfinite(v)) return false;
    numbers.push_back(v);
  }
  return numbers.size() == count;
}

CInstModuleGui* FrontPanel(CInstCustom* top) {
  CInstModuleGui* panel = top ? top->GetFrontPanel() : nullptr;
  if (!panel) throw std::runtime_error("the top module has no front panel");
  return panel;
}

// One event into the panel as the editor view sends it: the position in grid units of the view
// around the panel (the picture's pixel (0, 0) is the panel's view origin).
void Send(CInstModuleGui* panel, int kind, float px, float py, float wheel = 0.0f,
          const std::vector<std::string>& files = {}) {
  CGuiMouseEvent event;
  for (const std::string& f : files) event.m_files.emplace_back(f.c_str());
  event.m_kind = kind;
  const Gdiplus::RectF view = panel->GetViewRect();
  event.m_x = view.X + px / kPixelsPerCell;
  event.m_y = view.Y + py / kPixelsPerCell;
  event.m_zoom = kPixelsPerCell;
  event.m_wheel = wheel;
  panel->L2R_TriggerIdMouse(panel->NewTriggerId(), &event, 0);
}

// A press on the panel is a press outside the open edit, which closes it.
void PressOutsideEdit() {
  if (CEditAutoClose* edit = CEditAutoClose::GetActive()) edit->ReleaseFocus();
}

// The session of an engine whose panel shows in the stand-in editor window; it captures nothing
// (the steps deliver the held kinds themselves) and paints nothing.
class CPanelWindowSession final : public CNoEditorSession, public ISchematicView {
 public:
  CPanelWindowSession(std::unique_ptr<CWnd> window, CInstCustom* top) : m_window(std::move(window)), m_top(top) {}
  ~CPanelWindowSession() override {
    if (m_window) m_window->DestroyWindow();
  }
  ISchematicView* GetSchematicView() const override { return const_cast<CPanelWindowSession*>(this); }

  bool IsViewVisible() const override { return false; }
  bool IsPaintingBlocked() const override { return false; }
  float GetViewZoom() const override { return kPixelsPerCell; }
  // The panel's content lies on the top module's body; its corner is the window's pixel (0, 0),
  // as it is the picture's. Taken when asked: the content is laid out after the window is made.
  Gdiplus::PointF GetViewOffset() const override {
    CInstModuleGui* panel = m_top->GetFrontPanel();
    const Gdiplus::RectF content = panel ? panel->GetLayout().content : Gdiplus::RectF();
    return Gdiplus::PointF((m_top->GetX() + content.X) * kPixelsPerCell, (m_top->GetY() + content.Y) * kPixelsPerCell);
  }
  void Repaint(bool) override {}
  void RedrawItem(CInst*) override {}
  void RedrawItemRect(CInst*, const CPixelRect&) override {}
  void RedrawItemWithMarks(CInst*, int) override {}
  void* GetWindowHandle() const override { return m_window ? m_window->GetSafeHwnd() : nullptr; }

 private:
  std::unique_ptr<CWnd> m_window;
  CInstCustom* m_top;
};

// A window that holds the mouse (a selector's pop-up list) takes the pointer at the picture's
// pixel (the stand-in editor window's client pixel) instead of the panel.
bool ToHoldingWindow(CInstModuleGui* panel, UINT message, float x, float y) {
  CWnd* holder = FromHandle(GetCapture());
  ISchematicView* view = panel->GetSynth() ? SessionOf(*panel->GetSynth()).GetSchematicView() : nullptr;
  CWnd* host = view ? FromHandle(static_cast<HWND>(view->GetWindowHandle())) : nullptr;
  if (!holder || !host || holder == host) return false;
  POINT p{static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y))};
  host->ClientToScreen(&p);
  holder->ScreenToClient(&p);
  holder->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
  return true;
}

void Move(CInstModuleGui* panel, float x, float y) {
  if (ToHoldingWindow(panel, WM_MOUSEMOVE, x, y)) return;
  Send(panel, panel->HoldsCapture() ? CGuiMouseEvent::MoveCaptured : CGuiMouseEvent::Move, x, y);
}

void Up(CInstModuleGui* panel, float x, float y) {
  // The release ends the panel's hold as well.
  ToHoldingWindow(panel, WM_LBUTTONUP, x, y);
  // As the editor view releases: the end of the press to the element that holds the mouse, the
  // release to the element under the pointer, then the chain gives up the capture.
  if (panel->HoldsCapture()) Send(panel, CGuiMouseEvent::LeftUpCaptured, x, y);
  Send(panel, CGuiMouseEvent::LeftUp, x, y);
  if (panel->HoldsCapture()) panel->R2L_ReleaseCapture(panel->NewTriggerId(), 0);
}

}  // namespace

bool ParsePanelStep(const std::string& text, PanelStep& step, bool& matched, std::string& error) {
  static const struct {
    const char* prefix;
    PanelStep::Kind kind;
    size_t numbers;
  } kinds[] = {{"move:", PanelStep::Move, 2},  {"down:", PanelStep::Down, 2}, {"up:", PanelStep::Up, 2},
               {"click:", PanelStep::Click, 2}, {"drag:", PanelStep::Drag, 4}, {"wheel:", PanelStep::Wheel, 3}};
  matched = false;
  for (const auto& k : kinds) {
    const std::string prefix = k.prefix;
    if (text.rfind(prefix, 0) != 0) continue;
    matched = true;
    std::vector<float> n;
    if (!ReadNumbers(text.substr(prefix.size()), k.numbers, n)) {
      error = "step " + text + ": " + prefix + " takes " + (k.numbers == 2 ? "X,Y" : k.numbers == 3 ? "X,Y,N" : "X1,Y1,X2,Y2") +
              " in pixels of the panel's picture";
      return false;
    }
    step.kind = k.kind;
    step.x = n[0];
    step.y = n[1];
    if (n.size() > 2) step.x2 = n[2];
    if (n.size() > 3) step.y2 = n[3];
    return true;
  }
  return false;
}

bool ParsePanelOption(const std::vector<std::string>& args, size_t& i, PanelPicture& picture, std::string& error) {
  const std::string& a = args[i];
  if (a != "--panel" && a != "--panel-size") return false;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return true;
  }
  const std::string& v = args[++i];
  if (a == "--panel") {
    picture.path = v;
    return true;
  }
  int w = 0, h = 0;
  char end = 0;
  if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 1 || h < 1 || w > kMaxPicture || h > kMaxPicture)
    error = "--panel-size takes WxH, each from 1 to " + std::to_string(kMaxPicture);
  picture.width = w;
  picture.height = h;
  return true;
}

namespace {

// A menu open over the panel takes the pointer as the window's mouse messages.
bool ToOpenMenu(CInstModuleGui* panel, const PanelStep& step) {
  ISchematicView* view = panel->GetSynth() ? SessionOf(*panel->GetSynth()).GetSchematicView() : nullptr;
  const HWND window = view ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  const bool ends = step.kind == PanelStep::Click || step.kind == PanelStep::Drag;
  const float x = step.kind == PanelStep::Drag ? step.x2 : step.x, y = step.kind == PanelStep::Drag ? step.y2 : step.y;
  switch (step.kind) {
    case PanelStep::Move: return MouseIntoMenu(window, WM_MOUSEMOVE, x, y);
    case PanelStep::Up: return MouseIntoMenu(window, WM_LBUTTONUP, x, y);
    case PanelStep::Wheel: return MouseIntoMenu(window, WM_MOUSEMOVE, x, y);
    default:
      if (!MouseIntoMenu(window, WM_MOUSEMOVE, step.x, step.y)) return false;
      MouseIntoMenu(window, WM_LBUTTONDOWN, step.x, step.y);
      if (step.kind == PanelStep::Drag) MouseIntoMenu(window, WM_MOUSEMOVE, x, y);
      if (ends) MouseIntoMenu(window, WM_LBUTTONUP, x, y);
      return true;
  }
}

}  // namespace

std::vector<std::pair<float, float>> DragMoves(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  const int n = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / 4.0f));
  std::vector<std::pair<float, float>> points;
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    points.emplace_back(i == n ? x2 : static_cast<float>(x1 + dx * t), i == n ? y2 : static_cast<float>(y1 + dy * t));
  }
  return points;
}

std::vector<PanelStep> PanelStepParts(const PanelStep& step) {
  auto at = [](PanelStep::Kind kind, float x, float y) {
    PanelStep part;
    part.kind = kind;
    part.x = x;
    part.y = y;
    return part;
  };
  switch (step.kind) {
    case PanelStep::Click: return {at(PanelStep::Down, step.x, step.y), at(PanelStep::Up, step.x, step.y)};
    case PanelStep::Drag: {
      std::vector<PanelStep> parts = {at(PanelStep::Down, step.x, step.y)};
      for (const auto& [x, y] : DragMoves(step.x, step.y, step.x2, step.y2)) parts.push_back(at(PanelStep::Move, x, y));
      parts.push_back(at(PanelStep::Up, step.x2, step.y2));
      return parts;
    }
    default: return {step};
  }
}

void ApplyPanelStep(CInstCustom* top, const PanelStep& step, const std::function<void()>& afterEach) {
  CInstModuleGui* panel = FrontPanel(top);
  // A menu open over the panel takes the pointer first.
  if (ToOpenMenu(panel, step)) {
    if (afterEach) afterEach();
    return;
  }
  for (const PanelStep& part : PanelStepParts(step)) {
    switch (part.kind) {
      case PanelStep::Move: Move(panel, part.x, part.y); break;
      case PanelStep::Down:
        PressOutsideEdit();
        Send(panel, CGuiMouseEvent::LeftDown, part.x, part.y);
        break;
      case PanelStep::Up: Up(panel, part.x, part.y); break;
      case PanelStep::Wheel:
        Send(panel, panel->HoldsCapture() ? CGuiMouseEvent::WheelCaptured : CGuiMouseEvent::Wheel, part.x, part.y,
             part.x2);
        break;
      case PanelStep::Click:
      case PanelStep::Drag: break;  // made of the parts above
    }
    if (afterEach) afterEach();
  }
}

bool ParsePanelDrop(const std::string& text, PanelDrop& drop, bool& matched, std::string& error) {
  matched = text.rfind("drop:", 0) == 0;
  if (!matched) return false;
  // X and Y, then the paths (which may hold commas) separated by "|".
  const std::string rest = text.substr(5);
  const size_t first = rest.find(','), second = first == std::string::npos ? first : rest.find(',', first + 1);
  std::vector<float> n;
  drop.files.clear();
  if (second != std::string::npos && ReadNumbers(rest.substr(0, second), 2, n)) {
    std::stringstream paths(rest.substr(second + 1));
    std::string path;
    while (std::getline(paths, path, '|'))
      if (!path.empty()) drop.files.push_back(path);
  }
  if (n.size() != 2 || drop.files.empty()) {
    error = "step " + text + ": drop: takes X,Y,PATH[|PATH]... in pixels of the panel's picture";
    return false;
  }
  drop.x = n[0];
  drop.y = n[1];
  return true;
}

void ApplyPanelDrop(CInstCustom* top, const PanelDrop& drop) {
  CInstModuleGui* panel = FrontPanel(top);
  Send(panel, CGuiMouseEvent::DragOver, drop.x, drop.y, 0.0f, drop.files);
  Send(panel, CGuiMouseEvent::Drop, drop.x, drop.y, 0.0f, drop.files);
}

void PaintPanel(CInstCustom* top, const PanelPicture& picture) {
  // A blob read from a file has drawn nothing yet: GDI+ may not be running.
  StartupGdiplus();
  CInstModuleGui* panel = FrontPanel(top);
  const Gdiplus::RectF view = panel->GetViewRect();
  const int width = picture.width ? picture.width : static_cast<int>(std::ceil(view.Width * kPixelsPerCell));
  const int height = picture.height ? picture.height : static_cast<int>(std::ceil(view.Height * kPixelsPerCell));
  if (width < 1 || height < 1 || width > kMaxPicture || height > kMaxPicture)
    throw std::runtime_error("the front panel's picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels");
  Gdiplus::Bitmap bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&bitmap);
    g.Clear(0x00000000);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // The panel draws through its own view rectangle, as in the editor view around it.
    Gdiplus::PointF offset(view.X * kPixelsPerCell, view.Y * kPixelsPerCell);
    const Gdiplus::RectF clip(offset.X, offset.Y, static_cast<float>(width), static_cast<float>(height));
    g.SetClip(Gdiplus::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    panel->L2R_TriggerIdDraw(panel->NewTriggerId(), &g, &offset, kPixelsPerCell, &clip, 0, 0);
  }
  if (bitmap.GetLastStatus() != Gdiplus::Ok)
    throw std::runtime_error("the front panel could not be painted (GDI+ status " +
                             std::to_string(static_cast<int>(bitmap.GetLastStatus())) + ")");
  std::string why;
  if (!wb::SavePng(bitmap, picture.path.c_str(), &why)) throw std::runtime_error("cannot write " + picture.path + ": " + why);
}

void InstallPanelWindow(CSynth& synth, CInstCustom* top) {
  CInstModuleGui* panel = FrontPanel(top);
  const Gdiplus::RectF view = panel->GetViewRect();
  auto window = std::make_unique<CWnd>();
  const RECT rect{0, 0, static_cast<LONG>(std::ceil(view.Width * kPixelsPerCell)),
                  static_cast<LONG>(std::ceil(view.Height * kPixelsPerCell))};
  if (!window->Create(rect, nullptr, 0, true, true, "Wirebench")) throw std::runtime_error("the panel's window could not be made");
  SessionHolderOf(synth).Install(std::make_unique<CPanelWindowSession>(std::move(window), top));
  if (!SessionOf(synth).GetCurrentModule()) SessionOf(synth).SetCurrentModule(top->GetParent());
}

bool TypeIntoPanel(const std::string& text) {
  CEditAutoClose* edit = CEditAutoClose::GetActive();
  if (!edit) return false;
  for (unsigned char c : text) {
    edit = CEditAutoClose::GetActive();
    if (!edit) break;
    edit->SendMessage(WM_CHAR, c, 1);
  }
  return true;
}

bool KeyIntoPanel(unsigned vk) {
  CEditAutoClose* edit = CEditAutoClose::GetActive();
  if (!edit) return false;
  edit->SendMessage(WM_KEYDOWN, vk, 1);
  // The key may have closed the edit.
  if (CEditAutoClose* still = CEditAutoClose::GetActive(); still == edit) still->SendMessage(WM_KEYUP, vk, 1);
  return true;
}

}  // namespace wb::tool
