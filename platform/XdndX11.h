// The X11 back end's drop side of the X drag-and-drop protocol (version 5, sources of versions 2
// to 5). A top window of ours carries XdndAware; the source's messages reach the window layer's
// drag functions (platform/DragDrop.h) in root coordinates. The data is asked of the source
// without waiting: the file list (text/uri-list) at the first position, so that the windows see
// the files while the drag moves; the text (UTF8_STRING, text/plain;charset=utf-8, text/plain,
// STRING) and the picture (image/png, else image/bmp) at the drop. A position or drop that
// arrives while an answer is awaited is answered once the data is in. A source that never
// answers leaves the drag waiting until its next drag or its leave; an answer larger than
// kMaxClipboardBytes, or one sent in parts (INCR), counts as none.
//
// The drag side (CXdndSource) offers a text of ours to the XdndAware window of another program
// under the pointer, from a hidden window of its own that owns XdndSelection while it drags.
#pragma once

#include <functional>
#include <vector>

#include "platform/DragDrop.h"

// After our headers: Xlib defines macros such as None, Status and Bool.
#include <X11/Xlib.h>

namespace wb {

// Runs X requests with an error handler that records errors instead of ending the process
// (WindowBackend_x11.cpp); answers whether none occurred.
bool RunTrappedX11(Display* display, const std::function<void()>& requests);

class CXdndTarget {
 public:
  // `keyState` answers the MK_* flags of the pointer and keys now.
  CXdndTarget(Display* display, std::function<DWORD()> keyState);
  // Marks a top window as a drop target.
  void MakeAware(Window window);
  // Takes the protocol's client messages and the answers of the source; true when the event
  // was one of them.
  bool Handle(const XEvent& event);

 private:
  void Reset();
  void Fetch(Time time);
  void Fetched(const XSelectionEvent& event);
  void Answer();
  void Deliver();
  void Send(Atom type, long l1, long l2, long l3, long l4);
  Atom OfferedOf(std::initializer_list<Atom> wanted) const;

  Display* m_display;
  std::function<DWORD()> m_keyState;
  Atom m_aware, m_enter, m_position, m_status, m_leave, m_drop, m_finished, m_selection, m_typeList, m_copy,
      m_uriList, m_utf8, m_plainUtf8, m_plain, m_png, m_bmp, m_property;
  // The drag under way.
  Window m_source = 0, m_window = 0;
  std::vector<Atom> m_types;
  CDragData m_data;
  bool m_filesFetched = false, m_positionWaiting = false, m_dropWaiting = false, m_entered = false;
  POINT m_point{};
  DWORD m_keys = 0;
  std::vector<Atom> m_queue;  // the data still to ask for
  Atom m_fetching = 0;        // the type asked for now (0: none)
  Time m_time = 0;
};

class CXdndSource {
 public:
  // `ours` answers whether a window is one of ours (their drops go through the window layer).
  // Its window goes with the connection.
  CXdndSource(Display* display, std::function<bool(Window)> ours);
  // The pointer at a root point with a UTF-8 text: enters the window there, or leaves the last
  // one; answers the effect the window took at the last position it answered (DROPEFFECT_NONE
  // over none, or while it refuses).
  DWORD Move(const std::string& utf8, DWORD keyState, POINT root);
  // The drop on the window the drag is over: waits (at most kDropWait milliseconds) for it to
  // take the text and answers the effect it took; DROPEFFECT_NONE when it refused or did not
  // answer, or when the drag is over no window (a window that refused hears a leave).
  DWORD Drop();
  static constexpr int kDropWait = 3000;
  // The drag given up: the window it is over hears a leave.
  void Cancel();
  // The replies of the target and its requests for the text; true when the event was one.
  bool Handle(const XEvent& event);

 private:
  Window TargetAt(POINT root, long& version) const;
  void Send(Atom type, long l1, long l2, long l3, long l4);
  void SendPosition();
  void Answer(const XSelectionRequestEvent& request);

  Display* m_display;
  std::function<bool(Window)> m_ours;
  Window m_window = 0;  // made at the first drag
  Atom m_aware, m_enter, m_position, m_status, m_leave, m_drop, m_finished, m_selection, m_copy, m_move, m_targets,
      m_utf8, m_plainUtf8, m_plain;
  std::string m_text;
  // The window the drag is over, its version, the last position and its answer.
  Window m_target = 0;
  long m_version = 0;
  POINT m_point{};
  Atom m_action = 0;
  bool m_awaitingStatus = false, m_positionPending = false;
  DWORD m_effect = 0;
  bool m_done = false;
  DWORD m_doneEffect = 0;
};

}  // namespace wb
