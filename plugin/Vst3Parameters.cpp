/*
 * Turns narrow text and plain numbers into the fixed UTF-16 fields and 0-to-1 values a VST 3 host
 * exchanges, and back. A parameter fills its info record at construction; after that the code here
 * changes only its atomic value. Titles, value texts and bus names all pass through the
 * conversions at the top. The parameter list owns its entries, and the bus layout is derived from
 * the channel names alone.
 */
#include "plugin/Vst3Parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/CodePage.h"
#include "startup/ProductEngine.h"

namespace wb {

std::u16string AnsiToUtf16(const CString& text) {
  std::u16string out;
  if (DecodeCodePage(CP_ACP, text.str(), out) != 0) {
    out.clear();  // no converter: keep the ASCII part
    for (char c : text.str()) out.push_back(static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'?');
  }
  return out;
}

CString Utf16ToAnsi(const std::u16string& text) {
  std::string out;
  if (EncodeCodePage(CP_ACP, text, out) != 0) {
    out.clear();
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return CString(std::move(out));
}

void CopyToString128(vst3::char16* field, const CString& text) {
  const std::u16string wide = AnsiToUtf16(text);
  vst3::CopyUtf16(field, 128, wide.c_str());
}

namespace {
std::u16string FromField(const vst3::char16* text) {
  std::u16string out;
  // The bound of 128 keeps a field without terminator from being read past its end; null gives
  // empty text.
  for (int i = 0; text && i < 128 && text[i]; ++i) out.push_back(text[i]);
  return out;
}
}  // namespace

CVst3Parameter::CVst3Parameter(vst3::ParamID id, const CString& title, const CString& units, int stepCount,
                               double defaultValue, int flags, vst3::UnitID unitId) {
  m_info.id = id;
  CopyToString128(m_info.title, title);
  CopyToString128(m_info.shortTitle, CString());
  CopyToString128(m_info.units, units);
  m_info.stepCount = stepCount < 0 ? 0 : stepCount;
  m_info.defaultNormalizedValue = std::isfinite(defaultValue) ? std::clamp(defaultValue, 0.0, 1.0) : 0.0;
  m_info.unitId = unitId;
  m_info.flags = flags;
  m_value.store(m_info.defaultNormalizedValue, std::memory_order_relaxed);
}

bool CVst3Parameter::SetNormalized(double value) {
  // This must come before the comparison: NaN passes through clamp and differs even from itself,
  // so it would count as a change every time.
  value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  // The exchange returns the value it replaced in one step, so the answer holds even when the
  // other thread writes at the same moment.
  return m_value.exchange(value, std::memory_order_relaxed) != value;
}

void CVst3Parameter::ToString(double normalized, vst3::char16* text) const {
  CString shown;
  if (m_info.stepCount == 1)
    shown = normalized > 0.5 ? "On" : "Off";
  else
    shown = FormatString("%.4f", std::isfinite(normalized) ? normalized : 0.0);
  CopyToString128(text, shown);
}

// Leading blanks are skipped and numbers limited: " 7" gives 1.0. When no number can be read,
// normalized is left untouched.
bool CVst3Parameter::FromString(const vst3::char16* text, double& normalized) const {
  const CString ansi = Utf16ToAnsi(FromField(text));
  std::string s = ansi.str();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  if (m_info.stepCount == 1 && (s == "On" || s == "Off")) {
    normalized = s == "On" ? 1.0 : 0.0;
    return true;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end == s.data() || !std::isfinite(value)) return false;
  normalized = std::clamp(value, 0.0, 1.0);
  return true;
}

// Four names give three steps. The base class is initialised before m_names, so the size is read
// before the vector is moved away.
CVst3ProgramChangeParameter::CVst3ProgramChangeParameter(vst3::ParamID id, const CString& title,
                                                         std::vector<CString> programNames, vst3::UnitID unitId)
    : CVst3Parameter(id, title, CString(), programNames.empty() ? 0 : static_cast<int>(programNames.size()) - 1, 0.0,
                     vst3::kCanAutomate | vst3::kIsList | vst3::kIsProgramChange, unitId),
      m_names(std::move(programNames)) {}

double CVst3ProgramChangeParameter::ToPlain(double normalized) const {
  const int steps = m_info.stepCount;
  if (steps <= 0 || !std::isfinite(normalized)) return 0.0;
  // Divides the range into equal parts, one per program: with four programs, 0.5 * 4 gives index
  // 2. At 1.0 the product is 4, one past the end, hence the cap at 3.
  return std::min<double>(steps, std::floor(std::clamp(normalized, 0.0, 1.0) * (steps + 1)));
}

double CVst3ProgramChangeParameter::ToNormalized(double plain) const {
  const int steps = m_info.stepCount;
  if (steps <= 0 || !std::isfinite(plain)) return 0.0;
  // Dividing by the steps survives the way back: index 2 of four programs becomes 0.667, and
  // ToPlain floors 2.67 to 2 again.
  return std::clamp(plain / steps, 0.0, 1.0);
}

void CVst3ProgramChangeParameter::ToString(double normalized, vst3::char16* text) const {
  const auto index = static_cast<size_t>(ToPlain(normalized));
  // An empty program list still yields index 0, so the size check is what gives empty text there.
  CopyToString128(text, index < m_names.size() ? m_names[index] : CString());
}

bool CVst3ProgramChangeParameter::FromString(const vst3::char16* text, double& normalized) const {
  const CString name = Utf16ToAnsi(FromField(text));
  // When programs share a name, the first one wins.
  for (size_t i = 0; i < m_names.size(); ++i)
    if (m_names[i] == name) {
      normalized = ToNormalized(static_cast<double>(i));
      return true;
    }
  return false;
}

void CVst3ParameterList::Add(std::unique_ptr<CVst3Parameter> parameter) {
  // The id and raw pointer are taken before the move empties the parameter. The pointer stays good
  // when the vector grows, since the object itself does not move.
  m_byId[parameter->GetId()] = parameter.get();
  m_parameters.push_back(std::move(parameter));
}

CVst3Parameter* CVst3ParameterList::At(int index) const {
  return index >= 0 && index < Count() ? m_parameters[static_cast<size_t>(index)].get() : nullptr;
}

CVst3Parameter* CVst3ParameterList::Find(vst3::ParamID id) const {
  const auto found = m_byId.find(id);
  return found == m_byId.end() ? nullptr : found->second;
}

void CVst3ParameterList::Clear() {
  // The map only borrows its pointers, so it goes before their owners. Pointers handed out by At
  // or Find are invalid afterwards.
  m_byId.clear();
  m_parameters.clear();
}

void CVst3Bus::Fill(vst3::MediaType type, vst3::BusDirection direction, vst3::BusInfo& info) const {
  info.mediaType = type;
  info.direction = direction;
  info.channelCount = channelCount;
  CopyToString128(info.name, name);
  info.busType = busType;
  info.flags = flags;
}

std::vector<std::unique_ptr<CVst3Bus>> MakeAudioBuses(const std::vector<CString>& channelNames, int auxCount) {
  const int total = std::min(static_cast<int>(channelNames.size()), kMaxHostChannels);
  // Auxiliary channels are taken from the end, after the limit of 64. Five channels with two
  // auxiliary give a main pair 0-1, a main mono 2 and an auxiliary pair 3-4.
  const int mainChannels = std::max(total - std::max(auxCount, 0), 0);
  std::vector<std::unique_ptr<CVst3Bus>> buses;
  auto addRange = [&](int first, int end, bool aux) {
    for (int c = first; c < end; c += 2) {
      auto bus = std::make_unique<CVst3Bus>();
      bus->firstChannel = c;
      bus->channelCount = c + 1 < end ? 2 : 1;
      bus->name = bus->channelCount == 2 ? channelNames[static_cast<size_t>(c)] + "+" + channelNames[static_cast<size_t>(c) + 1]
                                         : channelNames[static_cast<size_t>(c)];
      bus->arrangement = bus->channelCount == 2 ? vst3::kArrStereo : vst3::kArrMono;
      bus->busType = aux ? vst3::kAux : vst3::kMain;
      bus->flags = aux ? 0 : vst3::kDefaultActive;
      buses.push_back(std::move(bus));
    }
  };
  addRange(0, mainChannels, false);
  addRange(mainChannels, total, true);
  return buses;
}

}  // namespace wb
