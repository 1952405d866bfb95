// Components made as a schematic makes them, for the tests of component kinds: by type id through
// the catalogue's creator (and added to a test schematic), and linked as the editor links (both ends hear of the new link).
#pragma once

#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "tests/support/TestKinds.h"

namespace wbtest {

// The kind of the type id at (0, 0) in the parent; null when the id has no creator.
template <typename T = CInst>
T* MakeKind(int typeId, CInstCustom* parent) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  const float position[2] = {0, 0};
  return static_cast<T*>(row && row->creator ? row->creator(typeId, parent, position) : nullptr);
}

// The same, added to the schematic's root module.
template <typename T = CInst>
T* AddKind(Schematic& s, int typeId) {
  return s.Add(MakeKind<T>(typeId, s.root()));
}

// A link from output `output` of the source to input `input` of the target in the module, whose
// ends are told of it as after an edit.
inline CLink* ConnectNotified(CInstCustom* module, CInst* source, int output, CInst* target, int input) {
  CLink* link = module->CreateLink(source, output, target, input);
  if (link) {
    link->GetOutput()->OnLinksChanged();
    link->GetInput()->OnLinksChanged();
  }
  return link;
}

}  // namespace wbtest
