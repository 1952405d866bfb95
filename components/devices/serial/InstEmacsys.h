// CInstEmacsys (TypeIds::Emacsys): an Emacsys I/O board (EmacsysBoard). Input 0 opens the board
// (its first matching HID device); inputs 1..16 are the digital outputs. On every 10 ms tick
// while open it sends the output bits, triggers each digital (outputs 1..16) and analog input
// (outputs 17..24, 16-bit) whose value changed, and triggers output 25, the board number, which
// drives the GSM components linked to it. Output 0 tells whether the board is open (it falls
// after a failed read).
//
// CInstEmacsysGSM (TypeIds::EmacsysGSM): the GSM modem of the board whose number reaches input 0;
// each trigger there runs one step of receiving, sending and polling the modem's signal and
// status through the board's request slot, and a change of its links selects the board at once
// (output 0 tells its state). Inputs: 1 message text (160 characters are sent),
// 2 phone number (at most 61 characters; longer ones are not queued), 3 queue the message,
// 4 remove the oldest received message, 5 remove all. Outputs: 0 board state (0 none or
// closed, 1 open, 2 open and registered), 1 signal (-1 while none), 2 send state (0 nothing
// sent, 1 sending, else the modem's state code after a send; 2 after a time-out or an error
// reply), 3 messages waiting to be sent, 4 received texts, 5 their senders' numbers (an error
// while reading gives entries that start with "ERROR:"). A message stays at the head of the
// queue until the modem has finished it (or refused it), so a board that closes and opens again
// meanwhile sends it afresh.
#pragma once

#include "components/devices/InstIOComponentBase.h"
#include "components/devices/serial/EmacsysBoard.h"
#include "model/values/InstTypes.h"

class CInstEmacsys : public CInstIOComponentTickerBase {
 public:
  CInstEmacsys(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstEmacsys() override;

  void AfterLoad() override;
  void Unregister(CInst* component) override;
  bool IsInputLinked(int i) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void Tick() override;

 private:
  static constexpr int kOpenOut = 0, kFirstDigitalOut = 1, kFirstAnalogOut = 17, kNumberOut = 25;

  void Trigger(int output, DWORD triggerId);
  void ExchangeIo();

  EmacsysBoard m_board;
  int m_number = 0;
  bool m_open = false;
  bool m_digital[EmacsysBoard::kDigital] = {};
  int m_analog[EmacsysBoard::kAnalog] = {};
  unsigned m_bits = 0;
};

class CInstEmacsysGSM : public CInst {
 public:
  static constexpr int kMaxNumberLength = 61;

  CInstEmacsysGSM(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void AfterLoad() override;
  bool IsInputLinked(int i) override;
  void OnLinksChanged(int inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 private:
  enum GsmIn { kBoardIn, kTextIn, kNumberIn, kQueueIn, kRemoveOldestIn, kRemoveAllIn };
  enum GsmOut { kBoardStateOut, kSignalOut, kSendStateOut, kQueuedOut, kTextsOut, kNumbersOut };

  void Trigger(int output, DWORD triggerId);
  // The board whose number reaches input 0 (null for none).
  EmacsysBoard* SelectBoard(DWORD triggerId);
  static int BoardState(EmacsysBoard* board);
  void Step(DWORD triggerId);
  void ReceiveStep(EmacsysBoard& board, DWORD id);
  void SendStep(EmacsysBoard& board, DWORD id);
  void PollStep(EmacsysBoard& board, DWORD id);
  void SetSendState(int state, DWORD id);
  void FinishMessage(DWORD id);

  int m_boardState = 0, m_signal = 0, m_sendState = 0;
  wb::StringArray m_sendTexts, m_sendNumbers, m_receivedTexts, m_receivedNumbers;
  bool m_inFlight = false;  // the queue's first message is being sent
  int m_statusTicks = 0, m_signalTicks = 0, m_wait = 0;
};
