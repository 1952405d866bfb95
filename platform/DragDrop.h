// Drag and drop from other programs onto our windows. A window that takes drops registers a
// drop target; the back end reports the drag as it moves over the screen (the X11 one speaks the
// X drag-and-drop protocol as a target, headless a test or a tool reports it), and the window
// layer routes it to the registered window under the pointer: the window it enters hears
// DragEnter, then DragOver while the pointer or the keys change, DragLeave when the pointer goes
// to another window or the drag is given up, and Drop at the release.
//
// A drop target keeps the last key state, point and answer of a drag-over and answers a repeated
// one itself, so that a still pointer does not ask the window again.
#pragma once

#include <string>
#include <vector>

#include "platform/Window.h"

namespace wb {

constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2;

// What a drag carries. The offers and the file names are known from the start of the drag; the
// text and the picture only arrive with the drop.
struct CDragData {
  std::vector<std::string> files;  // local paths, in the order the source gives them
  bool offersFiles = false, offersText = false, offersPicture = false;
  std::string text;                   // UTF-8
  std::vector<BYTE> picture;          // the bytes of a PNG or BMP file
};

// The paths of a text/uri-list: each "file://" URI of a line (comments and other schemes left
// out), its %XX escapes decoded; a host other than empty or "localhost" counts as not local.
std::vector<std::string> FilePathsOfUriList(const std::string& list);

class CDropTarget {
 public:
  virtual ~CDropTarget();
  // Registers the target for the window (the window's top-level window is made a drop target on
  // the display); false for a window that does not exist.
  bool Register(CWnd* wnd);
  void Revoke();
  bool IsRegistered() const { return m_hwnd != nullptr; }
  HWND GetHwnd() const { return m_hwnd; }

  // What the window layer calls; points are the window's client pixels, key states the MK_* flags.
  DWORD DragEnter(const CDragData& data, DWORD keyState, POINT client);
  DWORD DragOver(const CDragData& data, DWORD keyState, POINT client);
  void DragLeave();
  bool Drop(const CDragData& data, DWORD effect, POINT client);

 protected:
  virtual DWORD OnDragEnter(const CDragData& data, DWORD keyState, POINT client) = 0;
  virtual DWORD OnDragOver(const CDragData& data, DWORD keyState, POINT client) = 0;
  virtual void OnDragLeave() = 0;
  virtual bool OnDrop(const CDragData& data, DWORD effect, POINT client) = 0;

 private:
  HWND m_hwnd = nullptr;
  DWORD m_lastKeyState = 0;
  POINT m_lastPoint{-999, -999};
  DWORD m_lastEffect = DROPEFFECT_NONE;
};

// The drag as the back end sees it, in screen pixels: a move (the first one enters), the drag
// given up, the drop. The move answers the effect of the target under the point
// (DROPEFFECT_NONE over no target); the drop whether the target did something. A drop that the
// target's answer at the point refuses reaches it as DragLeave.
DWORD DragMoveAt(const CDragData& data, DWORD keyState, POINT screen);
void DragCancel();
bool DropAt(const CDragData& data, DWORD keyState, POINT screen);
// The window that the drag is over now (null when none).
HWND GetDragTargetWindow();

// A UTF-8 text dragged out of a window of ours (`source`, which holds the mouse while the button
// is down): over a window of ours the drag goes to its drop target as above; over another
// program's window the back end offers the text there (the X11 one speaks the X drag-and-drop
// protocol as a source; the headless one has no other programs). The move answers the effect
// the window under the point takes (for another program's, its last answer), the drop the
// effect the window took (DROPEFFECT_NONE when it refused), the cancel gives the drag up. A
// move (DROPEFFECT_MOVE) asks the source to take the text away.
DWORD DragOutMove(HWND source, const std::string& utf8, DWORD keyState, POINT screen);
DWORD DragOutDrop(HWND source, const std::string& utf8, DWORD keyState, POINT screen);
void DragOutCancel();

}  // namespace wb
