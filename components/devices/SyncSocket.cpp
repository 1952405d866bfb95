/*
 * Carries what a socket's worker threads learn to a component by posting sync events to its owner
 * record. SetOwner builds the sink and hands it to the base class, whose threads then share it.
 * The presence of a sink also decides whether a client connects on a thread or at once.
 */
#include "components/devices/SyncSocket.h"

#include <algorithm>
#include <atomic>

#include "model/InstSync.h"

// Posts to the component through its owner record, on which it keeps a reference: a thread
// that outlives its stop posts events that the drain drops.
class CSyncSocket::Sink : public ISocketSink {
 public:
  Sink(CSyncOwner* owner, CSyncSocket* socket) : m_owner(owner->AddRef()), m_socket(socket) {}
  ~Sink() override { m_owner->Release(); }

  void OnConnecting() override { Post(new SyncEvent<CString>(kTrying, CString("Trying to connect..."))); }
  void OnConnected(bool connected) override {
    if (connected)
      Post(new SyncEventBase(kConnected));
    else
      Post(new SyncEvent<CString>(kStatus, CString("Could not connect to server")));
  }
  void OnData(const BYTE* bytes, int count, bool prefixed) override {
    if (prefixed) {  // the sender's record goes
      // The record is not part of the text: a count of 20 leaves 4 bytes, and a count of 16 or
      // less leaves nothing to post.
      count = std::min(count, kReceiveSize + kPrefixSize) - kPrefixSize;
      bytes += kPrefixSize;
    }
    if (count <= 0) return;
    CString text = hex.load() ? HexText(bytes, count) : CString(reinterpret_cast<const char*>(bytes), count);
    if (!text.IsEmpty()) Post(new SyncEvent<CString>(kReceived, std::move(text)));
  }
  void OnSocketEvent(int code, const sockaddr_in*, bool server) override {
    Post(new SyncEvent<CString>(kStatus, StatusText(code, server)));
    // The socket pointer is only passed on as a payload; the sink itself never reaches through it.
    Post(new SyncEvent<EventData>(kSocketEvent, EventData{code, m_socket}));
  }

  // Atomic because SetHex may change it while the watch thread is turning a message into text.
  std::atomic<bool> hex{false};

 private:
  void Post(SyncEventBase* event) { m_owner->Post(event); }
  CSyncOwner* m_owner;
  CSyncSocket* m_socket;
};

CSyncSocket::CSyncSocket() = default;

CSyncSocket::~CSyncSocket() { CloseSocket(); }

void CSyncSocket::SetOwner(CInstSync* owner) {
  const bool hex = IsHex();
  m_syncSink = owner ? std::make_shared<Sink>(owner->GetSyncOwner(), this) : nullptr;
  // A new sink starts without the flag, so the setting made earlier is carried over before any
  // thread can see the sink.
  if (m_syncSink) m_syncSink->hex = hex;
  SetSink(m_syncSink);
}

void CSyncSocket::SetHex(bool hex) {
  m_hex = hex;
  if (m_syncSink) m_syncSink->hex = hex;
}

bool CSyncSocket::BeginConnect() { return m_syncSink ? StartConnectThread() : ConnectNow(); }

bool CSyncSocket::IsHex() const { return m_hex; }

CString CSyncSocket::StatusText(int code, bool server) {
  switch (code) {
    case Accepted: return "Client connection established";
    case AcceptFailed: return "Failed to connect";
    case Dropped: return server ? "Client connection terminated" : "Connection with server terminated";
    case TooSmall: return "Message too small";
    default: return CString();
  }
}

CString CSyncSocket::HexText(const BYTE* bytes, int count) {
  static const char kDigits[] = "0123456789ABCDEF";
  CString text;
  text.str().reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    // High half first: the byte 0x3F gives "3F".
    text.AppendChar(kDigits[bytes[i] >> 4]);
    text.AppendChar(kDigits[bytes[i] & 15]);
  }
  return text;
}
