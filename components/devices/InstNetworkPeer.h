// CInstNetworkPeer: what the network client and server share. The log: while logging (its input)
// is on, each line is kept with a line break after it (unless told otherwise) and the log output
// fires. A message received is kept, logged with its byte count, and fires its output. A send of
// the data input is refused (logged) without a connection; otherwise the data's bytes (in hex
// mode, read from its input, two characters a byte) go to the member's Send: one that fails is
// logged and fires nothing, one that went fires the sent output and is logged. After loading, the
// logging and hex inputs are read and the first outputs fire; leaving the schematic closes.
#pragma once

#include <vector>

#include "model/InstSync.h"
#include "platform/WinTypes.h"

class CInstNetworkPeer : public CInstSync {
 public:
  // The pins the base reads and fires.
  struct Pins {
    int dataIn, hexIn, loggingIn;
    int receivedOut, sentOut, logOut;
    int loadedOuts;  // outputs 0 to loadedOuts - 1 fire after loading
  };

  CInstNetworkPeer(int typeId, CInstCustom* parent, Gdiplus::PointF position, const Pins& pins);

  void AfterLoad() override;
  void Unregister(CInst* component) override;

 protected:
  // Ends the connection, or stops serving.
  virtual void Close() = 0;
  void Trigger(int output, DWORD triggerId);
  void ReadLogging(DWORD triggerId);
  // Hex mode, given to the sockets too.
  void ReadHex(DWORD triggerId);
  void AppendLog(const CString& text, bool newLine = true);
  void Received(const CString& text);
  void SendInput(DWORD triggerId, bool connected);
  // Sends the bytes: null when they went, else the log line that tells why not.
  virtual const char* Send(const std::vector<BYTE>& bytes) = 0;
  virtual void SetSocketsHex(bool hex) = 0;

  CString m_received;
  CString m_log;
  bool m_logging = false;
  bool m_hex = false;

 private:
  Pins m_pins;
};
