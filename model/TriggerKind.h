// WB_TRIGGER_KIND(Name, Base): declares a component kind that is made as its base is and does its
// work when a trigger arrives (its L2R_TriggerId, defined in the kind's source file).
#pragma once

#include "model/Inst.h"

#define WB_TRIGGER_KIND(Name, Base)                             \
  class Name : public Base {                                    \
   public:                                                      \
    using Base::Base;                                           \
    void L2R_TriggerId(DWORD triggerId, WORD inIndex) override; \
  };
