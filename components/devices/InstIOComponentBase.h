// The bases of components that talk to hardware. Each counts its component in the engine's
// hardware counts (engine/HardwareCounts.h) while it is registered: from construction, out at
// Unregister, in again at Register; destruction leaves the counts alone. None re-opens its
// device at Register: a component cut and pasted back stays closed until told to open.
//
// CInstIOComponentBase: event-driven hardware, reporting by sync events; answers IsIoComponent.
// CInstComPortBase: the serial-port component; answers IsComPort.
// CInstIOComponentTickerBase: polled hardware, on the central 10 ms ticker (its Tick sends a
// trigger from output 0 unless a subclass polls there); answers IsIoComponent; posts no sync
// events of its own.
//
// A subclass that overrides Unregister calls the base's and then stops its device.
#pragma once

#include "components/logic/InstTickerBase.h"
#include "engine/HardwareCounts.h"
#include "model/InstSync.h"

template <wb::HardwareKind K>
class CInstHardwareSyncBase : public CInstSync {
 public:
  CInstHardwareSyncBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstSync(typeId, parent, position) {
    wb::AddHardwareCount(GetSynth(), K, 1);
    AddToParentRegisterList();
  }
  void Unregister(CInst*) override { wb::AddHardwareCount(GetSynth(), K, -1); }
  void Register(CInst*) override { wb::AddHardwareCount(GetSynth(), K, 1); }
};

class CInstIOComponentBase : public CInstHardwareSyncBase<wb::HardwareKind::Io> {
 public:
  using CInstHardwareSyncBase::CInstHardwareSyncBase;
  bool IsIoComponent() override { return true; }
};

class CInstComPortBase : public CInstHardwareSyncBase<wb::HardwareKind::ComPort> {
 public:
  using CInstHardwareSyncBase::CInstHardwareSyncBase;
  bool IsComPort() override { return true; }
};

class CInstIOComponentTickerBase : public CInstTickerBase<10> {
 public:
  CInstIOComponentTickerBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstTickerBase<10>(typeId, parent, position) {
    wb::AddHardwareCount(GetSynth(), wb::HardwareKind::Io, 1);
  }
  void Unregister(CInst* component) override {
    CInstTickerBase<10>::Unregister(component);
    wb::AddHardwareCount(GetSynth(), wb::HardwareKind::Io, -1);
  }
  void Register(CInst* component) override {
    CInstTickerBase<10>::Register(component);
    wb::AddHardwareCount(GetSynth(), wb::HardwareKind::Io, 1);
  }
  bool IsIoComponent() override { return true; }
};
