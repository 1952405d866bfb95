// What the window that shows a schematic tells the components that follow it, and the frame of
// an exported program, which shows the schematic on its own (there is none in the plug-in).
#pragma once

#include "platform/WinTypes.h"

// Hears that the zoom of the window showing the schematic changed.
class IZoomListener {
 public:
  virtual ~IZoomListener() = default;
  virtual void OnZoomChanged() = 0;
};

// Hears that the window showing the schematic went into or out of full screen.
class IFullScreenListener {
 public:
  virtual ~IFullScreenListener() = default;
  virtual void OnFullScreenChanged() = 0;
};

// The exported program's frame.
class IProgramHost {
 public:
  virtual ~IProgramHost() = default;
  virtual void SetZoom(float zoom) = 0;
  virtual float GetZoom() = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void Quit(DWORD triggerId, WORD inIndex) = 0;
};
