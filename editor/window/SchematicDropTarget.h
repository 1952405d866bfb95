// What the schematic window takes dropped onto it (module files, texts, pictures). The window
// registers it when it is created and revokes it when it is destroyed; while it is registered,
// drops reach the window's drop handling.
// LATER(drop): the X drag-and-drop protocol in the window layer, and the drop handling itself.
#pragma once

class CSchematicWnd;

class CSchematicDropTarget {
 public:
  explicit CSchematicDropTarget(CSchematicWnd* owner) : m_owner(owner) {}
  bool Register() {
    m_registered = m_owner != nullptr;
    return m_registered;
  }
  void Revoke() { m_registered = false; }
  bool IsRegistered() const { return m_registered; }

 private:
  CSchematicWnd* m_owner;
  bool m_registered = false;
};
