// CInstTicker40: its texts.
#include "components/logic/InstTicker40.h"

#include "platform/Resources.h"

// Both getters read string resources afresh; the base template does the ticking.
CString CInstTicker40::GetName() { return wb::LoadStringResource(25741); }
CString CInstTicker40::GetDescription() { return wb::LoadStringResource(25742); }
