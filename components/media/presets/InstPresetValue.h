// CInstPresetValue<Traits>: a preset parameter of one value per program (the float, boolean,
// bypass and string kinds; the float array has its own class). Traits give the value type, its
// pins, its forms in the preset formats and in the saved record.
//
// Inputs of the float and boolean kinds: 0 Preset, 1 value, 2 name, 3 short text, 4 units,
// 5 automatable (unlinked: true), 6 stored in presets (unlinked: true), 7 default, 8 editing
// (a user gesture), 9 order. The string kind: 0 Preset, 1 value, 2 name, 3 default, 4 order,
// 5 stored in presets; it is never a host parameter. Outputs of all: 0 the live value, 1 a
// trigger before and 2 a trigger after every change of the live value made by the component's
// own input or by the host.
#pragma once

#include <memory>
#include <vector>

#include "components/media/presets/InstPresetBase.h"
#include "components/media/presets/PresetTrack.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "util/StringUtils.h"

// What the record forms of the kinds share: a value stored as itself (Stored) and the count
// before the values of all programs (Count).
template <class Stored, class Count>
struct PresetRecordForm {
  static Stored Read(CArchive& ar) {
    Stored v{};
    ar >> v;
    return v;
  }
  static long long ReadCount(CArchive& ar) {
    Count n = 0;
    ar >> n;
    return n;
  }
  static void WriteCount(CArchive& ar, size_t n) { ar << static_cast<Count>(n); }
};

// The pins of the float and boolean kinds.
struct PresetNumberPins {
  static constexpr int kValueIn = 1, kNameIn = 2, kShortIn = 3, kUnitsIn = 4, kAutomatableIn = 5, kStoredIn = 6,
                       kDefaultIn = 7, kEditingIn = 8, kOrderIn = 9;
  static constexpr bool kDefaultName = true;
};

// The value forms of the three kinds.
struct PresetFloatTraits : PresetRecordForm<float, DWORD>, PresetNumberPins {  // the count unsigned
  using Value = float;
  static constexpr int kKind = wb::kPresetFloat;
  static CString TypeName() { return "Float"; }
  static float Normalised(float v) { return v; }
  static float FromHost(float v) { return v; }
  static float FromInput(CConnectorIn* input, DWORD id) { return input ? input->GetFloat(id) : 0.0f; }
  static void Write(CArchive& ar, float v) { ar << v; }
  static CString ToText(float v) { return FormatString("%.6f", v); }
  static bool FromText(CString& text, float& v) { return wb::TakeTableFloat(text, v); }
};

struct PresetBoolTraits : PresetRecordForm<BYTE, int>, PresetNumberPins {
  using Value = bool;
  static constexpr int kKind = wb::kPresetBool;
  static CString TypeName() { return "Bool"; }
  static float Normalised(bool v) { return v ? 1.0f : 0.0f; }
  static bool FromHost(float v) { return v > 0.0f; }
  static bool FromInput(CConnectorIn* input, DWORD id) { return input && input->GetBoolean(id); }
  static void Write(CArchive& ar, bool v) { ar << static_cast<BYTE>(v ? 1 : 0); }
  static bool Read(CArchive& ar) { return PresetRecordForm::Read(ar) != 0; }
  static CString ToText(bool v) { return v ? "1" : "0"; }
  static bool FromText(CString& text, bool& v) {
    float number = 0.0f;
    if (!wb::TakeTableFloat(text, number)) return false;
    v = number > 0.0f;
    return true;
  }
};

struct PresetStringTraits : PresetRecordForm<CString, int> {
  using Value = CString;
  static constexpr int kKind = wb::kPresetString;
  static CString TypeName() { return "String"; }
  static constexpr int kValueIn = 1, kNameIn = 2, kShortIn = -1, kUnitsIn = -1, kAutomatableIn = -1, kStoredIn = 5,
                       kDefaultIn = 3, kEditingIn = -1, kOrderIn = 4;
  static constexpr bool kDefaultName = false;
  static float Normalised(const CString&) { return 0.0f; }
  static CString FromHost(float) { return CString(); }
  static CString FromInput(CConnectorIn* input, DWORD id) { return input ? input->GetString(id) : CString(); }
  static void Write(CArchive& ar, const CString& v) { ar << v; }
  static CString ToText(const CString& v) {
    CString escaped = v;
    EscapeControlChars(escaped);
    return escaped;
  }
  static bool FromText(CString& text, CString& v) { return wb::TakeTableText(text, v); }
};

template <class Traits>
class CInstPresetValue : public CInstPresetBase {
 public:
  using T = typename Traits::Value;

  CInstPresetValue(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstPresetValue() override;

  int GetPresetKind() const override { return Traits::kKind; }
  CString GetTypeName() const override { return Traits::TypeName(); }
  int GetStoredValueCount() const override { return static_cast<int>(m_values.size()); }
  int GetParameterCount() override { return 1; }
  CString GetParameterName() override;
  bool IsStoredInPresets() override;
  bool IsAutomatable() override;
  void SaveValues(CArchive& ar, bool oneProgram, bool liveCurrent) override;
  Applier ParseValues(CArchive& ar, bool oneProgram, int fileVersion) override;
  void ValuesToText(CString& text, bool oneProgram) override;
  Applier ParseValuesFromText(CString& text, bool oneProgram) override;
  void ResetToDefault(bool oneProgram) override;
  void SetFromHost(int hostIndex, float value) override;
  float GetValue(int hostIndex) override { return Traits::Normalised(m_live); }
  CString GetShortText() override;
  CString GetUnits() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_SetNProgs(DWORD clear, int count, WORD inIndex) override;
  void L2R_SetCurrentProg(DWORD force, int program, WORD inIndex) override;
  void L2R_ClearCurrentProg(DWORD notify, WORD inIndex) override;
  void L2R_SaveCurrentProg(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  CStateData* GetData() override;
  void SetData(CStateData* data) override;
  void AfterLoad() override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;

  // The value request of the output type (only the one Traits names answers).
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

  const std::vector<T>& GetStoredValues() const { return m_values; }
  const T& GetLiveValue() const { return m_live; }
  bool IsEditing() const { return m_editing; }
  // The automation track's part on the sequencer (the float and boolean kinds; null otherwise).
  wb::CPresetTrackIO* GetTrackIO() const { return m_trackIO.get(); }

 protected:
  T GetDefault();
  bool CurrentValid() const { return m_currentProgram >= 0 && m_currentProgram < static_cast<int>(m_values.size()); }
  void SetLive(const T& value);
  void Recalled();
  // The text at an input; empty for a pin the kind has not (a negative index).
  CString OptionalText(int input);

  std::vector<T> m_values;
  T m_live{};
  bool m_editing = false;
  bool m_readEditingAfterLoad = false;
  std::unique_ptr<wb::CPresetTrackIO> m_trackIO;  // last: leaves the sequencer first
};


// CInstPresetFloat (TypeIds::PresetFloat): a float per program; one continuous host parameter.
class CInstPresetFloat : public CInstPresetValue<PresetFloatTraits> {
 public:
  using CInstPresetValue::CInstPresetValue;
};

// CInstPresetBool (TypeIds::PresetBool): a boolean per program; a host parameter of two steps.
class CInstPresetBool : public CInstPresetValue<PresetBoolTraits> {
 public:
  using CInstPresetValue::CInstPresetValue;
};

// CInstPresetBypass (TypeIds::PresetBypass): the boolean kind as the host's bypass parameter;
// in a loaded plug-in it is always automatable and stored in presets.
class CInstPresetBypass : public CInstPresetBool {
 public:
  using CInstPresetBool::CInstPresetBool;
  int GetPresetKind() const override { return wb::kPresetBypass; }
  CString GetTypeName() const override { return "Bypass"; }
  bool IsAutomatable() override;
  bool IsStoredInPresets() override;
};

// CInstPresetString (TypeIds::PresetString): a text per program; never a host parameter.
class CInstPresetString : public CInstPresetValue<PresetStringTraits> {
 public:
  using CInstPresetValue::CInstPresetValue;
};
