// The older front-panel kinds 16 and 400: their pins, starting outline, frame and mouse-move
// inputs, the view origin set by inputs 1 and 2, the content size on outputs 1 and 2, and the
// panel record loaded and saved, and outputs 1 and 2 firing when the content rectangle is set
// from outside while the engine runs.
#include <gtest/gtest.h>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstModuleGuiSupersed.h"
#include "engine/EnginePhases.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

// View (2, 3), outline 14 x 9, no anchor, edges left and top, content (1, 1, 6, 4), enabled.
Bytes PanelRecord(BYTE edges) {
  Bytes b;
  b.u32f(2).u32f(3).u32f(14).u32f(9).u8(0).u8(edges).u32f(1).u32f(1).u32f(6).u32f(4).u8(1);
  return b;
}

TEST(InstModuleGuiSupersed, PinsOutlineAndFramePerKind) {
  struct Case {
    int id;
    int inputs;
    float width, height;
    int mouseMoves;  // the input that passes mouse moves
  } cases[] = {{TypeIds::ModuleGuiSupersed_16, 5, 6, 3, 4}, {TypeIds::ModuleGuiSupersed_400, 4, 20, 8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    wbtest::Schematic s;
    auto* panel = s.Add(wbtest::MakeKind<CInstModuleGuiSupersed>(c.id, s.root()));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetInputCount(), c.inputs);
    EXPECT_EQ(panel->GetOutputCount(), 3);
    EXPECT_EQ(panel->IsPropertyPanel(), c.id == TypeIds::ModuleGuiSupersed_400);
    EXPECT_FLOAT_EQ(panel->GetLayout().outline.Width, c.width);
    EXPECT_FLOAT_EQ(panel->GetLayout().outline.Height, c.height);
    // A true Boolean at input 3 hides the frame of kind 16; kind 400 always draws it.
    wbtest::CProbe* flags = s.Probe({}, {Boolean});
    flags->boolean = true;
    EXPECT_TRUE(panel->HasFrame());
    EXPECT_FALSE(panel->PassesMouseMoves());
    s.Link(flags, 0, panel, 3);
    EXPECT_EQ(panel->HasFrame(), c.id == TypeIds::ModuleGuiSupersed_400);
    s.Link(flags, 0, panel, c.mouseMoves);
    EXPECT_TRUE(panel->PassesMouseMoves());
  }
}

TEST(InstModuleGuiSupersed, ViewOriginContentSizeAndRecord) {
  wbtest::Schematic s;
  auto* panel = s.Add(wbtest::MakeKind<CInstModuleGuiSupersed>(TypeIds::ModuleGuiSupersed_400, s.root()));
  ASSERT_NE(panel, nullptr);
  const Bytes record = PanelRecord(3);
  EXPECT_EQ(wb::test::ReadThrough(record.data, [&](CArchive& ar) { panel->LoadData(ar, 175); }), 0u);
  EXPECT_FLOAT_EQ(panel->R2L_GetFloat(1, 1), 6.0f);
  EXPECT_FLOAT_EQ(panel->R2L_GetFloat(1, 2), 4.0f);
  EXPECT_FLOAT_EQ(panel->R2L_GetFloat(1, 0), 0.0f);
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { panel->SaveData(ar); }), record.data);
  // Inputs 1 and 2 move the view origin on a trigger; nothing fires.
  wbtest::CProbe* origin = s.Probe({}, {Float});
  wbtest::CProbe* reader = s.Probe({Float, Float}, {});
  origin->number = 7.5f;
  s.Link(origin, 0, panel, 1);
  s.Link(panel, 1, reader, 0);
  panel->L2R_TriggerId(panel->NewTriggerId(), 1);
  EXPECT_FLOAT_EQ(panel->GetLayout().view.X, 7.5f);
  EXPECT_FLOAT_EQ(panel->GetLayout().view.Y, 3.0f);
  EXPECT_TRUE(reader->triggers.empty());
  // Kind 16 saves whether it has a frame as the record's no-frame bit.
  auto* front = s.Add(wbtest::MakeKind<CInstModuleGuiSupersed>(TypeIds::ModuleGuiSupersed_16, s.root()));
  wbtest::CProbe* hide = s.Probe({}, {Boolean});
  hide->boolean = true;
  s.Link(hide, 0, front, 3);
  EXPECT_EQ(wb::test::ReadThrough(record.data, [&](CArchive& ar) { front->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { front->SaveData(ar); }), PanelRecord(0x10 | 3).data);
}

// The content rectangle set with notification, through the base panel as the module and the
// property editor set it, fires the width and then the height; set without notification, or
// while the schematic loads, it fires nothing.
TEST(InstModuleGuiSupersed, ContentRectangleSetFromOutsideFiresTheSize) {
  struct Case {
    int id;
    bool viaModule;  // the module's shown panel takes the rectangle
    bool notify, loading;
    int fired;
  } cases[] = {{TypeIds::ModuleGuiSupersed_16, true, true, false, 2},
               {TypeIds::ModuleGuiSupersed_16, false, true, false, 2},
               {TypeIds::ModuleGuiSupersed_400, false, true, false, 2},
               {TypeIds::ModuleGuiSupersed_16, false, false, false, 0},
               {TypeIds::ModuleGuiSupersed_400, false, true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.viaModule ? " module" : "") << (c.loading ? " loading" : ""));
    wbtest::Schematic s;
    auto* panel = s.Add(wbtest::MakeKind<CInstModuleGuiSupersed>(c.id, s.root()));
    ASSERT_NE(panel, nullptr);
    panel->SetOutlineSize(Gdiplus::SizeF(30, 20));
    wbtest::CProbe* size = s.Probe({Float, Float}, {});
    s.Link(panel, 1, size, 0);
    s.Link(panel, 2, size, 1);
    const Gdiplus::RectF rect(1, 1, 9, 5);
    PhasesOf(s.synth).SetLoading(c.loading);
    if (c.viaModule)
      s.root()->SetPanelRect(rect);
    else
      static_cast<CInstModuleGui*>(panel)->SetContentRect(rect, c.notify);
    PhasesOf(s.synth).SetLoading(false);
    EXPECT_FLOAT_EQ(panel->R2L_GetFloat(1, 1), 9.0f);
    EXPECT_FLOAT_EQ(panel->R2L_GetFloat(1, 2), 5.0f);
    ASSERT_EQ(size->triggers.size(), static_cast<size_t>(c.fired));
    if (c.fired) {
      EXPECT_EQ(size->triggers[0].index, 0);
      EXPECT_EQ(size->triggers[1].index, 1);
    }
  }
}

}  // namespace
