/*
 * Drives a sensor and I/O board over USB HID or a Bluetooth serial port, turning received hex text
 * into output triggers and input changes into queued messages. The connect input makes
 * ConnectBoard choose the transport, and m_mode then steers queueing, reading and open checks to
 * CInstHID or to the private port. ParseBoardData stores the received values before it fires the
 * outputs that read them. Tick completes Bluetooth connections and paces their sends, while OnPoll
 * detects silent boards and repeats unanswered requests. An old link has to be shut before a new
 * one is chosen, because shutting it depends on the old m_mode.
 */
#include "components/devices/boards/InstKestrix.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "components/devices/NumberedBoards.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/SchematicStyleIds.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "platform/MessageBox.h"

namespace wb::kestrix {

CString ToHex2(int value) { return FormatString("%02X", value & 0xFF); }
// Gives four digits only for values up to 0xFFFF, and a larger one would widen the record. The
// callers here clamp first, so the largest S value, 999, becomes "03E7".
CString ToHex4(int value) { return FormatString("%04X", static_cast<unsigned>(value)); }

// Each character becomes two hex digits, so "#V" turns into "2356".
CString TextToHex(const CString& text) {
  CString hex;
  for (int i = 0; i < text.GetLength(); ++i) hex += ToHex2(static_cast<unsigned char>(text[i]));
  return hex;
}

// The count is in bytes, so a reader of hex text has to take twice as many digits: kind 10 has 6
// bytes, which is 12 digits.
int PayloadLength(int kind) {
  static constexpr int kLengths[] = {0, 0, 2, 0, 4, 4, 0, 3, 1, 2, 6, 4, 2, 0};
  return kind >= 0 && kind < 14 ? kLengths[kind] : 0;
}

namespace {
constexpr float kBadgeWidth = 5.5f, kBadgeHeight = 2.0f;
constexpr unsigned kBadgeFontRole = 13;

// Guards both the pointer and the string it points to, since BindLastBoardSetting can redirect the
// pointer while another thread reads or writes the name.
std::mutex g_lastBoardLock;
CString g_lastBoardOwn;
CString* g_lastBoard = &g_lastBoardOwn;

void RememberBoard(const CString& name) {
  std::lock_guard<std::mutex> lock(g_lastBoardLock);
  *g_lastBoard = name;
}
}  // namespace

void DrawClickBadge(CInst& component, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  const CPrimitiveSymbol* symbol = component.GetSymbol();
  if (!g || !symbol) return;
  const float z = zoom;
  // The badge sits on the bottom edge of the body. Coordinates are scaled by the zoom here,
  // whereas IsOnClickBadge tests unscaled ones, so a change of the badge's place or size must
  // reach both.
  const float x = position.X * z, y = (position.Y + symbol->GetBody().Height - kBadgeHeight) * z;
  const float w = kBadgeWidth * z, h = kBadgeHeight * z;
  // Rounded at the bottom left (a small arc) and the top right (a large one).
  Gdiplus::GraphicsPath path;
  path.AddArc(x, y + h - z, z, z, 90, 90);
  path.AddLine(x, y + h - z / 2, x, y);
  path.AddArc(x + w - 3 * z, y, 3 * z, 3 * z, -90, 90);
  path.AddLine(x + w, y + 1.5f * z, x + w, y + h);
  path.CloseFigure();
  Gdiplus::SolidBrush fill(GetSchematicStyle(StyleIds::ColorPrimitiveErrorBadgeBackground).GetColour());
  g->FillPath(&fill, &path);
  Gdiplus::Pen pen(GetSchematicStyle(StyleIds::ColorPrimitiveErrorBadgeBorder).GetColour(), 0.2f * z);
  g->DrawPath(&pen, &path);
  CSmoothingOnScope smoothing(g, false);
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(kBadgeFontRole, 1.1f * z));
  DrawTextInRect(g, Gdiplus::RectF(x + 0.75f * z, y + 0.375f * z, w, h), "! Click", font.get(),
                 GetSchematicStyle(StyleIds::ColorPrimitiveErrorBadgeText).GetColour(), Gdiplus::StringAlignmentNear,
                 Gdiplus::StringAlignmentNear, true);
}

// Takes a point relative to the component, in unzoomed units. With a body height of 20 the badge
// covers x from 0 to 5.5 and y from 18 to 20, edges included.
bool IsOnClickBadge(CInst& component, Gdiplus::PointF point) {
  const CPrimitiveSymbol* symbol = component.GetSymbol();
  if (!symbol) return false;
  const float height = symbol->GetBody().Height;
  return point.X >= 0 && point.X <= kBadgeWidth && point.Y >= height - kBadgeHeight && point.Y <= height;
}

void CClickBadge::DrawWithOutline(CInst& component, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  DrawClickBadge(component, g, position, zoom);
  // The qualified name bypasses virtual dispatch. A plain call would return to the component's own
  // DrawErrorOutline, which calls this method, and recurse without end.
  component.CInst::DrawErrorOutline(g, position, zoom);
}

CMousePositionInfo* CClickBadge::ItemAt(CInst& component, Gdiplus::PointF point, bool shown) {
  if (!shown || !IsOnClickBadge(component, point)) return nullptr;
  m_item.m_cursor = -1;
  // The result points to the badge's own member, so it is valid only as long as the badge lives
  // and the caller must not delete it.
  return &m_item;
}

void RedrawBadge(CInst& component) {
  CSynth* synth = component.GetSynth();
  if (synth && component.GetParent() && SessionOf(*synth).GetCurrentModule() == component.GetParent())
    RedrawsOf(*synth).RedrawImmediately(&component, nullptr);
}

// Keeps the raw pointer and writes later names straight through it, so the member has to outlive
// every use of the name. A null pointer leaves the current binding in place.
void BindLastBoardSetting(CString* member) {
  if (!member) return;
  std::lock_guard<std::mutex> lock(g_lastBoardLock);
  g_lastBoard = member;
}

CString LastBoardName() {
  std::lock_guard<std::mutex> lock(g_lastBoardLock);
  return *g_lastBoard;
}

}  // namespace wb::kestrix

using wb::kestrix::PayloadLength;
using wb::kestrix::RedrawBadge;
using wb::kestrix::RememberBoard;
using wb::kestrix::SocketId;
using wb::kestrix::TextToHex;
using wb::kestrix::ToHex2;
using wb::kestrix::ToHex4;

namespace {
// Counted in polls. The idle limits are compared with ">", so a USB board is given up on the 51st
// poll in a row without a new report.
constexpr int kUsbIdleLimit = 50, kBluetoothIdleLimit = 200, kLResendPolls = 350;
// The board answers "#V" and "#H" once, in a report after the request, and only the latest report
// is read at each poll: when the polls lag behind the reports (a busy machine) an answer can be
// passed over. Until it has come the question is asked again after this many polls.
constexpr int kAskAgainPolls = 25;

// The connected boards by number (UI thread only).
wb::NumberedBoards<CInstKestrix>& KestrixBoards() {
  static wb::NumberedBoards<CInstKestrix> boards;
  return boards;
}

// Returns -1 when fewer than two digits remain at the position, which the parser uses to notice a
// record that ends early.
int HexByte(const CString& hex, int at) {
  if (at + 2 > hex.GetLength()) return -1;
  return static_cast<int>(std::strtol(hex.Mid(at, 2).GetString(), nullptr, 16));
}

}  // namespace

CInstKestrix::CInstKestrix(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstHID(TypeIds::Kestrix, parent, position) {
  // The port is owned by this component and has no parent module. Its received text comes back
  // through OnComPortText because this object is set as its receiver.
  m_serial = std::make_unique<CInstComPort>(TypeIds::ComPort, nullptr, Gdiplus::PointF{0, 0});
  m_serial->SetDefaultBaudRate(115200);
  m_serial->SetHex(true);
  m_serial->SetSendWithoutZero(true);
  m_serial->SetReceiver(this);
  m_serial->ReadLoggingFlag();
}

CInstKestrix::~CInstKestrix() {
  Leave();
  // m_btBuffer is declared after m_serial and so is destroyed before it. Detaching the receiver
  // first keeps the port from delivering text to a buffer that is already gone.
  m_serial->SetReceiver(nullptr);
}

CInstKestrix* CInstKestrix::Find(int number) { return KestrixBoards().Find(number); }

void CInstKestrix::OnMouse(CGuiMouseEvent* event) {
  if (event && event->m_kind == CGuiMouseEvent::LeftDown && m_notResponding) AfxMessageBox(11225, MB_OK);
}

void CInstKestrix::DrawErrorOutline(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  m_badge.DrawWithOutline(*this, g, position, zoom);
}

CMousePositionInfo* CInstKestrix::GetItemAt(Gdiplus::PointF point) { return m_badge.ItemAt(*this, point, m_notResponding); }

void CInstKestrix::OnLinksChanged(int inIndex) {
  // The fresh trigger id matters for the S inputs: L2R_TriggerId skips an S group whose id equals
  // the last one sent, so a reused id could suppress the newly linked value.
  if (inIndex >= kFirstLIn && IsInputLinked(inIndex)) L2R_TriggerId(NewTriggerId(), static_cast<WORD>(inIndex));
}

void CInstKestrix::AdaptOutputTypes(int outputIndex) {
  CInstHID::AdaptOutputTypes(outputIndex);
  m_typesAdapted = true;
}

void CInstKestrix::Join() { KestrixBoards().Join(this, m_number); }

void CInstKestrix::Leave() { KestrixBoards().Leave(m_number); }

void CInstKestrix::Unregister(CInst* component) {
  CInstHID::Unregister(component);
  m_serial->Close(false);
  Leave();
}

bool CInstKestrix::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i >= kFirstLIn && in && in->HasLinks();
}

bool CInstKestrix::IsDeviceOpen() { return m_mode == 0 ? m_device.IsOpen() : m_serial->IsOpen(); }

bool CInstKestrix::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == kConnectedOut) return m_connected;
  if (outIndex >= kFirstBOut && outIndex < kFirstBOut + 4) return m_b[outIndex - kFirstBOut];
  if (outIndex >= kFirstDOut && outIndex < kFirstDOut + 4) return m_d[outIndex - kFirstDOut];
  return false;
}

int CInstKestrix::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == kStatusOut) return m_number ? SocketId(5, m_number) : 0;
  if (outIndex >= kFirstAOut && outIndex < kFirstAOut + 5) return m_a[outIndex - kFirstAOut];
  if (outIndex >= kFirstSocketOut && outIndex < kFirstSocketOut + 4) {
    // The id holds the socket in the top byte and the board number below it: socket 2 of board 3
    // gives 2 * 16777216 + 3 = 33554435. A board without a number gives 0.
    return m_number ? SocketId(outIndex - kFirstSocketOut + 1, m_number) : 0;
  }
  return 0;
}

CString CInstKestrix::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex != kStatusOut) return CString();
  if (m_connected) {
    if (m_mode == 1) return "Bluetooth Acquired (no other version info available when using Bluetooth)";
    return m_name + FormatString(", version %d.%d rev %d, %d sprocklets supported, extid %d", m_major, m_minor,
                                 m_revision, m_supported, m_number ? SocketId(5, m_number) : 0);
  }
  return m_mode == 1 && m_serial->IsOpening() ? "Bluetooth connecting..." : "";
}

bool CInstKestrix::QueueMessage(const CString& text) {
  if (m_mode == 0) return CInstHID::QueueMessage(text);
  // "2345" is "#E" in hex, the end mark that GetReceivedData also looks for. True means only that
  // the message is queued; Tick hands the port one message every fourth tick.
  m_btQueue.push_back(text + "2345");
  return true;
}

// Drops each whole message that contains the text anywhere, not just those that start with it.
// This lets "2353" remove an S group although the group begins with a P record.
void CInstKestrix::RemoveQueuedMessages(const CString& text) {
  if (m_mode == 0) {
    CInstHID::RemoveQueuedMessages(text);
    return;
  }
  m_btQueue.erase(std::remove_if(m_btQueue.begin(), m_btQueue.end(),
                                 [&](const CString& q) { return q.Find(text.GetString()) >= 0; }),
                  m_btQueue.end());
}

CString CInstKestrix::GetReceivedData() {
  if (m_mode == 0) return CInstHID::GetReceivedData();
  const int n = m_btBuffer.GetLength();
  // Text arrives in arbitrary chunks, so nothing is returned until the buffer ends with the end
  // mark. If several messages have piled up they are returned together, and the parser passes over
  // the marks between them as records with an unknown letter.
  if (n < 4 || m_btBuffer.Mid(n - 4) != "2345") return CString();
  const CString message = m_btBuffer.Left(n - 4);
  m_btBuffer.Empty();
  return message;
}

void CInstKestrix::OnComPortText(const CString& text) {
  m_btBuffer += text;
  // Serves as the sign of life over Bluetooth: OnPoll compares this count with the last one it
  // saw, as it does with the read count over USB.
  ++m_btChunks;
}

void CInstKestrix::AddModuleAnnouncement(const CString& text) {
  // A text already contained in the pending announcements is not added again. The pending text is
  // emptied once queued, so the same announcement can be made again later.
  if (m_setup.Find(text.GetString()) < 0) m_setup += text;
}

bool CInstKestrix::ClaimI2cSocket(int socket, int group) {
  if (socket < 1 || socket > 4) return false;
  // Sockets pair up as 1 with 2 and 3 with 4, and this is the zero-based index of the partner:
  // socket 3 gives 4 - 1 = 3, socket 4 gives 3 - 1 = 2. While the partner is claimed, a claim
  // succeeds only if both groups are nonzero; group 0 refuses to share.
  const int other = (socket == 1 || socket == 3 ? socket + 1 : socket - 1) - 1;
  if (m_i2c[other] && (m_i2cGroup[other] == 0 || group == 0)) return false;
  m_i2c[socket - 1] = true;
  m_i2cGroup[socket - 1] = group;
  return true;
}

void CInstKestrix::ReleaseI2cSocket(int socket) {
  // The group may stay behind, because ClaimI2cSocket looks at it only while the claimed flag is
  // set.
  if (socket >= 1 && socket <= 4) m_i2c[socket - 1] = false;
}

// A board has one buzzer socket at a time, with -1 meaning none. A repeated claim by the holder
// succeeds. The parser relies on this value to decide which socket a "#Z" record belongs to.
bool CInstKestrix::ClaimBuzzerSocket(int socket) {
  if (m_buzzer != -1 && m_buzzer != socket) return false;
  m_buzzer = socket;
  return true;
}

void CInstKestrix::ReleaseBuzzerSocket(int socket) {
  if (m_buzzer == socket) m_buzzer = -1;
}

void CInstKestrix::QueueL() { QueueMessage("234C" + ToHex2(m_lMask)); }

int CInstKestrix::PValue(DWORD triggerId) {
  CConnectorIn* in = GetInput(kPIn);
  return in && in->HasLinks() ? std::clamp(in->GetInt(triggerId), 0, 100) : 99;
}

void CInstKestrix::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == kConnectIn) {
    // Must come before ConnectBoard, which overwrites m_mode: DisconnectBoard needs the old mode
    // to close the link that is actually open.
    DisconnectBoard();
    m_idle = 0;
    m_lArmed = false;
    ConnectBoard();
  } else if (inIndex >= kFirstLIn && inIndex < kFirstSIn) {
    CConnectorIn* in = GetInput(inIndex);
    // The first L input is bit 0, so input 4 sets or clears 1 << 2 = 4. The message carries the
    // whole mask, which is why older queued L messages can be dropped.
    const int bit = 1 << (inIndex - kFirstLIn);
    if (in && in->GetBoolean(triggerId)) m_lMask |= bit;
    else m_lMask &= ~bit;
    RemoveQueuedMessages("234C");
    QueueL();
  } else if (inIndex >= kFirstSIn && inIndex < kPIn) {
    // Several S inputs can fire in one wave with the same trigger id. The first one sends all
    // eight channels with the P value in front, and the rest are skipped because m_lastS already
    // holds that id.
    if (triggerId != m_lastS) {
      CString group = "2350" + ToHex4(PValue(triggerId));
      for (int c = 0; c < 8; ++c) {
        CConnectorIn* in = GetInput(kFirstSIn + c);
        group += "2353" + ToHex2(c) + ToHex4(std::clamp(in ? in->GetInt(triggerId) : 0, 0, 999));
      }
      RemoveQueuedMessages("2353");
      QueueMessage(group);
    }
    m_lastS = triggerId;
  } else if (inIndex == kPIn) {
    QueueMessage("2350" + ToHex4(PValue(triggerId)));
  }
}

void CInstKestrix::ConnectBoard() {
  CConnectorIn* in = GetInput(kSelectorIn);
  CString selector = in ? in->GetString(NewTriggerId()) : CString();
  CString prefix = selector.Left(3);
  prefix.MakeUpper();
  // Compared in upper case, so "com4" also selects Bluetooth, with port 4.
  m_mode = prefix == "COM" ? 1 : 0;
  m_comPort = -1;
  if (m_mode == 1) {
    m_comPort = std::atoi(selector.Mid(3).GetString());
    // The port may still be opening on return, so the connection is not reported here. Tick
    // notices the open port later and calls OnBoardConnected.
    m_serial->Connect(m_comPort);
    Trigger(kStatusOut, NewTriggerId());
    return;
  }
  m_device.Enumerate(m_products, m_manufacturers, m_ids);
  int chosen = -1, count = 0;
  for (size_t k = 0; k < m_products.size() && chosen < 0; ++k) {
    if (m_products[k].Left(7) != "Kestrix" || m_manufacturers[k] != "Halvercraft") continue;
    const CString name = m_products[k].Mid(8).Left(24);
    const int digit = selector.GetLength() == 1 && selector[0] >= '0' && selector[0] <= '9' ? selector[0] - '0' : 0;
    // The count covers matching boards only, not all HID devices, so "2" picks the third matching
    // board wherever it stands in the device list.
    if ((selector.IsEmpty() && count == 0) || (selector.GetLength() == 1 && digit == count) || name == selector) {
      chosen = static_cast<int>(k);
      selector = name;
    }
    ++count;
  }
  if (chosen < 0) return;
  m_lArmed = true;
  m_lCountdown = 0;
  m_lastSeen = m_idle = 0;
  const DWORD t = NewTriggerId();
  // Has to precede the assignment of m_name below, since a disconnect of an open device goes
  // through ResetBoardState, which empties the name.
  Disconnect();
  m_device.StartReading(chosen);
  if (m_device.IsOpen()) {
    m_connected = true;
    Trigger(kConnectedOut, t);
  }
  if (m_connected) {
    m_name = selector;
    RememberBoard(selector);
    OnBoardConnected();
  }
}

void CInstKestrix::DisconnectBoard() {
  m_revision = -1;
  if (m_mode == 1) {
    if (m_serial->IsOpen()) {
      m_serial->Close(false);
      m_serial->ClearSendQueue();
      ResetBoardState();
    }
    // Cleared even if the port never opened, so that Tick sees the next opening as a change and
    // runs the connection steps.
    m_connected = false;
    Trigger(kConnectedOut, NewTriggerId());
  } else if (m_device.IsOpen()) {
    CInstHID::Disconnect();
    ResetBoardState();
  }
}

void CInstKestrix::Disconnect() {
  if (!IsDeviceOpen()) return;
  CInstHID::Disconnect();
  ResetBoardState();
}

void CInstKestrix::OnBoardConnected() {
  if (!m_connected) return;
  if (m_notResponding) {
    m_notResponding = false;
    RedrawBadge(*this);
  }
  QueueMessage(TextToHex("#V"));
  QueueMessage(TextToHex("#R"));
  m_askPolls = 0;
  // The board needs its number before the socket outputs fire, because their ids are built from it
  // and read 0 without one.
  Join();
  for (int s = 0; s < 4; ++s) Trigger(kFirstSocketOut + s, NewTriggerId());
  // One trigger id is shared by all inputs, so the current L, S and P values are sent with a
  // single S group instead of eight.
  const DWORD t = NewTriggerId();
  for (int i = kFirstLIn; i < kInputs; ++i) L2R_TriggerId(t, static_cast<WORD>(i));
}

void CInstKestrix::ResetBoardState() {
  // The number is given up before the outputs fire at the end, so that whatever reads the socket
  // ids then no longer gets those of this board.
  Leave();
  m_major = m_minor = m_supported = 0;
  m_revision = -1;
  m_versionKnown = false;
  m_name.Empty();
  m_connectedOnce = m_setupArmed = false;
  for (int s = 0; s < 4; ++s) {
    m_i2c[s] = false;
    m_i2cGroup[s] = 0;
    m_kind[s] = -1;
  }
  m_buzzer = -1;
  const DWORD t = NewTriggerId();
  Trigger(kStatusOut, t);
  for (int s = 0; s < 4; ++s) Trigger(kFirstSocketOut + s, t);
}

// With kept bits 1,0,0,0 and a byte of 0x05, only bit 2 differs, so only output firstOut + 2
// fires. The bit is stored before the trigger so that a reader of the output gets the new value.
template <size_t N>
void CInstKestrix::TakePortBits(int bits, bool (&kept)[N], int firstOut, DWORD triggerId) {
  for (int b = 0; b < static_cast<int>(N); ++b) {
    if (((bits >> b) & 1) == kept[b]) continue;
    kept[b] = (bits >> b) & 1;
    Trigger(firstOut + b, triggerId);
  }
}

// Walks the text two digits at a time, skipping bytes until a "#", then reads the letter and its
// data. One trigger id serves the whole message. The kinds are reset first, so m_kind describes
// only the sockets present in this message, while payloads persist for comparison with the next
// one.
void CInstKestrix::ParseBoardData(const CString& hex) {
  const DWORD t = NewTriggerId();
  bool changed[kSockets] = {};
  std::fill(std::begin(m_kind), std::end(m_kind), -1);
  const int length = hex.GetLength();
  int at = 0;
  // A record cut short ends the parse.
  const auto cutShort = [&](int need) {
    if (at + need <= length) return false;
    at = length;
    return true;
  };
  while (at + 2 <= length) {
    if (HexByte(hex, at) != '#') {
      at += 2;
      continue;
    }
    const int letter = HexByte(hex, at + 2);
    at += 4;
    switch (letter) {
      case 'B':
      case 'D': {
        const int bits = HexByte(hex, at);
        if (bits < 0) break;
        if (letter == 'B') TakePortBits(bits, m_b, kFirstBOut, t);
        else TakePortBits(bits, m_d, kFirstDOut, t);
        at += 2;
        break;
      }
      case 'A':
        // Counted in hex digits: five values of four digits each.
        if (cutShort(20)) break;
        for (int k = 0; k < 5; ++k, at += 4) {
          const int value = static_cast<int>(std::strtol(hex.Mid(at, 4).GetString(), nullptr, 16));
          if (value == m_a[k]) continue;
          m_a[k] = value;
          Trigger(kFirstAOut + k, t);
        }
        break;
      case 'C': {
        const int s = HexByte(hex, at), kind = HexByte(hex, at + 2);
        if (s < 0 || kind < 0) {
          at = length;
          break;
        }
        const int bytes = PayloadLength(kind);
        at += 4;
        // For "23430209ABCD" the socket is 2, the kind 9 and the length 2 bytes, so "ABCD" is kept
        // as the payload of socket 2. A known kind on a socket out of range is skipped by its
        // length; an unknown kind has length 0, and the scan goes on from its data to the next
        // "#".
        if (s >= 1 && s <= kSockets && bytes > 0 && at + 2 * bytes <= length) {
          m_kind[s - 1] = kind;
          const CString payload = hex.Mid(at, 2 * bytes);
          // Kind 9 counts as changed whenever it is received, even with an identical payload.
          changed[s - 1] = payload != m_payload[s - 1] || kind == 9;
          m_payload[s - 1] = payload;
        }
        at += 2 * bytes;
        break;
      }
      case 'Z':
        if (m_buzzer >= 1 && m_buzzer <= 4 && at + 4 <= length) {
          const CString payload = hex.Mid(at + 2, 2);
          changed[m_buzzer - 1] = payload != m_payload[m_buzzer - 1];
          m_payload[m_buzzer - 1] = payload;
        }
        at += 4;
        break;
      case 'V':
        if (cutShort(10)) break;
        m_major = HexByte(hex, at);
        m_minor = HexByte(hex, at + 2);
        m_supported = HexByte(hex, at + 4);
        m_versionKnown = true;
        // Restarts the wait, so the "#H" request queued next gets its full 25 polls before OnPoll
        // repeats it.
        m_askPolls = 0;
        QueueMessage(TextToHex("#H"));
        at += 10;
        break;
      case 'H': {
        const int revision = HexByte(hex, at);
        if (revision < 0) break;
        if (revision != m_revision) {
          m_revision = revision;
          Trigger(kStatusOut, t);
        }
        at += 2;
        break;
      }
      default: break;
    }
  }
  // Socket outputs fire after the whole message is parsed, so each fires at most once and sees all
  // new payloads. After a new link every socket fires, even one missing from the message; kind 9
  // is left out of that test because it is already marked as changed.
  for (int s = 0; s < 4; ++s) {
    if (changed[s] || (m_typesAdapted && m_kind[s] != 9)) Trigger(kFirstSocketOut + s, t);
  }
  // Socket 5 has no socket output of its own. Its id is the integer value of the status output, so
  // that one fires whenever the socket appears in a message.
  if (m_kind[4] != -1) Trigger(kStatusOut, t);
  m_typesAdapted = false;
}

void CInstKestrix::Tick() {
  CInstHID::Tick();
  if (m_mode == 1 && ++m_tickA > 3) {
    m_tickA = 0;
    // Reopens a closed port or sends one queued message, never both in the same turn.
    if (m_comPort >= 0 && !m_serial->IsOpen() && !m_serial->IsOpening()) {
      m_serial->Connect(m_comPort);
    } else if (m_serial->IsOpen() && !m_btQueue.empty()) {
      m_serial->QueueText(m_btQueue.front());
      m_btQueue.erase(m_btQueue.begin());
    }
  }
  // Over Bluetooth the announcements wait until the 51st tick after the connection. Once that has
  // passed, later ones go out on the next tick.
  if (m_setupArmed && ++m_tickB > 50) {
    if (!m_setup.IsEmpty()) QueueMessage(m_setup);
    m_setup.Empty();
  }
  if (m_connected != IsDeviceOpen()) {
    if (!m_connected) {
      m_connected = true;
      if (!m_connectedOnce) {
        OnBoardConnected();
        m_connectedOnce = m_setupArmed = true;
        m_tickA = m_tickB = 0;
      }
    }
    Trigger(kConnectedOut, NewTriggerId());
    Trigger(kStatusOut, NewTriggerId());
  }
}

void CInstKestrix::OnPoll() {
  if (m_mode == 0) {
    if (!m_setup.IsEmpty()) QueueMessage(m_setup);
    m_setup.Empty();
    const int seen = m_device.GetReadCount();
    if (seen != m_lastSeen) {
      m_lastSeen = seen;
      m_idle = 0;
    } else if (++m_idle > kUsbIdleLimit) {
      // Reached on USB when the read count has stood still too long. The badge then stays until
      // OnBoardConnected clears m_notResponding.
      m_device.MarkReadError();
      m_notResponding = true;
      RedrawBadge(*this);
      m_idle = 0;
    }
    if (m_connected && (!m_versionKnown || m_revision < 0) && ++m_askPolls >= kAskAgainPolls) {
      m_askPolls = 0;
      QueueMessage(TextToHex(m_versionKnown ? "#H" : "#V"));
    }
  } else if (m_connected) {
    if (m_btChunks != m_lastSeen) {
      m_lastSeen = m_btChunks;
      m_idle = 0;
    } else if (++m_idle > kBluetoothIdleLimit && m_serial->IsOpen() && !m_serial->IsOpening()) {
      // Repeats the steps of the connect input, so the selector is read again and may lead to a
      // different board or transport.
      DisconnectBoard();
      m_idle = 0;
      m_lArmed = false;
      ConnectBoard();
    }
  }
  if (m_lArmed) {
    // After a USB connection the L mask is sent again twice: on the 350th poll, which sets the
    // countdown to -1, and on the poll after it, which also ends the resending.
    if (m_lCountdown == -1) {
      m_lArmed = false;
      QueueL();
    } else if (++m_lCountdown >= kLResendPolls) {
      m_lCountdown = -1;
      QueueL();
    }
  }
}
