// CInstLowLevel (TypeIds::LowLevel): a marker kind that older schematics still hold. It has no
// pins, saves nothing and does nothing; its descriptor marks it superseded, so the editor draws it
// with the superseded outline and hint.
#pragma once

#include "model/Inst.h"

class CInstLowLevel : public CInst {
 public:
  using CInst::CInst;
};
