// CModuleContents: the container every module owns: its components (a component's index equals
// its position) and the links between them, both owned. It reads and writes the module contents
// record: the component slots (each a type id and the component's own record, or an empty slot),
// then the links. The searches and measurements over the container are in ModuleSearch.cpp.
// The container is drawn by the drawing layer (DrawModuleContents, look/SchematicPainter.h): the
// model draws nothing.
#pragma once

#include <utility>
#include <vector>

#include "model/values/InstTypes.h"

class CArchive;

// The statistics of a module tree (CModuleContents::CountComponents); the caller zeroes them.
struct CModuleStats {
  int links = 0;                 // links of the modules walked, outside property editors
  int modules = 0;               // modules, outside property editors
  int components = 0;            // components that are not modules, outside property editors
  int rubyComponents = 0;        // of those, Ruby components
  int wirelessPartnerLinks = 0;  // the partners of every wireless input, summed
  int synchronisedModules = 0;   // modules that share their sync id (when asked)
  int editorLinks = 0;           // the same inside the modules of property editors
  int editorModules = 0;
  int editorComponents = 0;
  int editorDepth = 0;           // how deep the walk is inside property editors; 0 before and after
};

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

  // --- searches and measurements (a module is a component whose IsContainer answers true; a
  // type id is the descriptor's, 0 without) ---
  // Appends every component of the type in contents order, descending into a module that does
  // not match at its place; stops once the list (what it held before included) has `limit`
  // entries, unless limit is 0.
  void FindAllByType(std::vector<CInst*>& found, int typeId, size_t limit = 0) const;
  // The largest right and bottom edges of the components (grid cells); (0, 0) when empty.
  std::pair<float, float> GetExtent() const;
  // Counts this module's tree into the statistics, descending into the modules and into the
  // editor modules of components made properties.
  void CountComponents(CModuleStats& stats, bool countSynchronised) const;
  // The components (only the edit fields, when asked) by columns left to right, each column
  // (components overlapping by more than 75 % of their mean width) top to bottom.
  void CollectInReadingOrder(std::vector<CInst*>& out, bool onlyEditFields) const;
  // The next (previous) in reading order, wrapping round; the first (last) without a current
  // one; null when the current one is not listed.
  CInst* GetNextOfKind(CInst* current, bool onlyEditFields) const;
  CInst* GetPreviousOfKind(CInst* current, bool onlyEditFields) const;
  // The components wholly left (right) of c that overlap it vertically and lie nearer than d,
  // inserted nearest first, ties top first, into `out` (not cleared); whether `out` is not empty.
  bool FindNeighboursLeft(CInst* c, std::vector<CInst*>& out, float d) const;
  bool FindNeighboursRight(CInst* c, std::vector<CInst*>& out, float d) const;

 private:
  void Renumber();

  CInstCustom* m_owner;
  std::vector<CLink*> m_links;
  std::vector<CInst*> m_components;
};
