// CInstTickerBase<N>: the base of components that act on the central ticker of period N ms. It
// ties the ticker subscription to the component's life: it joins the ticker and the engine's
// about-to-close list when it is made and when it registers, leaves both when it unregisters or
// is destroyed, and leaves the ticker when the schematic announces that it closes. A component
// without an engine never ticks. The default Tick sends a fresh trigger from output 0.
#pragma once

#include "components/generic/InstListening.h"
#include "model/Connector.h"
#include "model/Ticker.h"

template <int N>
class CInstTickerBase : public wb::CInstListening<IAboutToCloseListener>, public IWindowsTicker<N> {
 public:
  CInstTickerBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstListening(typeId, parent, position) {
    IWindowsTicker<N>::Subscribe(this, CInst::GetSynth());
  }
  ~CInstTickerBase() override { IWindowsTicker<N>::Unsubscribe(this); }

  void Tick() override {
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
  }
  void OnAboutToClose() override { IWindowsTicker<N>::Unsubscribe(this); }

  void Unregister(CInst* component) override {
    IWindowsTicker<N>::Unsubscribe(this);
    CInstListening::Unregister(component);
  }
  // Leaves first: a component registered again without having left ticks once, not twice.
  void Register(CInst* component) override {
    IWindowsTicker<N>::Unsubscribe(this);
    IWindowsTicker<N>::Subscribe(this, CInst::GetSynth());
    CInstListening::Register(component);
  }
};
