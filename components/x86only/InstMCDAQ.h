// The data-acquisition board components of the 32-bit build: Measurement Computing USB boards
// driven through the maker's Universal Library (components/x86only/McDaqLibrary.h), polled by the
// central 10 ms ticker on the UI thread, where every library call is made.
//
// CInstMCDAQ1208FS (TypeIds::MCDAQ1208FS): 8 analog inputs (4 differential), 2 analog outputs, two
// 8-bit ports A and B, a counter. Inputs: 0 board number, 1 configuration text applied by 2, 3-4
// the analog outputs (0 to 4095, clamped), 5-20 bits 0-15 to write, 21 a counter reset at the
// next poll. Outputs: 0 status, 1-8 the analog inputs in engineering units, 9-24 bits 0-15, 25
// the counter.
// CInstMCDAQ1608FS (TypeIds::MCDAQ1608FS): 8 analog inputs, 8 bits of the auxiliary port, a
// counter. Inputs 0-2 as above, 3-10 bits to write, 11 the counter reset; outputs 0 status, 1-8
// analog, 9-16 bits, 17 the counter.
// CInstMCDAQUSBTEMP (TypeIds::MCDAQUSBTEMP): 8 temperature inputs (4-7 may measure volts) and 8
// bits. Inputs 0-2 as above, 3-10 bits to write; outputs 0 status, 1-8 the channels, 9-16 bits.
//
// Configuration texts (tokens separated by commas or line breaks, each read by its first
// character, others ignored; a token too short for its form or with a non-digit number is ignored):
//   USB-1208FS: "AI"/"AO" port A input or output, "BI"/"BO" port B, "D" differential, "S"
//   single-ended, "R<c>=<range>" channel c's range (single-ended forces every range back to
//   BIP10VOLTS). USB-1608FS: "DI<bit>"/"DO<bit>" a bit's direction, "R<c>=<range>". USB-TEMP:
//   "DI<bit>"/"DO<bit>", "V" channels 4-7 in volts, "S<scale><c>" a channel's temperature scale
//   (C, F, K, V, N), "R<c>=<range>" a volts channel's range (4-7). An empty text sets the defaults.
// A configuration that changes a bit's direction retypes the bit pins: the side that the bit does
// not use takes the disabled Boolean type (50); odd analog outputs in differential mode the
// disabled Float type (49).
//
// The status output: "OK", "NOBOARD" (result 1, and also while the library is missing) or
// "ERROR (%d)": the first failing result of the calls made since the previous tick (the poll's
// reading calls, and the configuration, output, bit and counter calls between), or 0 when all
// succeeded; it changes at each tick. A failed reading keeps the channel's last value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "components/devices/InstIOComponentBase.h"
#include "components/x86only/McDaqLibrary.h"

namespace wb::mcdaq {

constexpr int kAnalogChannels = 8;
constexpr int kBits = 16;

// A board: its remembered configuration, its last readings and its library calls.
class CBoard {
 public:
  virtual ~CBoard() = default;
  // Reads the digital inputs, the analog inputs and the counter (in that order).
  void Poll();
  virtual void WriteBit(int bit, bool value);
  // The stored range codes; a changed single-ended flag is sent to the board first.
  void SetRanges(const int ranges[kAnalogChannels], bool singleEnded);
  // The value of an analog channel: false for channels out of range and odd channels in
  // differential mode.
  bool GetAnalog(int channel, float& value) const;
  bool GetDigital(int bit, bool& value) const;
  void RequestCounterReset() { m_resetRequested = true; }
  // The first failing result since the last call (0 when none), and starts again.
  int TakeStatus();

  void SetBoardNumber(int number) { m_boardNumber = number; }
  int BoardNumber() const { return m_boardNumber; }
  bool SingleEnded() const { return m_singleEnded; }
  const int* Ranges() const { return m_ranges; }
  int Counter() const { return m_counter; }

 protected:
  // The library's entries; null (and the status "no board") when the library is missing.
  const Api* Library();
  // Keeps the first failing result.
  int Note(int result);
  virtual void ReadDigital() {}
  virtual void ReadAnalog();
  virtual void ReadCounter();
  // Reads the auxiliary port into bits 0-7.
  void ReadAuxiliaryPort();
  // Sends each changed bit direction (0-7 of the auxiliary port) and stores it.
  void ConfigureBits(const bool inputs[8]);

  int m_boardNumber = 0;
  uint8_t m_digital[kBits] = {};
  float m_analog[kAnalogChannels] = {};
  bool m_singleEnded = true;
  int m_ranges[kAnalogChannels] = {kBip10Volts, kBip10Volts, kBip10Volts, kBip10Volts,
                                   kBip10Volts, kBip10Volts, kBip10Volts, kBip10Volts};
  int m_counter = 0;
  bool m_resetRequested = false;
  int m_firstError = 0;
  bool m_bitInputs[8] = {true, true, true, true, true, true, true, true};
};

class CBoard1208FS : public CBoard {
 public:
  void WriteBit(int bit, bool value) override;
  void AnalogOut(int channel, int value);
  void Configure(bool portAInput, bool portBInput, bool singleEnded, const int ranges[kAnalogChannels]);
  bool PortAInput() const { return m_portAInput; }
  bool PortBInput() const { return m_portBInput; }

 protected:
  void ReadDigital() override;

 private:
  bool m_portAInput = true, m_portBInput = true;
};

class CBoard1608FS : public CBoard {
 public:
  void Configure(const bool inputs[8], const int ranges[kAnalogChannels]);
  bool BitInput(int bit) const { return bit >= 0 && bit < 8 && m_bitInputs[bit]; }

 protected:
  void ReadDigital() override { ReadAuxiliaryPort(); }
};

class CBoardUSBTEMP : public CBoard {
 public:
  void Configure(const bool inputs[8], const int scales[kAnalogChannels], const int ranges[kAnalogChannels],
                 bool volts);
  bool BitInput(int bit) const { return bit >= 0 && bit < 8 && m_bitInputs[bit]; }
  const int* Scales() const { return m_scales; }
  bool Volts() const { return m_volts; }

 protected:
  void ReadDigital() override { ReadAuxiliaryPort(); }
  void ReadAnalog() override;
  void ReadCounter() override {}

 private:
  int m_scales[kAnalogChannels] = {};
  bool m_volts = false;
};

// The configuration texts read into what the boards take, from the remembered configuration.
struct Config1208FS {
  bool portAInput = true, portBInput = true, singleEnded = true;
  int ranges[kAnalogChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
};
Config1208FS Parse1208FS(const CString& text, const Config1208FS& current);
struct ConfigBits {
  bool inputs[8] = {true, true, true, true, true, true, true, true};
  int ranges[kAnalogChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
  int scales[kAnalogChannels] = {};
  bool volts = false;
  bool empty = false;  // the text held no token
};
ConfigBits Parse1608FS(const CString& text, const ConfigBits& current);
ConfigBits ParseUSBTEMP(const CString& text, const ConfigBits& current);

}  // namespace wb::mcdaq

// What the three kinds share: the ticker's poll and change detection, the status output, the
// board number, configuration and bit inputs, and the terminal numbers drawn in the body.
class CInstMCDAQ : public CInstIOComponentTickerBase {
 public:
  ~CInstMCDAQ() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void AfterLoad() override;
  bool IsInputLinked(int i) override;
  void Tick() override;
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;

 protected:
  struct Layout {
    int bits;                 // digital bits (16 or 8)
    int firstBitInput;        // input pin of bit 0
    int counterInput;         // the counter reset, -1 for none
    int counterOutput;        // -1 for none
    const char* const* terminals;  // the terminal numbers drawn beside the outputs
    int terminalCount;
    int firstTerminalOutput;  // the output of the first terminal number
  };
  CInstMCDAQ(int typeId, CInstCustom* parent, Gdiplus::PointF position, wb::mcdaq::CBoard& board,
             const Layout& layout);
  virtual void ApplyConfiguration(const CString& text) = 0;
  // Whether bit `bit` is read from the board (its output reports changes).
  virtual bool BitIsInput(int bit) const = 0;
  virtual void OtherInput(DWORD, WORD) {}
  // The bit pins by direction: input bit's input pin Boolean (50) and output pin Boolean (15).
  void RetypeBit(int bit, bool input);
  void RedrawView();

  static constexpr int kFirstAnalogOutput = 1;
  static constexpr int kFirstBitOutput = 9;

 private:
  wb::mcdaq::CBoard& m_board;
  Layout m_layout;
  uint8_t m_lastDigital[wb::mcdaq::kBits] = {};
  float m_lastAnalog[wb::mcdaq::kAnalogChannels] = {};
  int m_lastCounter = 0;
  int m_lastStatus = 0;
};

class CInstMCDAQ1208FS : public CInstMCDAQ {
 public:
  CInstMCDAQ1208FS(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  const wb::mcdaq::CBoard1208FS& Board() const { return m_board; }

 protected:
  void ApplyConfiguration(const CString& text) override;
  bool BitIsInput(int) const override { return true; }
  void OtherInput(DWORD triggerId, WORD inIndex) override;

 private:
  void Retype();
  wb::mcdaq::CBoard1208FS m_board;
};

// The kinds whose eight bits are on the auxiliary port, each bit's direction set by the
// configuration text.
template <class Board>
class CInstMCDAQAuxiliaryBits : public CInstMCDAQ {
 protected:
  CInstMCDAQAuxiliaryBits(int typeId, CInstCustom* parent, Gdiplus::PointF position, const Layout& layout)
      : CInstMCDAQ(typeId, parent, position, m_board, layout) {}
  bool BitIsInput(int bit) const override { return m_board.BitInput(bit); }
  // The directions and ranges the board holds, as the configuration texts are read from.
  wb::mcdaq::ConfigBits HeldBits() const {
    wb::mcdaq::ConfigBits held;
    for (int bit = 0; bit < 8; ++bit) held.inputs[bit] = m_board.BitInput(bit);
    std::copy(m_board.Ranges(), m_board.Ranges() + wb::mcdaq::kAnalogChannels, held.ranges);
    return held;
  }
  // The bit pins take the directions `next` after `held`, when any changed or with `always`.
  void RetypeBits(const wb::mcdaq::ConfigBits& held, const wb::mcdaq::ConfigBits& next, bool always) {
    if (!always && std::equal(std::begin(next.inputs), std::end(next.inputs), std::begin(held.inputs))) return;
    for (int bit = 0; bit < 8; ++bit) RetypeBit(bit, next.inputs[bit]);
    RedrawView();
  }

  Board m_board;
};

class CInstMCDAQ1608FS : public CInstMCDAQAuxiliaryBits<wb::mcdaq::CBoard1608FS> {
 public:
  CInstMCDAQ1608FS(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  void ApplyConfiguration(const CString& text) override;
};

class CInstMCDAQUSBTEMP : public CInstMCDAQAuxiliaryBits<wb::mcdaq::CBoardUSBTEMP> {
 public:
  CInstMCDAQUSBTEMP(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  void ApplyConfiguration(const CString& text) override;
};
