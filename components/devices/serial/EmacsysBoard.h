// EmacsysBoard: the record of one Emacsys USB I/O board (16 digital outputs and inputs, 8 analog
// inputs, on some boards a GSM modem), shared by its I/O component and the GSM components that
// address it by board number. The board is the first HID device listed
// (components/devices/boards/HidDevice.h) whose id holds "vid_04d8&pid_fd37&rev_1000"; every
// report carries a short ASCII command from byte 1 on, zero-filled. A reader thread applies the
// board's replies ("R"/"E", two command letters, data from byte 4) to the record under its lock;
// the UI thread sends the commands and reads the fields. One transaction owns the request slot
// at a time; time-outs are counted in the calls of the owner and give up pending requests or turn
// phases into -1 (receive) and -2 (send).
//
// Board numbers: an open board takes the smallest number not held by another (from 1) and keeps
// it until its component unregisters or goes; GSM components look boards up by that number.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/CString.h"
#include "platform/WorkerThread.h"

class EmacsysBoard {
 public:
  enum Transaction { kIo = 1, kStatus = 2, kSignal = 3, kSending = 4, kReceiving = 5 };
  static constexpr int kDigital = 16, kAnalog = 8;

  // The fields the reader writes; read and written under `lock`.
  struct Fields {
    int owner = 0, timeouts = 0;
    bool ioPending = false, statusPending = false, signalPending = false;
    int signal = 99;
    bool registered = false;
    int stateCode = 0;
    bool messageWaiting = false;
    CString receivedText, senderNumber, remainder;
    int sendPhase = 0, receivePhase = 0, receiveChunk = 0, sendChunk = 0;
    bool digital[kDigital] = {};
    int analog[kAnalog] = {};
  };

  EmacsysBoard();
  ~EmacsysBoard();
  EmacsysBoard(const EmacsysBoard&) = delete;
  EmacsysBoard& operator=(const EmacsysBoard&) = delete;

  bool Open();
  void Close();
  bool IsOpen() const;
  bool ReadFailed() const;

  // A copy of the fields, and a change made under the lock.
  Fields Snapshot() const;
  void Change(const std::function<void(Fields&)>& change);

  bool Acquire(int type);
  void SendIo(unsigned bits);
  void RequestSignal();
  void RequestStatus();
  void RequestFirstChunk();
  void RequestChunk();
  void RequestSender();
  void ConfirmMessage();
  void BeginSend();
  void SendNumber(const CString& text, const CString& number);
  void SendNextChunk();
  void FinishSend();

  // The number the board holds while listed, 0 when it is not.
  int GetNumber() const { return m_number; }
  // Lists the board under the smallest free number; leaves the list.
  void Join();
  void Leave();
  // The listed board of number n, or null.
  static EmacsysBoard* Find(int n);

  struct Shared;

 private:
  bool Send(const CString& command);

  std::shared_ptr<Shared> m_shared;
  wb::CWorkerThread m_reader;
  int m_number = 0;
};

namespace wb::emacsys {
// Applies one reply report (its bytes from report byte 1 on) to the fields.
void ApplyReply(const unsigned char* data, size_t size, EmacsysBoard::Fields& fields);
}  // namespace wb::emacsys
