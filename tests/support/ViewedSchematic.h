// Schematics of the tests' own with a schematic view on them, for the fixtures of the editor's
// tests to derive from.
#pragma once

#include <initializer_list>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/view/SchematicView.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace wbtest {

// In the editing environment (run mode 0), shown by a view at its first zoom: what edits act on.
struct EditedSchematic {
  EditedSchematic() { view.SetSynth(&s.synth); }

  wb::ScopedRunMode mode{0};
  Schematic s{false};
  CSchematicView view{nullptr};
};

// Shown by a view at 8 pixels a grid unit, with the modules that the view tests place on its root.
struct ViewedSchematic {
  ViewedSchematic() {
    view.SetSynth(&s.synth);
    view.SetZoomAt(Gdiplus::PointF(0, 0), z);
  }

  // A module on the root at grid (x, y), `width` units wide and 4 high, labelled when a label is
  // given, holding a component of each of the `inner` kinds (which give it its connectors).
  CInstCustom* AddViewedModule(int x, int y, int width, const char* label = nullptr, std::initializer_list<int> inner = {}) {
    auto* m = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
    m->SetPosition(static_cast<WORD>(x), static_cast<WORD>(y));
    if (label) m->SetLabel(label);
    for (int kind : inner) m->GetContents()->AddComponent(wb::CreateComponentChecked(kind, m, nullptr));
    if (inner.size() > 0) m->RebuildConnectors();
    m->Resize(Gdiplus::SizeF(static_cast<float>(width), 4));
    return m;
  }

  // A module input on the root at grid (x, y).
  CInst* AddViewedPin(int x, int y) {
    CInst* pin = s.Add(static_cast<CInst*>(wb::CreateComponentChecked(TypeIds::AllIn, s.root(), nullptr)));
    pin->SetPosition(static_cast<WORD>(x), static_cast<WORD>(y));
    return pin;
  }

  const float z = 8;
  Schematic s{false};
  CSchematicView view{nullptr};
};

}  // namespace wbtest
