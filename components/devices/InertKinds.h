// The kinds whose devices the 64-bit build does not drive: a media library's stream inputs and two
// makers' boards that have no 64-bit libraries. Each keeps its id, pins, look and its base's
// record, so that schematics move between the builds unchanged, and does nothing else:
//   CInstVlcAudioStreamIn (TypeIds::VlcAudioStreamIn), CInstVlcVideoStreamIn
//   (TypeIds::VlcVideoStreamIn): plain components; the 32-bit build plays them through libvlc
//   (components/x86only/).
//   CInstMCDAQ1208FS, CInstMCDAQ1608FS, CInstMCDAQUSBTEMP (TypeIds::MCDAQ1208FS, ...): polled device
//   components (on the 10 ms ticker, counted as devices by the engine), whose ticks poll nothing
//   and send a fresh trigger from output 0, as the polled base does.
//   CInstNetvoxUSB, CInstNetvoxPowerOutlet, CInstNetvoxTempSensor, CInstNetvoxAlarmSecurity,
//   CInstNetvoxLightSensor (TypeIds::NetvoxUSB, ...): event-driven device components.
// The 32-bit build drives the boards and the ZigBee devices: it registers its own classes of those
// names (components/x86only) in place of the inert forms.
#pragma once

#include "components/devices/InstIOComponentBase.h"
#include "model/Inst.h"

#define WB_INERT_KIND(Name, Base) \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  };

#if defined(__i386__)
#include "components/x86only/InstVlcAudioStreamIn.h"
#include "components/x86only/InstVlcVideoStreamIn.h"
#else
WB_INERT_KIND(CInstVlcAudioStreamIn, CInst)
WB_INERT_KIND(CInstVlcVideoStreamIn, CInst)
#endif
#if defined(__i386__)
#include "components/x86only/InstMCDAQ.h"
#else
WB_INERT_KIND(CInstMCDAQ1208FS, CInstIOComponentTickerBase)
WB_INERT_KIND(CInstMCDAQ1608FS, CInstIOComponentTickerBase)
WB_INERT_KIND(CInstMCDAQUSBTEMP, CInstIOComponentTickerBase)
#endif
#if defined(__i386__)
#include "components/x86only/InstNetvox.h"
#else
WB_INERT_KIND(CInstNetvoxUSB, CInstIOComponentBase)
WB_INERT_KIND(CInstNetvoxPowerOutlet, CInstIOComponentBase)
WB_INERT_KIND(CInstNetvoxTempSensor, CInstIOComponentBase)
WB_INERT_KIND(CInstNetvoxAlarmSecurity, CInstIOComponentBase)
WB_INERT_KIND(CInstNetvoxLightSensor, CInstIOComponentBase)
#endif

#undef WB_INERT_KIND
