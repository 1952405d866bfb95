/*
 * Drives an I/O board and, through it, a GSM modem. The first component owns the EmacsysBoard,
 * opens it on request and exchanges output bits and input readings with it on every tick while it
 * is open. The second owns no board: it looks one up by number at each trigger, so the number that
 * the first triggers on every tick also serves as its clock. Each such trigger moves receiving,
 * sending and polling on by one step. The progress of a message lies partly in the component's
 * queue and flags and partly in the phase fields of the board.
 */
#include "components/devices/serial/InstEmacsys.h"

#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"

CInstEmacsys::CInstEmacsys(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstIOComponentTickerBase(TypeIds::Emacsys, parent, position) {
  QueueForAfterLoad();
}

CInstEmacsys::~CInstEmacsys() {
  m_board.Leave();
  m_board.Close();
}

void CInstEmacsys::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstEmacsys::AfterLoad() {
  const DWORD id = NewTriggerId();
  for (int output = kOpenOut; output <= kNumberOut; ++output) Trigger(output, id);
}

// The last readings stay in m_digital and m_analog, so after the next opening only values that
// differ from them are triggered.
void CInstEmacsys::Unregister(CInst* component) {
  CInstIOComponentTickerBase::Unregister(component);
  m_bits = 0;
  m_board.Close();
  m_board.Leave();
  m_number = 0;
  m_open = false;
}

bool CInstEmacsys::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i >= 1 && i <= EmacsysBoard::kDigital && in && in->HasLinks();
}

bool CInstEmacsys::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == kOpenOut) return m_open;
  if (outIndex >= kFirstDigitalOut && outIndex < kFirstAnalogOut) return m_digital[outIndex - kFirstDigitalOut];
  return false;
}

int CInstEmacsys::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex >= kFirstAnalogOut && outIndex < kNumberOut) return m_analog[outIndex - kFirstAnalogOut];
  return outIndex == kNumberOut ? m_number : 0;
}

void CInstEmacsys::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) {
    if (m_board.IsOpen()) return;
    // Reached only when the board does not report open; closing first makes Open start from a
    // closed board. If Open fails, m_open, m_number and m_bits keep their values.
    m_board.Close();
    if (!m_board.Open()) return;
    m_open = true;
    m_board.Join();
    // The number must be stored before output 0 is triggered, so that whoever reads output 25 in
    // answer already gets the new one.
    m_number = m_board.GetNumber();
    const DWORD id = NewTriggerId();
    // The bits are rebuilt from all the inputs: with only inputs 1 and 3 true, m_bits becomes 1 +
    // 4 = 5.
    m_bits = 0;
    for (int k = 1; k <= EmacsysBoard::kDigital; ++k) {
      CConnectorIn* in = GetInput(k);
      if (in && in->GetBoolean(id)) m_bits |= 1u << (k - 1);
    }
    Trigger(kOpenOut, id);
    return;
  }
  // Input 0 has returned above and higher indexes return here, so the shift below stays within the
  // digital outputs. Input 5 owns bit 4, value 16; a missing input clears its bit.
  if (inIndex > EmacsysBoard::kDigital) return;
  CConnectorIn* in = GetInput(inIndex);
  if (in && in->GetBoolean(triggerId)) m_bits |= 1u << (inIndex - 1);
  else m_bits &= ~(1u << (inIndex - 1));
}

void CInstEmacsys::Tick() {
  // When the board closes by itself, the number is triggered one last time. A GSM component steps
  // only on such a trigger, so this is how it notices the closing; after it the ticks stay silent
  // until the board is open again.
  if (m_board.IsOpen() != m_open) {
    m_open = m_board.IsOpen();
    Trigger(kOpenOut, NewTriggerId());
    Trigger(kNumberOut, NewTriggerId());
  } else if (m_open) {
    Trigger(kNumberOut, NewTriggerId());
  }
  if (m_board.IsOpen()) ExchangeIo();
}

// Sends the bits even when they have not changed, then compares one snapshot with the last
// readings. Each new value is stored before its trigger, because the getters answer from these
// arrays.
void CInstEmacsys::ExchangeIo() {
  m_board.SendIo(m_bits);
  const EmacsysBoard::Fields f = m_board.Snapshot();
  const DWORD id = NewTriggerId();
  for (int k = 0; k < EmacsysBoard::kDigital; ++k) {
    if (f.digital[k] == m_digital[k]) continue;
    m_digital[k] = f.digital[k];
    Trigger(kFirstDigitalOut + k, id);
  }
  for (int k = 0; k < EmacsysBoard::kAnalog; ++k) {
    if (f.analog[k] == m_analog[k]) continue;
    m_analog[k] = f.analog[k];
    Trigger(kFirstAnalogOut + k, id);
  }
}

CInstEmacsysGSM::CInstEmacsysGSM(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(TypeIds::EmacsysGSM, parent, position) {
  QueueForAfterLoad();
}

void CInstEmacsysGSM::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstEmacsysGSM::AfterLoad() {
  for (int output = kBoardStateOut; output <= kNumbersOut; ++output) Trigger(output, NewTriggerId());
}

bool CInstEmacsysGSM::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i == kBoardIn && in && in->HasLinks();
}

int CInstEmacsysGSM::R2L_GetInt(DWORD, WORD outIndex) {
  switch (outIndex) {
    case kBoardStateOut: return m_boardState;
    // m_signal keeps the raw 99 and only the reader sees -1, so PollStep compares raw values with
    // raw values.
    case kSignalOut: return m_signal == 99 ? -1 : m_signal;
    case kSendStateOut: return m_sendState;
    case kQueuedOut: return static_cast<int>(m_sendTexts.size());
    default: return 0;
  }
}

wb::StringArray* CInstEmacsysGSM::R2L_GetStringArray(DWORD, WORD outIndex) {
  // Hands out the component's own lists, so later receiving or removing changes what the pointer
  // shows.
  if (outIndex == kTextsOut) return &m_receivedTexts;
  if (outIndex == kNumbersOut) return &m_receivedNumbers;
  return nullptr;
}

void CInstEmacsysGSM::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case kBoardIn: Step(triggerId); break;
    case kQueueIn: {
      // Without a board nothing is queued, and the text is not kept for later.
      if (!SelectBoard(triggerId)) break;
      CConnectorIn* textIn = GetInput(kTextIn);
      CConnectorIn* numberIn = GetInput(kNumberIn);
      const CString text = textIn ? textIn->GetString(triggerId) : CString();
      const CString number = numberIn ? numberIn->GetString(triggerId) : CString();
      // A number that does not fit the number command is not queued.
      if (text.IsEmpty() || number.IsEmpty() || number.GetLength() > kMaxNumberLength) break;
      // Text and number of one message share an index, so each push or erase must be done on both
      // lists.
      m_sendTexts.push_back(text);
      m_sendNumbers.push_back(number);
      Trigger(kQueuedOut, triggerId);
      break;
    }
    case kRemoveOldestIn:
    case kRemoveAllIn:
      if (m_receivedTexts.empty()) break;
      if (inIndex == kRemoveAllIn) {
        m_receivedTexts.clear();
        m_receivedNumbers.clear();
      } else {
        m_receivedTexts.erase(m_receivedTexts.begin());
        m_receivedNumbers.erase(m_receivedNumbers.begin());
      }
      Trigger(kTextsOut, triggerId);
      Trigger(kNumbersOut, triggerId);
      break;
    default: break;
  }
}

EmacsysBoard* CInstEmacsysGSM::SelectBoard(DWORD triggerId) {
  CConnectorIn* in = GetInput(kBoardIn);
  return EmacsysBoard::Find(in ? in->GetInt(triggerId) : 0);
}

// Adds one for open and one for registered: an open, registered board gives 1 + 1 = 2, no board
// gives 0.
int CInstEmacsysGSM::BoardState(EmacsysBoard* board) {
  return board ? (board->IsOpen() ? 1 : 0) + (board->Snapshot().registered ? 1 : 0) : 0;
}

// A new link (or none) at input 0 selects its board at once: output 0 tells its state.
void CInstEmacsysGSM::OnLinksChanged(int) {
  m_boardState = BoardState(SelectBoard(NewTriggerId()));
  Trigger(kBoardStateOut, NewTriggerId());
}

// The board state is told first, then an interrupted message is put back, and only then do the
// three steps run. They share one trigger id.
void CInstEmacsysGSM::Step(DWORD triggerId) {
  EmacsysBoard* board = SelectBoard(triggerId);
  const int state = BoardState(board);
  const DWORD id = NewTriggerId();
  if (state != m_boardState) {
    m_boardState = state;
    Trigger(kBoardStateOut, id);
  }
  // A board that closed (or went) under a message in flight resets its phases: the message is
  // still first in the queue and goes out afresh.
  if (m_inFlight && (!board || !board->IsOpen())) {
    // The send state must leave 1 here as well, since SendStep starts a message only while it is
    // not 1.
    m_inFlight = false;
    SetSendState(2, id);
  }
  if (!board) return;
  ReceiveStep(*board, id);
  SendStep(*board, id);
  PollStep(*board, id);
}

void CInstEmacsysGSM::SetSendState(int state, DWORD id) {
  if (state == m_sendState) return;
  m_sendState = state;
  Trigger(kSendStateOut, id);
}

void CInstEmacsysGSM::FinishMessage(DWORD id) {
  // Only a message in flight is taken off the queue.
  if (m_inFlight && !m_sendTexts.empty()) {
    m_sendTexts.erase(m_sendTexts.begin());
    m_sendNumbers.erase(m_sendNumbers.begin());
  }
  m_inFlight = false;
  Trigger(kQueuedOut, id);
}

void CInstEmacsysGSM::ReceiveStep(EmacsysBoard& board, DWORD id) {
  EmacsysBoard::Fields f = board.Snapshot();
  if (f.messageWaiting && board.Acquire(EmacsysBoard::kReceiving)) {
    board.RequestFirstChunk();
    return;
  }
  switch (f.receivePhase) {
    case 2: board.RequestChunk(); break;
    case 3: board.RequestSender(); break;
    case 1111:
      m_receivedTexts.push_back(f.receivedText);
      m_receivedNumbers.push_back(f.senderNumber);
      Trigger(kTextsOut, id);
      Trigger(kNumbersOut, id);
      // The phase moves on before the confirmation, or the next step would store the same message
      // again.
      board.Change([](EmacsysBoard::Fields& fields) { fields.receivePhase = 9999; });
      board.ConfirmMessage();
      break;
    case -1:
      m_receivedTexts.push_back("ERROR:" + f.receivedText);
      m_receivedNumbers.push_back("ERROR:" + f.senderNumber);
      Trigger(kTextsOut, id);
      Trigger(kNumbersOut, id);
      board.Change([](EmacsysBoard::Fields& fields) { fields.receivePhase = 0; });
      break;
    default: break;
  }
}

void CInstEmacsysGSM::SendStep(EmacsysBoard& board, DWORD id) {
  // Acquire is called on each step with a queued message, even during a send. If it is refused,
  // the message stays queued and the next step asks again.
  if (!m_sendTexts.empty() && board.Acquire(EmacsysBoard::kSending) && m_sendState != 1) {
    board.Change([](EmacsysBoard::Fields& f) { f.sendPhase = 1; });
    m_wait = 0;
    m_inFlight = true;
    SetSendState(1, id);
    return;
  }
  const EmacsysBoard::Fields f = board.Snapshot();
  switch (f.sendPhase) {
    case 1: board.BeginSend(); break;
    case 3:
      // Counts 51 steps (m_wait 0 to 50) before the number goes out, about half a second with a
      // step every 10 ms.
      if (m_wait <= 50) {
        ++m_wait;
      } else if (m_inFlight && !m_sendTexts.empty()) {
        board.SendNumber(m_sendTexts.front(), m_sendNumbers.front());
      }
      break;
    case 5:
      if (!f.remainder.IsEmpty()) {
        board.SendNextChunk();
      } else {
        SetSendState(1, id);
        board.FinishSend();
      }
      break;
    case 1111:
      board.Change([](EmacsysBoard::Fields& fields) { fields.sendPhase = 2222; });
      board.RequestStatus();
      // Restarting the count keeps PollStep from asking for the status again at once.
      m_statusTicks = 0;
      break;
    case 2222:
      if (f.statusPending) break;
      // State code 1 means still sending, so the status is asked for again; another code ends the
      // message and becomes the send state, which lets the next message start.
      if (f.stateCode == 1) {
        board.RequestStatus();
        m_statusTicks = 0;
      } else {
        SetSendState(f.stateCode, id);
        board.Change([](EmacsysBoard::Fields& fields) { fields.sendPhase = 0; });
        FinishMessage(id);
      }
      break;
    case -2:
    case -1:
      // A time-out or an error reply: the message is given up.
      SetSendState(2, id);
      board.Change([](EmacsysBoard::Fields& fields) { fields.sendPhase = 0; });
      FinishMessage(id);
      break;
    default: break;
  }
}

// Asks for the signal after 200 steps and for the status after 20, about 2 s and 0.2 s at 10 ms a
// step. If the slot is refused, the counters run on and each later step tries again.
void CInstEmacsysGSM::PollStep(EmacsysBoard& board, DWORD id) {
  bool askStatus = false;
  const bool wasPending = board.Snapshot().signalPending;
  if (m_signalTicks >= 200 || wasPending) {
    if (board.Acquire(EmacsysBoard::kSignal)) {
      board.RequestSignal();
      m_signalTicks = 0;
    }
    // A signal request that was pending at the start and is now answered brings the status request
    // forward.
    if (wasPending && !board.Snapshot().signalPending) {
      m_signalTicks = 0;
      askStatus = true;
    }
  }
  if ((m_statusTicks >= 20 || askStatus) && board.Acquire(EmacsysBoard::kStatus)) {
    board.RequestStatus();
    m_statusTicks = 0;
  }
  const EmacsysBoard::Fields f = board.Snapshot();
  if (f.stateCode == 2 && m_sendState != 2) SetSendState(2, id);
  if (f.signal != m_signal) {
    m_signal = f.signal;
    Trigger(kSignalOut, id);
  }
  ++m_statusTicks;
  ++m_signalTicks;
}
