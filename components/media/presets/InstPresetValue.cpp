// The preset parameters of one value per program: float, boolean, bypass and string.
#include "components/media/presets/InstPresetValue.h"

#include <algorithm>

#include "components/gui/InstDrawRedraw.h"
#include "components/media/presets/PresetTrack.h"
#include "engine/PresetManagers.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"

// There is one value from the start, and L2R_SetNProgs and LoadData also keep at least one, so
// program 0 has a value to recall.
template <class Traits>
CInstPresetValue<Traits>::CInstPresetValue(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPresetBase(typeId, parent, position), m_values(1, T{}) {
  // The string kind has no automation track, so m_trackIO stays null and the shared methods test
  // it before use.
  if constexpr (Traits::kKind != wb::kPresetString) {
    m_trackIO = std::make_unique<wb::CPresetTrackIO>(m_synth, this);
    AddToParentRegisterList();
    QueueForAfterLoad();
  }
}

template <class Traits>
CInstPresetValue<Traits>::~CInstPresetValue() {
  // The track part was given a pointer to this component, so it leaves the sequencer while the
  // component is still whole.
  if (m_trackIO) m_trackIO->RemoveFromSequencer();
}

template <class Traits>
void CInstPresetValue<Traits>::Register(CInst* component) {
  CInstPresetBase::Register(component);
  if (m_trackIO) m_trackIO->AddToSequencer();
}

template <class Traits>
void CInstPresetValue<Traits>::Unregister(CInst* component) {
  CInstPresetBase::Unregister(component);
  if (m_trackIO) m_trackIO->RemoveFromSequencer();
}

// The input is asked anew at each call; unlinked it gives 0, false or an empty text.
template <class Traits>
typename CInstPresetValue<Traits>::T CInstPresetValue<Traits>::GetDefault() {
  return Traits::FromInput(GetInput(Traits::kDefaultIn), NewTriggerId());
}

template <class Traits>
CString CInstPresetValue<Traits>::GetParameterName() {
  CString name = InString(Traits::kNameIn, NewTriggerId());
  // An unnamed string parameter stays unnamed. The number kinds answer "Param" until they have a
  // host index, then for example "Param3".
  if (!name.IsEmpty() || !Traits::kDefaultName) return name;
  return m_firstHostIndex < 0 ? CString("Param") : FormatString("Param%d", m_firstHostIndex);
}

template <class Traits>
bool CInstPresetValue<Traits>::IsStoredInPresets() {
  return InBool(Traits::kStoredIn, NewTriggerId(), true);
}

template <class Traits>
bool CInstPresetValue<Traits>::IsAutomatable() {
  if constexpr (Traits::kAutomatableIn < 0)
    return false;
  else
    return InBool(Traits::kAutomatableIn, NewTriggerId(), true);
}

template <class Traits>
CString CInstPresetValue<Traits>::OptionalText(int input) {
  return input < 0 ? CString() : InString(input, NewTriggerId());
}

template <class Traits>
CString CInstPresetValue<Traits>::GetShortText() {
  return OptionalText(Traits::kShortIn);
}

template <class Traits>
CString CInstPresetValue<Traits>::GetUnits() {
  return OptionalText(Traits::kUnitsIn);
}

template <class Traits>
void CInstPresetValue<Traits>::SaveValues(CArchive& ar, bool oneProgram, bool liveCurrent) {
  // One program means the live value, whatever liveCurrent says. For all programs, stored values
  // 1, 2, 3 with current program 1 and live value 9 are written as 1, 9, 3 when liveCurrent is
  // true.
  if (oneProgram) {
    Traits::Write(ar, m_live);
    return;
  }
  Traits::WriteCount(ar, m_values.size());
  for (size_t i = 0; i < m_values.size(); ++i)
    Traits::Write(ar, liveCurrent && static_cast<int>(i) == m_currentProgram ? m_live : m_values[i]);
}

template <class Traits>
CInstPresetBase::Applier CInstPresetValue<Traits>::ParseValues(CArchive& ar, bool oneProgram, int) {
  if (oneProgram) {
    // The throw makes ReadPresetFile refuse the file. The applier tests again because it uses the
    // program current at the time it runs.
    if (!CurrentValid()) throw wb::PresetError();
    T value = Traits::Read(ar);
    return [this, value] {
      if (CurrentValid()) m_values[static_cast<size_t>(m_currentProgram)] = value;
    };
  }
  // One value per program while the count lasts; programs left over take the default, and values
  // beyond the component's programs are read past.
  const long long count = Traits::ReadCount(ar);
  std::vector<T> values(m_values.size(), GetDefault());
  // Surplus values must still be read, or the archive would stand inside this block when the next
  // component's kind is read.
  for (long long i = 0; i < count; ++i) {
    T value = Traits::Read(ar);
    if (i < static_cast<long long>(values.size())) values[static_cast<size_t>(i)] = std::move(value);
  }
  // The live value keeps its old content until a program is recalled.
  return [this, values = std::move(values)] { m_values = values; };
}

template <class Traits>
void CInstPresetValue<Traits>::ValuesToText(CString& text, bool oneProgram) {
  if (oneProgram) {
    text += Traits::ToText(m_live);
    return;
  }
  for (size_t i = 0; i < m_values.size(); ++i) {
    if (i > 0) text += "\t";
    text += Traits::ToText(m_values[i]);
  }
}

template <class Traits>
CInstPresetBase::Applier CInstPresetValue<Traits>::ParseValuesFromText(CString& text, bool oneProgram) {
  // A cell that cannot be read takes the default instead of refusing the table. The default is
  // fetched once, so all such cells of the row get the same value.
  const T fallback = GetDefault();
  auto field = [&] {
    T value{};
    return Traits::FromText(text, value) ? value : fallback;
  };
  if (oneProgram) {
    if (!CurrentValid()) throw wb::PresetError();
    T value = field();
    wb::SkipTableRow(text);
    return [this, value] {
      if (CurrentValid()) m_values[static_cast<size_t>(m_currentProgram)] = value;
    };
  }
  std::vector<T> values;
  for (size_t i = 0; i < m_values.size(); ++i) values.push_back(field());
  // Passes cells beyond the program count, so that the table reader goes on at the next row.
  wb::SkipTableRow(text);
  return [this, values = std::move(values)] { m_values = values; };
}

template <class Traits>
void CInstPresetValue<Traits>::ResetToDefault(bool oneProgram) {
  const T value = GetDefault();
  if (oneProgram) {
    if (!CurrentValid()) throw wb::PresetError();
    m_values[static_cast<size_t>(m_currentProgram)] = value;
  } else {
    std::fill(m_values.begin(), m_values.end(), value);
  }
}

// While locked, a change reaches the live value alone; the stored value stays until
// L2R_SaveCurrentProg copies the live one into it.
template <class Traits>
void CInstPresetValue<Traits>::SetLive(const T& value) {
  m_live = value;
  if (!m_locked && CurrentValid()) m_values[static_cast<size_t>(m_currentProgram)] = value;
}

template <class Traits>
void CInstPresetValue<Traits>::Recalled() {
  // A recall fires output 0 alone, without the before and after triggers of an ordinary change.
  if (RecallTriggers()) Trigger(0);
}

template <class Traits>
void CInstPresetValue<Traits>::SetFromHost(int, float value) {
  if constexpr (Traits::kKind == wb::kPresetString) {
    (void)value;
  } else {
    const T v = Traits::FromHost(value);
    // A value that comes back while this component is sending or firing is dropped, which ends the
    // loop between host and component. During a user gesture the host may not move the value
    // either.
    if (m_busy || m_editing || v == m_live) return;
    // The external-change flag is raised meanwhile: the views redrawn by what follows wait for
    // the next tick instead of redrawing on the host's thread.
    const wb::ScopedRedrawDeferral external;
    m_busy = true;
    // The order matters: listeners of output 1 can still read the old value, those of outputs 0
    // and 2 read the new one.
    Trigger(1);
    SetLive(v);
    Trigger(0);
    Trigger(2);
    m_busy = false;
  }
}

template <class Traits>
void CInstPresetValue<Traits>::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const int input = inIndex;
  if (input == Traits::kValueIn) {
    if (!CurrentValid()) return;
    // Fired before the input is read, so the old live value is still there for whoever saves it.
    Trigger(1);
    SetLive(Traits::FromInput(GetInput(Traits::kValueIn), triggerId));
    if constexpr (Traits::kKind == wb::kPresetString) {
      Trigger(0);
      Trigger(2);
    } else {
      // If output 0 leads back to the value input, the inner call sets the live value and fires
      // outputs 1 and 2, but not output 0 again, so the recursion ends. Recording comes after
      // output 0 and so takes the value such feedback left.
      if (!m_busy) {
        m_busy = true;
        Trigger(0);
        if (RunMode() == 0 && m_trackIO) m_trackIO->RecordValue(Traits::Normalised(m_live));
        m_busy = false;
      }
      Trigger(2);
      // Nothing is sent when the change came through SetFromHost, where m_busy is set. Raising it
      // here makes SetFromHost ignore an echo of the value sent.
      if (!m_busy && IsAutomatable()) {
        m_busy = true;
        SendAutomation(GetHostParameterIndex(0), Traits::Normalised(m_live));
        m_busy = false;
      }
    }
  } else if (input == Traits::kEditingIn) {
    CConnectorIn* editing = GetInput(Traits::kEditingIn);
    m_editing = editing && editing->GetBoolean(triggerId);
    if (IsAutomatable()) SendAutomationRecording(GetHostParameterIndex(0), m_editing);
  } else if (input == Traits::kOrderIn) {
    m_order = InFloat(Traits::kOrderIn, triggerId);
    // A new order value can move this component in preset order, so the managers are told.
    if (m_synth) PresetManagersOf(*m_synth).Refresh();
  }
}

template <class Traits>
void CInstPresetValue<Traits>::L2R_SetNProgs(DWORD clear, int count, WORD) {
  // Clearing first makes all programs take the default. Otherwise going from 3 to 5 keeps three
  // values and adds two defaults; a count below 1 is taken as 1.
  if (clear) m_values.clear();
  const size_t size = static_cast<size_t>(count < 1 ? 1 : count);
  if (m_values.size() != size) m_values.resize(size, GetDefault());
}

template <class Traits>
void CInstPresetValue<Traits>::L2R_SetCurrentProg(DWORD force, int program, WORD) {
  const int current = TakeCurrentProgram(force, program, m_values.size());
  if (current < 0) return;
  // The live value is set before Recalled fires, so readers of output 0 get the new program's
  // value. Changes not stored in the old program are lost.
  m_live = m_values[static_cast<size_t>(current)];
  Recalled();
}

template <class Traits>
void CInstPresetValue<Traits>::L2R_ClearCurrentProg(DWORD notify, WORD) {
  // Unlike L2R_SaveCurrentProg, which does nothing without a valid program, this throws. The
  // stored value is cleared even when the parameter is locked.
  if (!CurrentValid()) throw wb::PresetError();
  const T value = GetDefault();
  m_values[static_cast<size_t>(m_currentProgram)] = value;
  m_live = value;
  if (notify) Recalled();
}

template <class Traits>
void CInstPresetValue<Traits>::L2R_SaveCurrentProg(DWORD, WORD) {
  if (CurrentValid()) m_values[static_cast<size_t>(m_currentProgram)] = m_live;
}

template <class Traits>
void CInstPresetValue<Traits>::SaveData(CArchive& ar) {
  // LoadData reads the fields in this same order, so a change here needs a matching,
  // version-tested change there.
  Traits::WriteCount(ar, m_values.size());
  for (const T& v : m_values) Traits::Write(ar, v);
  ar << static_cast<BYTE>(m_locked ? 1 : 0);
  Traits::Write(ar, m_live);
  if constexpr (Traits::kKind == wb::kPresetString) {
    ar << m_order;
  } else {
    ar << m_order;
    ar << static_cast<BYTE>(m_editing ? 1 : 0);
    m_trackIO->SaveTrack(ar, m_synth);
  }
}

template <class Traits>
void CInstPresetValue<Traits>::LoadData(CArchive& ar, int fileVersion) {
  const long long count = Traits::ReadCount(ar);
  std::vector<T> values;
  for (long long i = 0; i < count; ++i) values.push_back(Traits::Read(ar));
  // An empty record still gives one value, so the fallback to program 0 below finds something to
  // index.
  if (values.empty()) values.push_back(T{});
  m_values = std::move(values);
  if (m_currentProgram >= static_cast<int>(m_values.size())) m_currentProgram = 0;
  BYTE locked = 0;
  if constexpr (Traits::kKind == wb::kPresetFloat) {
    // The float record grew with the file version. A version 90 file has the lock, live value and
    // order but no editing state or track; below 72 the live value is taken from the current
    // program instead.
    if (fileVersion > 22) ar >> locked;
    m_locked = locked != 0;
    if (fileVersion < 72) {
      m_live = m_values[static_cast<size_t>(m_currentProgram)];
      m_readEditingAfterLoad = true;
      return;
    }
    m_live = Traits::Read(ar);
    if (fileVersion >= 83) m_order = LoadOrder(ar, fileVersion);
    if (fileVersion < 101) {
      // The record has no editing state, so AfterLoad takes it from the editing input.
      m_readEditingAfterLoad = true;
      return;
    }
    BYTE editing = 0;
    ar >> editing;
    m_editing = editing != 0;
    if (fileVersion >= 162) m_trackIO->LoadTrack(ar, fileVersion, m_synth);
  } else if constexpr (Traits::kKind == wb::kPresetBool) {
    // This record is read in one form for all versions; the version matters only to LoadTrack.
    ar >> locked;
    m_locked = locked != 0;
    m_live = Traits::Read(ar);
    ar >> m_order;
    BYTE editing = 0;
    ar >> editing;
    m_editing = editing != 0;
    m_trackIO->LoadTrack(ar, fileVersion, m_synth);
  } else {
    ar >> locked;
    m_locked = locked != 0;
    m_live = Traits::Read(ar);
    m_order = LoadOrder(ar, fileVersion);
  }
}

template <class Traits>
void CInstPresetValue<Traits>::AfterLoad() {
  if constexpr (Traits::kEditingIn >= 0) {
    if (m_readEditingAfterLoad) {
      CConnectorIn* editing = GetInput(Traits::kEditingIn);
      m_editing = editing && editing->GetBoolean(NewTriggerId());
    }
  }
}

template <class Traits>
float CInstPresetValue<Traits>::R2L_GetFloat(DWORD, WORD outIndex) {
  if constexpr (Traits::kKind == wb::kPresetFloat)
    return outIndex == 0 && CurrentValid() ? m_live : 0.0f;
  else
    return 0.0f;
}

template <class Traits>
bool CInstPresetValue<Traits>::R2L_GetBoolean(DWORD, WORD outIndex) {
  if constexpr (Traits::kKind == wb::kPresetBool)
    return outIndex == 0 && CurrentValid() && m_live;
  else
    return false;
}

template <class Traits>
CString CInstPresetValue<Traits>::R2L_GetString(DWORD, WORD outIndex) {
  if constexpr (Traits::kKind == wb::kPresetString)
    return outIndex == 0 && CurrentValid() ? m_live : CString();
  else
    return CString();
}

template <class Traits>
CStateData* CInstPresetValue<Traits>::GetData() {
  return TakeProgramsData(m_values, m_live);
}

template <class Traits>
void CInstPresetValue<Traits>::SetData(CStateData* data) {
  if (GiveProgramsData(data, m_values, m_live)) Recalled();
}

// The member definitions are in this source file, so other sources can link only to the kinds
// instantiated here. A new Traits type needs its own line.
template class CInstPresetValue<PresetFloatTraits>;
template class CInstPresetValue<PresetBoolTraits>;
template class CInstPresetValue<PresetStringTraits>;

// In run mode 3 the answer is true without asking the linked inputs.
bool CInstPresetBypass::IsAutomatable() { return RunMode() == 3 || CInstPresetBool::IsAutomatable(); }
bool CInstPresetBypass::IsStoredInPresets() { return RunMode() == 3 || CInstPresetBool::IsStoredInPresets(); }
