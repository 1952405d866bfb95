/*
 * Links plug-in modules to a Kestrix board: commands go out as hexadecimal records and the board's
 * payloads come back as output values. A trigger on input 0 finds the board and socket, announces
 * the module and decodes the payload held for the socket; a trigger on another input reaches the
 * module's OnInput only while it is attached. The board is kept as a number and looked up at each
 * use, so a board that is gone simply reads as detached. Decoders take bytes from PayloadBytes
 * and, for numeric outputs, store them through Update, from which the R2L getters answer.
 */
#include "components/devices/boards/InstKestrSprocklets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalogue/TypeIdNames.h"
#include "components/devices/boards/InstKestrix.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "platform/MessageBox.h"

using wb::kestrix::RedrawBadge;
using wb::kestrix::TextToHex;
using wb::kestrix::ToHex2;
using wb::kestrix::ToHex4;

// `outputs` counts the numeric outputs after output 0, so m_values[k] belongs to output k + 1.
// Modules that keep their result elsewhere, such as the RFID tag, pass 0.
CInstKestrBase::CInstKestrBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, int outputs)
    : CInst(typeId, parent, position), m_values(static_cast<size_t>(outputs), 0.0) {
  QueueForAfterLoad();
}

void CInstKestrBase::TriggerAll() {
  const DWORD id = NewTriggerId();
  for (int k = 0; k < GetOutputCount(); ++k) GetOutput(k)->SendTrigger(id);
}

void CInstKestrBase::AfterLoad() { TriggerAll(); }

void CInstKestrBase::OnMouse(CGuiMouseEvent* event) {
  if (event && event->m_kind == CGuiMouseEvent::LeftDown && m_socketError) ShowSocketError();
}

void CInstKestrBase::DrawErrorOutline(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  m_badge.DrawWithOutline(*this, g, position, zoom);
}

CMousePositionInfo* CInstKestrBase::GetItemAt(Gdiplus::PointF point) { return m_badge.ItemAt(*this, point, m_socketError); }

void CInstKestrBase::OnLinksChanged(int inIndex) {
  if (inIndex != 0) return;
  // The board is resolved before the link test, so removing the link also detaches the module.
  // ResolveBoard changes the error flag only when it finds a board and a valid socket, hence the
  // clearing below.
  L2R_TriggerId(NewTriggerId(), 0);
  CConnectorIn* in = GetInput(0);
  if (in && in->HasLinks()) return;
  if (m_socketError) RedrawBadge(*this);
  m_socketError = false;
}

void CInstKestrBase::ShowSocketError() {
  // The I2C modules: capacitive sensor, proximity sensor, thermometer, accelerometer, gyroscope.
  const int kind = GetModuleKind();
  const bool i2c = kind == 2 || kind == 4 || kind == 5 || kind == 7 || kind == 10;
  AfxMessageBox(i2c ? 11208 : 11237, MB_OK);
}

bool CInstKestrBase::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  // Only the socket input ever reports a link; the other inputs answer false even when linked.
  return i == 0 && in && in->HasLinks();
}

CInstKestrix* CInstKestrBase::Board() const { return m_boardNumber ? CInstKestrix::Find(m_boardNumber) : nullptr; }
bool CInstKestrBase::IsAttached() const { return Board() != nullptr; }

bool CInstKestrBase::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == 0) return IsAttached();
  // Output 0 was answered above, so outIndex - 1 cannot wrap below zero here.
  return outIndex <= m_values.size() && m_values[outIndex - 1] != 0;
}

int CInstKestrBase::R2L_GetInt(DWORD, WORD outIndex) {
  return outIndex >= 1 && outIndex <= m_values.size() ? static_cast<int>(m_values[outIndex - 1]) : 0;
}

float CInstKestrBase::R2L_GetFloat(DWORD, WORD outIndex) {
  return outIndex >= 1 && outIndex <= m_values.size() ? static_cast<float>(m_values[outIndex - 1]) : 0.0f;
}

CString CInstKestrBase::SocketPrefix() const {
  // The prefix is the socket, counted from 1, then the module kind: a relay (kind 6) on socket 3
  // gives "0306". The cast is needed because GetModuleKind is not const.
  return IsAttached() ? ToHex2(m_socketIndex + 1) + ToHex2(const_cast<CInstKestrBase*>(this)->GetModuleKind()) : CString();
}

bool CInstKestrBase::SendBytes(const CString& hexBytes) {
  CInstKestrix* board = Board();
  // "2343" is "#C" in hexadecimal ASCII. A relay on socket 3 with mask 1 sends "2343" "03" "06"
  // "01". Answers false when detached or when the board does not queue the message.
  return board && board->QueueMessage("2343" + SocketPrefix() + hexBytes);
}

int CInstKestrBase::TakeMaskBit(DWORD triggerId, int inIndex) {
  // Input 1 owns bit 0. From a clear mask, input 2 true gives 2, then input 1 true gives 3, then
  // input 2 false gives 1.
  const int bit = 1 << (inIndex - 1);
  m_mask = InBool(inIndex, triggerId) ? m_mask | bit : m_mask & ~bit;
  return m_mask;
}

bool CInstKestrBase::PayloadBytes(size_t count, std::vector<int>& bytes) const {
  CInstKestrix* board = Board();
  if (!board) return false;
  const CString& hex = board->GetSocketPayload(m_socketIndex + 1);
  // Two digits make a byte. A payload that is too short leaves `bytes` untouched; a longer one is
  // decoded whole, beyond `count`, and an odd last digit is dropped. "0A1F" gives 10 and 31.
  if (static_cast<size_t>(hex.GetLength()) < 2 * count) return false;
  bytes.clear();
  for (int i = 0; i + 1 < hex.GetLength(); i += 2) {
    bytes.push_back(static_cast<int>(std::strtol(hex.Mid(i, 2).GetString(), nullptr, 16)));
  }
  return true;
}

void CInstKestrBase::Update(const std::vector<double>& values, DWORD triggerId, bool always) {
  for (size_t k = 0; k < values.size() && k < m_values.size(); ++k) {
    if (!always && values[k] == m_values[k]) continue;
    // Stored before the trigger, so a component pulling the value in response reads the new one.
    // An unchanged value is skipped unless `always` is set.
    m_values[k] = values[k];
    GetOutput(static_cast<int>(k) + 1)->SendTrigger(triggerId);
  }
}

void CInstKestrBase::ProcessBoardData(DWORD) {}

void CInstKestrBase::ResetValues() { std::fill(m_values.begin(), m_values.end(), m_resetValue); }

void CInstKestrBase::OnDetached() {
  // The reset comes first because the triggers make linked components read the values again.
  ResetValues();
  TriggerAll();
}

void CInstKestrBase::OnAttached() {
  const DWORD t = NewTriggerId();
  // Runs the module's inputs as if each had fired, under one id, so the board receives settings
  // made while the module was detached.
  for (int i = 1; i <= LastAttachInput(); ++i) L2R_TriggerId(t, static_cast<WORD>(i));
}

void CInstKestrBase::ResolveBoard() {
  const int v = InInt(0, NewTriggerId());
  // The socket id carries the socket from bit 24 up and the board number in the low 16 bits:
  // 0x03000002 is socket 3 of board 2.
  const int socket = v >> 24, number = v & 0xFFFF;
  if (CInstKestrix* board = Board()) {
    // The module's own claims are given back before CanAttach asks again; otherwise a repeated
    // trigger for the same socket could be refused because of the claim it already holds. This
    // must precede clearing m_boardNumber, on which Board() depends.
    board->ReleaseI2cSocket(m_socketIndex + 1);
    board->ReleaseBuzzerSocket(m_socketIndex + 1);
  }
  const int previousBoard = m_boardNumber, previousSocket = m_socketIndex;
  // Starts out detached; only an accepted socket sets the number again, so a zero id, an unknown
  // board, a socket out of range and a refusal all end in the same state.
  m_boardNumber = 0;
  CInstKestrix* board = v ? CInstKestrix::Find(number) : nullptr;
  if (board && socket >= 1 && socket <= CInstKestrix::kSockets) {
    const bool hadError = m_socketError;
    m_socketError = !CanAttach(*board, socket);
    if (!m_socketError) {
      m_boardNumber = number;
      m_socketIndex = socket - 1;
    }
    if (m_socketError != hadError) RedrawBadge(*this);
  }
  if (!m_boardNumber) {
    m_socketIndex = 0;
    m_announced = false;
    // The old board and socket are passed along because Board() already answers null here.
    OnLeaveBoard(previousBoard, previousSocket);
  }
  // Input 0 resolves the board on each trigger, so the hooks run only when the board number
  // changed; otherwise every trigger would send all the commands again.
  if (m_boardNumber != previousBoard) {
    if (m_boardNumber) OnAttached();
    else OnDetached();
  }
}

void CInstKestrBase::Announce() {
  CInstKestrix* board = Board();
  // The flag makes repeated calls harmless; ResolveBoard clears it when the module ends up without
  // a board, so the next attachment announces it again.
  if (!board || m_announced) return;
  board->AddModuleAnnouncement("2358" + SocketPrefix());
  m_announced = true;
}

void CInstKestrBase::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) {
    // Order matters: the socket prefix in the announcement and the payload lookup both need the
    // board and socket that ResolveBoard sets.
    ResolveBoard();
    Announce();
    if (IsAttached()) ProcessBoardData(triggerId);
    return;
  }
  // OnAttached comes here from within ResolveBoard, before input 0 has reached its own Announce,
  // so the announcement is made here ahead of the first command.
  Announce();
  if (IsAttached()) OnInput(triggerId, inIndex);
}

namespace {
// High byte first: bytes 0x0B, 0xB8 give 3000. The caller must have checked that at + 1 exists.
int Word(const std::vector<int>& b, size_t at) { return b[at] << 8 | b[at + 1]; }
// Maps an offset 16-bit value to -32767..32767: 0x8001 gives 1, 0xFFFF gives 32767 and 0 gives
// -32767. Both 0x8000 and 0x7FFF give 0.
int SignedWord(int r) {
  const int v = r ^ 0x8000;
  return v > 0x7FFF ? v - 0xFFFF : v;
}
}  // namespace

// ---- digital I/O ----
CInstKestrDigitalIO::CInstKestrDigitalIO(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrDigitalIO, parent, position, 3) {}
void CInstKestrDigitalIO::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (PayloadBytes(1, b)) Update({double(b[0] & 1), double((b[0] >> 1) & 1), double((b[0] >> 2) & 1)}, t);
}
void CInstKestrDigitalIO::OnInput(DWORD t, int i) {
  if (i < 1 || i > 4) return;
  SendBytes(ToHex2(TakeMaskBit(t, i)));
}

// ---- infrared thermometer ----
CInstKestrTempIR::CInstKestrTempIR(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrTempIR, parent, position, 2) {}
void CInstKestrTempIR::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  // The outputs take the words in reverse order: output 1 comes from bytes 2-3, output 2 from
  // bytes 0-1. A word of 3000 reads as 30.0.
  if (PayloadBytes(4, b)) Update({Word(b, 2) * 0.01, Word(b, 0) * 0.01}, t);
}
bool CInstKestrTempIR::CanAttach(CInstKestrix& board, int socket) { return board.ClaimI2cSocket(socket, 0); }

// ---- relays ----
CInstKestrRelay::CInstKestrRelay(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrRelay, parent, position, 0) {}
void CInstKestrRelay::OnInput(DWORD t, int i) {
  if (i == 1 || i == 2) SendBytes(ToHex2(TakeMaskBit(t, i)));
}

// ---- 7-segment display ----
CInstKestr7SegLED::CInstKestr7SegLED(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::Kestr7SegLED, parent, position, 0) {}
void CInstKestr7SegLED::OnInput(DWORD t, int i) {
  // Either input sends the whole state, value and flag together, so the record never depends on an
  // earlier one.
  if (i == 1 || i == 2) SendBytes(ToHex2(InInt(1, t)) + ToHex2(InBool(2, t) ? 1 : 0));
}

// ---- 8x8 LED matrix ----
CInstKestr8x8LED::CInstKestr8x8LED(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::Kestr8x8LED, parent, position, 0) {}
void CInstKestr8x8LED::OnInput(DWORD t, int i) {
  if (i != 3) return;
  CConnectorIn* in = GetInput(2);
  const CString text = (in ? in->GetString(t) : CString()).Left(60);
  // Empty text sends nothing, whatever the mode.
  if (text.IsEmpty()) return;
  const int mode = InInt(1, t);
  CString bytes = ToHex2(mode);
  if (mode == 1) bytes += TextToHex(text.Left(1));
  else if (mode == 2) bytes += text.Left(16);
  else bytes += ToHex2(text.GetLength()) + TextToHex(text);
  SendBytes(bytes);
}

// ---- proximity sensor ----
CInstKestrProximity::CInstKestrProximity(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrProximity, parent, position, 1) {}
void CInstKestrProximity::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  // Adding 1 keeps a zero reading defined: 0 gives 0, 999 gives 0.6, and the largest word, 65535,
  // gives about 0.96.
  if (PayloadBytes(2, b)) Update({std::log10(Word(b, 0) + 1.0) * 0.2}, t);
}
bool CInstKestrProximity::CanAttach(CInstKestrix& board, int socket) { return board.ClaimI2cSocket(socket, 0); }

// ---- accelerometer ----
CInstKestrAccel::CInstKestrAccel(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrAccel, parent, position, 3) {}
void CInstKestrAccel::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (!PayloadBytes(3, b)) return;
  std::vector<double> axes;
  // The two divisors make both ends reach full scale: 0 gives -1, 128 gives 0 and 255 gives 1.
  for (int k = 0; k < 3; ++k) axes.push_back((b[k] - 128) / (b[k] <= 128 ? 128.0 : 127.0));
  Update(axes, t);
}
bool CInstKestrAccel::CanAttach(CInstKestrix& board, int socket) { return board.ClaimI2cSocket(socket, 1); }

// ---- gyroscope ----
CInstKestrGyro::CInstKestrGyro(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrGyro, parent, position, 3) {}
void CInstKestrGyro::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (PayloadBytes(6, b)) Update({double(SignedWord(Word(b, 0))), double(SignedWord(Word(b, 2))), double(SignedWord(Word(b, 4)))}, t);
}
bool CInstKestrGyro::CanAttach(CInstKestrix& board, int socket) { return board.ClaimI2cSocket(socket, 1); }

// ---- LED strip ----
CInstKestrLEDStrip::CInstKestrLEDStrip(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrLEDStrip, parent, position, 0) {}
void CInstKestrLEDStrip::OnInput(DWORD t, int i) {
  // Inputs 1 to 5 send nothing themselves; their values are pulled when input 6 fires. Input 4
  // takes four digits, the others two.
  if (i == 6) {
    SendBytes(ToHex2(InInt(1, t)) + ToHex2(InInt(2, t)) + ToHex2(InInt(3, t)) + ToHex4(InInt(4, t)) +
              ToHex2(InInt(5, t)));
  }
}

// ---- motor drive ----
CInstKestrSegway::CInstKestrSegway(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrSegway, parent, position, 1) {}
void CInstKestrSegway::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (!PayloadBytes(2, b)) return;
  const int v = Word(b, 0) ^ 0x8000;
  // The word 0x83E8 becomes 1000 and reads as 1.0. Output 1 is triggered for each payload, even
  // when the value is unchanged.
  Update({(v < 0x8000 ? v : v - 0xFFFF) * 0.001}, t, true);
}
void CInstKestrSegway::OnInput(DWORD t, int i) {
  // Inputs 8 and 10 only store, and LastAttachInput stops at 10, so attaching restores the speed
  // and the byte without sending a drive command.
  if (i == 8) {
    CConnectorIn* in = GetInput(8);
    m_speed = std::clamp(in ? in->GetFloat(t) : 0.0f, 0.0f, 1.0f);
  } else if (i == 10) {
    m_byte = std::clamp(InInt(10, t), 0, 255);
  } else if (i >= 11 && i <= 13) {
    // The speed goes out in thousandths with the top bit flipped: 0.5 is 500, 0x01F4, sent as
    // 81F4.
    SendBytes(ToHex4(static_cast<int>(m_speed * 1000) ^ 0x8000) + ToHex2(m_byte));
  }
}

// ---- capacitive sensor ----
CInstKestrCapSense::CInstKestrCapSense(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrCapSense, parent, position, 3) {}
void CInstKestrCapSense::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (PayloadBytes(2, b)) Update({double(b[0] & 1), double((b[0] >> 1) & 1), double(b[1])}, t);
}
bool CInstKestrCapSense::CanAttach(CInstKestrix& board, int socket) { return board.ClaimI2cSocket(socket, 0); }
bool CInstKestrCapSense::R2L_GetBoolean(DWORD id, WORD outIndex) {
  return outIndex != 0 && CInstKestrBase::R2L_GetBoolean(id, outIndex);
}

// ---- speech module ----
CInstKestrSpeakup::CInstKestrSpeakup(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrSpeakup, parent, position, 1) {
  m_resetValue = -1;
  // The base constructor filled the values with 0, so the "no code yet" value is set here as well;
  // m_resetValue restores it on detaching.
  m_values[0] = -1;
}
void CInstKestrSpeakup::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  // `always` lets the same code arriving twice trigger twice.
  if (PayloadBytes(2, b)) Update({double(Word(b, 0))}, t, true);
}
int CInstKestrSpeakup::R2L_GetInt(DWORD id, WORD outIndex) {
  return outIndex == 1 ? CInstKestrBase::R2L_GetInt(id, outIndex) : -1;
}

// ---- RFID reader ----
CInstKestrRFID::CInstKestrRFID(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrRFID, parent, position, 0) {}
void CInstKestrRFID::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (!PayloadBytes(4, b)) return;
  m_tag = FormatString("%02X%02X%02X%02X", b[0], b[1], b[2], b[3]);
  // Triggered for each decoded payload, so presenting the same tag again is still reported.
  GetOutput(1)->SendTrigger(t);
}

// ---- buzzer ----
CInstKestrBuzzer::CInstKestrBuzzer(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstKestrBase(TypeIds::KestrBuzzer, parent, position, 0) {}
void CInstKestrBuzzer::SetOn(bool on, DWORD t) {
  if (on == m_on) return;
  // Output 0 answers from m_on, so the flag changes before the trigger; an unchanged state
  // triggers nothing.
  m_on = on;
  GetOutput(0)->SendTrigger(t);
}
void CInstKestrBuzzer::ProcessBoardData(DWORD t) {
  std::vector<int> b;
  if (PayloadBytes(1, b)) SetOn(b[0] == 1, t);
}
void CInstKestrBuzzer::OnInput(DWORD t, int i) {
  if (i == 1) {
    const int e = InInt(1, t);
    // Values below 50 are sent as 0 and count as off: 49 sends 0000, 50 sends 0032.
    SendBytes(ToHex4(e >= 50 ? e : 0));
    SetOn(e >= 50, t);
  } else if (i == 3) {
    // Capped at 49, which keeps this tone below the range input 1 treats as on; m_on stays as it
    // was.
    SendBytes(ToHex4(std::min(InInt(2, t), 49)));
  }
}
// Only input 1 runs again; running input 3 too would send the tone on every attachment.
void CInstKestrBuzzer::OnAttached() { L2R_TriggerId(NewTriggerId(), 1); }
void CInstKestrBuzzer::OnLeaveBoard(int oldBoard, int oldSocketIndex) {
  if (CInstKestrix* board = oldBoard ? CInstKestrix::Find(oldBoard) : nullptr) {
    // SendBytes no longer works here, as the module is already detached, so the record is built by
    // hand: value 0 for kind 1 on the old socket.
    board->QueueMessage("2343" + ToHex2(oldSocketIndex + 1) + ToHex2(1) + ToHex4(0));
  }
}
void CInstKestrBuzzer::ShowSocketError() { AfxMessageBox(m_refusedByCount ? 11238 : 11239, MB_OK); }

bool CInstKestrBuzzer::CanAttach(CInstKestrix& board, int socket) {
  m_refusedByCount = false;
  if (!board.ClaimBuzzerSocket(socket)) {
    // Remembered so that ShowSocketError can tell a second buzzer from a wrong socket.
    m_refusedByCount = true;
    return false;
  }
  if (board.GetRevision() != 0 || socket == 3 || socket == 4) return true;
  // The claim succeeded but the socket does not suit a revision-0 board, so it is given back; a
  // refused buzzer would otherwise keep holding it.
  board.ReleaseBuzzerSocket(socket);
  return false;
}
