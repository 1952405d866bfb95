/*
 * Drives a USB HID board with short text commands for digital and analogue I/O, signal and status
 * queries, and texts received or sent in chunks. Request methods set a pending flag or phase in
 * the shared fields and then write a command; the reader thread started by Open hands each report
 * to ApplyReply, which clears the flag or moves the phase on. Receiving runs RequestFirstChunk,
 * RequestChunk while more may follow, RequestSender, ConfirmMessage; sending runs BeginSend,
 * SendNumber, SendNextChunk repeatedly, FinishSend. Phase 0 is idle, 1111 finished and a negative
 * phase failed.
 */
#include "components/devices/serial/EmacsysBoard.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "components/devices/DeviceFd.h"
#include "components/devices/NumberedBoards.h"
#include "components/devices/boards/HidDevice.h"

namespace {

constexpr const char* kBoardId = "vid_04d8&pid_fd37&rev_1000";
constexpr unsigned kReaderStopMs = 1000;

// The boards listed by number (UI thread only).
wb::NumberedBoards<EmacsysBoard>& Boards() {
  static wb::NumberedBoards<EmacsysBoard> boards;
  return boards;
}

// Stops at the first non-digit or at size, so the field needs no terminator; no leading digit
// gives 0.
int Digits(const unsigned char* p, size_t size) {
  int value = 0;
  for (size_t i = 0; i < size && p[i] >= '0' && p[i] <= '9'; ++i) value = value * 10 + (p[i] - '0');
  return value;
}

CString TextAt(const unsigned char* data, size_t size, size_t from) {
  if (from >= size) return CString();
  const char* text = reinterpret_cast<const char*>(data + from);
  // strnlen keeps the scan inside the report when no zero byte ends the text.
  return CString(text, static_cast<int>(strnlen(text, size - from)));
}

}  // namespace

namespace wb::emacsys {

// Changes the fields without locking, so the caller must hold the lock that guards them, as the
// reader thread does.
void ApplyReply(const unsigned char* data, size_t size, EmacsysBoard::Fields& f) {
  if (size < 3) return;
  const char kind = static_cast<char>(data[0]), a = static_cast<char>(data[1]), b = static_cast<char>(data[2]);
  if (kind == 'E') {
    // An error reply must also release what its command was waiting for, or Acquire would go on
    // reporting the board as busy.
    if (a == 'B' && b == 'B') f.ioPending = false;
    else if (a == 'K' && b == 'A') f.signalPending = false;
    else if (a == 'K' && b == 'B') f.statusPending = false;
    else if (a == 'K' && (b == 'D' || b == 'M' || b == 'T' || b == 'S')) f.sendPhase = -1;
    else if (a == 'K' && (b == 'C' || b == 'N' || b == 'P')) f.receivePhase = -1;
    return;
  }
  if (kind != 'R') return;
  if (a == 0 && b == 'D') {
    f.sendPhase = 3;
    return;
  }
  if (a == 'B' && b == 'B') {
    // The analogue loop reads up to data[22] at k = 7, hence at least 23 bytes.
    if (size < 23) return;
    // The second byte carries the low eight inputs: data[3] = 0x01 with data[4] = 0x80 sets
    // digital[8] and digital[7].
    for (int k = 0; k < 8; ++k) {
      f.digital[k] = (data[4] >> k) & 1;
      f.digital[8 + k] = (data[3] >> k) & 1;
    }
    // High byte first: 0x03, 0xFF gives 1023.
    for (int k = 0; k < EmacsysBoard::kAnalog; ++k) f.analog[k] = data[7 + 2 * k] << 8 | data[8 + 2 * k];
    f.ioPending = false;
    return;
  }
  if (a != 'K') return;
  switch (b) {
    case 'A':
      if (size >= 6) f.signal = Digits(data + 3, 3);
      f.signalPending = false;
      break;
    case 'B':
      f.registered = size > 3 && data[3] == '1';
      f.stateCode = size > 9 ? Digits(data + 9, size - 9) : 0;
      f.messageWaiting = size > 11 && data[11] == '1';
      f.statusPending = false;
      break;
    case 'N': {
      if (f.receivePhase != 1) break;  // no read was asked for
      CString part = TextAt(data, size, 3);
      // Skips two comma-terminated fields before the text: in "0,40,Hello" the commas are at 1 and
      // 4, leaving "Hello". Later commas belong to the text.
      const int first = part.Find(',');
      const int second = first < 0 ? -1 : part.Find(',', first + 1);
      if (second >= 0) part = part.Mid(second + 1);
      part = part.Left(40);
      f.receivedText += part;
      // A full chunk means more may follow, up to chunk index 3 (4 * 40 = 160 characters). A text
      // of 80 characters therefore takes three reads, the last one empty.
      if (part.GetLength() == 40 && f.receiveChunk != 3) {
        ++f.receiveChunk;
        f.receivePhase = 2;
      } else {
        f.receivePhase = 3;
      }
      break;
    }
    case 'P':
      if (f.receivePhase != 4) break;
      f.senderNumber = TextAt(data, size, 3);
      f.receivePhase = 1111;
      break;
    case 'C':
      f.messageWaiting = false;
      f.receivePhase = 0;
      break;
    case 'D': f.sendPhase = 3; break;
    case 'T': f.sendPhase = 5; break;
    case 'M':
      // The count gives the offset of the next SendNextChunk, so it advances only once the board
      // has answered the current chunk.
      ++f.sendChunk;
      f.sendPhase = 5;
      break;
    case 'S': f.sendPhase = 1111; break;
    default: break;
  }
}

}  // namespace wb::emacsys

// Held by shared_ptr because the reader thread keeps its own reference and may outlive the board
// object. The lock guards fields; open and readFailed are atomic and read without it.
struct EmacsysBoard::Shared {
  std::mutex lock;
  Fields fields;
  std::shared_ptr<wb::devices::CDeviceFd> fd;  // UI thread
  bool hidraw = false;
  std::atomic<bool> open{false}, readFailed{false};
};

EmacsysBoard::EmacsysBoard() : m_shared(std::make_shared<Shared>()) {}

EmacsysBoard::~EmacsysBoard() {
  Leave();
  Close();
}

bool EmacsysBoard::IsOpen() const { return m_shared->open; }
bool EmacsysBoard::ReadFailed() const { return m_shared->readFailed; }

EmacsysBoard::Fields EmacsysBoard::Snapshot() const {
  std::lock_guard guard(m_shared->lock);
  return m_shared->fields;
}

// Runs the callback with the lock held. The mutex is not recursive, so the callback must not call
// Change, Snapshot or Acquire; IsOpen and ReadFailed take no lock and may be used.
void EmacsysBoard::Change(const std::function<void(Fields&)>& change) {
  std::lock_guard guard(m_shared->lock);
  change(m_shared->fields);
}

// Takes the first device with the board's id; if that one cannot be opened, the search ends. "S"
// is sent on every successful call, also when the board was already open.
bool EmacsysBoard::Open() {
  if (!IsOpen()) {
    for (const auto& entry : wb::devices::EnumerateHidDevices()) {
      if (entry.hardwareId.Find(kBoardId) < 0) continue;
      const int fd = wb::devices::OpenDeviceNode(entry.path);
      if (fd < 0) break;
      m_shared->fd = std::make_shared<wb::devices::CDeviceFd>(fd);
      m_shared->hidraw = wb::devices::IsHidrawNode(entry.path);
      m_shared->readFailed = false;
      m_shared->open = true;
      break;
    }
    if (!IsOpen()) return false;
    std::shared_ptr<Shared> shared = m_shared;
    std::shared_ptr<wb::devices::CDeviceFd> fd = m_shared->fd;
    m_reader.Start([shared, fd](const wb::CStopSignal& stop) {
      std::vector<unsigned char> gathered, report;
      while (!stop.Requested()) {
        const wb::WaitResult ready = wb::WaitReady(fd->Get(), POLLIN, stop, -1);
        if (ready == wb::WaitResult::Stopped) break;
        const auto read = ready == wb::WaitResult::Ready ? wb::devices::ReadReport(fd->Get(), shared->hidraw, gathered, report)
                                                         : wb::devices::ReportRead::Failed;
        if (read == wb::devices::ReportRead::Failed) {
          // The thread only raises the flag: open stays true until Close runs, which SendIo does
          // when it finds the flag set.
          shared->readFailed = true;
          break;
        }
        if (read == wb::devices::ReportRead::Report) {
          std::lock_guard guard(shared->lock);
          wb::emacsys::ApplyReply(report.data(), report.size(), shared->fields);
        }
      }
    });
  }
  Send("S");
  return IsOpen();
}

void EmacsysBoard::Close() {
  // The reader is stopped before its descriptor is released and the fields are reset. The last
  // digital and analogue readings survive; phases, pending flags and the rest return to their
  // defaults.
  m_reader.Stop(kReaderStopMs);
  m_shared->fd.reset();
  m_shared->open = false;
  m_shared->readFailed = false;
  Change([](Fields& f) {
    Fields reset;
    std::copy(std::begin(f.digital), std::end(f.digital), reset.digital);
    std::copy(std::begin(f.analog), std::end(f.analog), reset.analog);
    f = reset;
  });
}

bool EmacsysBoard::Send(const CString& command) {
  if (!IsOpen() || !m_shared->fd) return false;
  return wb::devices::WriteReport(m_shared->fd->Get(), reinterpret_cast<const unsigned char*>(command.GetString()),
                                  static_cast<size_t>(command.GetLength()));
}

// Succeeds only on an idle open board, and for types from kSignal up only when it is registered.
// Refused calls by the last owner are counted, not timed: the 11th drops a stuck I/O or signal
// request, the 6th a status request, the 101st fails a running phase. That call still returns
// false, and a negative phase stays busy until it is set back to 0.
bool EmacsysBoard::Acquire(int type) {
  const bool open = IsOpen();
  std::lock_guard guard(m_shared->lock);
  Fields& f = m_shared->fields;
  const bool busy = !open || f.sendPhase != 0 || f.receivePhase != 0 || f.ioPending || f.statusPending ||
                    f.signalPending || (type >= kSignal && !f.registered);
  if (!busy) {
    f.timeouts = 0;
    f.owner = type;
    return true;
  }
  if (open && type == f.owner) {
    ++f.timeouts;
    if (f.sendPhase == 0 && f.receivePhase == 0) {
      if (f.ioPending && f.timeouts > 10) f.ioPending = false;
      else if (f.statusPending && f.timeouts > 5) f.statusPending = false;
      else if (f.signalPending && f.timeouts > 10) f.signalPending = false;
    } else if (f.timeouts > 100) {
      if (f.sendPhase > 0) f.sendPhase = -2;
      if (f.receivePhase > 0) f.receivePhase = -1;
    }
  }
  return false;
}

void EmacsysBoard::SendIo(unsigned bits) {
  if (ReadFailed()) Close();
  if (!Acquire(kIo)) return;
  // Set before sending, since the reply arrives on the reader thread and could otherwise clear the
  // flag before it was raised.
  Change([](Fields& f) { f.ioPending = true; });
  const char command[4] = {'B', 'B', static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF)};
  // The explicit length keeps zero bytes: bits 0x0100 sends 'B', 'B', 0, 1.
  Send(CString(command, 4));
}

void EmacsysBoard::RequestSignal() {
  bool registered = false;
  Change([&](Fields& f) { registered = f.registered; });
  if (!IsOpen() && !registered) return;
  Change([](Fields& f) { f.signalPending = true; });
  Send("KA");
}

void EmacsysBoard::RequestStatus() {
  if (!IsOpen()) return;
  Change([](Fields& f) { f.statusPending = true; });
  Send("KB");
}

void EmacsysBoard::RequestFirstChunk() {
  bool busy = false;
  Change([&](Fields& f) {
    // A receive in progress is left alone; a failed one (negative phase) may start over.
    busy = f.receivePhase > 0;
    if (busy) return;
    f.receivedText.Empty();
    f.senderNumber.Empty();  // an error entry must not carry the last message's sender
    f.receiveChunk = 0;
    f.receivePhase = IsOpen() ? 1 : -1;
  });
  if (!busy) Send("KN0,40,");
}

void EmacsysBoard::RequestChunk() {
  int chunk = 0;
  Change([&](Fields& f) {
    // Chunk 2 asks for "KN80,40,"; the cap keeps the offset at 120 or below. Phase 1 is needed for
    // ApplyReply to accept the answer.
    chunk = std::min(f.receiveChunk, 3);
    f.receivePhase = IsOpen() ? 1 : -1;
  });
  Send(FormatString("KN%d,40,", 40 * chunk));
}

void EmacsysBoard::RequestSender() {
  Change([&](Fields& f) { f.receivePhase = IsOpen() ? 4 : -1; });
  Send("KP");
}

// Leaves the phase alone; the 'C' reply clears messageWaiting and returns receivePhase to 0.
void EmacsysBoard::ConfirmMessage() {
  const char command[3] = {'K', 'C', '1'};
  Send(CString(command, 3));
}

void EmacsysBoard::BeginSend() {
  Change([&](Fields& f) { f.sendPhase = IsOpen() ? 2 : -1; });
  Send("KD");
}

// Keeps the whole text for SendNextChunk. A closed board or an empty number fails the send at
// once, with nothing written.
void EmacsysBoard::SendNumber(const CString& text, const CString& number) {
  const bool send = IsOpen() && !number.IsEmpty();
  Change([&](Fields& f) {
    f.sendChunk = 0;
    f.remainder = text;
    f.sendPhase = send ? 4 : -1;
  });
  if (send) Send("KT" + number + CString('\0'));
}

// For 120 characters the calls announce offset and length 0,50, then 50,50, then 100,21, the last
// counting the zero byte. A text of exactly 100 needs a third call with an empty chunk and length
// 1 to announce that byte. Text beyond 160 characters is cut on the first call.
void EmacsysBoard::SendNextChunk() {
  CString chunk;
  int offset = 0, length = 0;
  const bool open = IsOpen();
  Change([&](Fields& f) {
    if (!open) {
      f.sendPhase = -1;
      return;
    }
    const CString remainder = f.remainder.Left(160);
    chunk = remainder.Left(50);
    offset = 50 * f.sendChunk;
    if (remainder.GetLength() >= 50) {
      length = chunk.GetLength();
      f.remainder = remainder.Mid(50);
    } else {
      length = chunk.GetLength() + 1;  // the zero byte after the characters
      f.remainder.Empty();
    }
    f.sendPhase = 6;
  });
  if (open) Send(FormatString("KM%d,%d,", offset, length) + chunk);
}

void EmacsysBoard::FinishSend() {
  Change([&](Fields& f) { f.sendPhase = IsOpen() ? 9999 : -1; });
  Send("KS");
}

// Join, Leave and Find use the unlocked board list, so they belong on the UI thread.
void EmacsysBoard::Join() { Boards().Join(this, m_number); }

void EmacsysBoard::Leave() { Boards().Leave(m_number); }

EmacsysBoard* EmacsysBoard::Find(int n) { return Boards().Find(n); }
