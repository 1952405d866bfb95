/*
 * Runs a serial port with the component on the UI thread, a short-lived thread for each open, and
 * one worker that reads and writes. An open goes from Connect through the open thread and its
 * kOpenResult event to Configure, which starts the worker; Close moves the attempt number on,
 * stops the worker and lets go of the port. The threads hold Shared instead of the component: the
 * send queue under its mutex, the settings as atomics, and the owner that takes their events. The
 * component's own fields, outputs and log change only outside those threads, in OnSyncEvent for
 * what they report.
 */
#include "components/devices/serial/InstComPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "catalogue/TypeIdNames.h"
#include "components/devices/DeviceFd.h"
#include "components/devices/DeviceSettings.h"
#include "components/devices/NetworkText.h"
#include "model/Connector.h"

namespace {
// The code fixes the type of the event: kOpenResult carries an OpenResult, kReceived and kLogLine
// a CString, the other two nothing. OnSyncEvent casts by the code alone, so a poster and its case
// must agree.
enum ComPortCode { kOpenResult = 0, kReceived = 2, kLogLine = 3, kWritten = 4, kQueueChanged = 6 };

// Also paces the sending: the worker looks at the queue once a pass, so on a quiet line a queued
// text may wait about this long.
constexpr int kReadWaitMs = 10;
constexpr unsigned kComPortShortStopMs = 100, kComPortLongStopMs = 3000;

using PortFd = wb::devices::CDeviceFd;

// What an open thread hands back: the attempt it belongs to and the port it opened (closed with
// the event when nobody takes it, e.g. when the component went first).
struct OpenResult {
  int port = 0;
  int attempt = 0;
  std::unique_ptr<PortFd> fd;
};

// Takes only the exact rates of the table and leaves the state alone for others: 9600 becomes
// B9600, while 14400 returns false and makes Configure report a failed set-up.
bool SetBaud(termios& state, int baud) {
  static constexpr std::pair<int, speed_t> kRates[] = {
      {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300}, {600, B600},
      {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
      {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
      {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000}};
  for (const auto& [rate, code] : kRates) {
    if (rate == baud) return cfsetispeed(&state, code) == 0 && cfsetospeed(&state, code) == 0;
  }
  return false;
}

// The Windows device-control codes as termios flags; false for codes it has no form for.
bool SetFraming(termios& state, int stopBits, int parity, int dataBits) {
  // The state comes from the device, so the old size, stop and parity bits must go first;
  // otherwise a former PARODD, for instance, would turn even parity into odd.
  state.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  switch (dataBits) {
    case 5: state.c_cflag |= CS5; break;
    case 6: state.c_cflag |= CS6; break;
    case 7: state.c_cflag |= CS7; break;
    case 8: state.c_cflag |= CS8; break;
    default: return false;
  }
  if (stopBits == 1 || stopBits == 2) state.c_cflag |= CSTOPB;  // one and a half: two
  else if (stopBits != 0) return false;
  switch (parity) {
    case 0: break;
    case 1: state.c_cflag |= PARENB | PARODD; break;
    case 2: state.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case 3: state.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: state.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
  }
  return true;
}

CString ByteText(BYTE byte, bool hex) {
  if (hex) return FormatString("%02X", byte);
  return byte ? CString(static_cast<char>(byte)) : CString();
}

// Writes all of `bytes` within the port's write time-out (60 ms a byte and 10 ms).
bool WriteAll(int fd, const std::vector<BYTE>& bytes, const wb::CStopSignal& stop) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole text, so partial writes do not extend it: 100 bytes get 60 * 100
  // + 10 = 6010 ms. On failure, time-out or stop, part of the bytes may already have gone out.
  const auto deadline = Clock::now() + std::chrono::milliseconds(60 * static_cast<long long>(bytes.size()) + 10);
  size_t done = 0;
  while (done < bytes.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (wb::WaitReady(fd, POLLOUT, stop, static_cast<int>(left)) != wb::WaitResult::Ready) return false;
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // EAGAIN and EINTR only mean that nothing was taken this time; the loop waits again for what
    // is left of the deadline.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// What the component shares with its threads.
struct CInstComPort::Shared {
  // The reference on the owner lets a thread that outlives the component still post its event.
  explicit Shared(CSyncOwner* o) : owner(o->AddRef()) {}
  ~Shared() { owner->Release(); }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  void Post(SyncEventBase* event) { owner->Post(event); }
  void PostText(int code, const CString& text) { Post(new SyncEvent<CString>(code, text)); }

  CSyncOwner* owner;
  // Moved on by each Close and by the destructor; an open result that carries an older number is
  // out of date.
  std::atomic<int> attempt{0};
  std::mutex queueLock;
  std::deque<CString> queue;
  // The summed length of the texts in `queue`, in characters. It changes together with the queue
  // under queueLock, so that the two agree.
  int queued = 0;
  std::atomic<bool> hex{false}, noZero{false}, logging{true};
  std::atomic<int> endChar{-1};
  std::shared_ptr<PortFd> port;  // UI thread only
};

CInstComPort::CInstComPort(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstComPortBase(TypeIds::ComPort, parent, position), m_shared(std::make_shared<Shared>(GetSyncOwner())) {
  QueueForAfterLoad();
}

// Quietly: nothing is triggered while the component goes.
CInstComPort::~CInstComPort() {
  ++m_shared->attempt;
  // The worker owns a share of the port and of Shared, so if it overruns this wait it still works
  // on live objects, and the port goes with its last holder.
  m_worker.Stop(kComPortLongStopMs);
  m_shared->port.reset();
}

void CInstComPort::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

// The worker reads these atomics anew for each byte or message, so a change applies without
// reopening the port.
void CInstComPort::SetSendWithoutZero(bool on) { m_shared->noZero = on; }
void CInstComPort::SetHex(bool on) { m_shared->hex = on; }

void CInstComPort::ReadLoggingFlag() { m_shared->logging = InBool(kLoggingIn, NewTriggerId()); }

void CInstComPort::ReadEndCharacter(DWORD triggerId) { m_shared->endChar = InInt(kEndCharIn, triggerId, -1); }

void CInstComPort::AfterLoad() {
  const DWORD id = NewTriggerId();
  m_shared->logging = InBool(kLoggingIn, id);
  m_log.Empty();
  Trigger(kLogOut);
  m_shared->hex = InBool(kHexIn, id);
  CConnectorIn* noZero = GetInput(kNoZeroIn);
  // Without a link the flag is false, so texts are sent with their zero byte.
  m_shared->noZero = noZero && noZero->HasLinks() && noZero->GetBoolean(id);
  const DWORD fresh = NewTriggerId();
  for (int output = kOpenOut; output <= kQueuedOut; ++output) {
    // Nothing has been written yet, so the "written" output stays quiet while the others announce
    // their starting values.
    if (output != kWrittenOut) Trigger(output, fresh);
  }
}

void CInstComPort::Unregister(CInst* component) {
  CInstComPortBase::Unregister(component);
  Close(false);
}

bool CInstComPort::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return (i == kEndCharIn || i == kHexIn || i == kLoggingIn) && in && in->HasLinks();
}

bool CInstComPort::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == kOpenOut) return m_open;
  if (outIndex == kOpeningOut) return m_opening;
  return false;
}

int CInstComPort::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex != kQueuedOut) return 0;
  std::lock_guard lock(m_shared->queueLock);
  return m_shared->queued;
}

CString CInstComPort::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex == kReceivedOut) return m_received;
  if (outIndex == kLogOut) return m_log;
  return CString();
}

wb::IntArray* CInstComPort::R2L_GetIntArray(DWORD, WORD outIndex) {
  if (outIndex != kPortsOut) return nullptr;
  // The result points into the member, so its contents last only until the next refresh.
  m_ports = wb::devices::EnumerateComPorts();
  return &m_ports;
}

void CInstComPort::AppendLog(const CString& line) {
  if (!m_shared->logging) return;
  m_log += line;
  Trigger(kLogOut);
}

void CInstComPort::ClearLog() {
  m_log.Empty();
  Trigger(kLogOut);
}

void CInstComPort::SetOpen(bool open) {
  m_open = open;
  Trigger(kOpenOut);
}

void CInstComPort::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case kOpenIn: {
      const int n = InInt(kPortIn, triggerId);
      if (m_open) {
        // An open port is never switched directly: another number only gives a log line, and the
        // port must be closed first.
        AppendLog(n == m_port ? FormatString("COM%d already open\r\n", n)
                              : FormatString("Close COM%d before opening COM%d\r\n", m_port, n));
      } else {
        Connect(n);
      }
      break;
    }
    case kCloseIn:
      Close(false);
      ClearSendQueue();
      break;
    case kEndCharIn: ReadEndCharacter(triggerId); break;
    case kSendIn:
      // Read again at each send, so a changed end character already applies to the answer to this
      // text.
      ReadEndCharacter(triggerId);
      if (m_open) QueueText(InString(kDataIn, triggerId));
      else AppendLog("Cannot send data as port is not open\r\n");
      break;
    case kHexIn: m_shared->hex = InBool(kHexIn, triggerId); break;
    case kLoggingIn: m_shared->logging = InBool(kLoggingIn, triggerId); break;
    case kClearLogIn: ClearLog(); break;
    case kNoZeroIn: {
      CConnectorIn* in = GetInput(kNoZeroIn);
      m_shared->noZero = in && in->HasLinks() && in->GetBoolean(triggerId);
      break;
    }
    case kRefreshIn:
      m_ports = wb::devices::EnumerateComPorts();
      Trigger(kPortsOut, triggerId);
      break;
    case kClearQueueIn: ClearSendQueue(); break;
    default: break;
  }
}

void CInstComPort::Connect(int port) {
  // One open at a time: m_opening stays set until the result event arrives, even if a Close has
  // made that open out of date.
  if (m_opening) {
    AppendLog(FormatString("Cannot connect to COM%d while connecting to another port\r\n", port));
    return;
  }
  m_opening = true;
  Trigger(kOpeningOut);
  // A port can be held while m_open is false, as after a failed set-up in Configure, which keeps
  // the descriptor. It has to go before the next open.
  if (m_shared->port) Close(false);
  AppendLog(FormatString("Trying to connect to COM%d\r\n", port));
  // Must be read after the Close above, which moves the number on; read earlier, this open would
  // count as out of date from the start.
  const int attempt = m_shared->attempt.load();
  const std::string path = wb::devices::ComPortPath(port);
  std::shared_ptr<Shared> shared = m_shared;
  // The open runs apart so that a device that hangs in open cannot hold the UI thread; its result
  // is judged on the UI thread, where a close meanwhile has moved the attempt number on.
  std::thread([shared, path, port, attempt] {
    // The event is posted whether or not the open succeeds, since its arrival is what clears
    // m_opening. An empty fd tells of failure.
    auto result = std::make_unique<SyncEvent<OpenResult>>(kOpenResult, OpenResult{port, attempt, nullptr});
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal of the process.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios state{};
    // tcgetattr fails on anything that is not a terminal, so a path leading to another kind of
    // file counts as a failed connect.
    if (fd >= 0 && tcgetattr(fd, &state) == 0) result->GetValue().fd = std::make_unique<PortFd>(fd);
    else if (fd >= 0) ::close(fd);
    shared->Post(result.release());
  }).detach();
}

void CInstComPort::Close(bool shortWait) {
  // Comes before the check for a port, because a Close during a running open finds none yet and
  // must still make that open out of date.
  ++m_shared->attempt;
  if (!m_shared->port) {
    AppendLog("Trying to close but No COM port open\r\n");
    return;
  }
  AppendLog(FormatString("Trying to close COM%d\r\n", m_port));
  if (m_worker.Exists()) m_worker.Stop(shortWait ? kComPortShortStopMs : kComPortLongStopMs);
  SetOpen(false);
  std::shared_ptr<PortFd> port = std::move(m_shared->port);
  // A worker that has not stopped yet keeps the port until it returns.
  const bool closed = port.use_count() > 1 || port->CloseNow();
  AppendLog(FormatString(closed ? "COM%d:Closed\r\n" : "COM%d:Failed to close\r\n", m_port));
  // Reset last, as the log lines above still name the port.
  m_port = -1;
}

void CInstComPort::QueueText(const CString& text) {
  {
    std::lock_guard lock(m_shared->queueLock);
    m_shared->queue.push_back(text);
    m_shared->queued += text.GetLength();
  }
  // Sent after the lock is released: a pull made in answer ends in R2L_GetInt, which takes the
  // same non-recursive mutex and would block for good.
  Trigger(kQueuedOut);
}

void CInstComPort::ClearSendQueue() {
  {
    std::lock_guard lock(m_shared->queueLock);
    m_shared->queue.clear();
    m_shared->queued = 0;
  }
  Trigger(kQueuedOut);
}

void CInstComPort::Configure() {
  ClearSendQueue();
  const DWORD id = NewTriggerId();
  termios state{};
  if (!m_shared->port || tcgetattr(m_shared->port->Get(), &state) != 0) {
    AppendLog("Closed before complete");
    m_shared->port.reset();
    SetOpen(false);
    return;
  }
  // Has to precede SetFraming, because cfmakeraw itself sets 8 data bits and turns parity off.
  // CLOCAL then ignores the modem lines, CREAD enables receiving, and the two zeros let a read
  // return at once with what is there.
  cfmakeraw(&state);
  state.c_cflag |= CLOCAL | CREAD;
  state.c_cc[VMIN] = 0;
  state.c_cc[VTIME] = 0;
  const bool framed = SetBaud(state, InInt(kBaudIn, id, m_defaultBaud)) &&
                      SetFraming(state, InInt(kStopBitsIn, id),
                                 InInt(kParityIn, id), InInt(kDataBitsIn, id, 8));
  if (!framed || tcsetattr(m_shared->port->Get(), TCSANOW, &state) != 0) {
    AppendLog("Failed to set configuration for port\r\n");
    SetOpen(false);
    return;
  }
  SetOpen(true);
  ReadEndCharacter(id);
  AppendLog(FormatString("COM%d:Open\r\n", m_port));
  // The worker starts with an empty queue; texts queued since the first clearing are dropped.
  ClearSendQueue();
  // The worker gets its own shares of the port and of Shared and never sees `this`, so it may run
  // on after the component has let go.
  std::shared_ptr<PortFd> port = m_shared->port;
  std::shared_ptr<Shared> shared = m_shared;
  m_worker.Start([port, shared](const wb::CStopSignal& stop) {
    // Local to the worker, so a message still lacking its end character is lost when the port
    // closes.
    CString pending;  // the message being gathered up to the end character
    while (!stop.Requested()) {
      // One byte, waiting at most the read time-out.
      const wb::WaitResult ready = wb::WaitReady(port->Get(), POLLIN, stop, kReadWaitMs);
      if (ready == wb::WaitResult::Stopped) break;
      if (ready == wb::WaitResult::Ready) {
        BYTE byte = 0;
        const ssize_t n = ::read(port->Get(), &byte, 1);
        if (n == 1) {
          const CString text = ByteText(byte, shared->hex);
          const int end = shared->endChar;
          if (end == -1) {
            shared->PostText(kReceived, text);
          } else if (byte == static_cast<BYTE>(end)) {
            shared->PostText(kReceived, pending);
            pending.Empty();
          } else {
            pending += text;
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          // The other end hung up: wait as a read without data would.
          std::this_thread::sleep_for(std::chrono::milliseconds(kReadWaitMs));
        }
      }
      CString message;
      {
        // Held only to take one message: the write may last 60 ms a byte, and QueueText on the UI
        // thread must not wait for it.
        std::unique_lock lock(shared->queueLock);
        if (shared->queue.empty()) continue;
        message = shared->queue.front();
        shared->queue.pop_front();
        shared->queued -= message.GetLength();
      }
      shared->Post(new SyncEventBase(kQueueChanged));
      // Read once per message, so that the conversion, the zero byte and the log line go by the
      // same mode even if it changes meanwhile.
      const bool hex = shared->hex;
      std::vector<BYTE> bytes = wb::network::BytesOfText(message, hex);
      // In text mode "AB" goes out as 41 42 00, while the log line below counts the text alone, 2
      // bytes.
      if (!hex && !shared->noZero) bytes.push_back(0);
      if (WriteAll(port->Get(), bytes, stop)) {
        shared->Post(new SyncEventBase(kWritten));
        if (shared->logging) {
          shared->PostText(kLogLine, hex ? FormatString("Sent %d bytes of hex : \"%s\"\r\n", message.GetLength() / 2,
                                                        message.GetString())
                                         : FormatString("Sent %d bytes : \"%s\"\r\n", message.GetLength(),
                                                        message.GetString()));
        }
      } else if (shared->logging) {
        // The message has already left the queue and is not tried again; kWritten is not posted
        // for it.
        shared->PostText(kLogLine, "Sending data failed\r\n");
      }
    }
  });
}

void CInstComPort::OnSyncEvent(SyncEventBase* event) {
  switch (event->GetTypeCode()) {
    case kOpenResult: {
      OpenResult& result = static_cast<SyncEvent<OpenResult>*>(event)->GetValue();
      // The numbers are equal only if no Close ran since Connect started this open.
      if (result.attempt != m_shared->attempt) {
        // A close came after this open started: its port goes, unused.
        AppendLog(FormatString(result.fd ? "Ignored: connect success COM%d\r\n" : "Ignored: connect failed COM%d\r\n",
                               result.port));
      } else if (!result.fd) {
        AppendLog(FormatString("Connect Failed on COM%d\r\n", result.port));
        SetOpen(false);
      } else {
        m_shared->port = std::shared_ptr<PortFd>(std::move(result.fd));
        m_port = result.port;
        Configure();
      }
      // Cleared after Configure, so a Connect made in answer to its triggers is still refused.
      m_opening = false;
      Trigger(kOpeningOut);
      break;
    }
    case kReceived: {
      m_received = static_cast<SyncEvent<CString>*>(event)->GetValue();
      // An embedding receiver takes the text in place of the output trigger; the log gets its line
      // either way.
      if (m_receiver) m_receiver->OnComPortText(m_received);
      else Trigger(kReceivedOut);
      const bool hex = m_shared->hex;
      const int count = wb::network::ReceivedCount(m_received, hex);
      if (count == 1) {
        AppendLog(FormatString(hex ? "Received 1 byte of hex : \"%s\"\r\n" : "Received 1 byte : \"%s\"\r\n",
                               m_received.GetString()));
      } else {
        AppendLog(FormatString(hex ? "Received %d bytes of hex : \"%s\"\r\n" : "Received %d bytes : \"%s\"\r\n", count,
                               m_received.GetString()));
      }
      break;
    }
    case kLogLine: AppendLog(static_cast<SyncEvent<CString>*>(event)->GetValue()); break;
    case kWritten: Trigger(kWrittenOut); break;
    case kQueueChanged: Trigger(kQueuedOut); break;
    default: break;
  }
}

CInstComPortList::CInstComPortList(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(TypeIds::ComPortList, parent, position) {
  QueueForAfterLoad();
}

void CInstComPortList::AfterLoad() {
  // The list is read before the trigger, since a pull returns the stored numbers without looking
  // again.
  m_ports = wb::devices::EnumerateComPorts();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstComPortList::L2R_TriggerId(DWORD triggerId, WORD) {
  m_ports = wb::devices::EnumerateComPorts();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
