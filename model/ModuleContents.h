// CModuleContents: the container every module owns: its components (a component's index equals
// its position) and the links between them, both owned. It reads and writes the module contents
// record: the component slots (each a type id and the component's own record, or an empty slot),
// then the links.
//
// LATER(modules): the searches and measurements over the container, and its drawing.
#pragma once

#include <vector>

#include "model/values/InstTypes.h"

class CArchive;

class CModuleContents {
 public:
  // The most components one module can store: slot numbers are signed 16-bit in the records.
  static constexpr int kMaxComponents = 32767;

  explicit CModuleContents(CInstCustom* owner) : m_owner(owner) {}
  // Deletes every component, then every link.
  ~CModuleContents();
  CModuleContents(const CModuleContents&) = delete;
  CModuleContents& operator=(const CModuleContents&) = delete;

  CInstCustom* GetOwner() const { return m_owner; }
  // Sets the component's index to the number of components and appends it.
  void AddComponent(CInst* component);
  void AddLink(CLink* link);
  // At the index (appended when it is out of range).
  void InsertLink(CLink* link, int index);
  // Removes the first occurrence, keeping the order of the rest; answers where it was (-1: not
  // listed).
  int RemoveLink(CLink* link);
  // Undoable removal: out of the list and the schematic (links leave their far ends), forgotten
  // by the engine; the rest renumbered. The caller keeps the component.
  void RemoveComponent(CInst* component);
  // Puts a removed component back at its index (appended when the index is out of range) and
  // returns it to the schematic; everything renumbered.
  void InsertComponent(CInst* component);
  const std::vector<CInst*>& GetComponents() const { return m_components; }
  std::vector<CInst*>& GetComponents() { return m_components; }
  const std::vector<CLink*>& GetLinks() const { return m_links; }
  bool HasLink(const CLink* link) const;

  // The contents record. Load throws std::runtime_error for a type id that makes no component and
  // the archive's exception for short data; what was read stays in the container. Save throws
  // std::runtime_error, writing nothing, when the module holds more than kMaxComponents.
  void Load(CArchive& ar, int fileVersion);
  void Save(CArchive& ar);

 private:
  void Renumber();

  CInstCustom* m_owner;
  std::vector<CLink*> m_links;
  std::vector<CInst*> m_components;
};
