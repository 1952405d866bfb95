/*
 * Runs boards with analogue, digital and counter channels through a table of library calls and
 * shows them as components with pins. A configuration text is parsed over a copy of the settings
 * in force; the board then takes the result and the bit pins are retyped to match. On each tick
 * the board is polled into stored values, and outputs are triggered for the values that changed;
 * pulls answer from those stored values without touching the hardware. Results of library calls
 * pass through Note, which keeps the first error until the tick collects it as the status.
 */
#include "components/x86only/InstMCDAQ.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "components/devices/PinTexts.h"
#include "catalogue/PrimitiveSymbol.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "model/Connector.h"
#include "util/StringUtils.h"

namespace wb::mcdaq {
namespace {

// The number written from `from` to the token's end: only digits, at least one, below 100.
bool NumberFrom(const CString& token, int from, int& number) {
  // At most two digits are accepted, so the number cannot overflow: "DI07" read from 2 gives 7,
  // "DI123" is refused. On a false return `number` may hold a partial value ("4x" leaves 4), so it
  // is to be used only after true.
  const int length = token.GetLength();
  if (from >= length || length - from > 2) return false;
  number = 0;
  for (int i = from; i < length; ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    number = number * 10 + (token[i] - '0');
  }
  return true;
}

struct RangeName {
  const char* name;
  int code;
};

// An "R<channel><any character><range name>" token: false when it is not of that form or its
// channel is outside first..last; the name's code from the table (1 for names not in it).
bool ReadRange(const CString& token, int first, int last, std::initializer_list<RangeName> names, int& channel,
               int& code) {
  // The length is tested first so that token[1] exists. The character at 2 is skipped unread:
  // "R3=BIP5VOLTS" gives channel 3 and the name "BIP5VOLTS", and a token of just three characters
  // gives an empty name.
  if (token.GetLength() < 3 || token[1] < '0' || token[1] > '9') return false;
  channel = token[1] - '0';
  if (channel < first || channel > last) return false;
  const CString name = token.Mid(3);
  code = kBip10Volts;
  for (const RangeName& r : names)
    if (name == r.name) code = r.code;
  return true;
}

// A "DI<bit>" or "DO<bit>" token (any direction character but I is an output): false unless the
// bit is a number 0 to 7.
bool ReadDirection(const CString& token, int& bit, bool& input) {
  // "DO3" gives bit 3 as an output; "DI8" is refused, which keeps the bit a valid index into the
  // eight directions.
  if (token.GetLength() < 3 || !NumberFrom(token, 2, bit) || bit > 7) return false;
  input = token[1] == 'I';
  return true;
}

}  // namespace

Config1208FS Parse1208FS(const CString& text, const Config1208FS& current) {
  const std::vector<CString> tokens = CommaFields(text);
  // Tokens change a copy of the current settings, so whatever the text does not name stays as it
  // was, and of two tokens for the same setting the later wins. A text without tokens goes back to
  // the defaults instead.
  Config1208FS c = current;
  if (tokens.empty()) return Config1208FS();
  for (const CString& token : tokens) {
    if (token.IsEmpty()) continue;
    int channel = 0, code = 0;
    switch (token[0]) {
      case 'A':
        if (token.GetLength() >= 2) c.portAInput = token[1] == 'I';
        break;
      case 'B':
        if (token.GetLength() >= 2) c.portBInput = token[1] == 'I';
        break;
      case 'D':
        c.singleEnded = false;
        break;
      case 'S':
        c.singleEnded = true;
        break;
      case 'R':
        if (ReadRange(token, 0, 7,
                      {{"BIP20VOLTS", 15}, {"BIP10VOLTS", 1}, {"BIP5VOLTS", 0}, {"BIP4VOLTS", 16},
                       {"BIP2PT5VOLTS", 2}, {"BIP2VOLTS", 14}, {"BIP1PT25VOLTS", 3}, {"BIP1VOLTS", 4}},
                      channel, code))
          c.ranges[channel] = code;
        break;
      default:
        break;
    }
  }
  // Done after the loop so that the order of the tokens does not matter: "S,R0=BIP5VOLTS" and
  // "R0=BIP5VOLTS,S" both end with the 10 volt range on each channel. It also applies when the
  // single-ended mode was carried over from the current settings.
  if (c.singleEnded) std::fill(std::begin(c.ranges), std::end(c.ranges), static_cast<int>(kBip10Volts));
  return c;
}

namespace {

// The texts of the boards with an auxiliary port: "D" tokens set a bit's direction, the others go
// to `other`; a text without tokens gives the defaults.
template <typename Other>
ConfigBits ParseBits(const CString& text, const ConfigBits& current, Other other) {
  const std::vector<CString> tokens = CommaFields(text);
  if (tokens.empty()) {
    ConfigBits defaults;
    // Lets the caller tell a text without tokens from one that happens to spell out the default
    // settings.
    defaults.empty = true;
    return defaults;
  }
  ConfigBits c = current;
  c.empty = false;
  for (const CString& token : tokens) {
    int bit = 0;
    bool input = true;
    // The handlers passed as `other` read token[0] without a test of their own and rely on this
    // skip.
    if (token.IsEmpty()) continue;
    if (token[0] == 'D') {
      // A malformed direction token is dropped, and the bit keeps its direction.
      if (ReadDirection(token, bit, input)) c.inputs[bit] = input;
    } else {
      other(token, c);
    }
  }
  return c;
}

}  // namespace

ConfigBits Parse1608FS(const CString& text, const ConfigBits& current) {
  return ParseBits(text, current, [](const CString& token, ConfigBits& c) {
    int channel = 0, code = 0;
    if (token[0] == 'R' &&
        ReadRange(token, 0, 7, {{"BIP2VOLTS", 14}, {"BIP1VOLTS", 4}, {"BIPPT5VOLTS", 6}}, channel, code))
      c.ranges[channel] = code;
  });
}

ConfigBits ParseUSBTEMP(const CString& text, const ConfigBits& current) {
  return ParseBits(text, current, [](const CString& token, ConfigBits& c) {
    int channel = 0, code = 0;
    switch (token[0]) {
      case 'V':
        // No token clears this flag. Once set it is carried over from the held settings, until a
        // text without tokens puts the defaults in their place.
        c.volts = true;
        break;
      case 'S':
        // The letter stands between the S and the channel: "SK3" sets scale 2 on channel 3. A
        // letter not listed below gives scale 0.
        if (token.GetLength() >= 3 && NumberFrom(token, 2, channel) && channel <= 7) {
          const char letter = token[1];
          c.scales[channel] = letter == 'F' ? 1 : letter == 'K' ? 2 : letter == 'V' ? 4 : letter == 'N' ? 5 : 0;
        }
        break;
      case 'R':
        // Ranges are accepted for channels 4 to 7 alone, the ones that CBoardUSBTEMP::ReadAnalog
        // can read as voltages.
        if (ReadRange(token, 4, 7, {{"BIP10VOLTS", 1}, {"BIP5VOLTS", 0}, {"BIP2PT5VOLTS", 2}, {"BIP1PT25VOLTS", 3}},
                      channel, code))
          c.ranges[channel] = code;
        break;
      default:
        break;
    }
  });
}

// ---------------------------------------------------------------------------------------------

const Api* CBoard::Library() {
  // Null when there is no function table. That is noted as kBadBoard here, so callers just test
  // the pointer and return.
  const Api* api = GetApi(true);
  if (!api) Note(kBadBoard);
  return api;
}

int CBoard::Note(int result) {
  // The first error since the last TakeStatus wins; later ones, often its consequences, do not
  // replace it. The result is handed back unchanged so that a library call can be wrapped and
  // tested in one expression.
  if (result != kNoError && m_firstError == kNoError) m_firstError = result;
  return result;
}

int CBoard::TakeStatus() {
  const int status = m_firstError;
  // Cleared on reading, so the next status covers just the calls made after this one, including
  // writes and configuration between two polls.
  m_firstError = kNoError;
  return status;
}

void CBoard::Poll() {
  ReadDigital();
  ReadAnalog();
  ReadCounter();
}

void CBoard::ReadAnalog() {
  const Api* api = Library();
  if (!api) return;
  // In differential mode two inputs form one channel, so there are half as many to read.
  const int channels = m_singleEnded ? kAnalogChannels : kAnalogChannels / 2;
  for (int channel = 0; channel < channels; ++channel) {
    unsigned short raw = 0;
    float value = 0;
    // A channel that fails keeps its last value, and the loop still goes on to the others.
    if (Note(api->cbAIn(m_boardNumber, channel, m_ranges[channel], &raw)) != kNoError) continue;
    if (Note(api->cbToEngUnits(m_boardNumber, m_ranges[channel], raw, &value)) != kNoError) continue;
    // Differential channels are stored at the even places: channel 1 goes to 2 and channel 3 to 6.
    // GetAnalog refuses the odd places in that mode.
    m_analog[m_singleEnded ? channel : 2 * channel] = value;
  }
}

void CBoard::ReadCounter() {
  const Api* api = Library();
  if (!api) return;
  if (m_resetRequested) {
    // Dropped before the call, so a reset that fails is reported once and not tried again at every
    // poll. The poll that resets does not read the count; the stored one becomes 0 only if the
    // load succeeded.
    m_resetRequested = false;
    if (Note(api->cbCLoad(m_boardNumber, kCounter, 0)) == kNoError) m_counter = 0;
    return;
  }
  unsigned short count = 0;
  if (Note(api->cbCIn(m_boardNumber, kCounter, &count)) == kNoError) m_counter = count;
}

void CBoard::ReadAuxiliaryPort() {
  const Api* api = Library();
  unsigned short value = 0;
  // On failure the bits keep their last values.
  if (!api || Note(api->cbDIn(m_boardNumber, kAuxPort, &value)) != kNoError) return;
  for (int bit = 0; bit < 8; ++bit) m_digital[bit] = (value >> bit) & 1;
}

void CBoard::WriteBit(int bit, bool value) {
  if (bit < 0 || bit >= kBits) return;
  if (const Api* api = Library()) Note(api->cbDBitOut(m_boardNumber, kAuxPort, bit, value ? 1 : 0));
}

void CBoard::SetRanges(const int ranges[kAnalogChannels], bool singleEnded) {
  // The channel count is sent only when the mode changes. The new mode is stored before the call,
  // so a repeat of the same configuration does not send it again, even after an error.
  if (singleEnded != m_singleEnded) {
    m_singleEnded = singleEnded;
    if (const Api* api = Library())
      Note(api->cbSetConfig(kBoardInfo, m_boardNumber, 0, kAnalogChannelCount, singleEnded ? 8 : 4));
  }
  // Ranges need no call of their own: ReadAnalog passes the stored one with each reading.
  std::copy(ranges, ranges + kAnalogChannels, m_ranges);
}

bool CBoard::GetAnalog(int channel, float& value) const {
  // On refusal `value` is left untouched, so callers set it to 0 beforehand and get 0 for a
  // channel not in use.
  if (channel < 0 || channel >= kAnalogChannels || (!m_singleEnded && channel % 2 == 1)) return false;
  value = m_analog[channel];
  return true;
}

bool CBoard::GetDigital(int bit, bool& value) const {
  if (bit < 0 || bit >= kBits) return false;
  value = m_digital[bit] != 0;
  return true;
}

void CBoard::ConfigureBits(const bool inputs[8]) {
  for (int bit = 0; bit < 8; ++bit) {
    // Only bits whose direction changes are sent to the board, so applying the same configuration
    // twice makes no library calls here.
    if (inputs[bit] == m_bitInputs[bit]) continue;
    m_bitInputs[bit] = inputs[bit];
    if (const Api* api = Library())
      Note(api->cbDConfigBit(m_boardNumber, kAuxPort, bit, inputs[bit] ? kDigitalIn : kDigitalOut));
  }
}

void CBoard1208FS::ReadDigital() {
  const Api* api = Library();
  if (!api) return;
  const struct {
    bool input;
    int port, first;
  } ports[] = {{m_portAInput, kFirstPortA, 0}, {m_portBInput, kFirstPortB, 8}};
  for (const auto& p : ports) {
    unsigned short value = 0;
    // A port set to output is not read, and a failed read leaves that port's eight bits as they
    // were.
    if (!p.input || Note(api->cbDIn(m_boardNumber, p.port, &value)) != kNoError) continue;
    for (int bit = 0; bit < 8; ++bit) m_digital[p.first + bit] = (value >> bit) & 1;
  }
}

void CBoard1208FS::WriteBit(int bit, bool value) {
  // Bits 0 to 7 belong to port A and 8 to 15 to port B; a bit of a port that is currently an input
  // is ignored.
  const bool output = (bit >= 0 && bit < 8 && !m_portAInput) || (bit >= 8 && bit < 16 && !m_portBInput);
  if (!output) return;
  // Bits of both ports are addressed from the first port, so bit 8 is the lowest bit of port B.
  if (const Api* api = Library()) Note(api->cbDBitOut(m_boardNumber, kFirstPortA, bit, value ? 1 : 0));
}

void CBoard1208FS::AnalogOut(int channel, int value) {
  if (channel < 0 || channel > 1) return;
  // Clamped to the 12-bit range before the cast, which would otherwise wrap: 65536 would become 0,
  // whereas here it gives 4095, and -5 gives 0.
  if (const Api* api = Library())
    Note(api->cbAOut(m_boardNumber, channel, kAnalogOutRange, static_cast<unsigned short>(std::clamp(value, 0, 4095))));
}

void CBoard1208FS::Configure(bool portAInput, bool portBInput, bool singleEnded, const int ranges[kAnalogChannels]) {
  const struct {
    bool want;
    // A reference to the board's own member, so that assigning it in the loop updates the stored
    // direction.
    bool& now;
    int port, first;
  } ports[] = {{portAInput, m_portAInput, kFirstPortA, 0}, {portBInput, m_portBInput, kFirstPortB, 8}};
  for (const auto& p : ports) {
    if (p.want == p.now) continue;
    p.now = p.want;
    if (const Api* api = Library())
      Note(api->cbDConfigPort(m_boardNumber, p.port, p.want ? kDigitalIn : kDigitalOut));
    // An output port is no longer read, so its last input bits are cleared; otherwise GetDigital
    // would go on returning them.
    if (!p.want) std::fill(m_digital + p.first, m_digital + p.first + 8, 0);
  }
  SetRanges(ranges, singleEnded);
}

void CBoard1608FS::Configure(const bool inputs[8], const int ranges[kAnalogChannels]) {
  ConfigureBits(inputs);
  // Passing the mode the board already has means that SetRanges just copies the ranges and sends
  // no channel count.
  SetRanges(ranges, m_singleEnded);
}

void CBoardUSBTEMP::Configure(const bool inputs[8], const int scales[kAnalogChannels],
                              const int ranges[kAnalogChannels], bool volts) {
  ConfigureBits(inputs);
  std::copy(ranges, ranges + kAnalogChannels, m_ranges);
  std::copy(scales, scales + kAnalogChannels, m_scales);
  m_volts = volts;
}

void CBoardUSBTEMP::ReadAnalog() {
  const Api* api = Library();
  if (!api) return;
  for (int channel = 0; channel < kAnalogChannels; ++channel) {
    float value = 0;
    // The voltage mode concerns channels 4 to 7. Channels 0 to 3 are read as temperatures in
    // either mode, each with its own scale.
    const int result = m_volts && channel >= 4
                           ? api->cbVIn(m_boardNumber, channel, m_ranges[channel], &value, 0)
                           : api->cbTIn(m_boardNumber, channel, m_scales[channel], &value, 0);
    if (Note(result) == kNoError) m_analog[channel] = value;
  }
}

}  // namespace wb::mcdaq

// ---------------------------------------------------------------------------------------------

CInstMCDAQ::CInstMCDAQ(int typeId, CInstCustom* parent, Gdiplus::PointF position, wb::mcdaq::CBoard& board,
                       const Layout& layout)
    : CInstIOComponentTickerBase(typeId, parent, position), m_board(board), m_layout(layout) {
  // Configuring waits for AfterLoad: it needs the text from an input pin, and ApplyConfiguration
  // belongs to the derived classes, which are not yet built while this constructor runs.
  QueueForAfterLoad();
}

CInstMCDAQ::~CInstMCDAQ() = default;

bool CInstMCDAQ::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  // Input 0, the board number, is reported as not linked even when it is.
  return i != 0 && in && in->HasLinks();
}

void CInstMCDAQ::AfterLoad() {
  const DWORD id = NewTriggerId();
  CConnectorIn* text = GetInput(1);
  // Without a text pin the empty text is applied, which sets the defaults.
  ApplyConfiguration(text ? text->GetString(id) : CString());
  // Each output fires once after the configuration is in place, all under one trigger id, so that
  // receivers can pull the starting values.
  for (CConnectorOut* out : GetOutputs())
    if (out) out->SendTrigger(id);
}

void CInstMCDAQ::Tick() {
  // The status is taken right after the poll, so it includes this poll's errors as well as those
  // left by writes since the last tick.
  m_board.Poll();
  const int status = m_board.TakeStatus();
  // A lasting error is announced once, when it appears, and its end once more. The new status is
  // stored before the trigger because receivers pull it through R2L_GetString or R2L_GetInt.
  if (status != m_lastStatus) {
    m_lastStatus = status;
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  }
  const DWORD id = NewTriggerId();
  const auto send = [&](int index) {
    if (CConnectorOut* out = GetOutput(index)) out->SendTrigger(id);
  };
  // A negative counter output marks a layout without a counter.
  if (m_layout.counterOutput >= 0 && m_board.Counter() != m_lastCounter) {
    m_lastCounter = m_board.Counter();
    send(m_layout.counterOutput);
  }
  for (int channel = 0; channel < wb::mcdaq::kAnalogChannels; ++channel) {
    float value = 0;
    // A channel not in use leaves `value` at 0. When the mode turns differential, an odd channel
    // that last showed 4.2 therefore triggers one more time, with 0, and then stays quiet.
    m_board.GetAnalog(channel, value);
    if (value == m_lastAnalog[channel]) continue;
    m_lastAnalog[channel] = value;
    send(kFirstAnalogOutput + channel);
  }
  for (int bit = 0; bit < m_layout.bits; ++bit) {
    bool value = false;
    m_board.GetDigital(bit, value);
    // Bits set to output are not announced, and their last value is not updated either.
    if (!BitIsInput(bit) || value == (m_lastDigital[bit] != 0)) continue;
    m_lastDigital[bit] = value;
    send(kFirstBitOutput + bit);
  }
}

void CInstMCDAQ::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* in = GetInput(inIndex);
  if (!in) return;
  const int index = inIndex;
  if (index == 0) {
    m_board.SetBoardNumber(in->GetInt(triggerId));
  } else if (index == 2) {
    // The text on input 1 is applied when input 2 is triggered, so it can be edited without
    // reconfiguring the board at every change.
    CConnectorIn* text = GetInput(1);
    ApplyConfiguration(text ? text->GetString(triggerId) : CString());
  } else if (index >= m_layout.firstBitInput && index < m_layout.firstBitInput + m_layout.bits) {
    // A bit the board reads has the disabled type on its input pin and writes nothing.
    if (in->GetType() == ConnectorTypes::Boolean) m_board.WriteBit(index - m_layout.firstBitInput, in->GetBoolean(triggerId));
  } else if (index == m_layout.counterInput) {
    // A layout without a counter has -1 here, which no pin index equals.
    m_board.RequestCounterReset();
  } else {
    OtherInput(triggerId, inIndex);
  }
}

CString CInstMCDAQ::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex != 0) return CString();
  // Answers from the status of the last tick; an error raised since then shows after the next one.
  // R2L_GetInt gives the same status as a number.
  if (m_lastStatus == wb::mcdaq::kNoError) return "OK";
  if (m_lastStatus == wb::mcdaq::kBadBoard) return "NOBOARD";
  return FormatString("ERROR (%d)", m_lastStatus);
}

int CInstMCDAQ::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == 0) return m_lastStatus;
  if (m_layout.counterOutput >= 0 && outIndex == m_layout.counterOutput) return m_board.Counter();
  return 0;
}

float CInstMCDAQ::R2L_GetFloat(DWORD, WORD outIndex) {
  // Stays 0 for other outputs and for channels that GetAnalog refuses.
  float value = 0;
  if (outIndex >= kFirstAnalogOutput && outIndex < kFirstAnalogOutput + wb::mcdaq::kAnalogChannels)
    m_board.GetAnalog(outIndex - kFirstAnalogOutput, value);
  return value;
}

bool CInstMCDAQ::R2L_GetBoolean(DWORD, WORD outIndex) {
  bool value = false;
  if (outIndex >= kFirstBitOutput && outIndex < kFirstBitOutput + m_layout.bits)
    m_board.GetDigital(outIndex - kFirstBitOutput, value);
  return value;
}

// Each bit has an input and an output pin, of which one is enabled at a time. Besides its look,
// the type of the input pin has an effect: L2R_TriggerId writes a bit only while that pin is
// Boolean.
void CInstMCDAQ::RetypeBit(int bit, bool input) {
  CConnectorIn* in = GetInput(m_layout.firstBitInput + bit);
  CConnectorOut* out = GetOutput(kFirstBitOutput + bit);
  if (in) in->SetType(input ? ConnectorTypes::BooleanDisabled : ConnectorTypes::Boolean);
  if (out) out->SetType(input ? ConnectorTypes::Boolean : ConnectorTypes::BooleanDisabled);
}

void CInstMCDAQ::RedrawView() {
  // Redraws only when the module on view is the one that holds this component.
  if (m_synth && m_parent && SessionOf(*m_synth).GetCurrentModule() == m_parent)
    RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
}

void CInstMCDAQ::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF p, float zoom) {
  wb::DrawOutputPinTexts(*this, g, p, zoom, m_layout.firstTerminalOutput, m_layout.terminalCount,
                         [this](int k) { return CString(m_layout.terminals[k]); });
}

// ---------------------------------------------------------------------------------------------

namespace {
// In the order of the output pins, counted from the first terminal output in the layout. These 25
// start at output 1, so the last, "20", falls on output 25, the counter.
constexpr const char* kTerminals1208FS[] = {"1",  "2",  "4",  "5",  "7",  "8",  "10", "11", "21",
                                            "22", "23", "24", "25", "26", "27", "28", "32", "33",
                                            "34", "35", "36", "37", "38", "39", "20"};
constexpr const char* kTerminals1608FS[] = {"1",  "3",  "5",  "7",  "9",  "11", "13", "15", "21",
                                            "23", "25", "27", "29", "31", "33", "35", "38"};
// These eight start at output 9, so they label the digital bits and leave the analogue outputs
// without a text.
constexpr const char* kTerminalsUSBTEMP[] = {"23", "24", "25", "26", "52", "51", "50", "49"};
}  // namespace

// The board is a member of this class and is built after the base, so the base constructor may
// bind the reference but must not call the board.
CInstMCDAQ1208FS::CInstMCDAQ1208FS(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMCDAQ(typeId, parent, position, m_board,
                 {16, 5, 21, 25, kTerminals1208FS, static_cast<int>(std::size(kTerminals1208FS)), 1}) {}

void CInstMCDAQ1208FS::OtherInput(DWORD triggerId, WORD inIndex) {
  // Inputs 3 and 4 drive the analogue outputs 0 and 1.
  if (inIndex == 3 || inIndex == 4) m_board.AnalogOut(inIndex - 3, GetInput(inIndex)->GetInt(triggerId));
}

void CInstMCDAQ1208FS::Retype() {
  for (int bit = 0; bit < 16; ++bit) RetypeBit(bit, bit < 8 ? m_board.PortAInput() : m_board.PortBInput());
  for (int channel = 0; channel < wb::mcdaq::kAnalogChannels; ++channel)
    if (CConnectorOut* out = GetOutput(kFirstAnalogOutput + channel))
      out->SetType(!m_board.SingleEnded() && channel % 2 == 1 ? ConnectorTypes::FloatDisabled : ConnectorTypes::Float);
}

void CInstMCDAQ1208FS::ApplyConfiguration(const CString& text) {
  // The settings in force are collected first: the parser keeps them for whatever the text leaves
  // out, and the comparison below needs the old values after Configure has replaced them.
  wb::mcdaq::Config1208FS now;
  now.portAInput = m_board.PortAInput();
  now.portBInput = m_board.PortBInput();
  now.singleEnded = m_board.SingleEnded();
  std::copy(m_board.Ranges(), m_board.Ranges() + wb::mcdaq::kAnalogChannels, now.ranges);
  const wb::mcdaq::Config1208FS next = wb::mcdaq::Parse1208FS(text, now);
  m_board.Configure(next.portAInput, next.portBInput, next.singleEnded, next.ranges);
  // A change of ranges alone alters no pin type, so it needs neither retyping nor a redraw.
  if (next.portAInput == now.portAInput && next.portBInput == now.portBInput && next.singleEnded == now.singleEnded)
    return;
  Retype();
  RedrawView();
}

void CInstMCDAQ1208FS::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                                int flags) {
  const CPrimitiveSymbol* symbol = GetSymbol();
  if (!symbol) return CInstMCDAQ::DrawBody(g, position, zoom, clip, flags);
  // The labels of the pins that the configuration leaves unused take the alternate colours.
  const auto inputLabels = wb::SymbolPinLabelItems(*symbol, true);
  const auto outputLabels = wb::SymbolPinLabelItems(*symbol, false);
  std::vector<CGOStdPrimitiveLabel*> marked;
  // Pins without a label are passed over. The marked labels are remembered so that the same ones
  // can be restored after drawing.
  const auto mark = [&](const std::vector<CGOStdPrimitiveLabel*>& labels, int pin) {
    if (pin < 0 || static_cast<size_t>(pin) >= labels.size() || !labels[static_cast<size_t>(pin)]) return;
    labels[static_cast<size_t>(pin)]->SetDrawOverride(true, CString());
    marked.push_back(labels[static_cast<size_t>(pin)]);
  };
  for (int channel = 1; channel < wb::mcdaq::kAnalogChannels && !m_board.SingleEnded(); channel += 2)
    mark(outputLabels, kFirstAnalogOutput + channel);
  for (int bit = 0; bit < 16; ++bit) {
    // The unused pin of a bit is the opposite of its direction: a bit the board reads marks its
    // input pin, a bit it writes marks its output pin.
    const bool input = bit < 8 ? m_board.PortAInput() : m_board.PortBInput();
    if (input) mark(inputLabels, 5 + bit);
    else mark(outputLabels, kFirstBitOutput + bit);
  }
  CInstMCDAQ::DrawBody(g, position, zoom, clip, flags);
  // The override sits on the label objects themselves, so it has to be removed after the base
  // class has drawn, or it would persist into later drawing.
  for (CGOStdPrimitiveLabel* label : marked) label->ClearDrawOverride();
}

CInstMCDAQ1608FS::CInstMCDAQ1608FS(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMCDAQAuxiliaryBits(typeId, parent, position,
                              {8, 3, 11, 17, kTerminals1608FS, static_cast<int>(std::size(kTerminals1608FS)), 1}) {}

void CInstMCDAQ1608FS::ApplyConfiguration(const CString& text) {
  // Taken before Configure changes the board, because RetypeBits is given both the old and the new
  // settings.
  const wb::mcdaq::ConfigBits held = HeldBits();
  const wb::mcdaq::ConfigBits next = wb::mcdaq::Parse1608FS(text, held);
  m_board.Configure(next.inputs, next.ranges);
  RetypeBits(held, next, false);
}

CInstMCDAQUSBTEMP::CInstMCDAQUSBTEMP(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMCDAQAuxiliaryBits(typeId, parent, position,
                              {8, 3, -1, -1, kTerminalsUSBTEMP, static_cast<int>(std::size(kTerminalsUSBTEMP)), 9}) {}

// A text without tokens configures the defaults as any other text does (the board takes the
// directions that the pins then show) and always retypes the bit pins.
void CInstMCDAQUSBTEMP::ApplyConfiguration(const CString& text) {
  wb::mcdaq::ConfigBits held = HeldBits();
  // Scales and the voltage flag are added to the held settings here, so that a text naming only
  // other settings does not reset them.
  std::copy(m_board.Scales(), m_board.Scales() + wb::mcdaq::kAnalogChannels, held.scales);
  held.volts = m_board.Volts();
  const wb::mcdaq::ConfigBits next = wb::mcdaq::ParseUSBTEMP(text, held);
  m_board.Configure(next.inputs, next.scales, next.ranges, next.volts);
  RetypeBits(held, next, next.empty);
}
