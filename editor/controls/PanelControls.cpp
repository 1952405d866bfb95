// The in-place edits and pop-up menus of front panels.
#include "editor/controls/PanelControls.h"

#include <map>
#include <memory>
#include <string>

#include "editor/controls/EditAutoClose.h"
#include "editor/controls/Menu.h"
#include "model/PanelControls.h"
#include "platform/Dialogs.h"

namespace wb {
namespace {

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
    if (finalText != m_last) OnEditChanged(finalText);
    m_owner.OnPanelEditFinished(initialText, finalText, tabbed);
  }
  bool Open(CWnd* host, const RECT& rect, const CString& text, const PanelEditStyle& style) {
    if (m_edit && m_edit->IsOpen()) return false;
    m_edit = std::make_unique<CEditAutoClose>(this, style.multiLine);
    m_edit->SetPassword(style.password);
    m_edit->SetFont(style.face, style.style, style.height);
    m_last = text;
    return m_edit->Open(host, rect, text, style.back, style.fore);
  }
  bool IsOpen() const { return m_edit && m_edit->IsOpen(); }

 private:
  IPanelEditOwner& m_owner;
  std::unique_ptr<CEditAutoClose> m_edit;
  CString m_last;
};

// The entries flattened into one menu: a sub-menu's entries follow its title, indented.
void Flatten(const std::vector<PanelMenuEntry>& entries, CMenu& menu, const CString& indent) {
  for (const PanelMenuEntry& e : entries) {
    if (e.separator) {
      menu.AppendSeparator();
    } else if (e.IsSubMenu()) {
      // A title takes no command: an id no command uses, greyed.
      const UINT title = 0xFFFF0000u + static_cast<UINT>(menu.GetItems().size());
      menu.AppendItem(title, indent + e.text);
      menu.EnableItem(title, false);
      Flatten(e.sub, menu, indent + "    ");
    } else {
      menu.AppendItem(e.id, indent + e.text);
      if (e.checked) menu.CheckItem(e.id, true);
    }
  }
}

// The answer as an item: its text, or "title/text" through sub-menus; 0 when none matches.
UINT FindAnswer(const std::vector<PanelMenuEntry>& entries, const std::string& answer, const std::string& prefix) {
  for (const PanelMenuEntry& e : entries) {
    const std::string name = prefix + e.text.GetString();
    if (e.IsSubMenu()) {
      if (const UINT id = FindAnswer(e.sub, answer, name + "/")) return id;
    } else if (!e.separator && (answer == name || answer == e.text.GetString())) {
      return e.id;
    }
  }
  return 0;
}

std::string Describe(const std::vector<PanelMenuEntry>& entries) {
  std::string text;
  for (const PanelMenuEntry& e : entries) {
    if (!text.empty()) text += "|";
    text += e.separator ? std::string("-----") : std::string(e.text.GetString());
    if (e.IsSubMenu()) text += "<" + Describe(e.sub) + ">";
  }
  return text;
}

class CPanelControls : public IPanelControls {
 public:
  bool OpenEdit(IPanelEditOwner& owner, CWnd* host, const RECT& rect, const CString& text,
                const PanelEditStyle& style) override {
    auto& entry = m_edits[&owner];
    if (!entry) entry = std::make_unique<CPanelEditEntry>(owner);
    return host && entry->Open(host, rect, text, style);
  }
  bool IsEditOpen(const IPanelEditOwner& owner) const override {
    const auto it = m_edits.find(&owner);
    return it != m_edits.end() && it->second->IsOpen();
  }
  void Forget(IPanelEditOwner& owner) override { m_edits.erase(&owner); }
  UINT TrackMenu(CWnd* host, POINT client, const std::vector<PanelMenuEntry>& entries) override {
    if (wb::HasDialogAnswer()) {
      const auto answer = wb::TakeDialogAnswer(wb::DialogLine("menu", {{"items", Describe(entries)}}));
      return answer ? FindAnswer(entries, *answer, std::string()) : 0;
    }
    if (!host) return 0;
    CMenu menu;
    Flatten(entries, menu, CString());
    host->ClientToScreen(&client);
    return menu.Track(client, host);
  }
  int GetMenuRowHeight() const override { return kMenuRowHeight; }

 private:
  std::map<const IPanelEditOwner*, std::unique_ptr<CPanelEditEntry>> m_edits;
};

}  // namespace

void InstallPanelControls() {
  static CPanelControls controls;
  SetPanelControls(&controls);
}

}  // namespace wb
