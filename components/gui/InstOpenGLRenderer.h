// CInstOpenGLRenderer (TypeIds::OpenGLRenderer): kept so that schematics holding it load and save
// unchanged; it is the view chain's pass-through (components/gui/InstViewBase.h) with nothing of
// its own: the view at input 0 goes on through output 0, and the area at input 1 is not read.
#pragma once

#include "components/gui/InstViewBase.h"

class CInstOpenGLRenderer : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
};
