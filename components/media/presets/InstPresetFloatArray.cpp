// The float array preset parameter.
#include "components/media/presets/InstPresetFloatArray.h"

#include <algorithm>

#include "components/gui/InstDrawRedraw.h"
#include "components/media/presets/InstPresetManager.h"
#include "engine/PresetManagers.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"
#include "util/StringUtils.h"

// Keeps one float array per program beside a live array and copies between them. Edits from the
// inputs or the host change the live array and, unless the component is locked, the current
// program's array; selecting a program copies the stored array into the live one. m_busy is held
// while outputs fire and the host is told, so that an edit does not echo between them. The parsers
// work on copies and return a function that puts the result into m_programs; the live array
// follows only with a later recall.
CInstPresetFloatArray::CInstPresetFloatArray(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPresetBase(typeId, parent, position) {
  QueueForAfterLoad();
}

// Each call asks the input again under a new trigger id, so the loops further down fetch the value
// once beforehand.
float CInstPresetFloatArray::GetDefault() { return InFloat(kDefault, NewTriggerId()); }
CString CInstPresetFloatArray::GetParameterName() { return InString(kName, NewTriggerId()); }
bool CInstPresetFloatArray::IsStoredInPresets() { return InBool(kStored, NewTriggerId(), true); }
bool CInstPresetFloatArray::IsAutomatable() { return InBool(kAutomatable, NewTriggerId(), true); }
CString CInstPresetFloatArray::GetShortText() { return InString(kShort, NewTriggerId()); }
CString CInstPresetFloatArray::GetUnits() { return InString(kUnits, NewTriggerId()); }

float CInstPresetFloatArray::GetValue(int hostIndex) {
  const int e = GetElementOfHostParameter(hostIndex);
  // The element is derived from the parameter count, so it is checked against the live array's own
  // length as well.
  return e >= 0 && e < static_cast<int>(m_live.size()) ? m_live[static_cast<size_t>(e)] : GetDefault();
}

CString CInstPresetFloatArray::GetParameterTitle(int hostIndex) {
  const int e = GetElementOfHostParameter(hostIndex);
  // Titles count from 1: element 0 of a parameter named "Gain" is "Gain-1". While no host index is
  // assigned, the plain name is used.
  return e < 0 ? GetParameterName() : FormatString("%s-%d", GetParameterName().GetString(), e + 1);
}

void CInstPresetFloatArray::Recalled() {
  // Only the triggers depend on this test; callers have already changed the live array by the time
  // they get here.
  if (!RecallTriggers()) return;
  Trigger(kArrayOut);
  Trigger(kElementOut);
}

// After a change of the live array by an input: the outputs, the after trigger, and the host.
void CInstPresetFloatArray::Changed(bool automateAll) {
  // If m_busy is already set, the call comes from within another change: the array outputs do not
  // fire again and the host is not told, but the after trigger still goes out.
  if (!m_busy) {
    m_busy = true;
    Recalled();
    m_busy = false;
  }
  Trigger(kAfterOut);
  if (m_busy || !IsAutomatable()) return;
  // Held while the host is told, so that a SetFromHost call coming back during the loop returns at
  // once.
  m_busy = true;
  if (automateAll) {
    for (size_t i = 0; i < m_live.size(); ++i) SendAutomation(GetHostParameterIndex(static_cast<int>(i)), m_live[i]);
  } else if (m_selected >= 0 && m_selected < static_cast<int>(m_live.size())) {
    SendAutomation(GetHostParameterIndex(m_selected), m_live[static_cast<size_t>(m_selected)]);
  }
  m_busy = false;
}

void CInstPresetFloatArray::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const int n = Length();
  switch (inIndex) {
    case kSize: {
      // The size changes only while RunMode() is 0; otherwise the trigger is dropped before any
      // output fires.
      if (RunMode() != 0) return;
      const int size = std::max(GetInput(kSize) ? GetInput(kSize)->GetInt(triggerId) : 0, 0);
      // A size whose arrays (one per program and the live one) would hold more than the largest
      // array length keeps every program as it is.
      const long long elements = static_cast<long long>(size) * static_cast<long long>(m_programs.size() + 1);
      if (!wb::ArrayLengthAllowed(elements, GetName().GetString())) return;
      Trigger(kBeforeOut);
      const float fallback = GetDefault();
      // Growing appends defaults and shrinking drops the tail of every program, locked or not.
      // m_selected is not moved, which is why the code that indexes with it tests it against the
      // live length.
      for (wb::FloatArray& program : m_programs) program.resize(static_cast<size_t>(size), fallback);
      m_live.resize(static_cast<size_t>(size), fallback);
      Recalled();
      Trigger(kAfterOut);
      return;
    }
    case kSelect: {
      const int e = GetInput(kSelect) ? GetInput(kSelect)->GetInt(triggerId) : 0;
      // The case of no elements is kept apart because clamp needs an upper bound that is not below
      // the lower one. With 8 elements, 12 selects element 7.
      m_selected = n == 0 ? 0 : std::clamp(e, 0, n - 1);
      Trigger(kSelectedOut);
      return;
    }
    case kElement: {
      if (!CurrentValid() || m_selected < 0 || m_selected >= static_cast<int>(m_live.size())) return;
      // Fires while the old value is still in place; the new one is read from the input only
      // afterwards.
      Trigger(kBeforeOut);
      const float value = InFloat(kElement, triggerId);
      m_live[static_cast<size_t>(m_selected)] = value;
      wb::FloatArray& program = m_programs[static_cast<size_t>(m_currentProgram)];
      // When locked, only the live value moves, and the next recall of this program brings the
      // stored one back.
      if (!m_locked && m_selected < static_cast<int>(program.size())) program[static_cast<size_t>(m_selected)] = value;
      Changed(false);
      return;
    }
    case kArray: {
      if (!CurrentValid()) return;
      Trigger(kBeforeOut);
      const wb::FloatArray* array = GetInput(kArray) ? GetInput(kArray)->GetFloatArray(triggerId) : nullptr;
      // A missing or empty array changes no value, and no after trigger follows.
      if (!array || array->empty()) return;
      wb::FloatArray live = *array;
      // The copy is fitted to the component's own length: with 4 elements, an input of 2 values is
      // filled up with two defaults and an input of 6 loses its last two.
      live.resize(static_cast<size_t>(n), GetDefault());
      m_live = live;
      if (!m_locked) m_programs[static_cast<size_t>(m_currentProgram)] = live;
      Changed(true);
      return;
    }
    case kReset: {
      if (!CurrentValid()) return;
      Trigger(kBeforeOut);
      std::fill(m_live.begin(), m_live.end(), GetDefault());
      if (!m_locked) m_programs[static_cast<size_t>(m_currentProgram)] = m_live;
      Changed(true);
      return;
    }
    case kEditing: {
      // While this is true, SetFromHost ignores what the host sends, so automation does not work
      // against the edit in progress.
      m_editing = GetInput(kEditing) && GetInput(kEditing)->GetBoolean(triggerId);
      if (IsAutomatable()) SendAutomationRecording(GetHostParameterIndex(m_selected), m_editing);
      return;
    }
    case kOrder:
      m_order = InFloat(kOrder, triggerId);
      if (m_synth) PresetManagersOf(*m_synth).Refresh();
      return;
    default:
      return;
  }
}

void CInstPresetFloatArray::SetFromHost(int hostIndex, float value) {
  if (m_busy || m_editing) return;
  const int e = GetElementOfHostParameter(hostIndex);
  // A value equal to the live one ends here, so repeated host updates fire no triggers.
  if (e < 0 || e >= static_cast<int>(m_live.size()) || m_live[static_cast<size_t>(e)] == value) return;
  // The external-change flag is raised meanwhile: the views redrawn by what follows wait for the
  // next tick instead of redrawing on the host's thread.
  const wb::ScopedRedrawDeferral external;
  // Stays set until the after trigger has gone out: an input change set off by these outputs then
  // finds m_busy set in Changed and is not sent back to the host.
  m_busy = true;
  Trigger(kBeforeOut);
  m_live[static_cast<size_t>(e)] = value;
  if (!m_locked && CurrentValid()) {
    wb::FloatArray& program = m_programs[static_cast<size_t>(m_currentProgram)];
    if (e < static_cast<int>(program.size())) program[static_cast<size_t>(e)] = value;
  }
  Recalled();
  Trigger(kAfterOut);
  m_busy = false;
}

// --- program messages ---

void CInstPresetFloatArray::L2R_SetNProgs(DWORD clear, int count, WORD) {
  // At least one program is kept, even for a count of 0 or below.
  const size_t size = static_cast<size_t>(std::max(count, 1));
  const size_t length = static_cast<size_t>(Length());
  // Going from 8 programs to 4 keeps the first four as they are. m_currentProgram and the live
  // array stay untouched, so a current program of 6 then lies past the end.
  if (!clear && size <= m_programs.size()) {
    m_programs.resize(size);
    return;
  }
  // With the list emptied, the resize below gives every program a fresh default array; without
  // clear it only appends the missing ones.
  if (clear) m_programs.clear();
  m_programs.resize(size, wb::FloatArray(length, GetDefault()));
}

void CInstPresetFloatArray::L2R_SetCurrentProg(DWORD force, int program, WORD) {
  const int current = TakeCurrentProgram(force, program, m_programs.size());
  // On -1 the live array stays as it is. Otherwise m_currentProgram has already been updated, and
  // the stored array is copied over the live one even when locked.
  if (current < 0) return;
  m_live = m_programs[static_cast<size_t>(current)];
  Recalled();
}

void CInstPresetFloatArray::L2R_ClearCurrentProg(DWORD notify, WORD) {
  if (!CurrentValid()) throw wb::PresetError();
  wb::FloatArray& program = m_programs[static_cast<size_t>(m_currentProgram)];
  std::fill(program.begin(), program.end(), GetDefault());
  // The live array follows the cleared program even without notify, which only decides whether the
  // outputs fire.
  m_live = program;
  if (notify) Recalled();
}

void CInstPresetFloatArray::L2R_SaveCurrentProg(DWORD, WORD) {
  // The lock is not consulted, so this message can store live values that the lock has kept out of
  // the program. Without a valid current program nothing happens, where clearing would throw.
  if (CurrentValid()) m_programs[static_cast<size_t>(m_currentProgram)] = m_live;
}

void CInstPresetFloatArray::ResetToDefault(bool oneProgram) {
  // Only stored arrays are reset here; the live array keeps its values until a recall.
  const float fallback = GetDefault();
  if (oneProgram) {
    if (!CurrentValid()) throw wb::PresetError();
    wb::FloatArray& program = m_programs[static_cast<size_t>(m_currentProgram)];
    std::fill(program.begin(), program.end(), fallback);
  } else {
    for (wb::FloatArray& program : m_programs) std::fill(program.begin(), program.end(), fallback);
  }
}

// --- the preset formats ---

void CInstPresetFloatArray::SaveValues(CArchive& ar, bool oneProgram, bool liveCurrent) {
  auto put = [&ar](const wb::FloatArray& array) {
    ar << static_cast<int>(array.size());
    for (float v : array) ar << v;
  };
  if (oneProgram) {
    put(m_live);
    return;
  }
  // All programs are written as a count and then each array with its own length: 2 programs of 3
  // elements take 1 + 2 * (1 + 3) = 9 four-byte values.
  ar << static_cast<int>(m_programs.size());
  for (size_t i = 0; i < m_programs.size(); ++i)
    put(liveCurrent && static_cast<int>(i) == m_currentProgram ? m_live : m_programs[i]);
}

CInstPresetBase::Applier CInstPresetFloatArray::ParseValues(CArchive& ar, bool oneProgram, int) {
  const float fallback = GetDefault();
  // One array: a count, then a value per element of `into` while it lasts; surplus values are
  // read past, missing ones take the default.
  auto readArray = [&](wb::FloatArray into) {
    int count = 0;
    ar >> count;
    for (size_t i = 0; i < into.size(); ++i) into[i] = fallback;
    // Surplus values have to be consumed, or the next array would be read from the middle of this
    // one. A count of 5 for 3 elements reads five and keeps three; a negative count reads none and
    // leaves the defaults.
    for (int i = 0; i < count; ++i) {
      float v = 0.0f;
      ar >> v;
      if (static_cast<size_t>(i) < into.size()) into[static_cast<size_t>(i)] = v;
    }
    return into;
  };
  if (oneProgram) {
    if (!CurrentValid()) throw wb::PresetError();
    // The stored array is passed for its length only; readArray overwrites its copy with defaults
    // first.
    wb::FloatArray array = readArray(m_programs[static_cast<size_t>(m_currentProgram)]);
    return [this, array] {
      // Tested again because the function runs later, when the current program may no longer be
      // valid.
      if (CurrentValid()) m_programs[static_cast<size_t>(m_currentProgram)] = array;
    };
  }
  int count = 0;
  ar >> count;
  std::vector<wb::FloatArray> programs;
  // Each program starts out as defaults at its present length. With 4 programs here and 2 in the
  // file, the last two therefore become defaults; with 6 in the file, the last two are read and
  // dropped.
  for (const wb::FloatArray& program : m_programs) programs.emplace_back(program.size(), fallback);
  for (int p = 0; p < count; ++p) {
    if (static_cast<size_t>(p) < programs.size())
      programs[static_cast<size_t>(p)] = readArray(programs[static_cast<size_t>(p)]);
    else
      readArray(wb::FloatArray());
  }
  return [this, programs = std::move(programs)] { m_programs = programs; };
}

void CInstPresetFloatArray::ValuesToText(CString& text, bool oneProgram) {
  const int n = Length();
  const float fallback = GetDefault();
  // The element count comes first because ParseValuesFromText uses it to know how many lines
  // belong to this parameter.
  text += FormatString("(%d)", n);
  for (int e = 0; e < n; ++e) {
    if (oneProgram) {
      const float v = e < static_cast<int>(m_live.size()) ? m_live[static_cast<size_t>(e)] : fallback;
      text += FormatString("\r\n%d\t\t%.6f", e + 1, v);
      continue;
    }
    // Element 1 with stored values 0.5 and 0.25 becomes the number 1, two TABs, 0.500000, a TAB
    // and 0.250000.
    text += FormatString("\r\n%d\t", e + 1);
    for (const wb::FloatArray& program : m_programs) {
      const float v = e < static_cast<int>(program.size()) ? program[static_cast<size_t>(e)] : fallback;
      text += FormatString("\t%.6f", v);
    }
  }
}

CInstPresetBase::Applier CInstPresetFloatArray::ParseValuesFromText(CString& text, bool oneProgram) {
  if (oneProgram && !CurrentValid()) throw wb::PresetError();
  // "(n)": the number of element lines that follow.
  std::string s = text.str();
  size_t at = s.find_first_not_of(" \t");
  if (at == std::string::npos || s[at] != '(') throw wb::PresetError();
  text = CString(s.substr(at + 1));
  int lines = 0;
  // The number ends at the closing parenthesis, which is not one of its characters and so is left
  // for the check below.
  if (!wb::TakeTableInt(text, lines)) throw wb::PresetError();
  s = text.str();
  at = s.find_first_not_of(" \t");
  if (at == std::string::npos || s[at] != ')') throw wb::PresetError();
  text = CString(s.substr(at + 1));

  const float fallback = GetDefault();
  // A full copy, because the returned function replaces the whole list: when one program is read,
  // the others go back with their present values.
  std::vector<wb::FloatArray> programs = m_programs;
  const size_t elements = oneProgram ? programs[static_cast<size_t>(m_currentProgram)].size()
                                     : static_cast<size_t>(Length());
  for (size_t e = 0; e < elements; ++e) {
    if (lines <= 0) {
      // No line left for the element: the default in every array concerned.
      if (oneProgram) {
        programs[static_cast<size_t>(m_currentProgram)][e] = fallback;
      } else {
        for (wb::FloatArray& program : programs)
          if (e < program.size()) program[e] = fallback;
      }
      continue;
    }
    // Also passes the line break in front of the row, since SkipTableRow stops before it.
    wb::SkipTableSpace(text);
    int number = 0;
    // The number is read only to get past it: rows are matched to elements by position, so
    // changing the numbers moves no values.
    wb::TakeTableInt(text, number);
    --lines;
    auto take = [&](wb::FloatArray& program) {
      float v = fallback;
      // Taking a number does not cross a line break, so in a row that is too short the remaining
      // programs get the default.
      if (!wb::TakeTableFloat(text, v)) v = fallback;
      if (e < program.size()) program[e] = v;
    };
    if (oneProgram) {
      take(programs[static_cast<size_t>(m_currentProgram)]);
    } else {
      for (wb::FloatArray& program : programs) take(program);
    }
    wb::SkipTableRow(text);
  }
  // Element lines beyond the array are read past.
  for (; lines > 0; --lines) {
    wb::SkipTableSpace(text);
    wb::SkipTableRow(text);
  }
  return [this, programs = std::move(programs)] { m_programs = programs; };
}

// --- the record ---

CStateData* CInstPresetFloatArray::GetData() { return TakeProgramsData(m_programs, m_live); }

void CInstPresetFloatArray::SetData(CStateData* data) {
  // The outputs fire only if the live array differs from the one given back; the programs, current
  // program and lock are restored either way.
  if (GiveProgramsData(data, m_programs, m_live)) Recalled();
}

void CInstPresetFloatArray::SaveData(CArchive& ar) {
  const int n = Length();
  const float fallback = GetDefault();
  // The length is stored once for all programs, so every array below is written with exactly n
  // values, filled up with the default where it is shorter. LoadData depends on that.
  ar << static_cast<int>(m_programs.size()) << n;
  for (const wb::FloatArray& program : m_programs)
    for (int e = 0; e < n; ++e) ar << (e < static_cast<int>(program.size()) ? program[static_cast<size_t>(e)] : fallback);
  ar << static_cast<BYTE>(m_locked ? 1 : 0);
  for (int e = 0; e < n; ++e) ar << (e < static_cast<int>(m_live.size()) ? m_live[static_cast<size_t>(e)] : fallback);
  ar << m_order;
}

void CInstPresetFloatArray::LoadData(CArchive& ar, int fileVersion) {
  int programs = 0, n = 0;
  ar >> programs >> n;
  // Programs of no elements take no bytes, so the count alone could ask for any number of them: no
  // preset manager holds more programs than its limit.
  if (programs < 0 || n < 0 || programs > CInstPresetManager::kMaxPrograms)
    throw CArchiveException(CArchiveException::badIndex, CString());
  std::vector<wb::FloatArray> read;
  for (int p = 0; p < programs; ++p) {
    wb::FloatArray array;
    for (int e = 0; e < n; ++e) {
      float v = 0.0f;
      ar >> v;
      // Values are appended as they are read instead of reserving n up front, so a huge count in
      // short data ends in the archive's exception and not in a huge allocation.
      array.push_back(v);
    }
    read.push_back(std::move(array));
  }
  // At least one program has to exist, because the live array is taken from the front below.
  if (read.empty()) read.emplace_back();
  m_programs = std::move(read);
  if (m_currentProgram >= static_cast<int>(m_programs.size())) m_currentProgram = 0;
  BYTE locked = 0;
  ar >> locked;
  m_locked = locked != 0;
  // Records before version 72 hold no live values and start from the first program; later ones
  // overwrite this when there are elements.
  m_live = m_programs.front();
  if (fileVersion >= 72 && n > 0) {
    m_live.assign(static_cast<size_t>(n), 0.0f);
    for (float& v : m_live) ar >> v;
  }
  // Earlier records carry no order, and the component keeps the one it has.
  if (fileVersion >= 83) m_order = LoadOrder(ar, fileVersion);
}

void CInstPresetFloatArray::AfterLoad() {
  if (!m_synth) return;
  const DWORD id = NewTriggerId();
  // The editing state and the selection otherwise change only on a trigger, so their present input
  // values are fetched here before the outputs fire.
  m_editing = GetInput(kEditing) && GetInput(kEditing)->GetBoolean(id);
  const int n = Length();
  const int e = GetInput(kSelect) ? GetInput(kSelect)->GetInt(id) : 0;
  m_selected = n == 0 ? 0 : std::clamp(e, 0, n - 1);
  Recalled();
}

float CInstPresetFloatArray::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex != kElementOut || m_selected < 0 || m_selected >= static_cast<int>(m_live.size())) return 0.0f;
  return m_live[static_cast<size_t>(m_selected)];
}

int CInstPresetFloatArray::R2L_GetInt(DWORD, WORD outIndex) { return outIndex == kSelectedOut ? m_selected : 0; }

wb::FloatArray* CInstPresetFloatArray::R2L_GetFloatArray(DWORD, WORD outIndex) {
  // Hands out the live array itself and not a copy, so a caller that keeps the pointer sees later
  // changes.
  return outIndex == kArrayOut ? &m_live : nullptr;
}
