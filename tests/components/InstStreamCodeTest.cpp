// The DSP and assembler code components: pins that follow the declarations (added, parked, kept
// while linked, drawn by the window), the saved record across file versions, targets and exports, the upgrade of old
// texts, compile errors (the translator's own included) as the error mark, and a component
// rendering through the engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "editor/session/EditorSession.h"
#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspTranslator.h"
#include "components/stream/InstStreamCode.h"
#include "engine/AudioRoad.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace ConnectorTypes;

constexpr int kDsp = TypeIds::StreamCodeDsp;
constexpr int kAsm = TypeIds::StreamCodeAsm;

struct Pin {
  std::string name;
  int type;
  friend bool operator==(const Pin&, const Pin&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Pin& p) { return os << p.name << ":" << p.type; }
};

template <class Connector>
std::vector<Pin> Pins(const std::vector<Connector*>& connectors) {
  std::vector<Pin> pins;
  for (const Connector* c : connectors) pins.push_back({c->GetLabel().str(), c->GetType()});
  return pins;
}

CInstStreamCode* NewCode(wbtest::Schematic& s, int typeId) {
  const float at[2] = {10, 4};
  auto* code = dynamic_cast<CInstStreamCode*>(CreateComponent(typeId, s.root(), at));
  if (code) s.root()->GetContents()->AddComponent(code);
  return code;
}

void SetText(CInstStreamCode* code, const char* text) {
  CMultiLineStateData state;
  state.m_text = text;
  code->SetData(&state);
}

TEST(InstStreamCode, BothKindsComeFromTheirTypeIds) {
  wbtest::Schematic s;
  CInstStreamCode* dsp = NewCode(s, kDsp);
  CInstStreamCode* assembler = NewCode(s, kAsm);
  ASSERT_TRUE(dsp && assembler);
  EXPECT_EQ(dsp->GetLanguage(), 1);
  EXPECT_EQ(assembler->GetLanguage(), 0);
  EXPECT_EQ(dsp->GetTypeId(), kDsp);
  EXPECT_EQ(assembler->GetTypeId(), kAsm);
  // With an engine the code area starts 20 x 18; the listing output sits right of it.
  EXPECT_EQ(dsp->GetWidth(), 20);
  EXPECT_EQ(dsp->GetHeight(), 18);
  EXPECT_EQ(Pins(dsp->GetOutputs()), (std::vector<Pin>{{"", String}}));
  // Without an engine the descriptor's body, less the frame.
  std::unique_ptr<CInst> loose(CreateComponent(kDsp, nullptr, nullptr));
  EXPECT_EQ(static_cast<CInstStreamCode*>(loose.get())->GetWidth(), 20);
  EXPECT_EQ(static_cast<CInstStreamCode*>(loose.get())->GetHeight(), 8);
}

// Each step sets a text; the pins that follow, and how many wait parked.
TEST(InstStreamCode, PinsFollowTheDeclarations) {
  struct Step {
    const char* text;
    std::vector<Pin> inputs;
    std::vector<Pin> outputs;  // after the listing output
    size_t parkedInputs, parkedOutputs;
  };
  const Step steps[] = {
      {"streamin a; streamout b; b = a;", {{"a", Stream}}, {{"b", Stream}}, 0, 0},
      {"streamin a; streamout b, c; b = a; c = a;", {{"a", Stream}}, {{"b", Stream}, {"c", Stream}}, 0, 0},
      {"streamin a, g; streamdoubleout d; d = a * g;", {{"a", Stream}, {"g", Stream}}, {{"d", StreamDouble}}, 0, 1},
      // Nothing declared: every pin is parked, the last removed first in the list.
      {"float x; x = 1;", {}, {}, 2, 2},
      // Parked pins come back first.
      {"streamin p; streamout q, r; q = p; r = p;", {{"p", Stream}}, {{"q", Stream}, {"r", Stream}}, 1, 0},
  };
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  for (const Step& step : steps) {
    SetText(code, step.text);
    EXPECT_TRUE(code->GetCompileError().IsEmpty()) << step.text << ": " << code->GetCompileError().str();
    EXPECT_EQ(Pins(code->GetInputs()), step.inputs) << step.text;
    std::vector<Pin> outputs = Pins(code->GetOutputs());
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.front(), (Pin{"", String})) << step.text;
    outputs.erase(outputs.begin());
    EXPECT_EQ(outputs, step.outputs) << step.text;
    EXPECT_EQ(code->GetParkedInputs().size(), step.parkedInputs) << step.text;
    EXPECT_EQ(code->GetParkedOutputs().size(), step.parkedOutputs) << step.text;
    for (int i = 0; i < code->GetInputCount(); ++i) {
      EXPECT_EQ(code->GetInput(i)->GetIndex(), i);
      EXPECT_EQ(code->GetInput(i)->GetPosition().Y - code->GetY(), 2 * i + 3) << step.text;
    }
    for (int i = 0; i < code->GetOutputCount(); ++i) {
      EXPECT_EQ(code->GetOutput(i)->GetIndex(), i);
      EXPECT_EQ(code->GetOutput(i)->GetPosition().Y - code->GetY(), 2 * i + 1) << step.text;
    }
  }
}

// Pins that come or go are drawn by the schematic window that shows the component: the change
// queues a redraw of it; a new text with the same pins queues none.
TEST(InstStreamCode, ChangedPinsAreQueuedForTheWindow) {
  wbtest::Schematic s;
  wb::test::CRecordingView view;
  EditorSessionOf(s.synth).SetSchematicView(&view);
  CInstStreamCode* code = NewCode(s, kDsp);
  const struct {
    const char* text;
    bool redrawn;
  } steps[] = {{"streamin a; streamout b; b = a;", true},
               {"streamin a; streamout b; b = a * 2;", false},
               {"streamin a; streamout b, c; b = a; c = a;", true},
               {"float x; x = 1;", true}};
  for (const auto& step : steps) {
    s.synth.Redraws().ForgetComponent({code});
    SetText(code, step.text);
    EXPECT_EQ(s.synth.Redraws().HasPendingRedraw(code), step.redrawn) << step.text;
  }
  EditorSessionOf(s.synth).SetSchematicView(nullptr);
}

TEST(InstStreamCode, ALinkedSurplusOutputStaysUntilItsLinkGoes) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  SetText(code, "streamout b, c, d; b = 1; c = 2; d = 3;");
  wbtest::CProbe* probe = s.Probe({Stream}, {});
  CLink* link = s.Link(code, 2, probe, 0);  // c
  // b, c and d go: d is parked, then c is linked and stops the removal (b stays too).
  SetText(code, "float x; x = 1;");
  EXPECT_EQ(Pins(code->GetOutputs()), (std::vector<Pin>{{"", String}, {"b", Stream}, {"c", Stream}}));
  EXPECT_EQ(code->GetParkedOutputs().size(), 1u);
  link->Delete();
  code->AdaptOutputTypes(0);  // the editor's rebuild after a link change
  EXPECT_EQ(Pins(code->GetOutputs()), (std::vector<Pin>{{"", String}}));
  EXPECT_EQ(code->GetParkedOutputs().size(), 3u);
}

TEST(InstStreamCode, OffsetsOfTheListingAndTheCodeOutputs) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  SetText(code, "streamin a; streamdoubleout d; streamout b; float k = 2; d = a; b = a * k;");
  int position = 12864;
  code->R2L_AllocateOffsets(5, position, 1);
  // Outputs first (d 32 bytes, b 16), then the unlinked input's own slot, then the variables
  // that are neither inputs nor outputs.
  EXPECT_EQ(code->R2L_GetOffset(5, 0), 0);
  EXPECT_EQ(code->R2L_GetOffset(5, 1), 12864);
  EXPECT_EQ(code->R2L_GetOffset(5, 2), 12896);
  EXPECT_EQ(code->R2L_GetOffset(5, 3), 0);
  EXPECT_EQ(code->GetInputOffsets(), (std::vector<int>{12912}));
  EXPECT_EQ(code->GetCode()->FindVar("a")->GetOffset(), 12912);
  EXPECT_EQ(code->GetCode()->FindVar("k")->GetOffset(), 12976);
  EXPECT_TRUE(code->IsInputVarName("a"));
  EXPECT_TRUE(code->IsOutputVarName("d"));
  EXPECT_FALSE(code->IsInputVarName("in0"));  // the base's naming does not apply here
  EXPECT_FALSE(code->IsOutputVarName("k"));
}

TEST(InstStreamCode, AdaptablePinsFollowTheStreamTheyAreWiredTo) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kAsm);
  SetText(code, "streamin a; monoin m; streamout b; streamdoubleout d; movaps xmm0,a; movaps b,xmm0;");
  code->R2L_SetInOutType(77, Poly, 1);
  EXPECT_EQ(Pins(code->GetInputs()), (std::vector<Pin>{{"a", Poly}, {"m", Mono}}));
  EXPECT_EQ(Pins(code->GetOutputs()), (std::vector<Pin>{{"", String}, {"b", Poly}, {"d", PolyDouble}}));
  EXPECT_EQ(code->GetStreamKind(), Poly);
  EXPECT_TRUE(code->IsOutputStream(1));
  EXPECT_FALSE(code->IsOutputStream(0));
  // The listing output adapts nothing.
  code->R2L_SetInOutType(78, Mono, 0);
  EXPECT_EQ(code->GetInput(0)->GetType(), Poly);
}

TEST(InstStreamCode, ErrorsMarkTheComponentAndACleanCompileClearsIt) {
  wbtest::Schematic s;
  CInstStreamCode* dsp = NewCode(s, kDsp);
  CInstStreamCode* assembler = NewCode(s, kAsm);
  struct Case {
    CInstStreamCode* code;
    const char* text;
    const char* error;  // the start of the compile error, or empty
  };
  const Case cases[] = {
      {dsp, "streamout b;\nb = 1 +;", "line 2, column"},
      {dsp, "streamout b; b = 1;", ""},
      {dsp, "streamout xmm0; xmm0 = 1;", "line 1, column"},  // a reserved name, not silent nothing
      {assembler, "streamout b;\nmovaps b,,xmm0;", "line 2, column"},
      {assembler, "streamout b; movaps b,xmm0;", ""},
  };
  for (const Case& c : cases) {
    SetText(c.code, c.text);
    const std::string error = c.code->GetCompileError().str();
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text << ": " << error;
    EXPECT_EQ(c.code->HasError(), *c.error != 0) << c.text;
    // The module is marked while either component is.
    EXPECT_EQ(s.root()->HasError(), dsp->HasError() || assembler->HasError()) << c.text;
    if (*c.error) {
      EXPECT_TRUE(c.code->GetCode()->IsEmpty()) << c.text;
    }
  }
}

// Seven double products waiting on the stack for their sums outnumber the registers: the spills
// free every register they held, so the text translates and the component compiles it; a text
// that does not translate afterwards becomes the component's error, and the next good one clears
// it.
TEST(InstStreamCode, StatementsDeeperThanTheRegistersCompileInTheComponent) {
  const char* const text =
      "streamin a; streamdoubleout b; double d; d = a;"
      "b = d * 1 + (d * 1 + (d * 1 + (d * 1 + (d * 1 + (d * 1 + (d * 1 + d * 1))))));";
  const wb::DspTranslation t = wb::TranslateDspText(text);
  EXPECT_TRUE(t.ok) << t.error.str();

  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  EXPECT_NO_THROW(SetText(code, text));
  EXPECT_FALSE(code->HasError()) << code->GetCompileError().str();
  ASSERT_NE(code->GetCode(), nullptr);
  EXPECT_FALSE(code->GetCode()->IsEmpty());
  EXPECT_NO_THROW(SetText(code, "streamout b; b = ;"));
  EXPECT_TRUE(code->HasError());
  SetText(code, "streamout b; b = 1;");
  EXPECT_FALSE(code->HasError());
  EXPECT_FALSE(code->GetCode()->IsEmpty());
}

TEST(InstStreamCode, TheListingIsTheGeneratedTextOrTheCodeDump) {
  wbtest::Schematic s;
  CInstStreamCode* dsp = NewCode(s, kDsp);
  CInstStreamCode* assembler = NewCode(s, kAsm);
  EXPECT_EQ(dsp->R2L_GetString(1, 0), "");  // no code yet
  SetText(dsp, "streamin a; streamout b; b = a * 0.5;");
  EXPECT_EQ(dsp->R2L_GetString(1, 0), wb::TranslateDspText("streamin a; streamout b; b = a * 0.5;").assembler);
  SetText(assembler, "streamout b; movaps b,xmm0;");
  EXPECT_EQ(assembler->R2L_GetString(1, 0), assembler->GetCode()->DumpText());
}

TEST(InstStreamCode, ResizeKeepsRoomForThePins) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  SetText(code, "streamin a, b, c, d; streamout e; e = a + b + c + d;");
  EXPECT_TRUE(code->Resize(Gdiplus::SizeF(10.4f, 3)));
  EXPECT_EQ(code->GetWidth(), 6);
  EXPECT_EQ(code->GetHeight(), 10);  // 2 x (4 inputs + 1)
  EXPECT_EQ(code->GetOutput(1)->GetPosition().X - code->GetX(), 8);
  EXPECT_FALSE(code->Resize(Gdiplus::SizeF(10.4f, 3)));
  EXPECT_EQ(code->GetRect(2), Gdiplus::RectF(18, 6, 20, 24));
  EXPECT_EQ(code->GetLabelRect(Gdiplus::PointF(3, 4)), Gdiplus::RectF(3, 2.5f, 10, 2));
  EXPECT_EQ(code->GetTokenColourEntry(26, false), -1);
  EXPECT_EQ(NewCode(s, kAsm)->GetTokenColourEntry(26, false), StyleIds::ColorAsmFormatDeclInitRandMinForeground);
  EXPECT_EQ(code->GetEditorColourEntry(3, true), StyleIds::ColorDspCodeCurrentWordBackground);
}

// ===========================================================================================
// The saved record
// ===========================================================================================

using wb::test::Bytes;

// A compiled code record as CCompiledCode writes it, for the target.
std::vector<BYTE> CodeRecord(const char* text, int target) {
  std::unique_ptr<CCompiledCode> code(AssembleCode(text, target));
  return wb::test::StoreBytes([&](CArchive& ar) { code->Save(ar); });
}

// The kind's own record of version 154 and later, byte by byte from its layout.
std::vector<BYTE> StreamCodeRecord(const std::string& text, const std::vector<std::vector<BYTE>>& codes, bool exported,
                         int inputs = 0, int outputs = 0) {
  Bytes b;
  b.u32f(20).u32f(18).u8(static_cast<unsigned>(inputs)).u8(static_cast<unsigned>(outputs));
  if (!exported) b.str(text).i32(1).i32(2).i32(1);  // line 2 has flag 1
  b.u8(static_cast<unsigned>(codes.size()));
  for (const auto& c : codes) b.data.insert(b.data.end(), c.begin(), c.end());
  return b.data;
}

CInstStreamCode* LoadRecord(wbtest::Schematic& s, int typeId, const std::vector<BYTE>& record, int version,
                            size_t* left = nullptr) {
  CInstStreamCode* code = NewCode(s, typeId);
  const size_t rest = wb::test::ReadThrough(record, [&](CArchive& ar) { code->LoadData(ar, version); });
  if (left) *left = rest;
  return code;
}

// The text declares "a"; the saved code object declares "saved". The output's name tells which
// one the component took.
TEST(InstStreamCode, SavedCodeIsTakenOnlyAtTheCurrentVersionForThisTarget) {
  const char* text = "streamout a; movaps a,xmm0;";
  const char* saved = "streamout saved; movaps saved,xmm0;";
  struct Case {
    int version;
    int target;
    bool exported;
    const char* output;  // the output the component ends with; empty for no code at all
  };
  // This build's target and the other one.
  const int own = wb::kBuildCodeTarget, other = own == CODE_TARGET_X64 ? CODE_TARGET_X86 : CODE_TARGET_X64;
  const Case cases[] = {
      {175, own, false, "saved"}, {175, other, false, "a"}, {170, own, false, "a"}, {170, other, false, "a"},
      {175, own, true, "saved"},  {175, other, true, ""},   {170, own, true, ""},   {170, other, true, ""},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.version) + (c.target == CODE_TARGET_X64 ? " x64" : " x86") +
                             (c.exported ? " exported" : "");
    wbtest::Schematic s;
    s.synth.Phases().SetExportFlag(c.exported);
    size_t left = 99;
    CInstStreamCode* code = LoadRecord(s, kAsm, StreamCodeRecord(text, {CodeRecord(saved, c.target)}, c.exported, 0, 1),
                                       c.version, &left);
    EXPECT_EQ(left, 0u) << what;
    // The listing fires after a load that had to compile.
    EXPECT_EQ(code->FiresListingAfterLoad(), std::string(c.output) != "saved") << what;
    if (*c.output) {
      ASSERT_EQ(code->GetOutputCount(), 2) << what;
      EXPECT_EQ(code->GetOutput(1)->GetLabel(), c.output) << what;
      EXPECT_EQ(code->GetOutput(1)->GetType(), Stream) << what;
    } else {
      // An exported schematic has no text to compile: the component runs no code.
      ASSERT_NE(code->GetCode(), nullptr) << what;
      EXPECT_TRUE(code->GetCode()->IsEmpty()) << what;
      // The saved pin count still gives the pins, untyped, so that links can be read.
      ASSERT_EQ(code->GetOutputCount(), 2) << what;
      EXPECT_EQ(code->GetOutput(1)->GetType(), Template) << what;
    }
    if (!c.exported) {
      EXPECT_EQ(code->GetEditorState().m_text, text) << what;
      EXPECT_EQ(code->GetEditorState().m_lineFlags, (std::map<int, int>{{2, 1}})) << what;
    }
  }
}

TEST(InstStreamCode, SaveWritesTheRecordItReads) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  SetText(code, "streamin a; streamout b; b = a * 0.25;");
  const std::vector<BYTE> bytes = wb::test::StoreBytes([&](CArchive& ar) { code->SaveData(ar); });
  // Width, height, one input, one output besides the listing, the text without line flags, then
  // one code record: the component's own code.
  Bytes head;
  head.u32f(20).u32f(18).u8(1).u8(1).str("streamin a; streamout b; b = a * 0.25;").i32(0);
  ASSERT_GT(bytes.size(), head.data.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(head.data.size())), head.data);
  EXPECT_EQ(bytes[head.data.size()], 1);
  const std::vector<BYTE> own = wb::test::StoreBytes([&](CArchive& ar) { code->GetCode()->Save(ar); });
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + static_cast<long>(head.data.size()) + 1, bytes.end()), own);
  // Read back at the current version: the saved code itself, without compiling.
  wbtest::Schematic t;
  CInstStreamCode* copy = LoadRecord(t, kDsp, bytes, GetCurrentFileVersion());
  EXPECT_FALSE(copy->FiresListingAfterLoad());
  EXPECT_EQ(Pins(copy->GetInputs()), (std::vector<Pin>{{"a", Stream}}));
  EXPECT_EQ(Pins(copy->GetOutputs()), (std::vector<Pin>{{"", String}, {"b", Stream}}));
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { copy->SaveData(ar); }), bytes);
}

// A text saved with its code object is read back without compiling: its syntax check marks it
// at once (and its modules), and every later check of a text (the code view's colouring) marks
// or clears it as an edit does. A text that parses keeps the mark its compile gave it.
TEST(InstStreamCode, TheSyntaxCheckMarksALoadedTextAndEachColouring) {
  struct Case {
    int typeId;
    const char* text;
    bool error;
    const char* other;  // a text of the other outcome
  };
  const Case cases[] = {
      {kDsp, "streamout b; b = 1 +;", true, "streamout b; b = 1;"},
      {kDsp, "streamout b; b = 1;", false, "streamout b; b = ;"},
      {kAsm, "streamout b;\nmovaps b,,xmm0;", true, "streamout b; movaps b,xmm0;"},
      {kAsm, "streamout b; movaps b,xmm0;", false, "streamout b; movaps b,,xmm0;"},
  };
  for (const Case& c : cases) {
    wbtest::Schematic s;
    CInstStreamCode* code = NewCode(s, c.typeId);
    SetText(code, c.text);
    const std::vector<BYTE> bytes = wb::test::StoreBytes([&](CArchive& ar) { code->SaveData(ar); });
    wbtest::Schematic t;
    CInstStreamCode* copy = LoadRecord(t, c.typeId, bytes, GetCurrentFileVersion());
    EXPECT_FALSE(copy->FiresListingAfterLoad()) << c.text;  // the saved code, not compiled
    EXPECT_EQ(copy->HasError(), c.error) << c.text;
    EXPECT_EQ(t.root()->HasError(), c.error) << c.text;
    std::vector<CTextColourRanges> lines;
    int errorLine = -1;
    copy->ParseText(c.other, lines, errorLine);
    EXPECT_EQ(copy->HasError(), !c.error) << c.text;
    EXPECT_EQ(t.root()->HasError(), !c.error) << c.text;
  }
  // A jump to a label nowhere defined parses but does not assemble.
  wbtest::Schematic s;
  CInstStreamCode* jump = NewCode(s, kAsm);
  SetText(jump, "streamout b; jmp nowhere;");
  ASSERT_TRUE(jump->HasError());
  std::vector<CTextColourRanges> lines;
  int errorLine = -1;
  jump->ParseText("streamout b; jmp nowhere;", lines, errorLine);
  EXPECT_EQ(errorLine, -1);
  EXPECT_TRUE(jump->HasError());
}

TEST(InstStreamCode, AnExportForTheOtherTargetAssemblesTheTextForIt) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kAsm);
  SetText(code, "streamout b; float k = 2; movaps xmm0,k; movaps b,xmm0;");
  s.synth.Phases().SetExportFlag(true);
  s.synth.Phases().SetSaveCodeTarget(CODE_TARGET_X86);
  const std::vector<BYTE> bytes = wb::test::StoreBytes([&](CArchive& ar) { code->SaveData(ar); });
  Bytes expected;
  expected.u32f(20).u32f(18).u8(0).u8(1).u8(1);
  const std::vector<BYTE> x86 = CodeRecord("streamout b; float k = 2; movaps xmm0,k; movaps b,xmm0;", CODE_TARGET_X86);
  expected.data.insert(expected.data.end(), x86.begin(), x86.end());
  EXPECT_EQ(bytes, expected.data);
  // The component's own code stays this build's.
  EXPECT_EQ(code->GetCode()->GetTarget(), wb::kBuildCodeTarget);
}

// Old records: the discarded fields, the line flags of their time and the upgrade of the text.
TEST(InstStreamCode, OldRecordsUpgradeTheirText) {
  struct Case {
    int typeId;
    int version;
    const char* text;
    const char* upgraded;
  };
  const std::string compat = "# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n";
  const Case cases[] = {
      {kAsm, 112, "streamout b; stage 1 ; movaps b,xmm0; stage 1 ;", "streamout b; stage2; movaps b,xmm0; stage2;"},
      {kAsm, 112, "streamout b; stage 3; movaps b,xmm0;", "streamout b; stage 3; movaps b,xmm0;"},
      {kDsp, 100, "streamout b; stage (1) { b = 1; }", "streamout b; stage(2) { b = 1; }"},
      {kDsp, 100, "streamout b; stage(0) { b = 1; }", "streamout b; stage(0) { b = 1; }"},
      {kAsm, 139, "streamout b; stage 1 ; movaps b,xmm0;", nullptr},  // unchanged
      {kDsp, 153, "streamout b; b = 1;", nullptr},
  };
  for (const Case& c : cases) {
    Bytes b;
    b.u8(0).str(c.text).u32f(20).u32f(18).u8(0).u8(1).str("old listing").u8(7);
    if (c.version >= 86) b.u8(0);
    if (c.version == 153) b.i32(1).i32(0).i32(1);
    else if (c.version >= 144) b.i32(2).i32(0).i32(1);
    wbtest::Schematic s;
    size_t left = 99;
    CInstStreamCode* code = LoadRecord(s, c.typeId, b.data, c.version, &left);
    EXPECT_EQ(left, 0u) << c.text;
    const std::string want = c.upgraded ? (c.version <= 138 ? compat : "") + c.upgraded : c.text;
    EXPECT_EQ(code->GetEditorState().m_text.str(), want) << c.text;
    EXPECT_EQ(s.synth.Phases().IsSchematicChanged(), c.upgraded != nullptr) << c.text;
    // The upgraded text compiles (both languages take the compatibility line).
    EXPECT_TRUE(code->GetCompileError().IsEmpty()) << c.text << ": " << code->GetCompileError().str();
    EXPECT_EQ(code->GetOutput(1)->GetLabel(), "b") << c.text;
  }
}

TEST(InstStreamCode, DamagedRecordsFailCleanly) {
  wbtest::Schematic s;
  // A negative line-flag count, and a record cut short inside its code.
  Bytes negative;
  negative.u32f(20).u32f(18).u8(0).u8(0).str("x").i32(-5);
  CInstStreamCode* a = NewCode(s, kAsm);
  EXPECT_THROW(wb::test::ReadThrough(negative.data, [&](CArchive& ar) { a->LoadData(ar, 175); }), std::runtime_error);
  std::vector<BYTE> cut = StreamCodeRecord("streamout a;", {CodeRecord("streamout a; movaps a,xmm0;", CODE_TARGET_X64)}, false);
  cut.resize(cut.size() - 6);
  CInstStreamCode* b = NewCode(s, kAsm);
  EXPECT_ANY_THROW(wb::test::ReadThrough(cut, [&](CArchive& ar) { b->LoadData(ar, 175); }));
  // A huge size from a damaged record is held to the grid.
  Bytes huge;
  huge.u32f(3e30f).u32f(-1e30f).u8(0).u8(0).str("").i32(0).u8(0);
  CInstStreamCode* c = NewCode(s, kAsm);
  wb::test::ReadThrough(huge.data, [&](CArchive& ar) { c->LoadData(ar, 175); });
  EXPECT_LE(c->GetWidth(), 1000);
  EXPECT_GE(c->GetHeight(), 2);
}

// ===========================================================================================
// In the engine
// ===========================================================================================

TEST(InstStreamCode, RendersThroughTheEngine) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s;
  s.synth.Phases().GetEventQueue()->StopTimer();
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), 1));
  CInstStreamCode* source = NewCode(s, kAsm);
  SetText(source, "streamout c; float v = 0.5; movaps xmm0,v; movaps c,xmm0;");
  CInstStreamCode* gain = NewCode(s, kDsp);
  SetText(gain, "streamin x; streamout y; float acc; acc = acc + x; y = acc * 0.25;");
  s.Link(source, 1, gain, 0);
  s.Link(gain, 1, out, 0);
  out->AfterLoad();  // the output's mono input pushes its type upstream
  AudioRoadOf(s.synth).RebuildAudio();
  ASSERT_TRUE(out->IsCodeReady());
  std::vector<float> samples(4, 9.0f);
  void* outputs[] = {samples.data()};
  s.synth.ProcessBlock(nullptr, outputs, 0, 4);
  EXPECT_EQ(samples, (std::vector<float>{0.125f, 0.25f, 0.375f, 0.5f}));
  // The pins adapted to the output's mono input.
  EXPECT_EQ(gain->GetOutput(1)->GetType(), Mono);
}

}  // namespace

// "Compile as you type": each change in the editor compiles (the pins follow the text); without
// it the text waits for the end of editing. The listing follows each change either way.
TEST(InstStreamCode, CompileAsYouTypeCompilesEachChange) {
  wbtest::Schematic s;
  CInstStreamCode* code = NewCode(s, kDsp);
  wbtest::CProbe* listing = s.Probe({String}, {});
  s.Link(code, 0, listing, 0);
  CMultiLineStateData state;
  state.m_text = "streamin a; streamout b, c; b = a; c = a;";
  const int before = code->GetOutputCount();
  ASSERT_NE(before, 3);
  for (const bool on : {false, true}) {
    bool setting = on;
    wb::BindCompileAsYouTypeSetting(&setting);
    listing->triggers.clear();
    code->OnTextChanged(state);
    EXPECT_EQ(code->GetOutputCount(), on ? 3 : before) << on;  // the listing, b and c
    EXPECT_EQ(listing->triggers.size(), 1u) << on;
  }
  // Editing that ends on the text it began with keeps the listing the translation of the text.
  code->OnEditorClosed(state, state);
  EXPECT_EQ(code->R2L_GetString(1, 0), wb::TranslateDspText(state.m_text).assembler);
  static bool off = false;
  wb::BindCompileAsYouTypeSetting(&off);
}
