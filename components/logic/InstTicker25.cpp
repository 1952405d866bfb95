// CInstTicker25: its texts.
#include "components/logic/InstTicker25.h"

#include "platform/Resources.h"

// Each call fetches its text by resource id; the ticking is inherited.
CString CInstTicker25::GetName() { return wb::LoadStringResource(25736); }
CString CInstTicker25::GetDescription() { return wb::LoadStringResource(25737); }
