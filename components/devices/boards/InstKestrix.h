// CInstKestrix (TypeIds::Kestrix): the Kestrix sensor and I/O board, over USB HID (a CInstHID whose
// device is the listed HID device with a product text starting "Kestrix" and the manufacturer
// "Halvercraft") or over a Bluetooth serial port (a private CInstComPort, selector "COM<n>").
// Messages are records "#" + letter + bytes, handled as hexadecimal text; over Bluetooth each
// message ends with "#E" both ways. The board reports B and D bits, five A values and the
// payloads of its five sockets; it takes the L bits, eight S values and a P value.
//
// Inputs: 0 connect, 1 selector (empty: the first board; a digit: the board of that count; a
// board name; "COM<n>"), 2..5 L bits, 6..13 S values of channels 0..7 (sent once per wave, a
// queued older group replaced), 14 P. Outputs: 0 connected, 1 status text (as an int the socket
// id of socket 5), 2..5 B bits, 6..10 A values (ints), 10..14 D bits, 15..18 the socket ids of
// sockets 1..4 (socket s of board n is s << 24 | n), which the sprocklets (InstKestrSprocklets.h)
// link to.
//
// The name of a board connected over USB is remembered as the application's "Kestrix" setting.
//
// Board numbers: a connected board takes the smallest number no other board holds and keeps it
// until its state resets; sprocklets find boards by number. Over USB, a board that sends no
// report for more than 50 polls is taken as not responding: its link closes and it shows the
// "! Click" badge (a click says why) until it connects again; over Bluetooth, more than 200 polls without data reconnect.
#pragma once

#include <memory>
#include <vector>

#include "components/devices/boards/InstHID.h"
#include "components/devices/serial/InstComPort.h"
#include "look/GdiplusNames.h"

namespace wb::kestrix {
CString ToHex2(int value);
CString ToHex4(int value);
CString TextToHex(const CString& text);
// Payload bytes after a "#C" record of module kind k (0 for unknown kinds).
int PayloadLength(int kind);
inline int SocketId(int socket, int board) { return socket * 16777216 + board; }

// The "! Click" badge that a board or sprocklet in error shows at the bottom left of its body (a
// click there says what went wrong), and whether a point relative to the component lies on it.
void DrawClickBadge(CInst& component, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom);
bool IsOnClickBadge(CInst& component, Gdiplus::PointF point);
// Redraws the component at once when its module is on show (its badge came or went).
void RedrawBadge(CInst& component);
// The badge as its component shows it: drawn before the error outline, and the item under the
// mouse (cursor -1) while it is shown.
class CClickBadge {
 public:
  void DrawWithOutline(CInst& component, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom);
  CMousePositionInfo* ItemAt(CInst& component, Gdiplus::PointF point, bool shown);

 private:
  CMousePositionInfo m_item;
};

// The name of the board connected last, kept as the application's "Kestrix" setting once the
// settings object binds it to its member (until then here).
void BindLastBoardSetting(CString* member);
CString LastBoardName();
}  // namespace wb::kestrix

class CInstKestrix : public CInstHID, public IComPortReceiver {
 public:
  static constexpr int kSockets = 5;

  CInstKestrix(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstKestrix() override;

  void Unregister(CInst* component) override;
  bool HasError() override { return m_notResponding; }
  // A click on a board that stopped responding says what may have happened.
  void OnMouse(CGuiMouseEvent* event) override;
  void DrawErrorOutline(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  bool IsInputLinked(int i) override;
  void OnLinksChanged(int inIndex) override;
  // A socket output newly linked: the next message re-triggers the socket outputs.
  void AdaptOutputTypes(int outputIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void Tick() override;

  void Disconnect() override;
  void OnDataReceived() override { ParseBoardData(m_delivered); }
  bool QueueMessage(const CString& text) override;
  void OnConnectionLost() override { ResetBoardState(); }
  void RemoveQueuedMessages(const CString& text) override;
  bool IsDeviceOpen() override;
  CString GetReceivedData() override;
  void OnPoll() override;
  void OnComPortText(const CString& text) override;

  // For the sprocklets.
  static CInstKestrix* Find(int number);
  int GetNumber() const { return m_number; }
  const CString& GetSocketPayload(int socket) const { return m_payload[socket - 1]; }
  int GetRevision() const { return m_revision; }
  void AddModuleAnnouncement(const CString& text);
  bool ClaimI2cSocket(int socket, int group);
  void ReleaseI2cSocket(int socket);
  bool ClaimBuzzerSocket(int socket);
  void ReleaseBuzzerSocket(int socket);

  void ParseBoardData(const CString& hex);

 private:
  enum KestrixIn { kConnectIn, kSelectorIn, kFirstLIn = 2, kFirstSIn = 6, kPIn = 14, kInputs = 15 };
  enum KestrixOut { kConnectedOut, kStatusOut, kFirstBOut = 2, kFirstAOut = 6, kFirstDOut = 10, kFirstSocketOut = 15 };

  void ConnectBoard();
  void DisconnectBoard();
  void OnBoardConnected();
  void ResetBoardState();
  void QueueL();
  int PValue(DWORD triggerId);
  void Join();
  void Leave();
  // A digital port's byte: each of its bits kept that changed fires its output from firstOut.
  template <size_t N>
  void TakePortBits(int bits, bool (&kept)[N], int firstOut, DWORD triggerId);

  int m_number = 0;
  int m_mode = 0;
  CString m_setup;
  int m_lMask = 0;
  bool m_b[4] = {};
  bool m_d[5] = {};
  int m_a[5] = {};
  CString m_payload[kSockets];
  int m_kind[kSockets] = {-1, -1, -1, -1, -1};
  DWORD m_lastS = 0;
  CString m_name;
  int m_idle = 0;
  bool m_notResponding = false;
  int m_major = 0, m_minor = 0, m_supported = 0, m_revision = -1;
  bool m_versionKnown = false;  // the board's "#V" answer has come
  int m_askPolls = 0;           // polls since the version or revision was last asked for
  int m_lastSeen = 0;
  bool m_i2c[4] = {};
  int m_i2cGroup[4] = {};
  int m_buzzer = -1;
  int m_lCountdown = 0;
  bool m_lArmed = false;
  std::unique_ptr<CInstComPort> m_serial;
  int m_comPort = -1;
  std::vector<CString> m_btQueue;
  bool m_connectedOnce = false, m_setupArmed = false;
  CString m_btBuffer;
  int m_btChunks = 0;
  // The board's own tick counts: its Bluetooth sends and port reopens every fourth tick, and the
  // wait after its connection before the module announcements go. Counted across all boards, two
  // Bluetooth boards ticking in turn would leave one of them never reaching its fourth tick.
  int m_tickA = 0, m_tickB = 0;
  bool m_typesAdapted = false;
  wb::kestrix::CClickBadge m_badge;
};
