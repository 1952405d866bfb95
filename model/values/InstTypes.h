// The vocabulary of the component interface: the classes that component operations take and
// answer, declared here so that the operation list (InstOperations.def) can name them without
// pulling in their subsystems, and the value-array aliases that travel on connectors.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CConnectorBase;
class CConnectorIn;
class CConnectorOut;
class CFontInfo;
class CGraphicsObj;
class CGuiMouseEvent;
class CInst;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessOut;
class CLink;
class CMemBlock;
class CMidiMessage;
class CMonoSoundProcess;
struct CMousePositionInfo;
class COffscreenBitmap;
class COwnerItemList;
class CPaintTool;
class CPropertyEditor;
class CRuleSlot;
class CSchematicControlArea;
class CSharedBitmap;
// What the init-sound pass of a poly section hands along: the voice-initialisation context
// (engine/VoiceInitContext.h).
class CVoiceInitContext;
using CSoundObject = CVoiceInitContext;
class CStateData;
class CStreamEndPoints;
class CStringFormatInfo;
class CSynth;
class CTimedEventBase;
struct CVoiceEvent;
namespace Gdiplus {
struct ColorMatrix;
}

namespace wb {
// Arrays that travel on connectors. An answer is a pointer to an array that the answering
// component or connector keeps; the caller copies what it wants to keep.
using FloatArray = std::vector<float>;
using IntArray = std::vector<int>;
using StringArray = std::vector<CString>;
using PointArray = std::vector<Gdiplus::PointF>;
using BitmapArray = std::vector<CSharedBitmap*>;
using MemBlockList = std::vector<CMemBlock*>;
using ConnectorTypeList = std::vector<int>;
using InstList = std::vector<CInst*>;
using WirelessOutList = std::vector<CInstWirelessOut*>;
using GuiItemLists = std::vector<COwnerItemList>;
using VoiceIdList = std::vector<int>;
}  // namespace wb
