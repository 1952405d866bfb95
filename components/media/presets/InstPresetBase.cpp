// What the preset parameter components share.
#include "components/media/presets/InstPresetBase.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/AudioRoad.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "util/StringUtils.h"

// Maps host parameter indices to a component's elements, keeps track of the current program, and
// reads the fields of preset table rows. Edits go to the host through input 0, while a recall
// first asks TakeCurrentProgram which stored value to copy. The table readers cut what they read
// off the front of the text they are given, so calls made one after another walk along a row.
CInstPresetBase::CInstPresetBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {}

// With a first index of 10 and 4 parameters, element 2 gives 12, while an element out of range,
// such as 7, falls back to 10.
int CInstPresetBase::GetHostParameterIndex(int i) {
  if (m_firstHostIndex < 0) return -1;
  if (i < 0 || i >= GetParameterCount()) return m_firstHostIndex;
  return m_firstHostIndex + i;
}

int CInstPresetBase::GetElementOfHostParameter(int hostIndex) {
  if (m_firstHostIndex < 0) return -1;
  int element = hostIndex - m_firstHostIndex;
  const int count = GetParameterCount();
  // An index past the end counts as the last element: with a first index of 10 and 4 parameters,
  // host index 20 gives element 3. Index 8 lies before the first and gives -1, as does a count of
  // 0.
  if (element >= count) element = count - 1;
  return element < 0 ? -1 : element;
}

void CInstPresetBase::L2R_GetPresetInsts(wb::InstList* list, WORD) {
  if (list && IsStoredInPresets()) list->push_back(this);
}

void CInstPresetBase::L2R_SetLock(DWORD, bool locked, WORD) { m_locked = locked; }

bool CInstPresetBase::RecallTriggers() const { return m_synth && AudioRoadOf(*m_synth).GetQuietCount() == 0; }

void CInstPresetBase::SendAutomation(int hostIndex, float value) {
  if (CConnectorIn* preset = GetInput(0)) preset->R2L_PresetFloatAutomation(static_cast<DWORD>(hostIndex), value);
}

void CInstPresetBase::SendAutomationRecording(int hostIndex, bool editing) {
  if (CConnectorIn* preset = GetInput(0))
    preset->R2L_PresetFloatAutomationRecording(static_cast<DWORD>(hostIndex), editing);
}

float CInstPresetBase::LoadOrder(CArchive& ar, int fileVersion) {
  if (fileVersion < 147) {
    int order = 0;
    ar >> order;
    return static_cast<float>(order);
  }
  float order = 0.0f;
  ar >> order;
  return order;
}

void CInstPresetBase::Trigger(int output) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(NewTriggerId());
}

int CInstPresetBase::TakeCurrentProgram(DWORD force, int program, size_t count) {
  if (!IsStoredInPresets()) return -1;
  // The substitution comes before the comparison below, so a negative program recalls something
  // only when forced.
  if (program < 0) program = m_currentProgram;
  if (program < 0 || program >= static_cast<int>(count)) return -1;
  if (program == m_currentProgram && !force) return -1;
  m_currentProgram = program;
  return program;
}

namespace wb {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

void SkipBlanks(std::string& s) {
  size_t at = 0;
  while (at < s.size() && IsBlank(s[at])) ++at;
  s.erase(0, at);
}

// The longest run of the characters at the front, after blanks; false when there is none.
bool TakeRun(CString& text, const char* characters, std::string& run) {
  std::string s = text.str();
  SkipBlanks(s);
  // strchr also finds the terminating zero of its string, so the extra test on s[n] stops the run
  // at a zero character in the text.
  size_t n = 0;
  while (n < s.size() && std::strchr(characters, s[n]) && s[n]) ++n;
  text = CString(s);
  if (n == 0) return false;
  run = s.substr(0, n);
  text = CString(s.substr(n));
  return true;
}
}  // namespace

bool TakeTableText(CString& text, CString& field) {
  std::string s = text.str();
  SkipBlanks(s);
  if (!s.empty() && IsBreak(s.front())) {
    text = CString(s);
    return false;
  }
  size_t end = 0;
  while (end < s.size() && s[end] != '\t' && !IsBreak(s[end])) ++end;
  field = CString(s.substr(0, end));
  UnescapeControlChars(field);
  // The TAB or line break that ended the field stays in the text; the next call skips the TAB as a
  // blank.
  text = CString(s.substr(end));
  return true;
}

bool TakeTableInt(CString& text, int& value) {
  std::string run;
  if (!TakeRun(text, "0123456789+-", run)) return false;
  // The whole run is consumed even where the conversion stops early: "12-3" gives 12 and nothing
  // of it stays in the text.
  value = std::atoi(run.c_str());
  return true;
}

bool TakeTableFloat(CString& text, float& value) {
  std::string run;
  if (!TakeRun(text, "0123456789+-eE.", run)) return false;
  value = std::strtof(run.c_str(), nullptr);
  return true;
}

void SkipTableRow(CString& text) {
  const std::string& s = text.str();
  size_t end = 0;
  while (end < s.size() && !IsBreak(s[end])) ++end;
  text = CString(s.substr(end));
}

void SkipTableSpace(CString& text) {
  const std::string& s = text.str();
  size_t at = 0;
  while (at < s.size() && (IsBlank(s[at]) || IsBreak(s[at]))) ++at;
  text = CString(s.substr(at));
}
}  // namespace wb
