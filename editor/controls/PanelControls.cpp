// The in-place edits and pop-up menus of front panels.
#include "editor/controls/PanelControls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "editor/controls/EditAutoClose.h"
#include "look/TextMeasure.h"
#include "model/PanelControlsFace.h"
#include "model/PopupList.h"
#include "model/SchematicControlArea.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/gdiplus/Gdiplus.h"

namespace wb {
namespace {

// Repeats kItemHeight of that file as a separate constant, so the two must change together.
constexpr int kMenuRowHeight = 20;  // the pop-up menu's row (editor/controls/PopupMenu.cpp)

// One field's edit: reports every change, also the text that Escape puts back, and the end.
class CPanelEditEntry : public IEditorOwner {
 public:
  explicit CPanelEditEntry(IPanelEditOwner& owner) : m_owner(owner) {}
  void OnEditChanged(const CString& text) override {
    m_last = text;
    m_owner.OnPanelEditChanged(text);
  }
  void OnEditFinished(const CString& initialText, const CString& finalText, bool tabbed, bool) override {
    // The owner hears the final text as a change only if it was not the last one reported. If 10
    // was edited to 12 and Escape ends with 10, m_last is still 12, so a change to 10 comes before
    // the end.
    if (finalText != m_last) OnEditChanged(finalText);
    m_owner.OnPanelEditFinished(initialText, finalText, tabbed);
  }
  bool Open(CWnd* host, const RECT& rect, const CString& text, const PanelEditStyle& style) {
    if (m_edit && m_edit->IsOpen()) return false;
    // Each opening gets a new edit, which replaces the closed one of the time before; an edit that
    // is still open is refused above and stays as it is.
    m_edit = std::make_unique<CEditAutoClose>(this, style.multiLine);
    m_edit->SetPassword(style.password);
    m_edit->SetFont(style.face, style.style, style.height);
    // The starting text counts as already reported, so an edit that ends unchanged gives the owner
    // an end but no change.
    m_last = text;
    return m_edit->Open(host, rect, text, style.back, style.fore);
  }
  bool IsOpen() const { return m_edit && m_edit->IsOpen(); }

 private:
  IPanelEditOwner& m_owner;
  std::unique_ptr<CEditAutoClose> m_edit;
  CString m_last;
};

// The menu with its sub-menus, column breaks, checks and greyed commands.
void BuildMenu(const std::vector<PanelMenuEntry>& entries, CMenu& menu) {
  for (const PanelMenuEntry& e : entries) {
    // Taken before the append, this is the index the new entry will have, which StartColumnAt
    // needs below. With three items present the entry becomes number 3.
    const size_t at = menu.GetItems().size();
    if (e.separator) {
      menu.AppendSeparator();
    } else if (e.IsSubMenu()) {
      BuildMenu(e.sub, menu.AppendSubMenu(e.text));
    } else {
      menu.AppendItem(e.id, e.text);
      if (e.checked) menu.CheckItem(e.id, true);
      if (e.greyed) menu.EnableItem(e.id, false);
    }
    if (e.columnBreak) menu.StartColumnAt(at);
  }
}

// The answer as an item: its text, or "title/text" through sub-menus; 0 when none matches.
UINT FindAnswer(const std::vector<PanelMenuEntry>& entries, const std::string& answer, const std::string& prefix) {
  for (const PanelMenuEntry& e : entries) {
    const std::string name = prefix + e.text.GetString();
    if (e.IsSubMenu()) {
      // A sub-menu's own title is never an answer. Item "Big" under "Size" is found as "Size/Big"
      // or as plain "Big"; if several items fit, the first in menu order wins. An id of 0 counts
      // as no match, and the search goes on.
      if (const UINT id = FindAnswer(e.sub, answer, name + "/")) return id;
    } else if (!e.separator && !e.greyed && (answer == name || answer == e.text.GetString())) {
      return e.id;
    }
  }
  return 0;
}

// Red and blue of a GDI colour value exchanged, made opaque.
Gdiplus::ARGB Argb(DWORD colour) {
  // For example 0x00332211 (red 0x11, green 0x22, blue 0x33) becomes 0xFF112233; green keeps its
  // place.
  return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// The pop-up list's window: a frameless top-level window of rows over the field, holding the
// mouse; it shows the list's rows and feeds it the pointer and the 100 ms scroll timer.
class CPopupListWnd : public CWnd {
 public:
  static constexpr UINT_PTR kScrollTimer = 1;
  static constexpr UINT kScrollPeriod = 100;

  // Owner and list are held by reference, so both must outlive the window.
  CPopupListWnd(IPanelListOwner& owner, CPopupList& list) : m_owner(owner), m_list(list) {}
  ~CPopupListWnd() override { DestroyWindow(); }

  bool Open(CWnd* host, const RECT& field, const CString& face, int style) {
    // The field comes in the host's client pixels, while the top-level window is placed in screen
    // pixels, so both corners are converted.
    POINT topLeft{field.left, field.top}, bottomRight{field.right, field.bottom};
    host->ClientToScreen(&topLeft);
    host->ClientToScreen(&bottomRight);
    const std::u16string family = Gdiplus::AnsiToWide(face.GetString(), face.GetLength());
    const int fontStyle = style == 1 ? Gdiplus::FontStyleBold : style == 2 ? Gdiplus::FontStyleItalic : Gdiplus::FontStyleRegular;
    // The field's height is the font size in pixels, at least 1 so that a flat field still gives a
    // usable font.
    m_font = std::make_unique<Gdiplus::Font>(family.c_str(), static_cast<float>(std::max<LONG>(1, bottomRight.y - topLeft.y)),
                                             fontStyle, Gdiplus::UnitPixel);
    // The tallest and widest item in the font.
    int tallest = 0, widest = 0;
    {
      wb::CMeasuringSurface surface;
      for (const CString& item : m_list.GetItems()) {
        const std::u16string wide = Gdiplus::AnsiToWide(item.GetString(), item.GetLength());
        Gdiplus::RectF box;
        // An empty item is measured as a space, so that it still counts towards the row height;
        // its width is taken as 0 below. Sizes are rounded up, 17.2 to 18, so that no text is cut.
        surface.GetGraphics()->MeasureString(wide.empty() ? u" " : wide.c_str(), wide.empty() ? 1 : static_cast<INT>(wide.size()),
                                             m_font.get(), Gdiplus::RectF(0, 0, 100000, 100000), nullptr, &box);
        tallest = std::max(tallest, static_cast<int>(std::ceil(box.Height)));
        widest = std::max(widest, wide.empty() ? 0 : static_cast<int>(std::ceil(box.Width)));
      }
    }
    // The list works out the window's rectangle from the field and the measured sizes, so the
    // measuring has to come first.
    const RECT r = m_list.Place(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, tallest, widest);
    if (!Create(r, nullptr, 0, false, true, std::string())) return false;
    SetFrameStyle(CFrameStyle{false, false, false, true});
    ShowWindow(true);
    // With the capture, moves and the button release reach this window even when the pointer is
    // outside it, which scrolling and closing depend on.
    SetCapture();
    Paint();
    return true;
  }
  bool IsOpen() const { return GetSafeHwnd() != nullptr; }

  // Draws straight to the client area, so that pointer moves and timer ticks show at once without
  // waiting for a paint message.
  void Paint() {
    if (!IsOpen()) return;
    CClientDC dc(this);
    Gdiplus::Graphics* g = dc.GetGraphics();
    if (!g) return;
    RECT client;
    GetClientRect(&client);
    const float w = static_cast<float>(client.right), h = static_cast<float>(client.bottom);
    Gdiplus::SolidBrush back(Argb(m_list.back));
    g->FillRectangle(&back, Gdiplus::RectF(0, 0, w, h));
    const int rowHeight = m_list.GetRowHeight();
    // Stops at the window's last row or the list's last item, whichever comes first: with 5
    // visible rows, 10 items and row 8 on top, only 8 and 9 are drawn, and the background filled
    // above shows below them.
    for (int i = 0; i < m_list.GetVisibleRows() && m_list.GetFirstVisible() + i < m_list.GetCount(); ++i) {
      const int index = m_list.GetFirstVisible() + i;
      const bool selected = index == m_list.GetSelection();
      Gdiplus::SolidBrush row(Argb(selected ? m_list.selectedBack : m_list.back));
      const Gdiplus::RectF rect(0, static_cast<float>(i * rowHeight), w, static_cast<float>(rowHeight));
      g->FillRectangle(&row, rect);
      const CString& text = m_list.GetItems()[static_cast<size_t>(index)];
      const std::u16string wide = Gdiplus::AnsiToWide(text.GetString(), text.GetLength());
      Gdiplus::SolidBrush ink(Argb(selected ? m_list.selectedText : m_list.text));
      g->DrawString(wide.c_str(), static_cast<INT>(wide.size()), m_font.get(), Gdiplus::PointF(2, rect.Y), nullptr, &ink);
    }
    // Marks for rows hidden above and below.
    if (m_list.GetVisibleRows() < m_list.GetCount()) {
      Gdiplus::SolidBrush black(0xFF000000u);
      if (m_list.GetFirstVisible() > 0) {
        const Gdiplus::PointF up[3] = {{w - 8, 6}, {w - 2, 6}, {w - 5, 1}};
        g->FillPolygon(&black, up, 3);
      }
      // With 10 items and 4 visible rows the lower mark shows while the first visible row is below
      // 6; at 6 the last item is in view.
      if (m_list.GetFirstVisible() < m_list.GetCount() - m_list.GetVisibleRows()) {
        const Gdiplus::PointF down[3] = {{w - 8, h - 7}, {w - 2, h - 7}, {w - 5, h - 2}};
        g->FillPolygon(&black, down, 3);
      }
    }
    Gdiplus::Pen frame(0xFF696969u, 1);
    // One pixel less each way keeps the right and bottom lines inside the client area: a width of
    // 100 puts the right line at 99.
    g->DrawRectangle(&frame, Gdiplus::RectF(0, 0, w - 1, h - 1));
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_MOUSEMOVE: {
        // The coordinates are signed: under the capture they are negative when the pointer is left
        // of or above the window.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(&p);
        RECT r;
        GetWindowRect(&r);
        // Point and rectangle are both in screen pixels here; the list decides from them about the
        // timer and repainting.
        const CPopupList::MoveResult moved = m_list.PointerMoved(p, r);
        // Stopping comes before starting, so a result that asks for both leaves the timer running.
        if (moved.stopTimer) KillTimer(kScrollTimer);
        if (moved.startTimer) SetTimer(kScrollTimer, kScrollPeriod);
        if (moved.repaint) Paint();
        return 0;
      }
      case WM_LBUTTONUP: {
        ReleaseCapture();
        const bool picked = m_list.IsInside();
        DestroyWindow();
        // The window is destroyed before the owner is told, so IsListOpen already answers false
        // during the call. The owner may call ForgetList from it, which deletes this object, so no
        // member may be used afterwards.
        m_owner.OnPanelListReleased(picked);
        return 0;
      }
      default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kScrollTimer && m_list.TimerTick()) Paint();
  }
  void OnPaint() override {
    { CPaintDC validate(this); }
    Paint();
  }

 private:
  IPanelListOwner& m_owner;
  CPopupList& m_list;
  std::unique_ptr<Gdiplus::Font> m_font;
};

// Writes the entries on one line, sub-menus in angle brackets, for example
// "Open|-----|Size<Big|Small>".
std::string PanelControlsDescribe(const std::vector<PanelMenuEntry>& entries) {
  std::string text;
  for (const PanelMenuEntry& e : entries) {
    if (!text.empty()) text += "|";
    text += e.separator ? std::string("-----") : std::string(e.text.GetString());
    if (e.IsSubMenu()) text += "<" + PanelControlsDescribe(e.sub) + ">";
  }
  return text;
}

// Keeps one edit and one list window for each owner, found by the owner's address. An owner must
// call Forget and ForgetList before it goes away, as the entries hold references to it.
class CPanelControls : public IPanelControls {
 public:
  bool OpenEdit(IPanelEditOwner& owner, CWnd* host, const RECT& rect, const CString& text,
                const PanelEditStyle& style) override {
    auto& entry = m_edits[&owner];
    // The entry is made once and used again for the owner's later edits; it stays in the map, even
    // after a failed opening, until Forget.
    if (!entry) entry = std::make_unique<CPanelEditEntry>(owner);
    return host && entry->Open(host, rect, text, style);
  }
  bool IsEditOpen(const IPanelEditOwner& owner) const override {
    // Looks up with find, since operator[] would add an empty entry that the call to IsOpen could
    // not use.
    const auto it = m_edits.find(&owner);
    return it != m_edits.end() && it->second->IsOpen();
  }
  void Forget(IPanelEditOwner& owner) override { m_edits.erase(&owner); }
  UINT TrackMenu(CWnd* host, POINT client, const std::vector<PanelMenuEntry>& entries) override {
    CMenu menu;
    BuildMenu(entries, menu);
    // The window that shows the panel tracks the menu (and lets go of the mouse first).
    auto* parent = dynamic_cast<ISchematicControlParent*>(host);
    if (wb::HasDialogAnswer()) {
      const auto answer = wb::TakeDialogAnswer(wb::DialogLine("menu", {{"items", PanelControlsDescribe(entries)}}));
      // Without an answer, or with one that fits no item that can be chosen, the id is 0, as for a
      // dismissed menu.
      const UINT id = answer ? FindAnswer(entries, *answer, std::string()) : 0;
      if (!parent) return id;
      // The given answer picks in the user's place.
      CMenu::Tracker user = CMenu::SetTracker([id](const CMenu&, POINT, CWnd*) { return id; });
      const UINT chosen = static_cast<UINT>(parent->TrackContextMenu(client, menu));
      CMenu::SetTracker(std::move(user));
      return chosen;
    }
    if (parent) return static_cast<UINT>(parent->TrackContextMenu(client, menu));
    if (!host) return 0;
    // Track takes a screen point, whereas the parent above is given the client point unchanged.
    host->ClientToScreen(&client);
    return menu.Track(client, host);
  }
  int GetMenuRowHeight() const override { return kMenuRowHeight; }
  bool OpenList(IPanelListOwner& owner, CPopupList& list, CWnd* host, const RECT& field, const CString& face,
                int style) override {
    auto& window = m_lists[&owner];
    if (window && window->IsOpen()) return false;
    // Made anew for each opening, because a window is bound to one list for its whole life and the
    // owner may pass another list next time.
    window = std::make_unique<CPopupListWnd>(owner, list);
    return host && window->Open(host, field, face, style);
  }
  bool IsListOpen(const IPanelListOwner& owner) const override {
    const auto it = m_lists.find(&owner);
    return it != m_lists.end() && it->second->IsOpen();
  }
  void ForgetList(IPanelListOwner& owner) override { m_lists.erase(&owner); }

 private:
  std::map<const IPanelEditOwner*, std::unique_ptr<CPanelEditEntry>> m_edits;
  std::map<const IPanelListOwner*, std::unique_ptr<CPopupListWnd>> m_lists;
};

}  // namespace

void InstallPanelControls() {
  // The static object lasts until the program ends, so the installed pointer stays valid; a second
  // call installs the same object with its open edits and lists.
  static CPanelControls controls;
  SetPanelControls(&controls);
}

}  // namespace wb
