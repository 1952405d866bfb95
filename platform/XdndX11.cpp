/*
 * Speaks the XDND drag-and-drop protocol over X11 from both ends. As a target, it follows a source
 * through enter, position and drop messages, fetches the offered data through the selection one
 * kind at a time, and replies with a status or a finished message once no fetch is outstanding. As
 * a source, it finds the aware window under the pointer, sends it positions one at a time, and
 * serves the text when that window asks for it. Each side is a state machine driven by its Handle,
 * and only the source's Drop runs a short event loop of its own. A timer bounds each wait of the
 * target, so that a silent source cannot hold a reply back.
 */
#include "platform/XdndX11.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>

#include <poll.h>

#include "platform/Clipboard.h"

#include <X11/Xatom.h>

namespace wb {
namespace {

// The highest protocol version spoken here: the one our windows advertise, the newest accepted
// from a source, and the cap on what is agreed with a target.
constexpr long kVersion = 5;

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes. For example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Utf8OfLatin1(const std::vector<BYTE>& bytes) {
  std::string out;
  for (const BYTE b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// A message of the protocol from our window `from` to the other side's window `to`: our window,
// then the message's four values; with `flush` it leaves at once. The other side may be gone by
// now.
void SendMessageOfProtocol(Display* display, Window to, Window from, Atom type, const std::array<long, 4>& values,
                           bool flush) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = display;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(from);
  for (size_t i = 0; i < values.size(); ++i) e.xclient.data.l[i + 1] = values[i];
  RunTrappedX11(display, [&] {
    XSendEvent(display, to, False, NoEventMask, &e);
    if (flush) XFlush(display);
  });
}

// The targets waiting for a source, by the id of their wait's timer (loop thread only).
std::map<UINT_PTR, CXdndTarget*>& WaitingTargets() {
  static std::map<UINT_PTR, CXdndTarget*> targets;
  return targets;
}

}  // namespace

// The reply starts out as a refusal, because property None tells the requestor that it gets
// nothing. Whoever answers sets the property only after storing the data there.
XEvent SelectionReplyTo(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = request.display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  return reply;
}

// A requestor of the oldest kind names no property: the target's own name stands for it.
Atom AnswerPropertyOf(const XSelectionRequestEvent& request) {
  return request.property != None ? request.property : request.target;
}

XdndAtoms::XdndAtoms(Display* display)
    : aware(XInternAtom(display, "XdndAware", False)),
      enter(XInternAtom(display, "XdndEnter", False)),
      position(XInternAtom(display, "XdndPosition", False)),
      status(XInternAtom(display, "XdndStatus", False)),
      leave(XInternAtom(display, "XdndLeave", False)),
      drop(XInternAtom(display, "XdndDrop", False)),
      finished(XInternAtom(display, "XdndFinished", False)),
      selection(XInternAtom(display, "XdndSelection", False)),
      copy(XInternAtom(display, "XdndActionCopy", False)),
      move(XInternAtom(display, "XdndActionMove", False)),
      utf8(XInternAtom(display, "UTF8_STRING", False)),
      plainUtf8(XInternAtom(display, "text/plain;charset=utf-8", False)),
      plain(XInternAtom(display, "text/plain", False)) {}

CXdndTarget::CXdndTarget(Display* display, CMessageLoop* loop, std::function<DWORD()> keyState)
    : m_display(display), m_atoms(display), m_loop(loop), m_keyState(std::move(keyState)) {
  const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  m_incr = atom("INCR");
  m_typeList = atom("XdndTypeList");
  m_uriList = atom("text/uri-list");
  m_png = atom("image/png");
  m_bmp = atom("image/bmp");
  m_property = atom("WIREBENCH_XDND");
}

// The table of waiting targets holds a plain pointer to this object, so the entry must go before
// the object does.
CXdndTarget::~CXdndTarget() { StopWait(); }

void CXdndTarget::MakeAware(Window window) {
  const Atom version = kVersion;
  RunTrappedX11(m_display, [&] {
    XChangeProperty(m_display, window, m_atoms.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    // The parts of an answer arrive as property changes of the window.
    XWindowAttributes attributes{};
    // XSelectInput replaces this client's whole event mask for the window, so the present mask is
    // read first and only added to.
    if (XGetWindowAttributes(m_display, window, &attributes))
      XSelectInput(m_display, window, attributes.your_event_mask | PropertyChangeMask);
  });
}

// Forgets the drag without telling the window under the pointer. A caller that ends a drag already
// shown to it calls DragCancel first, while m_entered still says so.
void CXdndTarget::Reset() {
  m_source = m_window = 0;
  m_types.clear();
  m_data = CDragData();
  m_filesFetched = m_positionWaiting = m_dropWaiting = m_entered = false;
  m_queue.clear();
  m_fetching = 0;
  m_inParts = false;
  m_parts.clear();
  StopWait();
}

// Starts the time limit afresh for the next piece of an answer. Without a loop, or when no timer
// can be made, the wait has no limit.
void CXdndTarget::StartWait() {
  StopWait();
  if (!m_loop) return;
  m_waitTimer = m_loop->SetTimer(nullptr, 0, kAnswerWaitMs, &CXdndTarget::WaitEnded);
  if (m_waitTimer) WaitingTargets()[m_waitTimer] = this;
}

void CXdndTarget::StopWait() {
  if (!m_waitTimer) return;
  if (m_loop) m_loop->KillTimer(nullptr, m_waitTimer);
  WaitingTargets().erase(m_waitTimer);
  m_waitTimer = 0;
}

// Ends a fetch as if the source had sent nothing. The queue is emptied first because Received
// would otherwise ask for the next kind. Received also removes the timer, and then sends the reply
// that was held back.
void CXdndTarget::WaitEnded(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = WaitingTargets().find(id);
  if (it == WaitingTargets().end()) return;
  CXdndTarget* target = it->second;
  // The source did not answer in time: what it was asked counts as none, and nothing more is
  // asked of it now.
  target->m_queue.clear();
  target->Received({});
}

// The order of `wanted` is the order of preference, whatever order the source lists its types in.
// The result is 0 when none of them is offered.
Atom CXdndTarget::OfferedOf(std::initializer_list<Atom> wanted) const {
  for (const Atom a : wanted)
    if (std::find(m_types.begin(), m_types.end(), a) != m_types.end()) return a;
  return 0;
}

bool CXdndTarget::Handle(const XEvent& event) {
  if (event.type == SelectionNotify) {
    // An answer that comes after its wait ended is not the one awaited now.
    if (!m_fetching || m_inParts || event.xselection.requestor != m_window || event.xselection.selection != m_atoms.selection ||
        event.xselection.target != m_fetching)
      return false;
    Fetched(event.xselection);
    return true;
  }
  if (event.type == PropertyNotify) {
    // Deleting the property after each part raises a PropertyNotify as well, so only a newly set
    // value counts as a part.
    if (!m_inParts || event.xproperty.window != m_window || event.xproperty.atom != m_property ||
        event.xproperty.state != PropertyNewValue)
      return false;
    TakePart(event.xproperty);
    return true;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) return false;
  const XClientMessageEvent& m = event.xclient;
  const Atom type = m.message_type;
  const Window source = static_cast<Window>(m.data.l[0]);
  if (type == m_atoms.enter) {
    // A second enter without a leave between them ends the earlier drag first.
    if (m_entered) DragCancel();
    Reset();
    // The version is in the top byte: 0x05000000 means 5. An unsupported version leaves m_source
    // at 0, so the messages that follow from that source are swallowed without a reply.
    const long version = (m.data.l[1] >> 24) & 0xFF;
    if (version < 2 || version > kVersion) return true;
    m_source = source;
    m_window = m.window;
    if (m.data.l[1] & 1) {
      // More than three types: the source's list.
      Atom actual = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      RunTrappedX11(m_display, [&] {
        if (XGetWindowProperty(m_display, source, m_typeList, 0, 1024, False, XA_ATOM, &actual, &format, &count, &after,
                               &data) == Success && data) {
          if (actual == XA_ATOM && format == 32) {
            // Xlib hands out format 32 data as an array of C longs, even where a long has 64 bits,
            // so it must not be read as 32-bit integers.
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) m_types.push_back(static_cast<Atom>(atoms[i]));
          }
        }
      });
      if (data) XFree(data);
    } else {
      for (int i = 2; i < 5; ++i)
        if (m.data.l[i]) m_types.push_back(static_cast<Atom>(m.data.l[i]));
    }
    // The kinds on offer are known from the types alone, so a position can be judged before any
    // text or picture has been fetched.
    m_data.offersFiles = OfferedOf({m_uriList}) != 0;
    m_data.offersText = OfferedOf({m_atoms.utf8, m_atoms.plainUtf8, m_atoms.plain, XA_STRING}) != 0;
    m_data.offersPicture = OfferedOf({m_png, m_bmp}) != 0;
    return true;
  }
  // Protocol messages from a source that is not being followed count as handled but change
  // nothing. Other messages are left to the caller.
  if (!m_source || source != m_source) return type == m_atoms.position || type == m_atoms.leave || type == m_atoms.drop;
  if (type == m_atoms.position) {
    // The root position is packed with x in the high 16 bits and y in the low 16: 0x012C00C8 is x
    // 300, y 200.
    m_point = POINT{static_cast<LONG>((m.data.l[2] >> 16) & 0xFFFF), static_cast<LONG>(m.data.l[2] & 0xFFFF)};
    m_keys = m_keyState();
    m_time = static_cast<Time>(m.data.l[3]);
    m_positionWaiting = true;
    // Only the file list is fetched while the pointer still moves, and only once per drag; text
    // and picture wait for the drop. Positions that arrive during the fetch overwrite the point,
    // keys and time, so the single answer sent afterwards is for the latest one.
    if (m_data.offersFiles && !m_filesFetched && !m_fetching) {
      m_queue = {m_uriList};
      Fetch(m_time);
    }
    if (!m_fetching) Answer();
    return true;
  }
  if (type == m_atoms.leave) {
    if (m_entered) DragCancel();
    Reset();
    return true;
  }
  if (type == m_atoms.drop) {
    // From here on, the end of a fetch leads to Deliver rather than Answer. The point and keys
    // stay those of the last position, since they are not read again for the drop.
    m_dropWaiting = true;
    m_positionWaiting = false;
    m_time = static_cast<Time>(m.data.l[2]);
    if (!m_fetching) {
      m_queue.clear();
      if (m_data.offersFiles && !m_filesFetched) m_queue.push_back(m_uriList);
      // One text type and one picture type are enough, so only the preferred one of each is asked
      // for.
      if (const Atom text = OfferedOf({m_atoms.utf8, m_atoms.plainUtf8, m_atoms.plain, XA_STRING})) m_queue.push_back(text);
      if (const Atom picture = OfferedOf({m_png, m_bmp})) m_queue.push_back(picture);
      Fetch(m_time);
    }
    if (!m_fetching) Deliver();
    return true;
  }
  return false;
}

// Asks for the next queued kind. Requests go out one at a time because all answers arrive in the
// same property. An m_fetching of 0 afterwards means that nothing is left to wait for, and callers
// test it to decide whether to reply now.
void CXdndTarget::Fetch(Time time) {
  m_fetching = 0;
  if (m_queue.empty()) return;
  m_fetching = m_queue.front();
  m_queue.erase(m_queue.begin());
  RunTrappedX11(m_display, [&] { XConvertSelection(m_display, m_atoms.selection, m_fetching, m_property, m_window, time); });
  StartWait();
}

void CXdndTarget::Fetched(const XSelectionEvent& event) {
  std::vector<BYTE> bytes;
  if (event.property != None) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reading deletes the property: for an answer in parts, the source's cue to send the first.
    if (XGetWindowProperty(m_display, m_window, event.property, 0, static_cast<long>(kMaxClipboardBytes / 4), True,
                           AnyPropertyType, &actual, &format, &count, &after, &data) == Success && data) {
      // An INCR answer carries no data yet. The parts follow as property changes, and each gets a
      // fresh time limit, so a long transfer may last as long as it keeps moving.
      if (actual == m_incr) {
        XFree(data);
        m_inParts = true;
        m_parts.clear();
        StartWait();
        return;
      }
      // The length asked for counts 32-bit units, hence the division by 4 in the call. Data that
      // does not fit in it (after is not 0), or that has another type than the one requested,
      // counts as an empty answer.
      if (format == 8 && after == 0 && actual == m_fetching) bytes.assign(data, data + count);
      XFree(data);
    }
  }
  Received(std::move(bytes));
}

void CXdndTarget::TakePart(const XPropertyEvent& event) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = false;
  // Deleting it asks for the next part; an empty part ends the answer.
  if (XGetWindowProperty(m_display, m_window, event.atom, 0, static_cast<long>(kMaxClipboardBytes / 4), True,
                         AnyPropertyType, &actual, &format, &count, &after, &data) == Success) {
    // The sum is checked before anything is appended, so the collected answer never exceeds
    // kMaxClipboardBytes however many parts come.
    ok = format == 8 && after == 0 && m_parts.size() + count <= kMaxClipboardBytes;
    if (ok) m_parts.insert(m_parts.end(), data, data + count);
  }
  if (data) XFree(data);
  if (!ok) {
    // A bad part gives up the whole answer and the kinds still queued. m_fetching stays set, so
    // Received still knows which kind came back empty.
    m_parts.clear();
    m_queue.clear();
    Received({});
  } else if (count == 0) {
    Received(std::move(m_parts));
  } else {
    StartWait();
  }
}

// Every fetch ends here, whether it succeeded, failed or timed out, and empty bytes stand for no
// data. The bytes are filed by the kind asked for, then the next kind is requested. Once the queue
// is empty, the waiting drop or position gets its reply, the drop taking precedence.
void CXdndTarget::Received(std::vector<BYTE> bytes) {
  StopWait();
  m_inParts = false;
  m_parts.clear();
  const Atom got = m_fetching;
  if (got == m_uriList) {
    // Set for an empty answer too, so a source that fails to give its list is not asked again at
    // every move.
    m_filesFetched = true;
    m_data.files = FilePathsOfUriList(std::string(bytes.begin(), bytes.end()));
  } else if (got == XA_STRING) {
    m_data.text = Utf8OfLatin1(bytes);
  } else if (got == m_png || got == m_bmp) {
    m_data.picture = std::move(bytes);
  } else {
    m_data.text.assign(bytes.begin(), bytes.end());
  }
  // A text ends at its first NUL, as the sources that add one mean it.
  if (const size_t nul = m_data.text.find('\0'); nul != std::string::npos) m_data.text.resize(nul);
  Fetch(m_time);
  if (m_fetching) return;
  if (m_dropWaiting) {
    Deliver();
  } else if (m_positionWaiting) {
    Answer();
  }
}

void CXdndTarget::Answer() {
  m_positionWaiting = false;
  // Marks that the window under the pointer knows of the drag. A later leave must then cancel it,
  // and a drop may go ahead.
  m_entered = true;
  const DWORD effect = DragMoveAt(m_data, m_keys, m_point);
  const bool accept = effect != DROPEFFECT_NONE;
  // Bit 1: every move is wanted, since the windows under the pointer change their answer.
  Send(m_atoms.status, (accept ? 1 : 0) | 2, 0, 0, accept ? static_cast<long>(m_atoms.copy) : 0);
}

void CXdndTarget::Deliver() {
  m_dropWaiting = false;
  // A drop before any position was answered is refused without calling DropAt. The finished
  // message goes out in either case, and before Reset, which clears the source window it is sent
  // to.
  const bool done = m_entered && DropAt(m_data, m_keys, m_point);
  Send(m_atoms.finished, done ? 1 : 0, done ? static_cast<long>(m_atoms.copy) : 0, 0, 0);
  Reset();
}

void CXdndTarget::Send(Atom type, long l1, long l2, long l3, long l4) {
  SendMessageOfProtocol(m_display, m_source, m_window, type, {l1, l2, l3, l4}, false);
}

// --- the drag side ------------------------------------------------------------------------------

CXdndSource::CXdndSource(Display* display, std::function<bool(Window)> ours)
    : m_display(display), m_atoms(display), m_ours(std::move(ours)), m_targets(XInternAtom(display, "TARGETS", False)) {}

// Returns 0 when no aware window lies under the point, or when the walk meets one of our own
// windows. The walk ends after 32 levels at most.
Window CXdndSource::TargetAt(POINT root, long& version) const {
  // Down the windows under the point, from the top window to the deepest, the first that is
  // XdndAware (a window manager's frame is not; the program's window inside it is).
  const Window rootWindow = DefaultRootWindow(m_display);
  Window at = rootWindow;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = 0;
    int x = 0, y = 0;
    bool ok = false;
    RunTrappedX11(m_display, [&] {
      // The translation reports the child of `at` that contains the point. No child means the
      // bottom was reached without finding an aware window.
      ok = XTranslateCoordinates(m_display, rootWindow, at, root.x, root.y, &x, &y, &child) && child;
    });
    if (!ok) return 0;
    at = child;
    if (m_ours && m_ours(at)) return 0;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long found = 0;
    RunTrappedX11(m_display, [&] {
      if (XGetWindowProperty(m_display, at, m_atoms.aware, 0, 1, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
              Success && data && actual == XA_ATOM && format == 32 && count == 1)
        found = static_cast<long>(*reinterpret_cast<const unsigned long*>(data));
    });
    if (data) XFree(data);
    // A window advertising less than version 3 is passed over and the search goes deeper. A higher
    // version than ours is lowered to ours: 6 becomes 5, while 4 stays 4.
    if (found >= 3) {
      version = std::min(found, kVersion);
      return at;
    }
  }
  return 0;
}

void CXdndSource::Send(Atom type, long l1, long l2, long l3, long l4) {
  SendMessageOfProtocol(m_display, m_target, m_window, type, {l1, l2, l3, l4}, true);
}

void CXdndSource::SendPosition() {
  // One position at a time: the next waits for the answer to this one.
  m_positionPending = false;
  m_awaitingStatus = true;
  // Packs the point as the target side unpacks it: x 300, y 200 becomes (300 << 16) | 200 =
  // 19661000.
  Send(m_atoms.position, 0, (static_cast<long>(m_point.x & 0xFFFF) << 16) | (m_point.y & 0xFFFF), CurrentTime,
       static_cast<long>(m_action));
}

// Called for each pointer movement of a drag. It never waits for the target, so the effect
// returned is the one from the last status received, and DROPEFFECT_NONE until a new target's
// first status arrives.
DWORD CXdndSource::Move(const std::string& utf8, DWORD keyState, POINT root) {
  if (!m_window) {
    RunTrappedX11(m_display, [&] {
      XSetWindowAttributes attributes{};
      // An unseen window that owns the selection and receives the target's messages. It is made at
      // the first move and kept for later drags.
      m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                               &attributes);
    });
    if (!m_window) return DROPEFFECT_NONE;
  }
  m_text = utf8;
  m_point = root;
  // Ctrl asks for a copy, else the text moves.
  m_action = (keyState & MK_CONTROL) ? m_atoms.copy : m_atoms.move;
  long version = 0;
  const Window target = TargetAt(root, version);
  if (target != m_target) {
    // The old target gets its leave before m_target changes, because Send addresses whatever
    // m_target holds.
    Cancel();
    if (!target) return DROPEFFECT_NONE;
    m_target = target;
    m_version = version;
    // The selection is claimed before the enter goes out, since the target may ask for data as
    // soon as it knows of the drag.
    RunTrappedX11(m_display, [&] { XSetSelectionOwner(m_display, m_atoms.selection, m_window, CurrentTime); });
    // Bit 0 of the first value stays clear, which says that the three types in the message are the
    // complete list.
    Send(m_atoms.enter, m_version << 24, static_cast<long>(m_atoms.utf8), static_cast<long>(m_atoms.plainUtf8), static_cast<long>(m_atoms.plain));
    SendPosition();
    return DROPEFFECT_NONE;
  }
  if (!m_target) return DROPEFFECT_NONE;
  // Moves made while a status is outstanding collapse into one: m_point and m_action already hold
  // the newest values, and the position goes out when the status comes.
  if (m_awaitingStatus) m_positionPending = true;
  else SendPosition();
  return m_effect;
}

// Sends a leave only if there is a target, so it may be called at any time. The selection is kept.
void CXdndSource::Cancel() {
  if (m_target) Send(m_atoms.leave, 0, 0, 0, 0);
  m_target = 0;
  m_effect = DROPEFFECT_NONE;
  m_awaitingStatus = m_positionPending = false;
}

// Blocks until the target reports that it has finished, or until kDropWait milliseconds have
// passed. A timeout gives DROPEFFECT_NONE. If the target last refused the drag, it gets a leave
// instead of a drop.
DWORD CXdndSource::Drop() {
  if (!m_target) return DROPEFFECT_NONE;
  if (m_effect == DROPEFFECT_NONE) {
    Cancel();
    return DROPEFFECT_NONE;
  }
  m_done = false;
  m_positionPending = false;  // no position follows the drop
  Send(m_atoms.drop, 0, CurrentTime, 0, 0);
  // The target asks for the text and says when it is done; only the drag window's events are
  // taken here, the others wait in the queue for the loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDropWait);
  while (!m_done && std::chrono::steady_clock::now() < deadline) {
    XEvent event;
    if (XCheckTypedWindowEvent(m_display, m_window, SelectionRequest, &event) ||
        XCheckTypedWindowEvent(m_display, m_window, ClientMessage, &event)) {
      Handle(event);
      continue;
    }
    // Sleeps until the connection has something to read, but for 20 ms at most, so that the
    // deadline is looked at again.
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    poll(&fd, 1, 20);
  }
  const DWORD effect = m_done ? m_doneEffect : DROPEFFECT_NONE;
  m_target = 0;
  m_effect = DROPEFFECT_NONE;
  m_awaitingStatus = m_positionPending = false;
  return effect;
}

// Takes every event of the drag window, even those it ignores. Selection requests are answered
// with or without a current target, while status and finished messages count only from the current
// one.
bool CXdndSource::Handle(const XEvent& event) {
  if (!m_window || event.xany.window != m_window) return false;
  if (event.type == SelectionRequest) {
    Answer(event.xselectionrequest);
    return true;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) return true;
  const XClientMessageEvent& m = event.xclient;
  if (!m_target || static_cast<Window>(m.data.l[0]) != m_target) return true;
  if (m.message_type == m_atoms.status) {
    m_awaitingStatus = false;
    // Bit 0 of the second value says whether the target accepts. An accepted action other than
    // move is treated as a copy.
    m_effect = !(m.data.l[1] & 1)                             ? DROPEFFECT_NONE
               : static_cast<Atom>(m.data.l[4]) == m_atoms.move ? DROPEFFECT_MOVE
                                                             : DROPEFFECT_COPY;
    if (m_positionPending) SendPosition();
  } else if (m.message_type == m_atoms.finished) {
    m_done = true;
    // Before version 5 the target does not say what it did: the last answer holds.
    const Atom action = m_version >= 5 ? static_cast<Atom>(m.data.l[2]) : 0;
    // From version 5 on, a clear bit 0 means that the drop failed. With version 4 the action is
    // taken as 0, matches neither atom, and so falls through to m_effect.
    m_doneEffect = m_version >= 5 && !(m.data.l[1] & 1) ? DROPEFFECT_NONE
                       : action == m_atoms.move                   ? DROPEFFECT_MOVE
                       : action == m_atoms.copy                   ? DROPEFFECT_COPY
                                                            : m_effect;
  }
  return true;
}

// Each request gets a reply, and the property is named in it only if data was stored. A foreign
// selection, an unknown target or too large a text therefore ends as a refusal rather than leaving
// the requestor waiting.
void CXdndSource::Answer(const XSelectionRequestEvent& request) {
  XEvent reply = SelectionReplyTo(request);
  const Atom property = AnswerPropertyOf(request);
  // The text goes in one piece, as large as one request may be; a larger one is refused.
  const long units = XExtendedMaxRequestSize(m_display) ? XExtendedMaxRequestSize(m_display) : XMaxRequestSize(m_display);
  // Request sizes count 4-byte units, and 64 bytes are kept back for the request's own fields.
  // With 65535 units the limit is 262140 - 64 = 262076 bytes, or kMaxClipboardBytes if that is
  // smaller.
  const size_t most = std::min(kMaxClipboardBytes, static_cast<size_t>(units) * 4 - 64);
  RunTrappedX11(m_display, [&] {
    if (request.selection != m_atoms.selection) {
    } else if (request.target == m_targets) {
      const Atom offered[] = {m_targets, m_atoms.utf8, m_atoms.plainUtf8, m_atoms.plain};
      XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
      reply.xselection.property = property;
    } else if ((request.target == m_atoms.utf8 || request.target == m_atoms.plainUtf8 || request.target == m_atoms.plain) &&
               m_text.size() <= most) {
      XChangeProperty(m_display, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
      reply.xselection.property = property;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
  });
}

}  // namespace wb
