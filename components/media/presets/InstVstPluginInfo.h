// CInstVstPluginInfo (TypeIds::VstPluginInfo): the description of the plug-in the schematic is
// to be exported as, held on its inputs for the export dialogs (their fields start from it): 0
// String category, 1 String name, 2 String, 3 Int version number, 4 String, 5 String class id,
// 6 and 7 String, 8, 9 and 10 Boolean, 11 String. It does nothing at run time. Each getter reads
// its input when called.
#pragma once

#include <array>

#include "model/Inst.h"
#include "platform/WinTypes.h"

class CInstVstPluginInfo : public CInst {
 public:
  using CInst::CInst;

  // The category text lower-cased and trimmed against the sub-category names 0 to 25; without an
  // equal one, 19 ("Instrument") for a text that holds "instrument", else 0.
  int GetSubCategoryIndex();
  // True unless the category text holds "instrument" (in any case).
  bool IsEffect();
  // The class id on input 5, with or without braces and surrounding spaces; sixteen zero bytes
  // for a text that is no GUID (no class id).
  GUID GetGuid();
  // "%d" of input 3, or an empty text while it is unlinked.
  CString GetInput3Number();
  // Input i's text or flag, read with a fresh trigger id (the export dialogs read them).
  CString GetInputText(int i) { return InString(i, NewTriggerId()); }
  bool GetInputFlag(int i) { return InBool(i, NewTriggerId()); }
};
