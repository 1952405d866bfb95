// The schematic window as the programs that show it see it (the plug-in's editor, the tools, the
// benchmarks): made by CreateSchematicWindow, bound to an engine, painted, its timers started and
// stopped, and the window itself to create, place and show. What it is made of is the window's own
// (editor/window/SchematicWnd.h); whoever makes one installs the code editors first
// (codeedit/CodeEditors.h).
#pragma once

#include <memory>

#include "editor/window/SchematicToolbox.h"

class CSynth;

class ISchematicWindow : public ISchematicInsertTarget {
 public:
  // Binds the engine (null: unbinds): the engine's schematic window becomes this one.
  virtual void AttachSynth(CSynth* synth) = 0;
  virtual CSynth* GetSynth() const = 0;
  // The engine's due events and queued redraws every 10 ms, the info panels' animation and the
  // engine's UI tasks every 20 ms (and, in the editor, the poll for faults of compiled code).
  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
  // Renders and shows the whole window now; nothing without an engine.
  virtual void Repaint(int drawFlag) = 0;
  // Drops both buffers and renders the window picture into a new back buffer, not shown.
  virtual void RenderAll() = 0;
  // The static picture is painted again at the next render.
  virtual void SetBufferStale() = 0;
  // The window has handled key messages of its own (the host's keys then go to it directly).
  virtual bool HasHandledOwnKeys() const = 0;
};

// A new schematic window, not yet created on screen (GetWnd()->Create).
std::unique_ptr<ISchematicWindow> CreateSchematicWindow();
