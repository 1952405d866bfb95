// Module inputs and outputs: their type record at each file version the reader branches on
// (literal bytes), older creation ids, labels, values and triggers crossing the module boundary
// both ways, the stream-kind negotiation, unregistering and registering, and components that
// belong to no module.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestKinds.h"
#include "catalogue/ComponentCreators.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/ModuleContents.h"
#include "platform/Debug.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

CInst* ModuleIoPlace(CInstCustom* module, int typeId, float x = 0, float y = 0) {
  const float position[2] = {x, y};
  CInst* component = wb::CreateComponentChecked(typeId, module, position);
  module->GetContents()->AddComponent(component);
  return component;
}

struct IoCase {
  int version;
  int typeId;      // creation id
  Bytes data;      // the kind's data after the common record
  int type;        // connector type afterwards
  BYTE flags;
  const char* longLabel;
};

TEST(ModuleIo, TypeRecordAtEachFileVersion) {
  const IoCase cases[] = {
      {175, TypeIds::AllIn, Bytes().i32(2).u8(1).str("long"), Float, 1, "long"},
      {145, TypeIds::AllOut, Bytes().i32(10).u8(0).str("x"), FloatArray, 0, "x"},  // old numbers are mapped
      {144, TypeIds::AllIn, Bytes().u8(3).u8(1).str("l"), Int, 1, "l"},  // one type byte
      {144, TypeIds::AllOut, Bytes().i32(6).u8(1), Mono, 1, ""},  // no long label
      {59, TypeIds::AllIn, Bytes().u8(2).u8(7).str("l"), Float, 1, ""},  // before 60 any flag is 1; texts swapped
      {59, TypeIds::AllOut, Bytes().i32(2).u8(5), Float, 1, ""},
      {10, TypeIds::AllIn, Bytes().u8(2).u8(0), Float, 0, ""},  // no long label before 11
      {5, TypeIds::AllIn, Bytes().u8(4), Midi, 0, ""},  // no flags before 6
      {5, TypeIds::AllOut, Bytes().i32(4), Midi, 0, ""},
      {144, TypeIds::AllIn_75, Bytes(), Mono, 1, ""},  // older ids store nothing
      {144, TypeIds::AllOut_9, Bytes(), Mono, 1, ""},
      {145, TypeIds::AllIn_75, Bytes().i32(2).u8(1).str(""), Float, 1, ""},  // ... until version 145
      // Damaged flags keep one adaptive bit: the own type's stream kind, else the first kind.
      {175, TypeIds::AllIn, Bytes().i32(6).u8(0x2c).str(""), Mono, 0x22, ""},
      {175, TypeIds::AllOut, Bytes().i32(2).u8(0x0c).str(""), Float, 0x04, ""},
  };
  for (const IoCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", id " << c.typeId);
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
    CInst* io = ModuleIoPlace(&module, c.typeId);
    Bytes record;
    if (c.version <= 120) record.u8(1).u8(2); else record.u16(1).u16(2);
    record.str("");
    record.data.insert(record.data.end(), c.data.data.begin(), c.data.data.end());
    EXPECT_EQ(wb::test::ReadThrough(record.data, [&](CArchive& ar) { io->Load(ar, c.version); }), 0u);
    const bool input = io->GetTypeId() == TypeIds::AllIn;
    EXPECT_EQ(io->GetTypeId(), input ? TypeIds::AllIn : TypeIds::AllOut);
    EXPECT_EQ(input ? io->GetOutput(0)->GetType() : io->GetInput(0)->GetType(), c.type);
    EXPECT_EQ(input ? static_cast<CInstAllIn*>(io)->GetTypeFlags() : static_cast<CInstAllOut*>(io)->GetTypeFlags(), c.flags);
    EXPECT_STREQ(input ? static_cast<CInstAllIn*>(io)->GetLongLabel().GetString()
                       : static_cast<CInstAllOut*>(io)->GetLongLabel().GetString(),
                 c.longLabel);
  }
}

TEST(ModuleIo, OlderIdSavesAsTheCurrentRecord) {
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  CInst* io = ModuleIoPlace(&module, TypeIds::AllIn_75, 3, 4);
  const std::vector<BYTE> expected = Bytes().u16(138).u16(3).u16(4).str("").i32(Mono).u8(1).str("").data;
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { io->Save(ar); }), expected);
  EXPECT_EQ(module.GetInput(0)->GetType(), Mono);  // the outer input got the fixed type
}

TEST(ModuleIo, LabelsFromOlderRecords) {
  struct Case {
    int version;
    int typeId;
    const char* stored;
    const char* storedLong;  // module inputs only
    const char* label;
    const char* longLabel;
  } cases[] = {
      {120, TypeIds::AllOut, "Gain{$ss$}Output gain", nullptr, "Gain", "Output gain"},
      {145, TypeIds::AllOut, "Gain{$ss$}Output gain", nullptr, "Gain{$ss$}Output gain", ""},
      {126, TypeIds::AllIn, "Input level", "Level", "Level", "Input level"},  // stored the other way round
      {127, TypeIds::AllIn, "Level", "Input level", "Level", "Input level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
    CInst* io = ModuleIoPlace(&module, c.typeId);
    Bytes record;
    if (c.version <= 120) record.u8(0).u8(0); else record.u16(0).u16(0);
    record.str(c.stored);
    if (c.typeId == TypeIds::AllIn) record.u8(Float).u8(1).str(c.storedLong);
    else if (c.version < 145) record.i32(Float).u8(1);
    else record.i32(Float).u8(1).str("");
    wb::test::ReadThrough(record.data, [&](CArchive& ar) { io->Load(ar, c.version); });
    EXPECT_STREQ(io->GetLabel().GetString(), c.label);
    EXPECT_STREQ(c.typeId == TypeIds::AllIn ? static_cast<CInstAllIn*>(io)->GetLongLabel().GetString()
                                 : static_cast<CInstAllOut*>(io)->GetLongLabel().GetString(),
                 c.longLabel);
  }
}

TEST(ModuleIo, SetLabelSplitsAtBackslashN) {
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  auto* in = static_cast<CInstAllIn*>(ModuleIoPlace(&module, TypeIds::AllIn));
  in->SetLabel("Level\\nOutput level");
  EXPECT_STREQ(in->GetLabel().GetString(), "Level");
  EXPECT_STREQ(in->GetLongLabel().GetString(), "Output level");
  EXPECT_STREQ(module.GetInput(0)->GetLabel().GetString(), "Level");  // shown at the outer input
  in->SetLabel("Level\\n");
  EXPECT_STREQ(in->GetLongLabel().GetString(), "<0>");
  in->SetLabel("Level\nOutput level");
  EXPECT_STREQ(in->GetLabel().GetString(), "Level\nOutput level");
  EXPECT_STREQ(in->GetLongLabel().GetString(), "");
}

// A module in the root with a probe feeding its outer input and a probe reading its outer output;
// inside, a module input feeds a probe and a probe feeds a module output.
struct Boundary {
  wbtest::Schematic s;
  CInstCustom* module;
  CInstAllIn* in;
  CInstAllOut* out;
  wbtest::CProbe* source;   // outside, feeds the module
  wbtest::CProbe* inside;   // inside, reads the module input and feeds the module output
  wbtest::CProbe* sink;     // outside, reads the module
  Boundary() {
    source = s.Probe({}, {Float});
    module = static_cast<CInstCustom*>(ModuleIoPlace(s.root(), TypeIds::Custom, 10, 0));
    in = static_cast<CInstAllIn*>(ModuleIoPlace(module, TypeIds::AllIn, 0, 0));
    inside = new wbtest::CProbe(module, {Float}, {Float});
    module->GetContents()->AddComponent(inside);
    out = static_cast<CInstAllOut*>(ModuleIoPlace(module, TypeIds::AllOut, 20, 0));
    in->SetOutputType(0, Float);
    out->SetInputType(0, Float);
    module->CreateLink(in, 0, inside, 0);
    module->CreateLink(inside, 0, out, 0);
    sink = s.Probe({Float}, {});
    s.Link(source, 0, module, 0);
    s.Link(module, 0, sink, 0);
  }
};

TEST(ModuleIo, PullsAndTriggersCrossTheBoundaryBothWays) {
  Boundary b;
  b.source->number = 2.5f;
  EXPECT_FLOAT_EQ(b.inside->GetInput(0)->GetFloat(1), 2.5f);  // inside pulls through the module input
  b.inside->number = 7.0f;
  EXPECT_FLOAT_EQ(b.sink->GetInput(0)->GetFloat(2), 7.0f);  // outside pulls through the module output

  b.source->GetOutput(0)->SendTrigger(3);  // outside in
  ASSERT_EQ(b.inside->triggers.size(), 1u);
  EXPECT_EQ(b.inside->triggers[0].id, 3u);
  b.inside->GetOutput(0)->SendTrigger(4);  // inside out
  ASSERT_EQ(b.sink->triggers.size(), 1u);
  EXPECT_EQ(b.sink->triggers[0].id, 4u);
}

// A control inside a module that takes the mouse holds the front panel outside, which shows the
// module's view, until it lets go.
TEST(ModuleIo, AMouseCaptureInsideReachesThePanelOutside) {
  wbtest::Schematic s;
  auto* panel = static_cast<CInstModuleGui*>(ModuleIoPlace(s.root(), TypeIds::ModuleGui_1191, 0, 0));
  auto* module = static_cast<CInstCustom*>(ModuleIoPlace(s.root(), TypeIds::Custom, 10, 0));
  auto* in = static_cast<CInstAllIn*>(ModuleIoPlace(module, TypeIds::AllIn, 0, 0));
  in->SetOutputType(0, View);
  auto* control = new wbtest::CProbe(module, {View}, {});
  module->GetContents()->AddComponent(control);
  module->CreateLink(in, 0, control, 0);
  s.Link(panel, 0, module, 0);
  ASSERT_FALSE(panel->HoldsCapture());
  control->GetInput(0)->R2L_SetCapture(1);
  EXPECT_TRUE(panel->HoldsCapture());
  control->GetInput(0)->R2L_ReleaseCapture(2);
  EXPECT_FALSE(panel->HoldsCapture());
}

TEST(ModuleIo, AnIndexBeyondTheInnerComponentsAnswersNeutrally) {
  Boundary b;
  EXPECT_FALSE(b.module->IsInputTemplate(5));
  EXPECT_FLOAT_EQ(b.module->R2L_GetFloat(1, 5), 0.0f);
  b.module->L2R_TriggerId(1, 5);
  EXPECT_TRUE(b.inside->triggers.empty());
}

TEST(ModuleIo, WithoutAModuleForwardedOperationsLogOnceAndAnswerNeutrally) {
  std::vector<std::string> logged;
  wb::DebugOutputHook former = wb::SetDebugOutputHook([&](const char* text) { logged.emplace_back(text); });
  CInstAllIn in(TypeIds::AllIn, nullptr, Gdiplus::PointF(0, 0));
  CInstAllOut out(TypeIds::AllOut, nullptr, Gdiplus::PointF(0, 0));
  EXPECT_EQ(in.GetInIndex(), -1);
  EXPECT_FLOAT_EQ(in.R2L_GetFloat(1, 0), 0.0f);
  EXPECT_FLOAT_EQ(in.R2L_GetFloat(2, 0), 0.0f);
  EXPECT_EQ(in.R2L_GetString(1, 0), CString());
  out.L2R_TriggerId(1, 0);
  out.L2R_TriggerId(2, 0);
  wb::SetDebugOutputHook(former);
  auto count = [&](const std::string& text) {
    return std::count_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("CInstAllIn::R2L_GetFloat> m_inIndex==-1"), 1);
  EXPECT_EQ(count("CInstAllIn::R2L_GetString> m_inIndex==-1"), 1);
  EXPECT_EQ(count("CInstAllOut::L2R_TriggerId> m_outIndex==-1"), 1);
}

TEST(ModuleIo, StreamNegotiationMapsTheRequestedKind) {
  struct Case {
    int own;
    int requested;
    int result;
  } cases[] = {
      {StreamBoolean, Mono, MonoBoolean}, {StreamBoolean, Poly, PolyBoolean}, {StreamBoolean, Mono4, StreamBoolean},
      {StreamDouble, Mono4, StreamDouble}, {StreamDouble, Mono, MonoDouble}, {Stream, Mono4, Mono4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " <- " << c.requested);
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
    auto* in = static_cast<CInstAllIn*>(ModuleIoPlace(&module, TypeIds::AllIn));
    in->SetOutputType(0, c.own);
    in->R2L_SetInOutType(1, c.requested, 0);
    EXPECT_EQ(in->GetOutput(0)->GetType(), c.result);
    EXPECT_EQ(module.GetInput(0)->GetType(), c.result);
  }
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  auto* in = static_cast<CInstAllIn*>(ModuleIoPlace(&module, TypeIds::AllIn));
  in->SetOutputType(0, Float);
  in->R2L_SetInOutType(1, Mono, 0);  // not a stream end: ignored
  EXPECT_EQ(in->GetOutput(0)->GetType(), Float);
}

TEST(ModuleIo, StreamIsActiveAsksTheOuterOutputOncePerPass) {
  Boundary b;
  EXPECT_FALSE(b.out->L2R_StreamIsActive(7, 0));
  EXPECT_FALSE(b.out->L2R_StreamIsActive(7, 0));  // cached for the pass
}

TEST(ModuleIo, UnregisterAndRegisterRestoreTheOuterConnectorsAndLinks) {
  Boundary b;
  auto* second = static_cast<CInstAllIn*>(ModuleIoPlace(b.module, TypeIds::AllIn, 0, 6));
  b.module->RebuildConnectors();
  ASSERT_EQ(b.module->GetInputCount(), 2);
  CConnectorIn* first = b.module->GetInput(0);
  CConnectorIn* other = b.module->GetInput(1);
  b.in->Unregister(nullptr);
  EXPECT_EQ(b.module->GetInputCount(), 1);
  EXPECT_EQ(b.module->GetInput(0), other);
  EXPECT_EQ(second->GetInIndex(), 0);
  EXPECT_FALSE(b.source->GetOutput(0)->HasLinks());  // the outer link left its far end
  b.in->Register(nullptr);
  ASSERT_EQ(b.module->GetInputCount(), 2);
  EXPECT_EQ(b.module->GetInput(0), first);
  EXPECT_EQ(b.module->GetInput(1), other);
  EXPECT_EQ(b.in->GetInIndex(), 0);
  EXPECT_EQ(second->GetInIndex(), 1);
  EXPECT_TRUE(b.source->GetOutput(0)->HasLinks());
  b.source->number = 1.5f;
  EXPECT_FLOAT_EQ(b.inside->GetInput(0)->GetFloat(9), 1.5f);
}

TEST(ModuleIo, AModuleOutputUnregistersAndRegistersLikeAnInput) {
  Boundary b;
  b.out->Unregister(nullptr);
  EXPECT_EQ(b.module->GetOutputCount(), 0);
  EXPECT_FALSE(b.sink->GetInput(0)->HasLinks());  // the outer link left its far end
  b.out->Unregister(nullptr);                      // already out: nothing
  b.out->Register(nullptr);
  ASSERT_EQ(b.module->GetOutputCount(), 1);
  EXPECT_EQ(b.out->GetOutIndex(), 0);
  EXPECT_TRUE(b.sink->GetInput(0)->HasLinks());
  b.inside->number = 4.0f;
  EXPECT_FLOAT_EQ(b.sink->GetInput(0)->GetFloat(9), 4.0f);
}

// The type flags answer for the component's own connector (a module input's output, a module
// output's input) and never for the other side.
TEST(ModuleIo, TheFlagsAnswerForTheOwnConnectorOnly) {
  struct Case {
    int chosen;
    bool isTemplate, stream, streamBoolean, streamDouble;
  } cases[] = {
      {Template, true, false, false, false},      {Stream, false, true, false, false},
      {StreamBoolean, false, false, true, false}, {StreamDouble, false, false, false, true},
      {Float, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
    auto* in = static_cast<CInstAllIn*>(ModuleIoPlace(&module, TypeIds::AllIn));
    auto* out = static_cast<CInstAllOut*>(ModuleIoPlace(&module, TypeIds::AllOut, 20, 0));
    in->SetOutputType(0, c.chosen);
    out->SetInputType(0, c.chosen);
    EXPECT_EQ(in->IsOutputTemplate(0), c.isTemplate);
    EXPECT_EQ(out->IsInputTemplate(0), c.isTemplate);
    EXPECT_EQ(in->IsOutputStream(0), c.stream);
    EXPECT_EQ(out->IsInputStream(0), c.stream);
    EXPECT_EQ(in->IsOutputStreamBoolean(0), c.streamBoolean);
    EXPECT_EQ(out->IsInputStreamBoolean(0), c.streamBoolean);
    EXPECT_EQ(in->IsOutputStreamDouble(0), c.streamDouble);
    EXPECT_EQ(out->IsInputStreamDouble(0), c.streamDouble);
    for (CInst* io : {static_cast<CInst*>(in), static_cast<CInst*>(out)}) {
      const bool input = io == in;
      EXPECT_FALSE(input ? io->IsInputTemplate(0) : io->IsOutputTemplate(0));
      EXPECT_FALSE(input ? io->IsInputStream(0) : io->IsOutputStream(0));
      EXPECT_FALSE(input ? io->IsInputStreamBoolean(0) : io->IsOutputStreamBoolean(0));
      EXPECT_FALSE(input ? io->IsInputStreamDouble(0) : io->IsOutputStreamDouble(0));
    }
  }
}

// Module and wireless inputs and outputs alike: only the own connector is retyped, to any of the
// selectable types, and the label sits over the body, an input's one unit further left.
TEST(ModuleIo, OwnConnectorRetypingAndTheLabelsPlaceOfEachKind) {
  struct Case {
    int typeId;
    bool ownIsOutput;
    float labelX;  // at the position (10, 20)
  } cases[] = {{TypeIds::AllIn, true, 9},
               {TypeIds::AllOut, false, 10},
               {TypeIds::WirelessInStatic, true, 9},
               {TypeIds::WirelessOutStaticInt, false, 10}};
  const std::vector<int> selectable = GetSelectableConnectorTypes();
  ASSERT_FALSE(selectable.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeId);
    CInstCustom module(1, nullptr, Gdiplus::PointF(0, 0));
    CInst* io = ModuleIoPlace(&module, c.typeId, 10, 20);
    EXPECT_EQ(io->CanRetypeOutput(0), c.ownIsOutput);
    EXPECT_EQ(io->CanRetypeInput(0), !c.ownIsOutput);
    EXPECT_EQ(c.ownIsOutput ? io->GetOutputTypes(0) : io->GetInputTypes(0), selectable);
    EXPECT_TRUE((c.ownIsOutput ? io->GetInputTypes(0) : io->GetOutputTypes(0)).empty());
    EXPECT_TRUE((c.ownIsOutput ? io->GetOutputTypes(1) : io->GetInputTypes(1)).empty());
    EXPECT_EQ(io->GetLabelRect(Gdiplus::PointF(10, 20)), Gdiplus::RectF(c.labelX, 18.5f, 7, 2));
  }
}

TEST(ModuleIo, OuterConnectorsFollowThePlaceOfTheInnerComponents) {
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  CInst* low = ModuleIoPlace(&module, TypeIds::AllIn, 0, 10);
  CInst* high = ModuleIoPlace(&module, TypeIds::AllIn, 30, 2);
  CInst* sameA = ModuleIoPlace(&module, TypeIds::AllIn, 5, 6);
  CInst* sameB = ModuleIoPlace(&module, TypeIds::AllIn, 5, 6);
  low->SetLabel("low");
  high->SetLabel("high");
  module.RebuildConnectors();
  EXPECT_EQ(static_cast<CInstAllIn*>(high)->GetInIndex(), 0);  // higher comes first whatever its x
  EXPECT_EQ(static_cast<CInstAllIn*>(sameA)->GetInIndex(), 1);  // equal places keep their order
  EXPECT_EQ(static_cast<CInstAllIn*>(sameB)->GetInIndex(), 2);
  EXPECT_EQ(static_cast<CInstAllIn*>(low)->GetInIndex(), 3);
  EXPECT_STREQ(module.GetInput(0)->GetLabel().GetString(), "high");
  EXPECT_STREQ(module.GetInput(3)->GetLabel().GetString(), "low");
  EXPECT_GE(module.GetHeight(), 10);  // 2 * 4 + 2
}

}  // namespace
