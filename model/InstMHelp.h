// CInstMHelp (TypeIds::MHelp): a module's help text, written into the module. The text linked to
// its String input is the module's help; the first help component of a module's contents speaks
// for the module (CInstCustom::GetHelpText).
#pragma once

#include "model/Inst.h"

class CInstMHelp : public CInst {
 public:
  using CInst::CInst;
  // The string at input 0 (pulled with a fresh trigger id; empty when unlinked), each "\n" (the
  // two characters) a line feed.
  CString GetHelpText();
};
