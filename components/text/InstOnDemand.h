// wb::CInstOnDemand: the base of the text components that compute their answer when an output is
// pulled. A trigger arriving at any input goes on from output 0 with the incoming id (and, for
// the kinds with two answers, from output 1 after it).
#pragma once

#include "model/Connector.h"
#include "model/Inst.h"

namespace wb {

class CInstOnDemand : public CInst {
 public:
  CInstOnDemand(int typeId, CInstCustom* parent, Gdiplus::PointF position, int forwardedOutputs = 1)
      : CInst(typeId, parent, position), m_forwardedOutputs(forwardedOutputs) {}

  void L2R_TriggerId(DWORD triggerId, WORD) override {
    for (int i = 0; i < m_forwardedOutputs; ++i)
      if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
  }

 protected:
  // An input's array as the pull that asks for it reads it; null for a missing input.
  StringArray* InStringArray(int i, DWORD triggerId) const {
    CConnectorIn* in = GetInput(i);
    return in ? in->GetStringArray(triggerId) : nullptr;
  }

 private:
  int m_forwardedOutputs;
};

}  // namespace wb

// Declares an on-demand kind that answers one pull (defined in the kind's source file) and passes a
// trigger on from its first Forwarded outputs.
#define WB_ON_DEMAND_KIND(Name, Forwarded, Ret, Pull)               \
  class Name : public wb::CInstOnDemand {                           \
   public:                                                          \
    Name(int typeId, CInstCustom* parent, Gdiplus::PointF position) \
        : CInstOnDemand(typeId, parent, position, Forwarded) {}     \
    Ret Pull(DWORD triggerId, WORD outIndex) override;              \
  };

// Declares an on-demand kind whose one pull answers a pointer to the value it last computed, kept
// in m_result.
#define WB_ON_DEMAND_KEPT_KIND(Name, Value, Pull)         \
  class Name : public wb::CInstOnDemand {                 \
   public:                                                \
    using CInstOnDemand::CInstOnDemand;                   \
    Value* Pull(DWORD triggerId, WORD outIndex) override; \
                                                          \
   private:                                               \
    Value m_result{};                                     \
  };
