// The X11 back end's drop side of the X drag-and-drop protocol (version 5, sources of versions 2
// to 5). A top window of ours carries XdndAware; the source's messages reach the window layer's
// drag functions (platform/DragDrop.h) in root coordinates. The data is asked of the source
// without waiting: the file list (text/uri-list) at the first position, so that the windows see
// the files while the drag moves; the text (UTF8_STRING, text/plain;charset=utf-8, text/plain,
// STRING) and the picture (image/png, else image/bmp) at the drop. A position or drop that
// arrives while an answer is awaited is answered once the data is in. An answer sent in parts
// (INCR) is gathered from its parts. An answer (or its next part) that does not come within
// kAnswerWaitMs counts as none, and nothing more is asked of that source in the same wait; so does
// an answer larger than kMaxClipboardBytes.
//
// The drag side (CXdndSource) offers a text of ours to the XdndAware window of another program
// under the pointer, from a hidden window of its own that owns XdndSelection while it drags.
#pragma once

#include <functional>
#include <vector>

#include "platform/DragDrop.h"
#include "platform/MessageLoop.h"

// After our headers: Xlib defines macros such as None, Status and Bool.
#include <X11/Xlib.h>

namespace wb {

// Runs X requests with an error handler that records errors instead of ending the process
// (WindowBackend_x11.cpp); answers whether none occurred.
bool RunTrappedX11(Display* display, const std::function<void()>& requests);

// The answer to a program's request for a selection we own: it names no property (a refusal)
// until the data is in the property the request names, AnswerPropertyOf.
XEvent SelectionReplyTo(const XSelectionRequestEvent& request);
Atom AnswerPropertyOf(const XSelectionRequestEvent& request);

// The protocol's own atoms and the text types, which both sides of a drag name.
struct XdndAtoms {
  explicit XdndAtoms(Display* display);
  Atom aware, enter, position, status, leave, drop, finished, selection, copy, move, utf8, plainUtf8, plain;
};

class CXdndTarget {
 public:
  static constexpr UINT kAnswerWaitMs = 2000;
  // `keyState` answers the MK_* flags of the pointer and keys now; the loop's timers bound the
  // waits for the source. The window that a drag enters must hear its property changes
  // (PropertyChangeMask), for answers sent in parts.
  CXdndTarget(Display* display, CMessageLoop* loop, std::function<DWORD()> keyState);
  ~CXdndTarget();
  CXdndTarget(const CXdndTarget&) = delete;
  CXdndTarget& operator=(const CXdndTarget&) = delete;
  // Marks a top window as a drop target.
  void MakeAware(Window window);
  // Takes the protocol's client messages and the answers of the source; true when the event
  // was one of them.
  bool Handle(const XEvent& event);

 private:
  void Reset();
  void Fetch(Time time);
  void Fetched(const XSelectionEvent& event);
  void TakePart(const XPropertyEvent& event);
  // The answer for the type asked now (empty: none); then the next type, or the waiting reply.
  void Received(std::vector<BYTE> bytes);
  void StartWait();
  void StopWait();
  static void WaitEnded(HWND, UINT, UINT_PTR id, DWORD);
  void Answer();
  void Deliver();
  void Send(Atom type, long l1, long l2, long l3, long l4);
  Atom OfferedOf(std::initializer_list<Atom> wanted) const;

  Display* m_display;
  const XdndAtoms m_atoms;
  CMessageLoop* m_loop;
  std::function<DWORD()> m_keyState;
  Atom m_incr, m_typeList, m_uriList, m_png, m_bmp, m_property;
  // The drag under way.
  Window m_source = 0, m_window = 0;
  std::vector<Atom> m_types;
  CDragData m_data;
  bool m_filesFetched = false, m_positionWaiting = false, m_dropWaiting = false, m_entered = false;
  POINT m_point{};
  DWORD m_keys = 0;
  std::vector<Atom> m_queue;  // the data still to ask for
  Atom m_fetching = 0;        // the type asked for now (0: none)
  bool m_inParts = false;     // its answer comes in parts
  std::vector<BYTE> m_parts;  // the parts so far
  UINT_PTR m_waitTimer = 0;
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
  const XdndAtoms m_atoms;
  std::function<bool(Window)> m_ours;
  Atom m_targets;
  Window m_window = 0;  // made at the first drag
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
