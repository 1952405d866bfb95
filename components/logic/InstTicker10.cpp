// CInstTicker10: its texts.
#include "components/logic/InstTicker10.h"

#include "platform/Resources.h"

// Loads both texts from string resources at each call; nothing is cached here.
CString CInstTicker10::GetName() { return wb::LoadStringResource(25732); }
CString CInstTicker10::GetDescription() { return wb::LoadStringResource(25731); }
