// Retired component kinds: placeholder modules built from their table, their stored data
// consumed, saved as plain modules; built-in modules loaded from resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"
#include "catalogue/ComponentCreators.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstCustom.h"
#include "model/InstDeprecated.h"
#include "model/InstModuleGui.h"
#include "model/Link.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/ModuleRetired.h"
#include "platform/Resources.h"

namespace {

using wb::test::Bytes;

// A source of one area.
class CAreaSource : public wbtest::CProbe {
 public:
  explicit CAreaSource(CInstCustom* parent) : CProbe(parent, {}, {ConnectorTypes::Area}) {}
  Gdiplus::RectF area;
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD) override { return &area; }
};

// A module blob as an old file stores it: a root module "old" holding `count` component records
// (each its type id and record), no links, and the root's closing fields.
std::vector<BYTE> OldRootBlob(int count, const Bytes& components) {
  Bytes body;
  body.u16(1).u32f(1.0f).u32f(0).u32f(0).str("old").u16(0).u16(0);
  body.u8(static_cast<unsigned>(count));
  body.data.insert(body.data.end(), components.data.begin(), components.data.end());
  body.u16(0);  // links
  body.i32(6).i32(4).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  Bytes blob;
  blob.i32(static_cast<int>(body.data.size())).u16(175);
  blob.data.insert(blob.data.end(), body.data.begin(), body.data.end());
  return blob.data;
}

TEST(ModuleRetired, ARetiredIdBuildsTheModuleItsResourceHolds) {
  struct Case {
    int id;
    UINT resource;
  } cases[] = {{7, 4549}, {31, 4500}, {201, 4500}, {26, 4553}, {48, 4553}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const float origin[2] = {4, 5};
    std::unique_ptr<CInst> component(CreateComponent(c.id, nullptr, origin));
    ASSERT_NE(component, nullptr);
    auto* placeholder = dynamic_cast<CInstDeprecated*>(component.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(CInstDeprecated::ResourceFor(c.id), c.resource);
    EXPECT_EQ(placeholder->GetRetiredTypeId(), c.id);
    EXPECT_EQ(placeholder->GetTypeId(), TypeIds::Custom);  // saved as a module
    EXPECT_EQ(placeholder->GetX(), 4);
    EXPECT_EQ(placeholder->GetSyncId(), 0);
    EXPECT_NE(std::string(placeholder->GetLabel().GetString()).find(std::to_string(c.id)), std::string::npos);
  }
}

TEST(ModuleRetired, StoredRetiredKindsLoadAndTheRestOfTheFileReadsOn) {
  // A root holding retired 26 (8 bytes of its own), retired 7 (none) with an empty label, and a
  // module input after them.
  Bytes stored;
  stored.u16(26).u16(1).u16(1).str("twenty-six").u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);
  stored.u16(7).u16(2).u16(2).str("");
  stored.u16(138).u16(3).u16(3).str("in").i32(2).u8(1).str("");
  auto module = wb::ReadModuleBlob(OldRootBlob(3, stored));
  const auto& components = module->GetContents()->GetComponents();
  ASSERT_EQ(components.size(), 3u);
  EXPECT_STREQ(components[0]->GetLabel().GetString(), "twenty-six");
  EXPECT_STREQ(components[1]->GetLabel().GetString(), "Retired 7");  // an empty label keeps the module's
  EXPECT_STREQ(components[2]->GetLabel().GetString(), "in");
  EXPECT_EQ(components[1]->GetX(), 2);
  // Saved again, the placeholders are modules (TypeIds::Custom) and read back as such.
  auto again = wb::ReadModuleBlob(wb::WriteModuleBlob(*module));
  EXPECT_EQ(again->GetContents()->GetComponents()[0]->GetTypeId(), TypeIds::Custom);
  EXPECT_EQ(dynamic_cast<CInstDeprecated*>(again->GetContents()->GetComponents()[0]), nullptr);
}

TEST(ModuleRetired, TheOldPanelHandsItsRecordToItsFrontPanelAndTakesTheSizeOfItsArea) {
  // A root holding the old panel (retired 146) as an old file stored it: type id, position,
  // label, then the panel record: view (2, 3), outline 12 x 7, an anchor reference, edges left
  // and top, no frame, content (1, 0, 5, 4), disabled.
  Bytes record;
  record.u16(5).u16(6).str("panel");
  record.u32f(2).u32f(3).u32f(12).u32f(7).u8(0x10 | 4).u32f(-3).u32f(-2).u32f(5).u32f(4);
  record.u8(0x10 | 3).u32f(1).u32f(0).u32f(5).u32f(4).u8(0);
  Bytes stored;
  stored.u16(TypeIds::Retired_146);
  stored.data.insert(stored.data.end(), record.data.begin(), record.data.end());
  auto root = wb::ReadModuleBlob(OldRootBlob(1, stored));
  auto* placeholder = dynamic_cast<CInstDeprecated*>(root->GetContents()->GetComponents().at(0));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_STREQ(placeholder->GetLabel().GetString(), "panel");
  EXPECT_EQ(placeholder->GetInputCount(), 2);  // view, and the area its conversion reads
  auto* panel = dynamic_cast<CInstModuleGui*>(placeholder->FindComponentByType(TypeIds::ModuleGui_1191));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(placeholder->GetFrontPanel(), panel);
  const wb::PanelLayout& kept = panel->GetLayout();
  EXPECT_FLOAT_EQ(kept.view.X, 2.0f);
  EXPECT_FLOAT_EQ(kept.outline.Width, 12.0f);
  EXPECT_EQ(kept.anchorFlags, 4);
  ASSERT_TRUE(kept.anchorReference.has_value());
  EXPECT_FLOAT_EQ(kept.anchorReference->X, -3.0f);
  EXPECT_TRUE(kept.hideFrame);
  EXPECT_FLOAT_EQ(kept.content.Width, 5.0f);
  EXPECT_FALSE(kept.enabled);

  // After the load, the area on input 1 sizes the panel: the outline grows by 4 x 2 around it.
  struct Case {
    Gdiplus::RectF area;
  } cases[] = {{{1, 1, 10, 6}}, {{1, 1, 20, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area.Width);
    wbtest::Schematic s;
    const float origin[2] = {0, 0};
    auto* converted = dynamic_cast<CInstDeprecated*>(CreateComponent(TypeIds::Retired_146, s.root(), origin));
    ASSERT_NE(converted, nullptr);
    s.Add(converted);
    EXPECT_EQ(wb::test::ReadThrough(record.data, [&](CArchive& ar) { converted->Load(ar, 175); }), 0u);
    auto* source = new CAreaSource(s.root());
    s.Add(source);
    source->area = c.area;
    s.Link(source, 0, converted, 1);
    converted->AfterLoad();
    auto* front = dynamic_cast<CInstModuleGui*>(converted->FindComponentByType(TypeIds::ModuleGui_1191));
    ASSERT_NE(front, nullptr);
    EXPECT_FLOAT_EQ(front->GetOutlineSize().Width, c.area.Width + 4);
    EXPECT_FLOAT_EQ(front->GetOutlineSize().Height, c.area.Height + 2);
    EXPECT_FLOAT_EQ(front->GetLayout().content.X, c.area.X);
    EXPECT_FLOAT_EQ(front->GetLayout().content.Y, c.area.Y);
    EXPECT_FLOAT_EQ(front->GetLayout().content.Width, c.area.Width);
    EXPECT_FLOAT_EQ(front->GetLayout().content.Height, c.area.Height);
  }

  // Saved again it is a module (type 1) whose front panel holds the record.
  auto again = wb::ReadModuleBlob(wb::WriteModuleBlob(*root));
  CInst* module = again->GetContents()->GetComponents().at(0);
  EXPECT_EQ(module->GetTypeId(), TypeIds::Custom);
  EXPECT_EQ(dynamic_cast<CInstDeprecated*>(module), nullptr);
  auto* saved = dynamic_cast<CInstModuleGui*>(static_cast<CInstCustom*>(module)->FindComponentByType(TypeIds::ModuleGui_1191));
  ASSERT_NE(saved, nullptr);
  EXPECT_FLOAT_EQ(saved->GetLayout().view.Y, 3.0f);
  EXPECT_FALSE(saved->GetLayout().enabled);
}

TEST(ModuleRetired, APanelRecordDerivesItsRectangleFromTheOutlineWhenAllEdgesAreSet) {
  struct Case {
    int version;
    bool propertyPanel;
    BYTE edges;
    Gdiplus::RectF content;
  } cases[] = {
      {175, false, 15, {1, 1, 8, 5}},         // framed: outline less the margins
      {175, false, 0x10 | 15, {-1, 0, 12, 7}},  // no frame: the whole outline
      {175, true, 0x10 | 15, {1, 1, 8, 5}},   // a property panel always has its frame
      {150, false, 15, {1, 1, 8, 5}},         // before 155: integer outline, no anchor byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Bytes record;
    record.u32f(0).u32f(0);
    if (c.version >= 155)
      record.u32f(12).u32f(7).u8(0);
    else
      record.i32(12).i32(7);
    record.u8(c.edges).u8(1);
    wb::PanelLayout layout;
    EXPECT_EQ(wb::test::ReadThrough(record.data, [&](CArchive& ar) { layout.Load(ar, c.version, c.propertyPanel); }), 0u);
    EXPECT_FLOAT_EQ(layout.content.X, c.content.X);
    EXPECT_FLOAT_EQ(layout.content.Y, c.content.Y);
    EXPECT_FLOAT_EQ(layout.content.Width, c.content.Width);
    EXPECT_FLOAT_EQ(layout.content.Height, c.content.Height);
  }
  // A number that is not finite is refused.
  Bytes damaged;
  damaged.u32f(std::nanf("")).u32f(0);
  wb::PanelLayout layout;
  EXPECT_THROW(wb::test::ReadThrough(damaged.data, [&](CArchive& ar) { layout.Load(ar, 175, false); }), std::runtime_error);
}

TEST(ModuleRetired, TheTableBuildsModulesWithInputsAndOutputs) {
  const std::vector<wb::RetiredModuleRow> rows = wb::ParseRetiredModuleTable(
      "# comment\n4700\tTwo ins\t-\t2:level;6:audio\\nthe signal\t9:done\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].inputs.size(), 2u);
  const std::vector<BYTE> bytes = wb::BuildRetiredModule(rows[0]);
  wb::SetBinaryResource("MODULE", 4700, bytes);
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  module.LoadFromResource(4700);
  EXPECT_STREQ(module.GetLabel().GetString(), "Two ins");
  ASSERT_EQ(module.GetInputCount(), 2);
  ASSERT_EQ(module.GetOutputCount(), 1);
  EXPECT_EQ(module.GetInput(0)->GetType(), 2);
  EXPECT_EQ(module.GetInput(1)->GetType(), 6);
  EXPECT_STREQ(module.GetInput(1)->GetLabel().GetString(), "audio");
  EXPECT_EQ(module.GetOutput(0)->GetType(), 9);
  EXPECT_THROW(wb::ParseRetiredModuleTable("4700\tbad\n"), std::runtime_error);
}

TEST(ModuleRetired, AModuleWiredThroughLinksItsPinsToTheInnerKind) {
  const std::vector<wb::RetiredModuleRow> rows =
      wb::ParseRetiredModuleTable("4710\tWired\t1195\t23:re;23:im;9:go\t23:re;23:im\tthrough\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].wiredThrough);
  wb::SetBinaryResource("MODULE", 4710, wb::BuildRetiredModule(rows[0]));
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  module.LoadFromResource(4710);
  ASSERT_EQ(module.GetContents()->GetLinks().size(), 5u);
  // A wiring needs an inner kind, and an inner kind with the pins it names.
  EXPECT_THROW(wb::ParseRetiredModuleTable("4711\tx\t-\t9:go\t-\tthrough\n"), std::runtime_error);
  EXPECT_THROW(wb::ParseRetiredModuleTable("4711\tx\t1195\t-\t-\tsideways\n"), std::runtime_error);
  const std::vector<wb::RetiredModuleRow> tooMany =
      wb::ParseRetiredModuleTable("4712\tx\t1195\t23:a;23:b;9:c;9:d\t-\tthrough\n");
  EXPECT_THROW(wb::BuildRetiredModule(tooMany[0]), std::runtime_error);
  // "pass": each module input feeds the output of its index, and needs one.
  const std::vector<wb::RetiredModuleRow> passed = wb::ParseRetiredModuleTable("4713\tx\t-\t9:a;9:b\t9:c;9:d\tpass\n");
  ASSERT_EQ(passed.size(), 1u);
  wb::SetBinaryResource("MODULE", 4713, wb::BuildRetiredModule(passed[0]));
  CInstCustom passing(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  passing.LoadFromResource(4713);
  ASSERT_EQ(passing.GetContents()->GetLinks().size(), 2u);
  for (CLink* link : passing.GetContents()->GetLinks())
    EXPECT_EQ(link->GetOutput()->GetOwner()->GetLabel(), link->GetInput()->GetOwner()->GetLabel() == "c" ? "a" : "b");
  EXPECT_THROW(wb::ParseRetiredModuleTable("4714\tx\t-\t9:a;9:b\t9:c\tpass\n"), std::runtime_error);
}

TEST(ModuleRetired, LoadFromResourceRestoresTheLoadingFlagAndDropsTheSyncId) {
  wbtest::Schematic s;
  CInstCustom source(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  source.SetLabel("grouped");
  source.SetSyncId(5);
  wb::SetBinaryResource("MODULE", 4701, wb::WriteModuleBlob(source));
  s.synth.Phases().SetLoading(true);
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &s.synth);
  module.LoadFromResource(4701);
  EXPECT_TRUE(s.synth.Phases().IsLoading());
  EXPECT_STREQ(module.GetLabel().GetString(), "grouped");
  EXPECT_EQ(module.GetSyncId(), 0);
  try {
    module.LoadFromResource(4699);
    FAIL() << "a missing resource loaded";
  } catch (const CString& text) {
    EXPECT_STREQ(text.GetString(), "The built-in module 4699 is missing");
  }
  EXPECT_TRUE(s.synth.Phases().IsLoading());
  std::vector<BYTE> damaged = wb::WriteModuleBlob(source);
  damaged.resize(damaged.size() - 3);
  wb::SetBinaryResource("MODULE", 4702, damaged);
  EXPECT_ANY_THROW(module.LoadFromResource(4702));
  EXPECT_TRUE(s.synth.Phases().IsLoading());
}

}  // namespace

namespace {

// The record of a retired kind after its type id: position, label, stored values.
std::vector<BYTE> ValueControlRecord(const std::vector<float>& stored) {
  Bytes record;
  record.u16(3).u16(4).str("knob");
  for (float v : stored) record.u32f(v);
  return record.data;
}

}  // namespace

TEST(ModuleRetired, OldValueControlsConvertTheirStoredValuesOverTheirRanges) {
  // The stored values (108 keeps only the second, 110 only the first), what module inputs 1, 2, 5
  // and 6 give, and the position the conversion computes; the drag accumulator keeps it in 0..1.
  struct Case {
    int id;
    std::vector<float> stored;
    float in1, in2, in5, in6;
    float x, y;
  } cases[] = {
      {TypeIds::Retired_110, {5.0f}, 0.0f, 10.0f, 0, 0, 0.5f, 0.0f},
      {TypeIds::Retired_110, {5.0f}, 2.0f, 2.0f, 0, 0, 0.0f, 0.0f},  // a zero range gives 0
      {TypeIds::Retired_108, {0.25f}, -1.0f, 1.0f, 0, 0, 0.0f, 0.625f},
      {TypeIds::Retired_111, {5.0f, -3.5f}, 0.0f, 10.0f, -4.0f, -2.0f, 0.5f, 0.25f},
      {TypeIds::Retired_111, {20.0f, 0.0f}, 0.0f, 10.0f, 1.0f, 1.0f, 2.0f, 0.0f},  // not clamped here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    wbtest::Schematic s;
    const float origin[2] = {0, 0};
    auto* placeholder = dynamic_cast<CInstDeprecated*>(CreateComponent(c.id, s.root(), origin));
    ASSERT_NE(placeholder, nullptr);
    s.Add(placeholder);
    const std::vector<BYTE> record = ValueControlRecord(c.stored);
    EXPECT_EQ(wb::test::ReadThrough(record, [&](CArchive& ar) { placeholder->Load(ar, 175); }), 0u);
    const float given[7] = {0, c.in1, c.in2, 0, 0, c.in5, c.in6};
    ASSERT_EQ(placeholder->GetInputCount(), c.id == TypeIds::Retired_111 ? 7 : 3);
    for (int i = 1; i < placeholder->GetInputCount(); ++i) {
      wbtest::CProbe* source = s.Probe({}, {ConnectorTypes::Float});
      source->number = given[i];
      s.Link(source, 0, placeholder, i);
    }
    // The module's sample-and-hold samples again after the conversion.
    CInst* hold = nullptr;
    for (CInst* component : placeholder->GetContents()->GetComponents())
      if (component->GetTypeId() == TypeIds::AllTSwitch) hold = component;
    ASSERT_NE(hold, nullptr);
    auto* sampled = new wbtest::CProbe(placeholder, {}, {ConnectorTypes::Float});
    placeholder->GetContents()->AddComponent(sampled);
    sampled->number = 7.5f;
    ASSERT_NE(wbtest::ConnectNotified(placeholder, sampled, 0, hold, 0), nullptr);
    placeholder->AfterLoad();
    EXPECT_FLOAT_EQ(placeholder->GetConvertedPosition().X, c.x);
    EXPECT_FLOAT_EQ(placeholder->GetConvertedPosition().Y, c.y);
    EXPECT_FLOAT_EQ(hold->R2L_GetFloat(hold->NewTriggerId(), 0), 7.5f);
    // The module's drag accumulator holds the position, each coordinate kept in 0..1.
    CInst* drag = placeholder->FindComponentByType(TypeIds::MouseDragAccu);
    ASSERT_NE(drag, nullptr);
    const Gdiplus::PointF held = drag->R2L_GetPoint(drag->NewTriggerId(), 1);
    EXPECT_FLOAT_EQ(held.X, std::clamp(c.x, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(held.Y, std::clamp(c.y, 0.0f, 1.0f));
    // Saved (without the test's probe), it is a module whose drag accumulator keeps the position.
    placeholder->GetContents()->RemoveComponent(sampled);
    delete sampled;
    const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { placeholder->Save(ar); });
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0] | saved[1] << 8, TypeIds::Custom);
    std::unique_ptr<CInst> reread;
    EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { reread.reset(LoadComponent(ar, 175, nullptr)); }), 0u);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(dynamic_cast<CInstDeprecated*>(reread.get()), nullptr);
    CInst* kept = static_cast<CInstCustom*>(reread.get())->FindComponentByType(TypeIds::MouseDragAccu);
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(kept->R2L_GetPoint(kept->NewTriggerId(), 1).X, held.X);
    EXPECT_FLOAT_EQ(kept->R2L_GetPoint(kept->NewTriggerId(), 1).Y, held.Y);
  }
}
