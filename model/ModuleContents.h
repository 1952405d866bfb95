// CModuleContents: the container every module owns: its components (a component's index equals
// its position) and the links between them, both owned.
//
// LATER(modules): the contents record, removal and insertion for undo, and the searches.
#pragma once

#include <vector>

#include "model/InstTypes.h"

class CModuleContents {
 public:
  explicit CModuleContents(CInstCustom* owner) : m_owner(owner) {}
  // Deletes every component, then every link.
  ~CModuleContents();
  CModuleContents(const CModuleContents&) = delete;
  CModuleContents& operator=(const CModuleContents&) = delete;

  CInstCustom* GetOwner() const { return m_owner; }
  // Sets the component's index to the number of components and appends it.
  void AddComponent(CInst* component);
  void AddLink(CLink* link);
  // Removes the first occurrence, keeping the order of the rest.
  void RemoveLink(CLink* link);
  const std::vector<CInst*>& GetComponents() const { return m_components; }
  std::vector<CInst*>& GetComponents() { return m_components; }
  const std::vector<CLink*>& GetLinks() const { return m_links; }
  bool HasLink(const CLink* link) const;

 private:
  CInstCustom* m_owner;
  std::vector<CLink*> m_links;
  std::vector<CInst*> m_components;
};
