/*
 * Turns infrared codes from the Phidgets library into text and counts, and turns a text line back
 * into a code to send. Library callbacks enter OnCode, which posts sync events; OnSyncEvent then
 * stores the value and fires the output, and the R2L getters hand out what was stored. Sending
 * runs the other way: a trigger at input 3 reads the line on input 2, ParseCodeLine rebuilds bytes
 * and description, and Transmit passes them to the library. LearnedLine and ParseCodeLine must
 * agree on field order, since one writes what the other reads.
 */
#include "components/devices/vendors/InstPhidgetsIR.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/Connector.h"
#include "util/StringUtils.h"

namespace wb::phidgets {
namespace {
enum : int { kCodeEvent = 1, kLearnEvent = 2, kRepeatEvent = 3 };
constexpr int kRepeatEntries = 26;
constexpr int kMaskBytes = 16;

bool IsHexDigits(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}
}  // namespace

CString CodeText(const unsigned char* data, int length) {
  CString text;
  for (int i = 0; data && i < length; ++i) text.AppendFormat("%02x", data[i]);
  return text;
}

CString LearnedLine(const CString& code, const IRCodeInfo& info) {
  CString d = FormatString("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", info.bitCount, info.encoding, info.lengthKind, info.gap,
                           info.trail, info.header[0], info.header[1], info.one[0], info.one[1], info.zero[0],
                           info.zero[1]);
  // The sequence stops at its first zero entry, which is written as "|": 9000, 2250, 0 becomes
  // ",9000,2250,|". With all 26 entries in use no mark is written, and ParseCodeLine then ends by
  // count.
  for (int i = 0; i < kRepeatEntries; ++i) {
    if (info.repeat[i] == 0) {
      d += ",|";
      break;
    }
    d.AppendFormat(",%d", info.repeat[i]);
  }
  d.AppendFormat(",%d,", info.minRepeat);
  d += CodeText(info.toggleMask, kMaskBytes);
  d.AppendFormat(",%d,%d", info.carrierFrequency, info.dutyCycle);
  return code + "," + d;
}

std::optional<IRCode> ParseCodeLine(const CString& input) {
  CString line = input;
  // Line breaks that follow a comma are joined first; the other order would turn "a,\r\nb" into
  // "a,,b".
  line.Replace(",\r\n", ",");
  line.Replace("\r\n", ",");
  line.Trim();
  const int comma = line.Find(',');
  if (comma < 0) return std::nullopt;
  const CString code = line.Left(comma);
  std::vector<CString> parts;
  SplitString(line.Mid(comma + 1), parts, ",", false, true);
  // The shortest line that can parse has 11 numbers, a lone "|" and 4 closing parts, which makes
  // 16.
  if (parts.size() < 16) return std::nullopt;
  IRCode r;
  int32_t* fields = &r.info.bitCount;  // the eleven leading i32 fields lie in order
  for (int i = 0; i < 11; ++i) fields[i] = std::atoi(parts[static_cast<size_t>(i)].GetString());
  size_t k = 11;
  int entries = 0;
  bool ended = false;
  while (k < parts.size()) {
    const CString& part = parts[k++];
    if (part == "|") {
      ended = true;
      break;
    }
    r.info.repeat[entries++] = std::atoi(part.GetString());
    if (entries == kRepeatEntries) {
      ended = true;
      break;
    }
  }
  // A sequence that ran out of parts before "|" or its 26th entry is rejected, as is a line
  // without the four closing parts read below.
  if (!ended || parts.size() - k < 4) return std::nullopt;
  r.info.minRepeat = std::atoi(parts[k].GetString());
  const CString& mask = parts[k + 1];
  if (mask.GetLength() == 2 * kMaskBytes && IsHexDigits(mask)) {
    for (int i = 0; i < kMaskBytes; ++i)
      r.info.toggleMask[i] = static_cast<unsigned char>(std::strtol(mask.Mid(2 * i, 2).GetString(), nullptr, 16));
  } else {
    for (int i = 0; i < kMaskBytes && i < mask.GetLength(); ++i) r.info.toggleMask[i] = static_cast<unsigned char>(mask[i]);
  }
  r.info.carrierFrequency = std::atoi(parts[k + 2].GetString());
  r.info.dutyCycle = std::atoi(parts[k + 3].GetString());
  // Two digits make a byte, so "1a2b" gives 0x1a and 0x2b; a single digit left at the end is
  // dropped.
  for (int i = 0; i + 1 < code.GetLength(); i += 2)
    r.bytes.push_back(static_cast<unsigned char>(std::strtol(code.Mid(i, 2).GetString(), nullptr, 16)));
  return r;
}

}  // namespace wb::phidgets

using wb::phidgets::IRCodeInfo;

void CInstPhidgetsIR::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetIR_set_OnCode_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, unsigned char* data, int length, int, int repeat) {
        if (auto* self = FromCell<CInstPhidgetsIR>(user)) self->OnCode(data, length, repeat, nullptr);
        return 0;
      },
      Cell());
  api.CPhidgetIR_set_OnLearn_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, unsigned char* data, int length, IRCodeInfo* info) {
        if (auto* self = FromCell<CInstPhidgetsIR>(user)) self->OnCode(data, length, 0, info);
        return 0;
      },
      Cell());
}

// A non-null description marks a learned code, which leaves the repeat count alone. The code event
// is posted first in both cases, and the value types posted here must match the casts in
// OnSyncEvent.
void CInstPhidgetsIR::OnCode(const unsigned char* data, int length, int repeat, const IRCodeInfo* info) {
  const CString code = wb::phidgets::CodeText(data, length);
  PostSyncEvent(new SyncEvent<CString>(wb::phidgets::kCodeEvent, code));
  if (info) PostSyncEvent(new SyncEvent<CString>(wb::phidgets::kLearnEvent, wb::phidgets::LearnedLine(code, *info)));
  else PostSyncEvent(new SyncEvent<int>(wb::phidgets::kRepeatEvent, repeat));
}

void CInstPhidgetsIR::OnSyncEvent(SyncEventBase* event) {
  switch (event->GetTypeCode()) {
    case wb::phidgets::kCodeEvent:
      m_code = static_cast<SyncEvent<CString>*>(event)->GetValue();
      Fire(1);
      break;
    case wb::phidgets::kLearnEvent:
      m_learned = static_cast<SyncEvent<CString>*>(event)->GetValue();
      Fire(2);
      break;
    case wb::phidgets::kRepeatEvent: {
      const int flag = static_cast<SyncEvent<int>*>(event)->GetValue();
      // A flag of 0 starts the count again and a positive one adds to it, so flags 0, 1, 1 give 0,
      // 1, 2.
      m_repeats = flag <= 0 ? 0 : m_repeats + flag;
      Fire(3);
      break;
    }
    default:
      CInstPhidgets::OnSyncEvent(event);
  }
}

void CInstPhidgetsIR::Transmit(DWORD triggerId) {
  if (!m_attached) return;
  const wb::phidgets::Api* api = Library();
  if (!api) return;
  // The line is read and parsed at the moment of sending; one that does not parse sends nothing.
  std::optional<wb::phidgets::IRCode> code = wb::phidgets::ParseCodeLine(GetInput(2)->GetString(triggerId));
  if (!code) return;
  api->CPhidgetIR_Transmit(m_handle, code->bytes.data(), &code->info);
}

void CInstPhidgetsIR::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (!m_synth) return;
  if (inIndex == 3) Transmit(triggerId);
  else CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
}

CString CInstPhidgetsIR::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex == 1) return m_code;
  if (outIndex == 2) return m_learned;
  return CString();
}

int CInstPhidgetsIR::R2L_GetInt(DWORD, WORD outIndex) { return outIndex == 3 ? m_repeats : 0; }
