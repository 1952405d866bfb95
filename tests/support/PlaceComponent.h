// Places a new component of a kind in a module's contents at a grid position.
#pragma once

#include "catalogue/ComponentCreators.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"

namespace wb::test {

inline CInst* Place(CInstCustom* module, int typeId, float x = 1, float y = 1) {
  const float position[2] = {x, y};
  CInst* component = wb::CreateComponentChecked(typeId, module, position);
  module->GetContents()->AddComponent(component);
  return component;
}

// The same with a label.
inline CInst* PlaceLabelled(CInstCustom* module, int typeId, float x, float y, const char* label) {
  CInst* component = Place(module, typeId, x, y);
  component->SetLabel(label);
  return component;
}

}  // namespace wb::test
