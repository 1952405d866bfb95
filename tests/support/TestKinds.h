// Small component kinds for the model tests. They have no descriptor (type ids above 1199), so
// they make their own pins, and they record what reaches them and answer pulls with set values.
#pragma once

#include <functional>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"

namespace wbtest {

constexpr int kTestTypeId = 5000;

// A component with the pins it is given, in order: the outputs on the right and the inputs on the
// left, each side at rows 1, 3, 5 ... The tests' own kinds derive from it for their pins.
class CPinned : public CInst {
 public:
  CPinned(CInstCustom* parent, std::vector<int> inputTypes, std::vector<int> outputTypes, CSynth* synth = nullptr)
      : CInst(kTestTypeId, parent, Gdiplus::PointF(0, 0), synth) {
    for (int t : outputTypes) AddOutput(t, 4, 2 * GetOutputCount() + 1);
    for (int t : inputTypes) AddInput(t, 0, 2 * GetInputCount() + 1);
  }
};

// A component with the pins it is given; it answers pulls with its fields and records triggers.
class CProbe : public CPinned {
 public:
  using CPinned::CPinned;

  // Answers.
  bool boolean = false;
  int integer = 0;
  float number = 0.0f;
  CString text;
  Gdiplus::PointF point;
  wb::FloatArray floats;
  wb::IntArray ints;
  wb::StringArray strings;
  wb::PointArray points;
  bool haveArrays = true;
  Gdiplus::ARGB colour = 0;
  int booleanAsks = 0;
  int intAsks = 0;
  int stringAsks = 0;

  bool R2L_GetBoolean(DWORD, WORD) override { ++booleanAsks; return boolean; }
  int R2L_GetInt(DWORD, WORD) override { ++intAsks; return integer; }
  float R2L_GetFloat(DWORD, WORD) override { return number; }
  CString R2L_GetString(DWORD, WORD) override { ++stringAsks; return text; }
  Gdiplus::PointF R2L_GetPoint(DWORD, WORD) override { return point; }
  wb::FloatArray* R2L_GetFloatArray(DWORD, WORD) override { return haveArrays ? &floats : nullptr; }
  wb::IntArray* R2L_GetIntArray(DWORD, WORD) override { return haveArrays ? &ints : nullptr; }
  wb::StringArray* R2L_GetStringArray(DWORD, WORD) override { return haveArrays ? &strings : nullptr; }
  wb::PointArray* R2L_GetPointArray(DWORD, WORD) override { return haveArrays ? &points : nullptr; }
  Gdiplus::ARGB* R2L_GetColor(DWORD, WORD) override { return &colour; }

  // Records.
  struct Arrival {
    DWORD id;
    WORD index;
  };
  std::vector<Arrival> triggers;
  std::vector<CMidiMessage> midi;
  std::vector<DWORD> relinks;
  std::function<void(DWORD, WORD)> onTrigger;
  std::function<void(const CMidiMessage&, WORD)> onMidi;
  void L2R_TriggerId(DWORD id, WORD index) override {
    triggers.push_back({id, index});
    if (onTrigger) onTrigger(id, index);
  }
  void L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD index) override {
    midi.push_back(message);
    midiIndexes.push_back(index);
    if (onMidi) onMidi(message, index);
  }
  void L2R_ReLink2(DWORD passId, WORD index) override {
    relinks.push_back(passId);
    CInst::L2R_ReLink2(passId, index);
  }
  bool queueMidi = false;
  bool QueuesMidi(const CMidiMessage&, int) override { return queueMidi; }
  std::vector<WORD> midiIndexes;
  int nProgs = -1;
  void L2R_SetNProgs(DWORD, int count, WORD) override { nProgs = count; }
  std::vector<int> mouseArrivals;
  void L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* event, WORD) override { mouseArrivals.push_back(1); }

  int offset = 0;
  int R2L_GetOffset(DWORD, WORD) override { return offset; }
  int rulesRefreshed = 0;
  void RefreshRules() override { ++rulesRefreshed; }

  using CInst::AddInput;
  using CInst::AddOutput;
};

// A probe that also answers the bus pulls (every member name alike, from the same fields) and
// keeps the member names it was asked for.
class CBusProbe : public CProbe {
 public:
  using CProbe::CProbe;
  std::vector<CString> askedNames;

  float R2L_BusGetFloat(const CString& name, DWORD, WORD) override { return Asked(name, number); }
  int R2L_BusGetInt(const CString& name, DWORD, WORD) override { return Asked(name, integer); }
  CString R2L_BusGetString(const CString& name, DWORD, WORD) override { return Asked(name, text); }
  Gdiplus::PointF R2L_BusGetPoint(const CString& name, DWORD, WORD) override { return Asked(name, point); }
  wb::FloatArray* R2L_BusGetFloatArray(const CString& name, DWORD, WORD) override { return Asked(name, Array(floats)); }
  wb::IntArray* R2L_BusGetIntArray(const CString& name, DWORD, WORD) override { return Asked(name, Array(ints)); }
  wb::StringArray* R2L_BusGetStringArray(const CString& name, DWORD, WORD) override {
    return Asked(name, Array(strings));
  }
  wb::PointArray* R2L_BusGetPointArray(const CString& name, DWORD, WORD) override { return Asked(name, Array(points)); }

 private:
  template <typename T>
  T Asked(const CString& name, T answer) {
    askedNames.push_back(name);
    return answer;
  }
  template <typename T>
  std::vector<T>* Array(std::vector<T>& array) {
    return haveArrays ? &array : nullptr;
  }
};

// A module with its own engine, and a helper to place components in it.
struct Schematic {
  // Without `eventTimer` the clock moves only with the render passes (and AdvanceByTimer).
  explicit Schematic(bool eventTimer = true) : synth(eventTimer) {}
  CSynth synth;
  CInstCustom* root() { return synth.GetRootModule(); }
  template <typename T>
  T* Add(T* component) {
    root()->GetContents()->AddComponent(component);
    return component;
  }
  CProbe* Probe(std::vector<int> inputs, std::vector<int> outputs) {
    return Add(new CProbe(root(), std::move(inputs), std::move(outputs)));
  }
  CLink* Link(CInst* source, int output, CInst* target, int input) {
    return root()->CreateLink(source, output, target, input);
  }
};

}  // namespace wbtest
