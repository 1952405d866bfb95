// The preset manager with its preset parameter components, made through their type ids and
// linked to probes: programs switch and keep their values, the host parameters are numbered in
// host order, the program count and index stay in range, and the host state comes back while a
// damaged one changes nothing (every truncation of a saved state, a wrong kind, surplus values).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/media/presets/InstPresetFloatArray.h"
#include "components/media/presets/InstPresetManager.h"
#include "components/media/presets/InstPresetValue.h"
#include "components/media/presets/InstVstPluginInfo.h"
#include "engine/PresetManagers.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// The engine's host: the edits the components report.
class PresetRecordingHost : public IVstPlugin {
 public:
  void BeginEndEdit(int index, bool begin) override { log.push_back((begin ? "begin " : "end ") + std::to_string(index)); }
  void PerformEdit(int index, double value) override {
    log.push_back("perform " + std::to_string(index) + " " + std::to_string(value));
  }
  std::vector<std::string> log;
};

struct Presets {
  wbtest::Schematic s;
  CInstPresetManager* manager = nullptr;

  Presets() {
    const float at[2] = {0, 0};
    manager = dynamic_cast<CInstPresetManager*>(s.Add(CreateComponent(TypeIds::PresetManager, s.root(), at)));
  }
  template <class Kind>
  Kind* Add(int typeId) {
    const float at[2] = {0, 0};
    auto* component = dynamic_cast<Kind*>(s.Add(CreateComponent(typeId, s.root(), at)));
    s.Link(manager, 0, component, 0);
    return component;
  }
  // A probe that feeds input `input` of `target` with a value of `type`.
  CProbe* Feed(CInst* target, int input, int type) {
    CProbe* probe = s.Probe({}, {type});
    s.Link(probe, 0, target, input);
    return probe;
  }
  static void Send(CProbe* probe) { probe->GetOutput(0)->SendTrigger(probe->NewTriggerId()); }
};

// The stored values of every program of a float, and its live value.
std::vector<float> Values(CInstPresetFloat* f) {
  std::vector<float> v = f->GetStoredValues();
  v.push_back(f->GetLiveValue());
  return v;
}

TEST(PresetManager, AFreshManagerHasOneProgram) {
  Presets p;
  EXPECT_EQ(p.manager->GetProgramCount(), 1);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 0);
  EXPECT_EQ(p.manager->GetProgramName(0), CString("Program 1"));
  EXPECT_EQ(p.manager->GetProgramName(5), CString("Program 6"));
  EXPECT_EQ(p.manager->R2L_GetString(1, 0), CString("PRESET prog=0/0 total=1"));
}

TEST(PresetManager, HostParametersAreTheAutomatableComponentsInHostOrder) {
  Presets p;
  auto* a = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  auto* b = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  auto* c = p.Add<CInstPresetBool>(TypeIds::PresetBool);
  auto* bypass = p.Add<CInstPresetBypass>(TypeIds::PresetBypass);
  auto* text = p.Add<CInstPresetString>(TypeIds::PresetString);
  for (auto [component, value] : {std::pair<CInst*, float>{a, 2.0f}, {b, 1.0f}, {c, 3.0f}, {bypass, 4.0f}}) {
    CProbe* order = p.Feed(component, 9, Float);
    order->number = value;
    Presets::Send(order);
  }
  CProbe* no = p.Feed(b, 5, Boolean);  // b is not automatable
  no->boolean = false;
  EXPECT_EQ(p.manager->GetParameterCount(), 3);  // before the index: counted, nothing stored
  EXPECT_EQ(a->GetParameterName(), CString("Param"));
  p.manager->BuildParameterIndex();
  EXPECT_EQ(p.manager->GetParameterCount(), 3);
  EXPECT_EQ(a->GetFirstHostIndex(), 0);
  EXPECT_EQ(c->GetFirstHostIndex(), 1);
  EXPECT_EQ(bypass->GetFirstHostIndex(), 2);
  EXPECT_EQ(b->GetFirstHostIndex(), 3);  // numbered after them, not offered
  EXPECT_EQ(p.manager->GetParameterTitle(0), CString("Param0"));
  EXPECT_EQ(p.manager->GetParameterTitle(1), CString("Param1"));
  EXPECT_EQ(b->GetParameterName(), CString("Param3"));
  EXPECT_EQ(p.manager->GetParameterKind(1), 3);
  EXPECT_EQ(p.manager->GetParameterKind(2), 4);
  EXPECT_EQ(p.manager->GetParameterTitle(3), CString());
  EXPECT_EQ(p.manager->GetParameterValue(-1), 0.0f);
  EXPECT_FALSE(text->IsAutomatable());
}

TEST(PresetManager, ProgramsKeepTheirValuesAndTheCountAndIndexStayInRange) {
  Presets p;
  auto* gain = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  CProbe* count = p.Feed(p.manager, 0, Int);
  CProbe* select = p.Feed(p.manager, 1, Int);
  CProbe* value = p.Feed(gain, 1, Float);
  count->integer = 8;
  Presets::Send(count);
  EXPECT_EQ(gain->GetStoredValueCount(), 8);
  for (int program = 0; program < 8; ++program) {
    select->integer = program;
    Presets::Send(select);
    value->number = 0.125f * static_cast<float>(program);
    Presets::Send(value);
  }
  EXPECT_EQ(p.manager->GetCurrentProgram(), 7);
  select->integer = 6;
  Presets::Send(select);
  EXPECT_EQ(gain->GetLiveValue(), 0.75f);

  // Fewer programs: the current one falls back to the last that is left.
  count->integer = 4;
  Presets::Send(count);
  EXPECT_EQ(p.manager->GetProgramCount(), 4);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 3);
  EXPECT_EQ(gain->GetCurrentProgram(), 3);
  EXPECT_EQ(gain->GetLiveValue(), 0.375f);
  // Counts outside 1 .. 9999 are not taken.
  for (int refused : {0, -3, 10000}) {
    count->integer = refused;
    Presets::Send(count);
    EXPECT_EQ(p.manager->GetProgramCount(), 4) << refused;
    EXPECT_EQ(p.manager->R2L_GetString(1, 0), CString("PRESET prog=3/3 total=4")) << refused;
  }
  // A program index equal to the count (or beyond it) means the last program.
  select->integer = 0;
  Presets::Send(select);
  p.manager->SetCurrentProgram(4, true, false);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 3);
  EXPECT_EQ(gain->GetCurrentProgram(), 3);
  p.manager->SetCurrentProgram(-2, true, false);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 0);
  EXPECT_EQ(gain->GetLiveValue(), 0.0f);
  // Ignored selections.
  for (int ignored : {0, -1, 4}) {
    select->integer = ignored;
    Presets::Send(select);
    EXPECT_EQ(p.manager->GetCurrentProgram(), 0);
  }
}

TEST(PresetManager, HostChangesAndUserEditsTakeTheirOwnWays) {
  Presets p;
  PresetRecordingHost host;
  p.s.synth.Host().SetHostInterface(&host);
  auto* gain = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  CProbe* value = p.Feed(gain, 1, Float);
  CProbe* watch = p.s.Probe({Float, Trigger, Trigger}, {});
  for (int i = 0; i < 3; ++i) p.s.Link(gain, i, watch, i);
  p.manager->BuildParameterIndex();

  // The host sets it: before, value, after; nothing goes back to the host.
  p.manager->SetParameterValue(0, 0.25f);
  ASSERT_EQ(watch->triggers.size(), 3u);
  EXPECT_EQ(watch->triggers[0].index, 1);
  EXPECT_EQ(watch->triggers[1].index, 0);
  EXPECT_EQ(watch->triggers[2].index, 2);
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(p.manager->GetParameterValue(0), 0.25f);
  // The same value again: nothing.
  p.manager->SetParameterValue(0, 0.25f);
  EXPECT_EQ(watch->triggers.size(), 3u);

  // A value from the schematic reaches the host.
  value->number = 0.5f;
  Presets::Send(value);
  EXPECT_EQ(host.log, (std::vector<std::string>{"perform 0 0.500000"}));
  // A gesture: begin and end go to the host, and the host's values wait for its end.
  CProbe* editing = p.Feed(gain, 8, Boolean);
  editing->boolean = true;
  Presets::Send(editing);
  p.manager->SetParameterValue(0, 0.75f);
  EXPECT_EQ(gain->GetLiveValue(), 0.5f);
  editing->boolean = false;
  Presets::Send(editing);
  EXPECT_EQ(host.log, (std::vector<std::string>{"perform 0 0.500000", "begin 0", "end 0"}));
  p.s.synth.Host().SetHostInterface(nullptr);
}

TEST(PresetManager, TheEnginesRefreshRereadsTheProgramInputs) {
  Presets p;
  auto* gain = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  CProbe* count = p.Feed(p.manager, 0, Int);
  CProbe* select = p.Feed(p.manager, 1, Int);
  count->integer = 4;
  select->integer = 2;
  PresetManagersOf(p.s.synth).Refresh();  // no trigger: the refresh reads them
  EXPECT_EQ(p.manager->GetProgramCount(), 4);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 2);
  EXPECT_EQ(gain->GetStoredValueCount(), 4);
  EXPECT_EQ(gain->GetCurrentProgram(), 2);
  // Out of range: the count is kept within 1 .. 9999, the selection within the count.
  count->integer = 12000;
  select->integer = 12000;
  PresetManagersOf(p.s.synth).Refresh();
  EXPECT_EQ(p.manager->GetProgramCount(), 9999);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 2);
  count->integer = 0;
  PresetManagersOf(p.s.synth).Refresh();
  EXPECT_EQ(p.manager->GetProgramCount(), 1);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 0);
  EXPECT_EQ(gain->GetCurrentProgram(), 0);
}

// The state an edit keeps of the manager and its components (GetData) puts back, with SetData, what
// a smaller count cut: the count, the names, and every component's stored programs.
TEST(PresetManager, TheKeptStateGivesBackWhatASmallerCountCut) {
  Presets p;
  auto* gain = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  auto* band = p.Add<CInstPresetFloatArray>(TypeIds::PresetFloatArray);
  CProbe* count = p.Feed(p.manager, 0, Int);
  CProbe* select = p.Feed(p.manager, 1, Int);
  CProbe* value = p.Feed(gain, 1, Float);
  CProbe* size = p.Feed(band, 1, Int);
  size->integer = 2;
  Presets::Send(size);
  count->integer = 3;
  Presets::Send(count);
  for (int program = 0; program < 3; ++program) {
    select->integer = program;
    Presets::Send(select);
    value->number = 0.25f * static_cast<float>(program + 1);
    Presets::Send(value);
    p.manager->SetProgramName(program, FormatString("P%d", program));
  }
  const std::vector<float> gainBefore = Values(gain);
  const std::vector<wb::FloatArray> bandBefore = band->GetPrograms();
  std::unique_ptr<CStateData> manager(p.manager->GetData()), gainState(gain->GetData()), bandState(band->GetData());
  ASSERT_TRUE(manager && gainState && bandState);

  count->integer = 1;
  Presets::Send(count);
  ASSERT_EQ(gain->GetStoredValueCount(), 1);
  ASSERT_EQ(band->GetStoredValueCount(), 1);
  p.manager->SetData(manager.get());
  gain->SetData(gainState.get());
  band->SetData(bandState.get());
  EXPECT_EQ(p.manager->GetProgramCount(), 3);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 2);
  for (int program = 0; program < 3; ++program)
    EXPECT_EQ(p.manager->GetProgramName(program), FormatString("P%d", program));
  EXPECT_EQ(Values(gain), gainBefore);
  EXPECT_EQ(gain->GetCurrentProgram(), 2);
  EXPECT_EQ(band->GetPrograms(), bandBefore);
  // Another kind's state changes nothing.
  gain->SetData(manager.get());
  p.manager->SetData(gainState.get());
  EXPECT_EQ(Values(gain), gainBefore);
  EXPECT_EQ(p.manager->GetProgramCount(), 3);
}

TEST(PresetManager, ALockedValueChangesNoProgramUntilUnlocked) {
  Presets p;
  auto* gain = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  CProbe* lock = p.Feed(p.manager, 3, Boolean);
  CProbe* value = p.Feed(gain, 1, Float);
  lock->boolean = true;
  Presets::Send(lock);
  value->number = 0.5f;
  Presets::Send(value);
  EXPECT_EQ(Values(gain), (std::vector<float>{0.0f, 0.5f}));
  lock->boolean = false;
  Presets::Send(lock);
  EXPECT_EQ(Values(gain), (std::vector<float>{0.5f, 0.5f}));
}

TEST(PresetManager, ProgramNamesFromAText) {
  const struct {
    const char* text;
    std::vector<CString> names;
  } cases[] = {
      {"A, B,,C\r\nD", {"A", "B", "", "C", "D"}},
      {"A,\r\nB", {"A", "B"}},
      {"A\n\nB\r\n", {"A", "", "B"}},
      {",A", {"A"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CInstPresetManager::SplitProgramNames(c.text), c.names) << c.text;
}

// Three programs of two floats and a string, with values of their own.
struct ThreePrograms : Presets {
  CInstPresetFloat* first;
  CInstPresetFloat* second;
  CInstPresetString* text;
  ThreePrograms() {
    first = Add<CInstPresetFloat>(TypeIds::PresetFloat);
    second = Add<CInstPresetFloat>(TypeIds::PresetFloat);
    text = Add<CInstPresetString>(TypeIds::PresetString);
    for (auto [component, value] : {std::pair<CInst*, float>{first, 1.0f}, {second, 5.0f}}) {
      CProbe* order = Feed(component, 9, Float);
      order->number = value;
      Send(order);
    }
    CProbe* count = Feed(manager, 0, Int);
    count->integer = 3;
    Send(count);
    manager->BuildParameterIndex();
    for (int program = 0; program < 3; ++program) {
      manager->SetCurrentProgram(program, true, false);
      manager->SetParameterValue(0, 0.1f * static_cast<float>(program + 1));
      manager->SetParameterValue(1, 0.5f + 0.1f * static_cast<float>(program));
    }
    manager->SetProgramName(1, "Second");
    manager->SetCurrentProgram(1, true, false);
  }
  std::vector<std::vector<float>> All() { return {Values(first), Values(second)}; }
};

TEST(PresetManager, TheHostStateComesBackAndADamagedOneChangesNothing) {
  ThreePrograms p;
  const BYTE* block = nullptr;
  const int length = p.manager->SaveState(&block, false);
  const std::vector<BYTE> saved(block, block + length);
  ASSERT_GT(length, 12);
  EXPECT_EQ(std::memcmp(saved.data(), "/C/\0\0\0\0WbCa", 11), 0);
  const auto before = p.All();

  // Changed, then restored.
  p.manager->SetCurrentProgram(2, true, false);
  p.manager->SetParameterValue(0, 0.9f);
  p.manager->SetProgramName(0, "Renamed");
  ASSERT_TRUE(p.manager->LoadState(saved.data(), static_cast<DWORD>(saved.size()), false));
  EXPECT_EQ(p.All(), before);
  EXPECT_EQ(p.manager->GetCurrentProgram(), 1);
  EXPECT_EQ(p.manager->GetProgramName(0), CString("Program 1"));
  EXPECT_EQ(p.manager->GetProgramName(1), CString("Second"));
  // Saved again: the same bytes.
  const int again = p.manager->SaveState(&block, false);
  EXPECT_EQ(std::vector<BYTE>(block, block + again), saved);

  // Every truncation, and a wrong kind, is refused and leaves every value as it was.
  p.manager->SetCurrentProgram(0, true, false);
  const auto current = p.All();
  for (size_t cut = 0; cut < saved.size(); ++cut) {
    EXPECT_FALSE(p.manager->LoadState(saved.data(), static_cast<DWORD>(cut), false)) << cut;
    ASSERT_EQ(p.All(), current) << cut;
    EXPECT_EQ(p.manager->GetCurrentProgram(), 0) << cut;
  }
  std::vector<BYTE> wrongKind = saved;
  // The last block's kind (the string's, 2) becomes 0: found after the names and both floats.
  const size_t lastKind = saved.size() - (4 + 4 + 3 * 1);
  ASSERT_EQ(wrongKind[lastKind], 2);
  wrongKind[lastKind] = 0;
  EXPECT_FALSE(p.manager->LoadState(wrongKind.data(), static_cast<DWORD>(wrongKind.size()), false));
  EXPECT_EQ(p.All(), current);
}

// A little-endian writer of the preset file, by hand.
struct PresetBytes {
  std::vector<BYTE> b;
  PresetBytes& Raw(const char* text, size_t n) {
    b.insert(b.end(), text, text + n);
    return *this;
  }
  PresetBytes& U32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<BYTE>(v >> (8 * k)));
    return *this;
  }
  PresetBytes& F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  PresetBytes& Str(const char* text) {
    b.push_back(static_cast<BYTE>(std::strlen(text)));
    return Raw(text, std::strlen(text));
  }
};

TEST(PresetManager, SurplusValuesAreReadPastAndMissingOnesTakeTheDefault) {
  ThreePrograms p;
  PresetBytes file;
  file.Raw("/C/", 3).U32(0).Raw("WbCa", 4).U32(2).U32(2).U32(0).Str("a").Str("b").U32(3);
  file.U32(0).U32(5).F32(1).F32(2).F32(3).F32(4).F32(5);  // five values for three programs
  file.U32(0).U32(1).F32(7);                              // one value: the others take the default (0)
  file.U32(2).U32(3).Str("x").Str("y").Str("z");
  ASSERT_TRUE(p.manager->LoadState(file.b.data(), static_cast<DWORD>(file.b.size()), false));
  EXPECT_EQ(p.first->GetStoredValues(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(p.second->GetStoredValues(), (std::vector<float>{7, 0, 0}));
  EXPECT_EQ(p.text->GetStoredValues(), (std::vector<CString>{"x", "y", "z"}));
  EXPECT_EQ(p.manager->GetCurrentProgram(), 0);
  EXPECT_EQ(p.manager->GetProgramName(1), CString("b"));

  // More programs than the components hold: refused.
  PresetBytes tooMany;
  tooMany.Raw("WbCa", 4).U32(2).U32(4).U32(0).Str("a").Str("b").Str("c").Str("d").U32(0);
  EXPECT_FALSE(p.manager->LoadState(tooMany.b.data(), static_cast<DWORD>(tooMany.b.size()), false));
  // Fewer blocks than components: the rest take their default.
  PresetBytes fewer;
  fewer.Raw("WbCa", 4).U32(1).U32(1).Str("only").U32(1).U32(0).U32(3).F32(9).F32(8).F32(7);
  ASSERT_TRUE(p.manager->LoadState(fewer.b.data(), static_cast<DWORD>(fewer.b.size()), false));
  EXPECT_EQ(p.first->GetStoredValues(), (std::vector<float>{9, 8, 7}));
  EXPECT_EQ(p.second->GetStoredValues(), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(p.text->GetStoredValues(), (std::vector<CString>{"", "", ""}));
}

TEST(PresetManager, AFloatArrayGivesAHostParameterPerElement) {
  Presets p;
  auto* a = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  auto* b = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  auto* c = p.Add<CInstPresetFloatArray>(TypeIds::PresetFloatArray);
  for (auto [component, input, value] : {std::tuple<CInst*, int, float>{a, 9, 2.0f}, {b, 9, 1.0f}, {c, 13, 3.0f}}) {
    CProbe* order = p.Feed(component, input, Float);
    order->number = value;
    Presets::Send(order);
  }
  p.Feed(b, 5, Boolean)->boolean = false;
  CProbe* name = p.Feed(c, 4, String);
  name->text = "Band";
  CProbe* size = p.Feed(c, 1, Int);
  size->integer = 3;
  Presets::Send(size);
  p.manager->BuildParameterIndex();
  EXPECT_EQ(p.manager->GetParameterCount(), 4);
  EXPECT_EQ(a->GetFirstHostIndex(), 0);
  EXPECT_EQ(c->GetFirstHostIndex(), 1);
  EXPECT_EQ(b->GetFirstHostIndex(), 4);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(p.manager->GetParameterTitle(i), FormatString("Band-%d", i));
  EXPECT_EQ(p.manager->GetParameterKind(2), 1);
  // A size past the largest array length keeps every array.
  size->integer = 1 << 30;
  Presets::Send(size);
  EXPECT_EQ(c->GetLiveArray().size(), 3u);
  EXPECT_EQ(c->GetPrograms().front().size(), 3u);

  // The host sets element 2; the array, the program and the outputs follow.
  p.manager->SetParameterValue(3, 0.75f);
  EXPECT_EQ(c->GetLiveArray(), (wb::FloatArray{0, 0, 0.75f}));
  EXPECT_EQ(c->GetPrograms().front(), (wb::FloatArray{0, 0, 0.75f}));
  EXPECT_EQ(p.manager->GetParameterValue(3), 0.75f);
  // Beyond the array: the last element.
  c->SetFirstHostIndex(10);
  EXPECT_EQ(c->GetElementOfHostParameter(12), 2);
  EXPECT_EQ(c->GetElementOfHostParameter(20), 2);
  EXPECT_EQ(c->GetElementOfHostParameter(9), -1);
  c->SetFirstHostIndex(1);

  // Two programs survive the state; surplus elements in a block are read past.
  CProbe* count = p.Feed(p.manager, 0, Int);
  count->integer = 2;
  Presets::Send(count);
  EXPECT_EQ(c->GetPrograms()[1], (wb::FloatArray{0, 0, 0}));
  const BYTE* block = nullptr;
  const int length = p.manager->SaveState(&block, false);
  const std::vector<BYTE> saved(block, block + length);
  p.manager->SetParameterValue(1, 0.5f);
  ASSERT_TRUE(p.manager->LoadState(saved.data(), static_cast<DWORD>(saved.size()), false));
  EXPECT_EQ(c->GetPrograms().front(), (wb::FloatArray{0, 0, 0.75f}));
  PresetBytes file;
  file.Raw("WbCa", 4).U32(1).U32(2).Str("a").Str("b").U32(3);
  file.U32(0).U32(2).F32(0.5f).F32(0.5f);                                        // b (order 1)
  file.U32(0).U32(1).F32(0.25f);                                                 // a (order 2)
  file.U32(1).U32(2).U32(5).F32(1).F32(2).F32(3).F32(4).F32(5).U32(1).F32(9);   // c: five elements, then one
  ASSERT_TRUE(p.manager->LoadState(file.b.data(), static_cast<DWORD>(file.b.size()), false));
  EXPECT_EQ(c->GetPrograms()[0], (wb::FloatArray{1, 2, 3}));
  EXPECT_EQ(c->GetPrograms()[1], (wb::FloatArray{9, 0, 0}));
  EXPECT_EQ(b->GetStoredValues(), (std::vector<float>{0.5f, 0.5f}));
}

TEST(VstPluginInfo, CategoryAndClassIdComeFromItsInputs) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* info = dynamic_cast<CInstVstPluginInfo*>(s.Add(CreateComponent(TypeIds::VstPluginInfo, s.root(), at)));
  ASSERT_NE(info, nullptr);
  CProbe* category = s.Probe({}, {String});
  CProbe* id = s.Probe({}, {String});
  s.Link(category, 0, info, 0);
  s.Link(id, 0, info, 5);
  const struct {
    const char* text;
    int index;
    bool effect;
  } categories[] = {{"  fx|delay ", 2, true},         {"Instrument|Synth", 24, false}, {"My INSTRUMENT rack", 19, false},
                    {"something else", 0, true},       {"", 0, true}};
  for (const auto& c : categories) {
    category->text = c.text;
    EXPECT_EQ(info->GetSubCategoryIndex(), c.index) << c.text;
    EXPECT_EQ(info->IsEffect(), c.effect) << c.text;
  }
  const GUID expected{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  for (const char* text : {"12345678-9ABC-DEF0-0123-456789ABCDEF", " {12345678-9abc-def0-0123-456789abcdef} ",
                           "{ 12345678-9ABC-DEF0-0123-456789ABCDEF }"}) {
    id->text = text;
    EXPECT_EQ(info->GetGuid(), expected) << text;
  }
  id->text = "not a class id";
  EXPECT_EQ(info->GetGuid(), GUID{});
  EXPECT_EQ(info->GetInput3Number(), CString());
}

TEST(PresetManager, ATableWrittenReadsBackAndOneProgramReadsIntoTheCurrentOne) {
  ThreePrograms p;
  p.Feed(p.text, 2, String)->text = "Words";
  CProbe* words = p.Feed(p.text, 1, String);
  for (int program = 0; program < 3; ++program) {
    p.manager->SetCurrentProgram(program, true, false);
    words->text = FormatString("tab\there %d", program);
    Presets::Send(words);
  }
  CInstPresetManager::Names names{"A"};
  CString table;
  EXPECT_EQ(p.manager->WritePresetTable(table, names, false), 3);
  EXPECT_EQ(names, (CInstPresetManager::Names{"A", "Program 1", "Program 2"}));
  EXPECT_NE(table.Find("tab\\there 1"), -1);  // the TAB escaped
  const auto values = p.All();
  const auto texts = p.text->GetStoredValues();

  // Changed, then read back: each row goes to the component of its name and type.
  p.manager->SetParameterValue(0, 0.875f);
  p.manager->SetParameterValue(1, 0.875f);
  words->text = "changed";
  Presets::Send(words);
  CString copy = table;
  CInstPresetManager::Names read;
  ASSERT_TRUE(p.manager->ReadPresetTable(copy, read, false));
  p.manager->SetCurrentProgram(2, true, false);
  EXPECT_EQ(p.All(), values);
  EXPECT_EQ(p.text->GetStoredValues(), texts);
  EXPECT_EQ(read, (CInstPresetManager::Names{"A", "Program 1", "Program 2"}));

  // One program: only the current program's values change.
  p.manager->SetCurrentProgram(1, true, false);
  CString one = "Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = 1\r\n\r\n"
                "Parameter\tType\tX\r\nParam0\tFloat\t0.0625\r\n";
  ASSERT_TRUE(p.manager->ReadPresetTable(one, read, true));
  EXPECT_EQ(p.first->GetStoredValues(), (std::vector<float>{values[0][0], 0.0625f, values[0][2]}));
  // A row of a type no component has: refused, and nothing changed.
  CString bad = "Preset Table Format\r\nNumber of programs = 3\r\nNumber of parameters = 1\r\n\r\n"
                "Parameter\tType\tX\r\nParam0\tFloat\t1\t1\t1\r\nParam9\tBool\t1\r\n";
  ASSERT_FALSE(p.manager->ReadPresetTable(bad, read, false));
  EXPECT_EQ(p.first->GetStoredValues(), (std::vector<float>{values[0][0], 0.0625f, values[0][2]}));
}

}  // namespace

namespace {

// Whether the external-change flag was up at each trigger that reached it.
class FlagProbe : public CProbe {
 public:
  using CProbe::CProbe;
  void L2R_TriggerId(DWORD, WORD) override { seen.push_back(MidiDispatchActive()); }
  std::vector<bool> seen;
};

// A value set by the host is applied with the external-change flag up, so that the views its
// triggers redraw wait for the next tick; the flag is down again afterwards.
TEST(PresetParameters, HostChangesRaiseTheExternalChangeFlag) {
  Presets p;
  auto* number = p.Add<CInstPresetFloat>(TypeIds::PresetFloat);
  auto* array = p.Add<CInstPresetFloatArray>(TypeIds::PresetFloatArray);
  CProbe* size = p.Feed(array, 1, Int);
  size->integer = 2;
  Presets::Send(size);
  auto* probe = new FlagProbe(p.s.root(), {Trigger, Trigger, Trigger, Trigger}, {});
  p.s.Add(probe);
  for (auto [from, output, input] : {std::tuple<CInst*, int, int>{number, 1, 0}, {number, 2, 1}, {array, 3, 2}, {array, 4, 3}})
    p.s.Link(from, output, probe, input);
  p.manager->BuildParameterIndex();
  ASSERT_EQ(p.manager->GetParameterCount(), 3);
  ASSERT_FALSE(MidiDispatchActive());
  for (int parameter = 0; parameter < 3; ++parameter) p.manager->SetParameterValue(parameter, 0.25f);
  EXPECT_EQ(probe->seen, (std::vector<bool>{true, true, true, true, true, true}));
  EXPECT_FALSE(MidiDispatchActive());
}

}  // namespace

namespace {

// Programs of an empty float array take no bytes, so only the program limit stops a damaged count
// from asking for billions of them; a count within the limit still loads.
TEST(PresetFloatArrayRecord, AProgramCountPastTheManagersLimitIsRefused) {
  Presets p;
  auto* array = p.Add<CInstPresetFloatArray>(TypeIds::PresetFloatArray);
  for (const auto& [programs, refused] :
       {std::pair{0x7FFFFFFF, true}, std::pair{CInstPresetManager::kMaxPrograms + 1, true},
        std::pair{CInstPresetManager::kMaxPrograms, false}}) {
    wb::test::Bytes b;
    b.i32(programs).i32(0).u8(0).u32f(0);
    bool threw = false;
    try {
      wb::test::ReadThrough(b.data, [&](CArchive& ar) { array->LoadData(ar, 175); });
    } catch (const CArchiveException&) {
      threw = true;
    }
    EXPECT_EQ(threw, refused) << programs;
  }
}

}  // namespace
