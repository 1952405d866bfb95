/*
 * Receives telemetry datagrams on a loopback UDP socket in a poll thread and publishes the rows as
 * text. The thread touches no member of the component; it posts Reports through the sync owner,
 * and OnSyncEvent turns them into m_text, the connected state and triggers. Start and Stop each
 * raise m_generation, so reports from an earlier thread no longer match and are dropped.
 * FormatDatagram checks and formats one datagram and keeps no state.
 */
#include "components/devices/InstRacing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "components/devices/DeviceSettings.h"
#include "model/Connector.h"

namespace {

// Sync event type codes; both carry a Report.
enum Code { kRow = 2, kGone = 3 };
constexpr unsigned kDefaultPort = 9120;
constexpr int kRowWaitMs = 16;
constexpr auto kFirstRowWait = std::chrono::seconds(1);
constexpr auto kSilenceLimit = std::chrono::seconds(30);
constexpr unsigned kShortStopMs = 100, kLongStopMs = 3000;
// A row's text or the end of the thread, with the number of the start that made the thread.
struct Report {
  int generation;
  CString text;
};
// A variable header is three 4-byte numbers and the name: 12 + 32 = 44.
constexpr size_t kHeaderBytes = 20, kVariableBytes = 44, kNameBytes = 32;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. Each byte
// is widened before its shift, which keeps a high p[3] out of a signed int's sign bit.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

size_t ElementSize(uint32_t type) {
  switch (type) {
    case 0:
    case 1: return 1;
    case 2:
    case 3:
    case 4: return 4;
    case 5: return 8;
    // Zero marks an unknown type, for which FormatDatagram rejects the whole datagram.
    default: return 0;
  }
}

}  // namespace

namespace wb::racing {

// `text` is written only on success, but `rowLength` and `status` may already be set when this
// returns false, so use them only after true.
bool FormatDatagram(const unsigned char* data, size_t size, CString& text, unsigned& rowLength, unsigned& status) {
  if (size < kHeaderBytes || std::memcmp(data, "WBRT", 4) != 0 || U32(data + 4) != 1) return false;
  status = U32(data + 8);
  // 64 bits wide, so that a huge count times 44 cannot wrap round and pass the size check. Two
  // variables and a 12-byte row need exactly 20 + 88 + 12 = 120 bytes. That check also keeps the
  // header reads below inside the datagram.
  const uint64_t count = U32(data + 12), length = U32(data + 16);
  if (size != kHeaderBytes + count * kVariableBytes + length) return false;
  rowLength = static_cast<unsigned>(length);
  const unsigned char* row = data + kHeaderBytes + count * kVariableBytes;
  CString out = "{\r\n";
  for (uint64_t v = 0; v < count; ++v) {
    const unsigned char* header = data + kHeaderBytes + v * kVariableBytes;
    const uint32_t type = U32(header), offset = U32(header + 4), elements = U32(header + 8);
    const size_t each = ElementSize(type);
    // Offset and count are signed on the wire, so values with the top bit set are refused. Three
    // doubles at offset 8 end at 8 + 24 = 32 and need a row of at least 32 bytes.
    if (each == 0 || static_cast<int32_t>(offset) < 0 || static_cast<int32_t>(elements) < 0 ||
        uint64_t(offset) + uint64_t(elements) * each > length) {
      return false;
    }
    const char* name = reinterpret_cast<const char*>(header + 12);
    // A name may fill all 32 bytes without a closing zero, hence the bounded length.
    out += "\"" + CString(name, static_cast<int>(strnlen(name, kNameBytes))) + "\"=>";
    const unsigned char* at = row + offset;
    // For text the count is the room for characters, not a number of values, so it prints once. A
    // count of 0 in another type prints nothing after the arrow.
    const uint32_t shown = type == 0 ? 1 : elements;
    if (shown > 1) out += "[";
    for (uint32_t e = 0; e < shown; ++e) {
      if (e) out += ", ";
      const unsigned char* p = at + e * each;
      switch (type) {
        case 0: {
          const char* chars = reinterpret_cast<const char*>(at);
          out += CString(chars, static_cast<int>(strnlen(chars, elements)));
          break;
        }
        case 1: out.AppendFormat("%d", p[0]); break;
        case 2: out.AppendFormat("%d", static_cast<int32_t>(U32(p))); break;
        case 3: out.AppendFormat("0x%08x", U32(p)); break;
        case 4: {
          float f;
          std::memcpy(&f, p, 4);
          out.AppendFormat("%0.2f", static_cast<double>(f));
          break;
        }
        default: {
          double d;
          std::memcpy(&d, p, 8);
          out.AppendFormat("%0.2f", d);
          break;
        }
      }
    }
    if (shown > 1) out += "]";
    if (v + 1 < count) out += ",\r\n";
  }
  text = out + "\r\n}\r\n";
  return true;
}

}  // namespace wb::racing

CInstRacing::CInstRacing(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstSync(TypeIds::Racing, parent, position) {}

CInstRacing::~CInstRacing() { m_poll.Stop(kShortStopMs); }

void CInstRacing::Unregister(CInst*) { Stop(kLongStopMs); }

bool CInstRacing::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 0 && m_connected; }

CString CInstRacing::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 1 ? m_text : CString(); }

void CInstRacing::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  CConnectorIn* in = GetInput(0);
  const bool run = in && in->GetBoolean(triggerId);
  // m_connected stays false until the first row, so the thread itself is asked too; otherwise a
  // repeated true would start a second one while the first still waits.
  if (m_connected && !run) Stop(kLongStopMs);
  else if (!m_connected && run && (!m_poll.Exists() || m_poll.Finished())) Start();
}

void CInstRacing::Start() {
  const unsigned port = wb::devices::SettingDword("Racing Telemetry Port", kDefaultPort);
  // This reference belongs to the thread, which releases it as its last act, so the owner record
  // is still there for its final Post.
  CSyncOwner* owner = GetSyncOwner()->AddRef();
  const int generation = ++m_generation;
  m_poll.Start([owner, port, generation](const wb::CStopSignal& stop) {
    using Clock = std::chrono::steady_clock;
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A setting such as 70000 would be cut to 4464 by the cast above, so it is refused here. Any
    // failure skips the loop and is reported as gone.
    bool gone = sock < 0 || port > 0xFFFF || bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    const auto start = Clock::now();
    auto last = start;
    bool anyRow = false;
    unsigned bufferLength = 0;
    bool buffer = false;
    CString text;
    // Larger than the biggest UDP payload, so recv never cuts a datagram short.
    std::vector<unsigned char> datagram(65536);
    while (!gone && !stop.Requested()) {
      const wb::WaitResult ready = wb::WaitReady(sock, POLLIN, stop, kRowWaitMs);
      if (ready == wb::WaitResult::Stopped) break;
      bool row = false;
      if (ready == wb::WaitResult::Ready) {
        const ssize_t n = recv(sock, datagram.data(), datagram.size(), 0);
        CString formatted;
        unsigned length = 0, status = 0;
        if (n > 0 && wb::racing::FormatDatagram(datagram.data(), static_cast<size_t>(n), formatted, length, status)) {
          if (status == 0) {
            gone = true;
            break;
          }
          row = true;
          anyRow = true;
          last = Clock::now();
          // A new row length first takes a buffer of that length; that row is not formatted.
          if (buffer && length == bufferLength) text = formatted;
          buffer = true;
          bufferLength = length;
          owner->Post(new SyncEvent<Report>(kRow, Report{generation, text}));
        }
      }
      if (!row) {
        const auto now = Clock::now();
        // Only a valid row moves `last`, so malformed datagrams count as silence too. Before the
        // first row the limit is one second from the start.
        if ((!anyRow && now - start >= kFirstRowWait) || now - last >= kSilenceLimit) gone = true;
      }
    }
    if (sock >= 0) close(sock);
    // Posted only when the thread ends of its own accord; a requested stop is handled by Stop
    // itself.
    if (gone) owner->Post(new SyncEvent<Report>(kGone, Report{generation, CString()}));
    owner->Release();
  });
}

void CInstRacing::Stop(unsigned waitMs) {
  m_poll.Stop(waitMs);
  // Reports already queued now carry an old number, so none can raise the connected state again.
  ++m_generation;
  if (m_connected) {
    m_connected = false;
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  }
}

void CInstRacing::OnSyncEvent(SyncEventBase* event) {
  const Report& report = static_cast<SyncEvent<Report>*>(event)->GetValue();
  // What a stopped thread posted before it ended is of no account any more.
  if (report.generation != m_generation || !m_poll.Exists()) return;
  if (event->GetTypeCode() == kGone) {
    // The thread posts this just before it ends, so the short wait is enough.
    Stop(kShortStopMs);
    return;
  }
  if (event->GetTypeCode() != kRow) return;
  // The first row since the start raises output 0 before the text output fires.
  if (!m_connected) {
    m_connected = true;
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  }
  m_text = report.text;
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}
