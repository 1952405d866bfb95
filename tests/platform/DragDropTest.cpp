// Drops onto our windows and pictures on the clipboard: file URIs read into paths, the drag routed to the registered window
// under the pointer with the drop target's cache, and the X drag-and-drop protocol spoken by a
// source of the test's own (a second X connection on an Xvfb of its own) against the X11 back end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/DragDrop.h"
#include "platform/MessageLoop_headless.h"
#include "platform/MessageLoop_posix.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/Clipboard.h"
#include "tests/support/RunShell.h"
#include "tests/support/X11WindowLayer.h"
#include "tests/support/XvfbServer.h"

#include "platform/XdndX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

TEST(DragData, FileUrisBecomeLocalPaths) {
  const struct {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///tmp/a.hom\r\nfile:///tmp/b%20c.txt\r\n", {"/tmp/a.hom", "/tmp/b c.txt"}},
      {"# a comment\nfile://localhost/x/y.png\n", {"/x/y.png"}},
      {"file://otherhost/x.png\nhttp://example.org/a.hom\nfile:///ok", {"/ok"}},
      {"file:///bad%2\nfile:///nul%00x\nfile:///%C3%A9.png", {"/\xC3\xA9.png"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wb::FilePathsOfUriList(c.list), c.paths) << c.list;
}

// A drop target that records what reaches it and answers as told.
class CRecordingTarget : public wb::CDropTarget {
 public:
  std::vector<std::string> calls;
  wb::CDragData dropped;
  DWORD answer = wb::DROPEFFECT_COPY;
  bool dropResult = true;

 protected:
  DWORD OnDragEnter(const wb::CDragData& data, DWORD, POINT p) override {
    calls.push_back("enter " + Point(p) + Files(data));
    return answer;
  }
  DWORD OnDragOver(const wb::CDragData& data, DWORD keys, POINT p) override {
    calls.push_back("over " + Point(p) + (keys & MK_SHIFT ? " shift" : ""));
    return answer;
  }
  void OnDragLeave() override { calls.push_back("leave"); }
  bool OnDrop(const wb::CDragData& data, DWORD, POINT p) override {
    calls.push_back("drop " + Point(p));
    dropped = data;
    return dropResult;
  }

 private:
  static std::string Point(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  static std::string Files(const wb::CDragData& data) {
    std::string out;
    for (const std::string& f : data.files) out += " " + f;
    return out;
  }
};

struct HeadlessDrops : ::testing::Test {
  HeadlessDrops() { wb::SetWindowBackend(wb::MakeHeadlessWindowBackend()); }
  ~HeadlessDrops() override { wb::SetWindowBackend(nullptr); }
  wb::CHeadlessMessageLoop loop;
};

TEST_F(HeadlessDrops, TheDragGoesToTheRegisteredWindowUnderThePointerAndAsksOncePerChange) {
  CWnd top, left, right, plain;
  ASSERT_TRUE(top.Create(RECT{100, 100, 300, 200}, nullptr, 0, true, true));
  ASSERT_TRUE(left.Create(RECT{0, 0, 100, 100}, &top, 0, true));
  ASSERT_TRUE(right.Create(RECT{100, 0, 200, 100}, &top, 0, true));
  ASSERT_TRUE(plain.Create(RECT{10, 10, 20, 20}, &right, 0, true));
  CRecordingTarget a, b;
  ASSERT_TRUE(a.Register(&left));
  ASSERT_TRUE(b.Register(&right));
  wb::CDragData data;
  data.files = {"/f.hom"};
  EXPECT_EQ(wb::DragMoveAt(data, 0, POINT{110, 110}), wb::DROPEFFECT_COPY);
  wb::DragMoveAt(data, 0, POINT{110, 110});             // the enter does not fill the cache
  wb::DragMoveAt(data, 0, POINT{110, 110});             // unchanged: answered from the cache
  wb::DragMoveAt(data, MK_SHIFT, POINT{110, 110});      // a key changed
  wb::DragMoveAt(data, 0, POINT{215, 115});             // over a plain child of the right window
  EXPECT_EQ(wb::DragMoveAt(data, 0, POINT{50, 50}), wb::DROPEFFECT_NONE);  // off our windows
  EXPECT_EQ(a.calls, (std::vector<std::string>{"enter 10,10 /f.hom", "over 10,10", "over 10,10 shift", "leave"}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"enter 15,15 /f.hom", "leave"}));
  // A drop moves there first; a refused one arrives as a leave.
  b.calls.clear();
  EXPECT_TRUE(wb::DropAt(data, 0, POINT{250, 150}));
  b.answer = wb::DROPEFFECT_NONE;
  EXPECT_FALSE(wb::DropAt(data, 0, POINT{251, 150}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"enter 50,50 /f.hom", "drop 50,50", "enter 51,50 /f.hom", "leave"}));
  // A revoked target hears nothing more.
  b.Revoke();
  b.calls.clear();
  EXPECT_EQ(wb::DragMoveAt(data, 0, POINT{250, 150}), wb::DROPEFFECT_NONE);
  EXPECT_TRUE(b.calls.empty());
  wb::DragCancel();
}

// --- the X drag-and-drop protocol ---

// A drag source on its own connection: it owns XdndSelection, sends the protocol's messages to a
// window and answers the target's requests for the data while it waits for the replies.
class CXdndSource {
 public:
  explicit CXdndSource(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
    if (!m_display) return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    m_selection = Intern("XdndSelection");
    XSetSelectionOwner(m_display, m_selection, m_window, CurrentTime);
    XSync(m_display, False);
  }
  ~CXdndSource() {
    if (m_display) XCloseDisplay(m_display);
  }
  bool IsOpen() const { return m_display != nullptr; }
  ::Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }

  // The data offered, by type.
  std::vector<std::pair<std::string, std::string>> offers;
  std::vector<std::string> asked;  // the types the target asked for
  size_t partSize = 0;             // above 0: answers are sent in parts (INCR) of this size
  std::set<std::string> unanswered;  // types asked for that get no answer at all

  void Enter(Window target) {
    std::vector<::Atom> types;
    for (const auto& [type, data] : offers) types.push_back(Intern(type.c_str()));
    long l[5] = {static_cast<long>(m_window), 5L << 24, 0, 0, 0};
    if (types.size() > 3) {
      l[1] |= 1;
      XChangeProperty(m_display, m_window, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    } else {
      for (size_t i = 0; i < types.size(); ++i) l[2 + i] = static_cast<long>(types[i]);
    }
    Send(target, "XdndEnter", l);
  }
  // Answers the XdndStatus: -1 when none came, else its accept bit.
  int Position(Window target, int x, int y) {
    long l[5] = {static_cast<long>(m_window), 0, (static_cast<long>(x) << 16) | y, static_cast<long>(++m_time),
                 static_cast<long>(Intern("XdndActionCopy"))};
    Send(target, "XdndPosition", l);
    XEvent reply;
    return WaitFor("XdndStatus", reply) ? static_cast<int>(reply.xclient.data.l[1] & 1) : -1;
  }
  void Leave(Window target) {
    long l[5] = {static_cast<long>(m_window), 0, 0, 0, 0};
    Send(target, "XdndLeave", l);
    XSync(m_display, False);
  }
  // Answers the XdndFinished: -1 when none came, else its accepted bit.
  int Drop(Window target) {
    long l[5] = {static_cast<long>(m_window), 0, static_cast<long>(++m_time), 0, 0};
    Send(target, "XdndDrop", l);
    XEvent reply;
    return WaitFor("XdndFinished", reply) ? static_cast<int>(reply.xclient.data.l[1] & 1) : -1;
  }

 private:
  void Send(Window target, const char* type, const long l[5]) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = Intern(type);
    e.xclient.format = 32;
    for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = l[i];
    XSendEvent(m_display, target, False, NoEventMask, &e);
    XFlush(m_display);
  }
  bool WaitFor(const char* type, XEvent& reply) {
    const ::Atom wanted = Intern(type);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(m_display)) {
        XNextEvent(m_display, &reply);
        if (reply.type == SelectionRequest) Answer(reply.xselectionrequest);
        if (reply.type == PropertyNotify) SendPart(reply.xproperty);
        if (reply.type == ClientMessage && reply.xclient.message_type == wanted) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void Answer(const XSelectionRequestEvent& request) {
    XEvent e = wb::SelectionReplyTo(request);  // a refusal until an offer names the property
    char* name = XGetAtomName(m_display, request.target);
    const std::string type = name ? name : "";
    if (name) XFree(name);
    asked.push_back(type);
    if (unanswered.count(type)) return;
    for (const auto& [offered, data] : offers) {
      if (offered != type) continue;
      e.xselection.property = request.property;
      if (partSize == 0) {
        XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        continue;
      }
      // INCR with the size; each deletion of the property by the requestor asks for the next part.
      XSelectInput(m_display, request.requestor, PropertyChangeMask);
      const long size = static_cast<long>(data.size());
      XChangeProperty(m_display, request.requestor, request.property, Intern("INCR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      m_transfer = {request.requestor, request.property, request.target, data, 0, true};
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &e);
    XFlush(m_display);
  }

  void SendPart(const XPropertyEvent& event) {
    if (!m_transfer.open || event.window != m_transfer.requestor || event.atom != m_transfer.property ||
        event.state != PropertyDelete)
      return;
    const size_t n = std::min(partSize, m_transfer.data.size() - m_transfer.offset);
    XChangeProperty(m_display, m_transfer.requestor, m_transfer.property, m_transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(m_transfer.data.data() + m_transfer.offset), static_cast<int>(n));
    m_transfer.offset += n;
    if (n == 0) {
      XSelectInput(m_display, m_transfer.requestor, NoEventMask);
      m_transfer.open = false;
    }
    XFlush(m_display);
  }

  struct Transfer {
    Window requestor = 0;
    ::Atom property = 0, type = 0;
    std::string data;
    size_t offset = 0;
    bool open = false;
  };
  Display* m_display;
  Window m_window = 0;
  ::Atom m_selection = 0;
  long m_time = 1000;
  Transfer m_transfer;
};

template <typename F>
auto OnLoop(wb::CPosixMessageLoop& loop, F&& task) {
  decltype(task()) result{};
  loop.Send([&] { result = task(); });
  return result;
}

TEST(DragDropX11, TheWindowLayerIsAnXdndTargetAndShapesWindows) {
  wb::test::XvfbServer xvfb;
  wb::CPosixMessageLoop loop;
  ASSERT_EQ(wb::test::StartX11WindowLayer(xvfb, loop), "");
  std::unique_ptr<CWnd> top, child;
  std::unique_ptr<CRecordingTarget> target;
  loop.Send([&] {
    top = std::make_unique<CWnd>();
    child = std::make_unique<CWnd>();
    target = std::make_unique<CRecordingTarget>();
    top->Create(RECT{40, 30, 240, 130}, nullptr, 0, true, true, "Drops");
    child->Create(RECT{100, 0, 200, 100}, top.get(), 0, true);
    target->Register(child.get());
  });
  const Window id = OnLoop(loop, [&] { return static_cast<Window>(top->GetNativeId()); });
  ASSERT_NE(id, 0u);

  const auto calls = [&] { return OnLoop(loop, [&] { return target->calls; }); };
  const auto clear = [&] { loop.Send([&] { target->calls.clear(); }); };
  // Files and a picture; the file list is asked for at the first position, the rest at the drop.
  {
    CXdndSource source(xvfb.Display());
    ASSERT_TRUE(source.IsOpen());
    source.offers = {{"text/uri-list", "file:///tmp/one.hom\r\nfile:///tmp/two%20words.png\r\n"},
                     {"image/png", std::string("\x89PNG\r\n\x1a\n", 8)},
                     {"text/plain", "plain"},
                     {"UTF8_STRING", "t\xC3\xA9xt"}};  // four types: the type list property
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 150, 50), 1);  // over the child (root 150,50: client 10,20)
    EXPECT_EQ(source.Position(id, 150, 50), 1);  // still: the cache answers
    EXPECT_EQ(source.Position(id, 60, 50), 0);   // over the top window, which takes no drops
    EXPECT_EQ(source.Position(id, 151, 51), 1);
    EXPECT_EQ(source.Drop(id), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter 10,20 /tmp/one.hom /tmp/two words.png", "over 10,20", "leave",
                                                 "enter 11,21 /tmp/one.hom /tmp/two words.png", "drop 11,21"}));
    EXPECT_EQ(source.asked, (std::vector<std::string>{"text/uri-list", "UTF8_STRING", "image/png"}));
    const wb::CDragData dropped = OnLoop(loop, [&] { return target->dropped; });
    EXPECT_TRUE(dropped.offersFiles && dropped.offersText && dropped.offersPicture);
    EXPECT_EQ(dropped.text, "t\xC3\xA9xt");
    EXPECT_EQ(dropped.picture.size(), 8u);
  }
  // A text alone (Latin-1 STRING made UTF-8); the target's refusal; a leave.
  clear();
  {
    CXdndSource source(xvfb.Display());
    source.offers = {{"STRING", "caf\xE9"}};
    loop.Send([&] { target->answer = wb::DROPEFFECT_NONE; });
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 150, 50), 0);
    source.Leave(id);
    loop.Send([&] { target->answer = wb::DROPEFFECT_COPY; });
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 152, 52), 1);
    loop.Send([&] { target->dropResult = false; });
    EXPECT_EQ(source.Drop(id), 0);  // nothing done: not accepted
    const wb::CDragData dropped = OnLoop(loop, [&] { return target->dropped; });
    EXPECT_EQ(dropped.text, "caf\xC3\xA9");
    EXPECT_TRUE(dropped.files.empty());
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter 10,20", "leave", "enter 12,22", "drop 12,22"}));
  }
  // A source gone in the middle of a drag leaves the next drag working.
  clear();
  {
    auto gone = std::make_unique<CXdndSource>(xvfb.Display());
    gone->offers = {{"text/uri-list", "file:///a.hom\n"}};
    gone->Enter(id);
    gone.reset();
    CXdndSource source(xvfb.Display());
    source.offers = {{"text/uri-list", "file:///b.hom\n"}};
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 150, 50), 1);
    source.Leave(id);
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter 10,20 /b.hom", "leave"}));
  }
  // Answers in parts (INCR): the file list at the first position, the picture at the drop.
  clear();
  loop.Send([&] { target->dropResult = true; });
  {
    CXdndSource source(xvfb.Display());
    std::string picture(3000, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
    source.offers = {{"text/uri-list", "file:///tmp/in%20parts.hom\r\n"}, {"image/png", picture}};
    source.partSize = 1000;
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 150, 50), 1);
    EXPECT_EQ(source.Drop(id), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter 10,20 /tmp/in parts.hom", "drop 10,20"}));
    const wb::CDragData dropped = OnLoop(loop, [&] { return target->dropped; });
    EXPECT_EQ(dropped.picture.size(), picture.size());
    EXPECT_TRUE(std::string(dropped.picture.begin(), dropped.picture.end()) == picture);
  }
  // A source that never answers: the drop ends once the wait for it is over, without its text,
  // and the next drag works.
  clear();
  {
    CXdndSource source(xvfb.Display());
    source.offers = {{"UTF8_STRING", "never"}};
    source.unanswered = {"UTF8_STRING"};
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 150, 50), 1);
    EXPECT_EQ(source.Drop(id), 1);
    EXPECT_EQ(OnLoop(loop, [&] { return target->dropped.text; }), "");
    source.unanswered.clear();
    source.Enter(id);
    EXPECT_EQ(source.Position(id, 150, 50), 1);
    EXPECT_EQ(source.Drop(id), 1);
    EXPECT_EQ(OnLoop(loop, [&] { return target->dropped.text; }), "never");
    EXPECT_EQ(source.asked, (std::vector<std::string>{"UTF8_STRING", "UTF8_STRING"}));
  }
  // A shaped window (the drag image's): the server keeps only the masked-in pixels, here the
  // left half and one pixel of the right half.
  const Window shaped = OnLoop(loop, [&] {
    std::vector<bool> shown(8 * 4, false);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) shown[static_cast<size_t>(y * 8 + x)] = true;
    shown[3 * 8 + 7] = true;
    child->SetShapeMask(8, 4, shown);
    return static_cast<Window>(child->GetNativeId());
  });
  {
    Display* peer = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_TRUE(peer);
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(peer, shaped, ShapeBounding, &count, &ordering);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i)
      got.push_back(std::to_string(rects[i].x) + "," + std::to_string(rects[i].y) + " " + std::to_string(rects[i].width) +
                    "x" + std::to_string(rects[i].height));
    if (rects) XFree(rects);
    XCloseDisplay(peer);
    EXPECT_EQ(got, (std::vector<std::string>{"0,0 4x3", "0,3 4x1", "7,3 1x1"}));
  }
  loop.Send([&] {
    target.reset();
    child->DestroyWindow();
    top->DestroyWindow();
  });
  loop.Stop();
  wb::SetWindowBackend(nullptr);
}

// Another program's drop target on a connection and a thread of its own: an XdndAware window
// that logs the protocol's messages, answers each position (taking the action asked for, or
// refusing), and at the drop asks for the text as UTF8_STRING and says it is done.
class CXdndPeerTarget {
 public:
  CXdndPeerTarget(const std::string& display, int x, int y, bool accept)
      : m_display(XOpenDisplay(display.c_str())), m_accept(accept) {
    if (!m_display) return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y, 200, 200, 0, 0, 0);
    const unsigned long version = 5;
    XChangeProperty(m_display, m_window, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    m_thread = std::thread([this] { Run(); });
  }
  ~CXdndPeerTarget() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_display) XCloseDisplay(m_display);
  }
  bool IsOpen() const { return m_display != nullptr; }
  // Waits (a while at most) for the log to hold n entries.
  void WaitForLog(size_t n) {
    for (int i = 0; i < 2000 && Log().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The log with repeated entries (positions while the pointer rests) once.
  std::vector<std::string> Log() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const std::string& e : m_log)
      if (out.empty() || out.back() != e) out.push_back(e);
    return out;
  }

 private:
  ::Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }
  std::string Name(long atom) {
    if (!atom) return "0";
    char* name = XGetAtomName(m_display, static_cast<::Atom>(atom));
    std::string out = name ? name : "?";
    if (name) XFree(name);
    return out;
  }
  void Add(const std::string& entry) {
    std::lock_guard lock(m_mutex);
    m_log.push_back(entry);
  }
  void Reply(Window source, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = source;
    e.xclient.message_type = Intern(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(m_window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(m_display, source, False, NoEventMask, &e);
    XFlush(m_display);
  }
  void Run() {
    Window source = 0;
    long action = 0;
    while (!m_stop) {
      while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == SelectionNotify) {
          ::Atom type = 0;
          int format = 0;
          unsigned long count = 0, after = 0;
          unsigned char* data = nullptr;
          std::string text = "(none)";
          if (e.xselection.property != None &&
              XGetWindowProperty(m_display, m_window, e.xselection.property, 0, 1 << 20, True, AnyPropertyType, &type,
                                 &format, &count, &after, &data) == Success && data) {
            text = Name(static_cast<long>(type)) + " " + std::string(reinterpret_cast<char*>(data), count);
            XFree(data);
          }
          Add("text " + text);
          Reply(source, "XdndFinished", 1, action, 0, 0);
          continue;
        }
        if (e.type != ClientMessage) continue;
        const std::string type = Name(static_cast<long>(e.xclient.message_type));
        const long* l = e.xclient.data.l;
        source = static_cast<Window>(l[0]);
        if (type == "XdndEnter") {
          Add("enter v" + std::to_string((l[1] >> 24) & 0xFF) + " " + Name(l[2]) + " " + Name(l[3]) + " " + Name(l[4]));
        } else if (type == "XdndPosition") {
          action = l[4];
          Add("position " + std::to_string((l[2] >> 16) & 0xFFFF) + "," + std::to_string(l[2] & 0xFFFF) + " " + Name(l[4]));
          Reply(source, "XdndStatus", m_accept ? 1 : 0, 0, 0, m_accept ? action : 0);
        } else if (type == "XdndLeave") {
          Add("leave");
        } else if (type == "XdndDrop") {
          Add("drop");
          XConvertSelection(m_display, Intern("XdndSelection"), Intern("UTF8_STRING"), Intern("PEER_DROP"), m_window,
                            static_cast<Time>(l[2]));
          XFlush(m_display);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  Display* m_display;
  bool m_accept;
  Window m_window = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_log;
};

// A text dragged out of a window of ours: over our windows to their drop targets, over another
// program's window as an X drag-and-drop source (that program takes the text and says what it
// did; one that refuses hears a leave at the drop).
TEST(DragDropX11, TextsAreDraggedOutToOtherPrograms) {
  wb::test::XvfbServer xvfb;
  wb::CPosixMessageLoop loop;
  ASSERT_EQ(wb::test::StartX11WindowLayer(xvfb, loop), "");
  std::unique_ptr<CWnd> top;
  std::unique_ptr<CRecordingTarget> ours;
  loop.Send([&] {
    top = std::make_unique<CWnd>();
    ours = std::make_unique<CRecordingTarget>();
    top->Create(RECT{40, 30, 240, 130}, nullptr, 0, true, true, "Source");
    ours->Register(top.get());
  });
  const HWND source = OnLoop(loop, [&] { return top->GetSafeHwnd(); });
  const std::string text = "a\r\nb \xC3\xA9";
  const auto move = [&](POINT at, DWORD keys) { return OnLoop(loop, [&] { return wb::DragOutMove(source, text, keys, at); }); };
  // Moves at a point until the window there answered (each a new position once the last one
  // was answered).
  const auto settle = [&](POINT at, DWORD keys, DWORD want) {
    // Bounded by time, not by tries: a loaded machine answers slowly, not wrongly.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    DWORD effect = wb::DROPEFFECT_NONE;
    while ((effect = move(at, keys)) != want && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return effect;
  };
  {
    CXdndPeerTarget peer(xvfb.Display(), 400, 0, true);
    ASSERT_TRUE(peer.IsOpen());
    EXPECT_EQ(move(POINT{140, 60}, 0), wb::DROPEFFECT_COPY);  // our own window first
    EXPECT_EQ(settle(POINT{500, 100}, 0, wb::DROPEFFECT_MOVE), wb::DROPEFFECT_MOVE);
    EXPECT_EQ(OnLoop(loop, [&] { return ours->calls; }), (std::vector<std::string>{"enter 100,30", "leave"}));
    EXPECT_EQ(OnLoop(loop, [&] { return wb::DragOutDrop(source, text, 0, POINT{500, 100}); }), wb::DROPEFFECT_MOVE);
    EXPECT_EQ(peer.Log(), (std::vector<std::string>{"enter v5 UTF8_STRING text/plain;charset=utf-8 text/plain",
                                                    "position 500,100 XdndActionMove", "drop", "text UTF8_STRING " + text}));
  }
  {
    CXdndPeerTarget refusing(xvfb.Display(), 400, 0, false);
    EXPECT_EQ(move(POINT{510, 110}, MK_CONTROL), wb::DROPEFFECT_NONE);
    refusing.WaitForLog(2);
    EXPECT_EQ(move(POINT{510, 110}, MK_CONTROL), wb::DROPEFFECT_NONE);
    EXPECT_EQ(OnLoop(loop, [&] { return wb::DragOutDrop(source, text, MK_CONTROL, POINT{510, 110}); }), wb::DROPEFFECT_NONE);
    refusing.WaitForLog(3);
    EXPECT_EQ(refusing.Log(), (std::vector<std::string>{"enter v5 UTF8_STRING text/plain;charset=utf-8 text/plain",
                                                        "position 510,110 XdndActionCopy", "leave"}));
  }
  loop.Send([&] {
    ours.reset();
    top->DestroyWindow();
  });
  loop.Stop();
  wb::SetWindowBackend(nullptr);
}

// A picture on the clipboard goes to another program as image/png, in parts when it is large;
// a text put there afterwards replaces it.
TEST(ClipboardX11, PicturesGoToOtherProgramsInParts) {
  wb::test::XvfbServer xvfb;
  wb::CPosixMessageLoop loop;
  ASSERT_EQ(wb::test::StartX11WindowLayer(xvfb, loop), "");
  const std::string x = "DISPLAY=" + xvfb.Display() + " xclip -selection clipboard ";
  for (const size_t size : {size_t{1000}, size_t{700 * 1024 + 5}}) {
    std::vector<BYTE> picture(size);
    for (size_t i = 0; i < size; ++i) picture[i] = static_cast<BYTE>((i * 7 + i / 251) & 0xFF);
    loop.Send([&] { EXPECT_TRUE(wb::SetClipboardPicture(picture)); });
    EXPECT_EQ(wb::test::RunShell(x + "-t TARGETS -o").out, "TARGETS\nimage/png\n");
    const auto sum = wb::test::RunShell(x + "-t image/png -o | cksum");
    std::string mine;
    {
      const std::string path = ::testing::TempDir() + "/wb-clip-picture";
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(picture.data(), 1, picture.size(), f);
      std::fclose(f);
      mine = wb::test::RunShell("cksum < " + path).out;
      std::remove(path.c_str());
    }
    EXPECT_EQ(sum.out, mine) << size;
    // Read back in the process: the picture it owns.
    std::vector<BYTE> back;
    loop.Send([&] { wb::ReadClipboard("image/png", back); });
    EXPECT_EQ(back, picture);
  }
  loop.Send([] { wb::SetClipboardText("words"); });
  EXPECT_EQ(wb::test::RunShell(x + "-o").out, "words");
  EXPECT_NE(wb::test::RunShell(x + "-t image/png -o").status, 0);
  loop.Send([] { wb::SetWindowBackend(nullptr); });
  loop.Stop();
}

}  // namespace
