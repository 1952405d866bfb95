// IVstPlugin: the interface through which an engine talks back to the plug-in that hosts it (the
// engine's host interface; null outside the plug-in). The plug-in object implements it; every
// operation does nothing by default, so an engine without a plug-in, or a plug-in that does not
// serve an operation yet, needs nothing more.
#pragma once

#include "platform/WinTypes.h"

class CMidiMessage;

class IVstPlugin {
 public:
  virtual ~IVstPlugin() = default;
  virtual int GetVersion() { return 0; }
  virtual void Reserved() {}
  // The current program may have changed.
  virtual void OnProgramChanged() {}
  // The top module's panel asks the host's editor window for this size (pixels).
  virtual void RequestEditorResize(int /*width*/, int /*height*/) {}
  // A parameter edit begins (true) or ends (false), and one edit's new value.
  virtual void BeginEndEdit(int /*parameterId*/, bool /*begin*/) {}
  virtual void PerformEdit(int /*parameterId*/, double /*normalizedValue*/) {}
  // A MIDI message for the host's event output (called while the engine renders).
  virtual void SendMidiOut(const CMidiMessage& /*message*/) {}
  // The plug-in's latency in samples.
  virtual void SetLatency(int /*samples*/) {}
};
