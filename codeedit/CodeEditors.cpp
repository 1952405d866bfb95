/*
 * Keeps two editors per component, keyed by its owner object: one paints the code into the
 * schematic through a cached bitmap, the other is the window the user types in. Both are made on
 * first need and stay in the entry until Forget drops it. DrawInSchematic uses the first alone;
 * Open starts the second, and MarkErrorLine and Recolour act on it only while it is editing.
 * InstallCodeEditors hands one shared instance to the rest of the program.
 */
#include "codeedit/CodeEditors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "codeedit/MultiLineEditor.h"
#include "codeedit/Snippets.h"
#include "platform/gdiplus/Gdiplus.h"

namespace wb {

namespace {

bool SameState(const CMultiLineStateData& a, const CMultiLineStateData& b) {
  return a.m_text == b.m_text && a.m_lineFlags == b.m_lineFlags && a.m_topLine == b.m_topLine;
}

class CCodeEditors final : public ICodeEditors {
 public:
  ~CCodeEditors() override {
    for (auto& [owner, e] : m_entries) Detach(e);
  }

  // The rounded size decides whether there is anything to draw: a width of 0.4 becomes 0 and
  // answers false before an entry is made. Otherwise the answer is the one Draw gave, kept with
  // the picture so that a cached draw answers the same.
  bool DrawInSchematic(IMultiLineEditorOwner& owner, const CMultiLineStateData& state, Gdiplus::Graphics* g,
                       const Gdiplus::RectF& rect, float zoom) override {
    const int width = static_cast<int>(std::lround(rect.Width));
    const int height = static_cast<int>(std::lround(rect.Height));
    if (!g || width <= 0 || height <= 0) return false;
    Entry& e = m_entries[&owner];
    if (!e.view) e.view = std::make_unique<CMultiLineEditor>(&owner);
    // The picture is drawn again only when what it shows changed.
    if (!e.picture || !SameState(e.drawn, state) || e.width != width || e.height != height || e.zoom != zoom) {
      e.view->RestoreState(state);
      e.view->Recolour();
      e.view->SetZoom(zoom);
      e.picture = std::make_unique<Gdiplus::Bitmap>(width, height);
      Gdiplus::Graphics pg(e.picture.get());
      e.moreBelow = e.view->Draw(&pg, Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height)));
      // The state is kept as it was passed in, not read back from the view, so the same state
      // compares equal next time whatever Recolour did to the view.
      e.drawn = state;
      e.width = width;
      e.height = height;
      e.zoom = zoom;
    }
    g->DrawImage(e.picture.get(), std::round(rect.X), std::round(rect.Y));
    return e.moreBelow;
  }

  bool Open(IMultiLineEditorOwner& owner, void* parentWindow, const CMultiLineStateData& state, const RECT& rect,
            POINT click, float zoom) override {
    CWnd* parent = FromHandle(static_cast<HWND>(parentWindow));
    if (!parent) return false;
    Entry& e = m_entries[&owner];
    if (e.window && e.window->IsEditing()) return false;
    if (!e.window) e.window = std::make_unique<CMultiLineEditor>(&owner);
    e.window->SetZoom(zoom);
    return e.window->Open(parent, rect, state, click);
  }

  bool IsOpen(const IMultiLineEditorOwner& owner) const override {
    const auto it = m_entries.find(&owner);
    return it != m_entries.end() && it->second.window && it->second.window->IsEditing();
  }

  bool MarkErrorLine(IMultiLineEditorOwner& owner, int line, CMultiLineStateData& state) override {
    const auto it = m_entries.find(&owner);
    if (it == m_entries.end() || !it->second.window || !it->second.window->IsEditing()) return false;
    CMultiLineEditor& editor = *it->second.window;
    editor.Buffer().ClearFlagOnAllLines(kLineFlagGroup1);
    if (line >= 0) editor.Buffer().SetLineFlag(std::min(line, editor.GetLineCount() - 1), kLineFlagError, true, true);
    editor.SaveState(state);
    editor.Invalidate();
    return true;
  }

  void Recolour(IMultiLineEditorOwner& owner) override {
    const auto it = m_entries.find(&owner);
    if (it == m_entries.end() || !it->second.window || !it->second.window->IsEditing()) return;
    it->second.window->Recolour();
    it->second.window->Invalidate();
  }

  // Also answers a window that has stopped editing; IsOpen tells the two apart.
  CMultiLineEditor* GetWindowEditor(const IMultiLineEditorOwner& owner) override {
    const auto it = m_entries.find(&owner);
    return it != m_entries.end() ? it->second.window.get() : nullptr;
  }

  CString LoadDefaultCode(const CString& category) override { return wb::LoadDefaultCode(category); }

  void Forget(IMultiLineEditorOwner& owner) override {
    const auto it = m_entries.find(&owner);
    if (it == m_entries.end()) return;
    Detach(it->second);
    m_entries.erase(it);
  }

 private:
  struct Entry {
    std::unique_ptr<CMultiLineEditor> view;    // draws into the schematic
    std::unique_ptr<CMultiLineEditor> window;  // the editor window
    std::unique_ptr<Gdiplus::Bitmap> picture;
    CMultiLineStateData drawn;
    int width = 0, height = 0;
    float zoom = 0;
    bool moreBelow = false;
  };
  static void Detach(Entry& e) {
    if (e.view) e.view->Detach();
    if (e.window) e.window->Detach();
  }
  // Keyed by address: an owner must be forgotten before its memory is reused, or a new owner there
  // would inherit the old picture and editors.
  std::map<const IMultiLineEditorOwner*, Entry> m_entries;
};

}  // namespace

void InstallCodeEditors() {
  static CCodeEditors editors;
  SetCodeEditors(&editors);
}

}  // namespace wb
