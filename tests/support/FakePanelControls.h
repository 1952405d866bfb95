// A stand-in for the window layer's panel controls (model/PanelControlsFace.h): it records the edits
// opened and the menus shown, a menu answers `pick`, and Type and Close play the user's part.
#pragma once

#include <map>
#include <vector>

#include "model/PanelControlsFace.h"

namespace wbtest {

// Installed while it lives.
class CFakeControls : public IPanelControls {
 public:
  CFakeControls() : m_previous(wb::PanelControls()) { wb::SetPanelControls(this); }
  ~CFakeControls() override { wb::SetPanelControls(m_previous); }
  CFakeControls(const CFakeControls&) = delete;
  CFakeControls& operator=(const CFakeControls&) = delete;

  bool OpenEdit(IPanelEditOwner& owner, CWnd*, const RECT& r, const CString& text, const PanelEditStyle& s) override {
    if (open.count(&owner)) return false;
    open[&owner] = initial[&owner] = text;
    rect = r;
    style = s;
    return true;
  }
  bool IsEditOpen(const IPanelEditOwner& owner) const override { return open.count(&owner) != 0; }
  void Forget(IPanelEditOwner& owner) override { open.erase(&owner); }
  UINT TrackMenu(CWnd*, POINT at, const std::vector<PanelMenuEntry>& m) override {
    menu = m;
    point = at;
    return pick;
  }
  int GetMenuRowHeight() const override { return 20; }
  bool OpenList(IPanelListOwner& owner, CPopupList& l, CWnd*, const RECT& field, const CString&, int) override {
    if (lists.count(&owner)) return false;
    lists[&owner] = &l;
    rect = field;
    return true;
  }
  bool IsListOpen(const IPanelListOwner& owner) const override { return lists.count(&owner) != 0; }
  void ForgetList(IPanelListOwner& owner) override { lists.erase(&owner); }
  // The user lets the button go over the list (or not).
  void Release(IPanelListOwner& owner, bool picked) {
    lists.erase(&owner);
    owner.OnPanelListReleased(picked);
  }
  std::map<const IPanelListOwner*, CPopupList*> lists;
  // The user types into the owner's edit, then closes it (Escape puts the text back).
  void Type(IPanelEditOwner& owner, const char* text) {
    CString& now = open[&owner];
    for (const char* c = text; *c; ++c) owner.OnPanelEditChanged(now += *c);
  }
  void Close(IPanelEditOwner& owner, bool escape) {
    const CString initial = openedWith(owner);
    const CString last = open[&owner];
    open.erase(&owner);
    if (escape) owner.OnPanelEditChanged(initial);
    owner.OnPanelEditFinished(initial, escape ? initial : last, false);
  }
  CString openedWith(IPanelEditOwner& owner) { return initial[&owner]; }

  std::map<const IPanelEditOwner*, CString> open, initial;
  RECT rect{};
  PanelEditStyle style;
  std::vector<PanelMenuEntry> menu;
  POINT point{};
  UINT pick = 0;

 private:
  IPanelControls* m_previous;
};

}  // namespace wbtest
