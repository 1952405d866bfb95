#include "platform/XdndX11.h"

#include <algorithm>

#include "platform/Clipboard.h"

#include <X11/Xatom.h>

namespace wb {
namespace {

constexpr long kVersion = 5;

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

}  // namespace

CXdndTarget::CXdndTarget(Display* display, std::function<DWORD()> keyState)
    : m_display(display), m_keyState(std::move(keyState)) {
  const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  m_aware = atom("XdndAware");
  m_enter = atom("XdndEnter");
  m_position = atom("XdndPosition");
  m_status = atom("XdndStatus");
  m_leave = atom("XdndLeave");
  m_drop = atom("XdndDrop");
  m_finished = atom("XdndFinished");
  m_selection = atom("XdndSelection");
  m_typeList = atom("XdndTypeList");
  m_copy = atom("XdndActionCopy");
  m_uriList = atom("text/uri-list");
  m_utf8 = atom("UTF8_STRING");
  m_plainUtf8 = atom("text/plain;charset=utf-8");
  m_plain = atom("text/plain");
  m_png = atom("image/png");
  m_bmp = atom("image/bmp");
  m_property = atom("WIREBENCH_XDND");
}

void CXdndTarget::MakeAware(Window window) {
  const Atom version = kVersion;
  RunTrappedX11(m_display, [&] {
    XChangeProperty(m_display, window, m_aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  });
}

void CXdndTarget::Reset() {
  m_source = m_window = 0;
  m_types.clear();
  m_data = CDragData();
  m_filesFetched = m_positionWaiting = m_dropWaiting = m_entered = false;
  m_queue.clear();
  m_fetching = 0;
}

Atom CXdndTarget::OfferedOf(std::initializer_list<Atom> wanted) const {
  for (const Atom a : wanted)
    if (std::find(m_types.begin(), m_types.end(), a) != m_types.end()) return a;
  return 0;
}

bool CXdndTarget::Handle(const XEvent& event) {
  if (event.type == SelectionNotify) {
    if (!m_fetching || event.xselection.requestor != m_window || event.xselection.selection != m_selection) return false;
    Fetched(event.xselection);
    return true;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) return false;
  const XClientMessageEvent& m = event.xclient;
  const Atom type = m.message_type;
  const Window source = static_cast<Window>(m.data.l[0]);
  if (type == m_enter) {
    if (m_entered) DragCancel();
    Reset();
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
    m_data.offersFiles = OfferedOf({m_uriList}) != 0;
    m_data.offersText = OfferedOf({m_utf8, m_plainUtf8, m_plain, XA_STRING}) != 0;
    m_data.offersPicture = OfferedOf({m_png, m_bmp}) != 0;
    return true;
  }
  if (!m_source || source != m_source) return type == m_position || type == m_leave || type == m_drop;
  if (type == m_position) {
    m_point = POINT{static_cast<LONG>((m.data.l[2] >> 16) & 0xFFFF), static_cast<LONG>(m.data.l[2] & 0xFFFF)};
    m_keys = m_keyState();
    m_time = static_cast<Time>(m.data.l[3]);
    m_positionWaiting = true;
    if (m_data.offersFiles && !m_filesFetched && !m_fetching) {
      m_queue = {m_uriList};
      Fetch(m_time);
    }
    if (!m_fetching) Answer();
    return true;
  }
  if (type == m_leave) {
    if (m_entered) DragCancel();
    Reset();
    return true;
  }
  if (type == m_drop) {
    m_dropWaiting = true;
    m_positionWaiting = false;
    m_time = static_cast<Time>(m.data.l[2]);
    if (!m_fetching) {
      m_queue.clear();
      if (m_data.offersFiles && !m_filesFetched) m_queue.push_back(m_uriList);
      if (const Atom text = OfferedOf({m_utf8, m_plainUtf8, m_plain, XA_STRING})) m_queue.push_back(text);
      if (const Atom picture = OfferedOf({m_png, m_bmp})) m_queue.push_back(picture);
      Fetch(m_time);
    }
    if (!m_fetching) Deliver();
    return true;
  }
  return false;
}

void CXdndTarget::Fetch(Time time) {
  m_fetching = 0;
  if (m_queue.empty()) return;
  m_fetching = m_queue.front();
  m_queue.erase(m_queue.begin());
  RunTrappedX11(m_display, [&] { XConvertSelection(m_display, m_selection, m_fetching, m_property, m_window, time); });
}

void CXdndTarget::Fetched(const XSelectionEvent& event) {
  std::vector<BYTE> bytes;
  if (event.property != None) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, m_window, event.property, 0, static_cast<long>(kMaxClipboardBytes / 4), True,
                           AnyPropertyType, &actual, &format, &count, &after, &data) == Success && data) {
      if (format == 8 && after == 0 && actual == m_fetching) bytes.assign(data, data + count);
      XFree(data);
    }
  }
  const Atom got = m_fetching;
  if (got == m_uriList) {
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
  m_entered = true;
  const DWORD effect = DragMoveAt(m_data, m_keys, m_point);
  const bool accept = effect != DROPEFFECT_NONE;
  // Bit 1: every move is wanted, since the windows under the pointer change their answer.
  Send(m_status, (accept ? 1 : 0) | 2, 0, 0, accept ? static_cast<long>(m_copy) : 0);
}

void CXdndTarget::Deliver() {
  m_dropWaiting = false;
  const bool done = m_entered && DropAt(m_data, m_keys, m_point);
  Send(m_finished, done ? 1 : 0, done ? static_cast<long>(m_copy) : 0, 0, 0);
  Reset();
}

void CXdndTarget::Send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = m_display;
  reply.xclient.window = m_source;
  reply.xclient.message_type = type;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(m_window);
  reply.xclient.data.l[1] = l1;
  reply.xclient.data.l[2] = l2;
  reply.xclient.data.l[3] = l3;
  reply.xclient.data.l[4] = l4;
  // The source may be gone by now.
  RunTrappedX11(m_display, [&] { XSendEvent(m_display, m_source, False, NoEventMask, &reply); });
}

}  // namespace wb
