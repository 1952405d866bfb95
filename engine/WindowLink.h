// CWindowLink: the engine's link with the window that shows its schematic, the window layer's
// counterpart of the host link (engine/HostLink.h). The components that follow the window's zoom
// and full screen listen here; the window that changes them tells them (in the editing
// environment the application's main window); an exported program's frame, which shows the
// schematic on its own, is reached here too (there is none in the plug-in and the editor). What
// the engine asks of the window itself goes through the editor session's view
// (engine/SchematicViewFace.h).
//
// The engine owns one; code reaches it with WindowLinkOf(engine).
#pragma once

#include <vector>

#include "platform/WinTypes.h"

class CSynth;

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

class CWindowLink {
 public:
  CWindowLink() = default;
  CWindowLink(const CWindowLink&) = delete;
  CWindowLink& operator=(const CWindowLink&) = delete;

  // Listeners of the zoom and the full-screen state (no duplicates), told in the order they
  // joined; a listener may leave while it hears.
  void AddZoomListener(IZoomListener* listener);
  void RemoveZoomListener(IZoomListener* listener);
  void NotifyZoomChanged();
  void AddFullScreenListener(IFullScreenListener* listener);
  void RemoveFullScreenListener(IFullScreenListener* listener);
  void NotifyFullScreenChanged();
  // The exported program's frame (borrowed; null in the plug-in and the editor).
  IProgramHost* GetProgramHost() const { return m_programHost; }
  void SetProgramHost(IProgramHost* host) { m_programHost = host; }

 private:
  std::vector<IZoomListener*> m_zoomListeners;
  std::vector<IFullScreenListener*> m_fullScreenListeners;
  IProgramHost* m_programHost = nullptr;
};

CWindowLink& WindowLinkOf(CSynth& engine);
