// CInstCustom: the module component, which holds other components and the links between them
// (its CModuleContents). The root of every schematic is a module, and modules nest.
//
// LATER(modules): outer connectors mirrored from the module inputs and outputs, panels, the module
// body record, sync ids, forwarding across the module boundary. What is here is what links and
// components rely on: the contents, the register list and the error mark.
#pragma once

#include <vector>

#include "model/Inst.h"

class CModuleContents;

class CInstCustom : public CInst {
 public:
  // Type ids 542 and 543 make a module of type 1.
  CInstCustom(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  ~CInstCustom() override;

  bool IsContainer() override { return true; }
  bool IsInstCustom() override { return true; }
  bool HasError() override { return m_errorMark; }

  CModuleContents* GetContents() const { return m_contents; }
  // Creates a link from output i of the source to input j of the target, owned by this module;
  // null when an index is out of range.
  CLink* CreateLink(CInst* source, int outputIndex, CInst* target, int inputIndex);

  // Sets the mark here and in every parent (stops at a module already marked).
  void MarkError();
  // Clears the mark unless a link inside is frozen or a component inside reports an error; with
  // alsoParents, the parents are re-evaluated in turn.
  void UnmarkError(bool alsoParents);

  std::vector<CInst*>& GetRegisterList() { return m_registerList; }

  // The module and its contents are left out of exported schematics.
  bool IsExcludedFromExport() const { return m_excludedFromExport; }
  void SetExcludedFromExport(bool excluded) { m_excludedFromExport = excluded; }

 private:
  std::vector<CInst*> m_registerList;
  CModuleContents* m_contents;
  bool m_excludedFromExport = false;
  bool m_errorMark = false;
};
