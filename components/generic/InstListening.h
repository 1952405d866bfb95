// wb::CInstListening<Listener, Base>: a component in its engine's list of Listener (an engine
// listener of engine/Listener.h) from its construction on and while it is registered. It joins
// its parent's register list so that it hears when it registers and unregisters; a component
// without an engine joins nothing.
#pragma once

#include "engine/Listener.h"
#include "model/Inst.h"

namespace wb {

template <class Listener, class Base = CInst>
class CInstListening : public Base, public Listener {
 public:
  CInstListening(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : Base(typeId, parent, position), Listener(CInst::GetSynth()) {
    Listener::Subscribe();
    this->AddToParentRegisterList();
  }
  ~CInstListening() override { Listener::Unsubscribe(); }

  void Register(CInst* component) override {
    Base::Register(component);
    Listener::Subscribe();
  }
  void Unregister(CInst* component) override {
    Base::Unregister(component);
    Listener::Unsubscribe();
  }
};

}  // namespace wb
