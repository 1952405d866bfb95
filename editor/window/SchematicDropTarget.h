// What the schematic window takes dropped onto it (module files, pictures, and files for the
// components that take them). The window registers it when it is created and revokes it when it
// is destroyed; while it is registered, drags over the window reach the window's drag handlers
// (SchematicWndDrop.cpp).
#pragma once

#include "platform/DragDrop.h"

class CSchematicWnd;

class CSchematicDropTarget : public wb::CDropTarget {
 public:
  explicit CSchematicDropTarget(CSchematicWnd* owner) : m_owner(owner) {}
  bool Register();

 protected:
  DWORD OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) override;
  DWORD OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client) override;
  void OnDragLeave() override;
  bool OnDrop(const wb::CDragData& data, DWORD effect, POINT client) override;

 private:
  CSchematicWnd* m_owner;
};
