// CSchematicControlArea: where a component below a view may place a native control or a pop-up:
// the chain host that answered (its owner), the area in the host window's pixels, the zoom of
// the view there, and the window that hosts it. Hosts keep one and hand it out by pointer.
#pragma once

#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
class CMenu;

// What a window that shows views (the schematic window, a view window) does for the controls and
// pop-ups placed in it.
class ISchematicControlParent {
 public:
  virtual ~ISchematicControlParent() = default;
  // Shows a context menu at a client point; answers the chosen command id (0: none). Whatever
  // held the mouse for a press lets it go first, so that the release after the menu reaches no
  // one that held it.
  virtual int TrackContextMenu(POINT client, const CMenu& menu) = 0;
  virtual CWnd* GetWnd() = 0;
};

class CSchematicControlArea {
 public:
  CInst* owner = nullptr;
  Gdiplus::RectF area;
  float zoom = 0.0f;
  CWnd* window = nullptr;
};

class CSynth;

namespace wb {

// Chooses among the answers of several links to a window-area request: the answer that belongs
// to the engine's mouse host (the chain host that last sent a mouse event), else the first.
class CWndAreaChoice {
 public:
  explicit CWndAreaChoice(CSynth* engine);
  // Takes one answer (null counts for nothing); true once the mouse host's answer is found.
  bool Offer(CSchematicControlArea* answer);
  CSchematicControlArea* Result() const { return m_chosen ? m_chosen : m_first; }

 private:
  const CInst* m_host = nullptr;
  CSchematicControlArea* m_first = nullptr;
  CSchematicControlArea* m_chosen = nullptr;
};

}  // namespace wb
