// The plug-in factory: what GetPluginFactory gives a host. The library offers exactly one class,
// an audio module whose object is processor and controller at once (CVst3Plugin); every string
// and number the host sees about it comes from the plug-in header read at start-up.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "vst3/Interfaces.h"

struct CPluginHeader;

namespace wb {

// The VST 3 sub-category text of a header category byte ("Fx" for 0 and for 26 to 255).
CString GetSubCategoryText(BYTE index);

// The factory and class records of a header.
void MakeFactoryInfo(const CPluginHeader& header, vst3::PFactoryInfo& info);
void MakeClassInfo2(const CPluginHeader& header, vst3::PClassInfo2& info);
void MakeClassInfoW(const CPluginHeader& header, vst3::PClassInfoW& info);

// The process-wide factory with one reference added for the caller; null until start-up has
// found the embedded schematic (a library that did not start offers no classes).
vst3::IPluginFactory* GetPluginFactory();

}  // namespace wb
