// CInstPresetBase: what every preset parameter component shares (the float, float array, string,
// boolean and bypass kinds). A preset parameter holds one stored value per program of the
// preset manager (or storage component) linked to its Preset input (input 0) and outputs the
// live value: selecting a program copies the stored value into the live value, and a change of
// the live value is written into the current program's stored value unless the component is
// locked. Program messages arrive through the Preset link (L2R_SetNProgs, L2R_SetCurrentProg,
// L2R_ClearCurrentProg, L2R_SaveCurrentProg, L2R_SetLock, L2R_GetPresetInsts); edits go back to
// the host through it (R2L_PresetFloatAutomation, R2L_PresetFloatAutomationRecording).
//
// The program messages carry their flag in the trigger-id word: L2R_SetNProgs (clear: non-zero
// discards every stored value first), L2R_SetCurrentProg (force: non-zero recalls even the
// program already current; program -1 means the component's own current program),
// L2R_ClearCurrentProg (notify). The automation messages carry the host index there.
//
// Values in the preset formats are read in two steps: ParseValues reads a value block into a
// parsed copy and answers how to apply it, so that a reader applies nothing of a file that fails
// further on.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "model/Inst.h"
#include "model/StateData.h"

class CArchive;

namespace wb {
// The preset error: a value block or an operation that needs the current program's stored value
// while the current program is not within the stored values. The readers turn it into failure.
struct PresetError : std::runtime_error {
  PresetError() : std::runtime_error("preset error 42") {}
  int code = 42;
};

// The preset kinds, stored in preset files; they decide a host parameter's flags.
enum PresetKind : int {
  kPresetFloat = 0,
  kPresetFloatArray = 1,
  kPresetString = 2,
  kPresetBool = 3,
  kPresetBypass = 4,
};
}  // namespace wb

// The program state of a preset parameter component (GetData, SetData): its stored value of each
// program, its live value, its current program and its lock. The editor keeps it across an edit
// that sends the component program messages (a link into its preset manager), and gives it back on
// undo.
template <class V>
class CPresetProgramsData : public CStateData {
 public:
  CStateData* Clone() const override { return new CPresetProgramsData(*this); }
  bool Equals(const CStateData& other) const override {
    const auto fields = [](const CPresetProgramsData& d) { return std::tie(d.programs, d.live, d.current, d.locked); };
    return SameStateData(*this, other, fields);
  }
  std::vector<V> programs;
  V live{};
  int current = 0;
  bool locked = false;
};

class CInstPresetBase : public CInst {
 public:
  using Applier = std::function<void()>;

  CInstPresetBase(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  virtual int GetPresetKind() const { return wb::kPresetFloat; }
  virtual CString GetTypeName() const { return "Base"; }
  virtual int GetStoredValueCount() const { return 1; }
  virtual int GetParameterCount() { return 1; }
  virtual CString GetParameterName() { return CString(); }
  virtual bool IsStoredInPresets() { return true; }
  // One program: the live value; all programs: every stored value (the current program's live
  // value instead when liveCurrent).
  virtual void SaveValues(CArchive& ar, bool oneProgram, bool liveCurrent) {}
  // Reads one value block into a parsed copy and answers what applies it (into the stored values:
  // one program's into the current program's). Throws the archive's exception on short data and
  // the preset error when the current program is not within the stored values.
  virtual Applier ParseValues(CArchive& ar, bool oneProgram, int fileVersion) { return [] {}; }
  void LoadValues(CArchive& ar, bool oneProgram, int fileVersion) { ParseValues(ar, oneProgram, fileVersion)(); }
  // The values' columns of a table row: one program, the live value; all programs, every
  // stored value, TAB between them.
  virtual void ValuesToText(CString& text, bool oneProgram) {}
  // Reads the values of one table row from the front of the text (one program: into the current
  // program) into a parsed copy, and discards the rest of the row; a missing field takes the
  // default. Throws the preset error like ParseValues.
  virtual Applier ParseValuesFromText(CString& text, bool oneProgram) { return [] {}; }
  // The current program's stored value (or every program's) becomes the default.
  virtual void ResetToDefault(bool oneProgram) {}
  virtual bool IsAutomatable() { return false; }
  virtual void SetFromHost(int hostIndex, float value) {}
  virtual float GetValue(int hostIndex) { return 0.0f; }
  virtual CString GetParameterTitle(int hostIndex) { return GetParameterName(); }
  virtual CString GetShortText() { return CString(); }
  virtual CString GetUnits() { return CString(); }

  int GetHostParameterIndex(int i);
  int GetElementOfHostParameter(int hostIndex);
  float GetOrder() const { return m_order; }
  int GetFirstHostIndex() const { return m_firstHostIndex; }
  void SetFirstHostIndex(int index) { m_firstHostIndex = index; }
  int GetCurrentProgram() const { return m_currentProgram; }
  bool IsLocked() const { return m_locked; }

  void L2R_GetPresetInsts(wb::InstList* list, WORD inIndex) override;
  void L2R_SetLock(DWORD triggerId, bool locked, WORD inIndex) override;

 protected:
  // Whether output triggers of a recall reach the schematic: an engine that is not quiet.
  bool RecallTriggers() const;
  // The host is told about an edit of host parameter i (through the Preset input).
  void SendAutomation(int hostIndex, float value);
  void SendAutomationRecording(int hostIndex, bool editing);
  // The order from a record: an i32 before file version 147, else an f32.
  static float LoadOrder(CArchive& ar, int fileVersion);
  void Trigger(int output);
  // A request for the current program (a negative one: the current one again) of a kind that
  // keeps `count` programs: the program made current, whose value is to be recalled; -1 when
  // nothing is (the kind is not stored in presets, it keeps no such program, or the program is
  // current already and the request not forced).
  int TakeCurrentProgram(DWORD force, int program, size_t count);
  // The program state (GetData) of a kind whose stored value of each program and live value
  // these are, with the current program and the lock.
  template <class V>
  CStateData* TakeProgramsData(const std::vector<V>& programs, const V& live) const {
    auto* data = new CPresetProgramsData<V>();
    data->programs = programs;
    data->live = live;
    data->current = m_currentProgram;
    data->locked = m_locked;
    return data;
  }
  // Gives kept program state back (SetData); true when the live value moved, which the kind
  // then recalls. A state of another kind, or without programs, changes nothing.
  template <class V>
  bool GiveProgramsData(const CStateData* data, std::vector<V>& programs, V& live) {
    const auto* state = dynamic_cast<const CPresetProgramsData<V>*>(data);
    if (!state || state->programs.empty()) return false;
    const bool moved = !(state->live == live);
    programs = state->programs;
    live = state->live;
    m_currentProgram = state->current;
    m_locked = state->locked;
    return moved;
  }

  int m_currentProgram = 0;
  bool m_busy = false;
  bool m_locked = false;
  float m_order = 3.4028235e38f;
  int m_firstHostIndex = -1;
};

namespace wb {
// The fields of a preset table row, each taken from the front of the text: spaces and TABs
// before it are skipped. A text field runs to the next TAB or line break (its escapes undone,
// trailing spaces kept); a number is the longest run of its characters. Each answers false, and
// takes nothing, when the field is missing (a line break comes first).
bool TakeTableText(CString& text, CString& field);
bool TakeTableInt(CString& text, int& value);
bool TakeTableFloat(CString& text, float& value);
// Discards the rest of the row (its line break stays); skips white space, line breaks included.
void SkipTableRow(CString& text);
void SkipTableSpace(CString& text);
}  // namespace wb
