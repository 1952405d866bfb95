// The built-in property editor modules that the build makes from resources/modules/: each loads
// from its resource with its interface in order, its control modules' sync ids kept and the
// root's cleared, and saves and loads again to the same bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllEdit.h"
#include "engine/WirelessOutputs.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstProperty.h"
#include "model/PanelChains.h"
#include "platform/gdiplus/Gdiplus.h"
#include "model/PropertyEditor.h"
#include "model/InstWireless.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

// One row of the load test's table: what a module must show once LoadFromResource has filled it.
// The inputs are labels in pin order. Sub-modules are checked by label alone, so one that is not
// listed goes unchecked.
struct EditorCase {
  UINT resource;
  const char* label;
  std::vector<std::string> inputs;
  int outputs;
  std::vector<std::pair<std::string, int>> syncIds;  // sub-modules by label
  // Loading shifts this value: the test expects 10000 more than the number given here, so 20000
  // reads back as 30000 and 0 as 10000.
  int orderValue;  // of the "Properties" wireless input, as stored
};

// Each row runs in three steps: load and check the interface, save and read back, then save again.
// The byte comparison is between the two saves, not with the resource itself, so it shows that
// saving and loading are stable rather than that the resource has the same bytes.
TEST(BuiltinEditorModules, EachLoadsWithItsInterfaceAndSavesTheSame) {
  const EditorCase cases[] = {
      {4000, "editcontrol", {"Label", "Value"}, 1, {{"Edit Box", 0}, {"Label", 3}}, 20000},
      {4001, "colourcontrol", {"Label", "Value"}, 1, {{"Label", 3}, {"Color", 0}, {"Alpha", 0}}, 20000},
      {4002, "pushbutton", {"Label"}, 1, {{"Button", 0}}, 0},
      {4003, "checkbox", {"Label", "Value"}, 1, {{"Check Box", 0}, {"Label", 3}}, 20000},
      {4004, "droplist", {"Label", "Index", "Value", "List"}, 1, {{"Edit Box", 0}, {"Label", 3}}, 20000},
      {4005, "fontcontrol", {"Label", "Value"}, 1,
       {{"Label", 1}, {"Selector", 7}, {"Edit Box", 6}, {"Check List", 8}, {"dummy", 0}}, 0},
      {4006, "pencontrol", {"Label", "Value"}, 1,
       {{"Label", 1}, {"Selector", 7}, {"Edit Box", 6}, {"dummy", 0}, {"Color", 2}, {"Alpha", 3}}, 0},
      {4007, "stringformatcontrol", {"Label", "Value"}, 1, {{"Label", 1}, {"Selector", 7}, {"Check List", 8}, {"dummy", 0}}, 0},
      {4008, "bitmapcontrol", {"Label", ""}, 1, {{"Label", 1}, {"Preview", 0}, {"", 9}, {"Last Switch", 0}}, 0},
  };
  for (const EditorCase& c : cases) {
    SCOPED_TRACE(c.resource);
    wbtest::Schematic s;
    // Declared after the schematic whose synth it uses, so it is destroyed before that synth is.
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &s.synth);
    module.LoadFromResource(c.resource);
    EXPECT_STREQ(module.GetLabel().GetString(), c.label);
    EXPECT_EQ(module.GetSyncId(), 0);
    // The count is asserted because the loop below uses one index for both lists; with fewer pins
    // than labels it would ask for inputs that do not exist.
    ASSERT_EQ(module.GetInputCount(), static_cast<int>(c.inputs.size()));
    for (size_t i = 0; i < c.inputs.size(); ++i)
      EXPECT_EQ(module.GetInput(static_cast<int>(i))->GetLabel().str(), c.inputs[i]) << i;
    EXPECT_EQ(module.GetOutputCount(), c.outputs);
    for (const auto& [label, syncId] : c.syncIds) {
      // Without this flag a label that matches no sub-module would pass unnoticed, since the loop
      // would then compare nothing.
      bool found = false;
      for (CInst* inner : module.GetContents()->GetComponents()) {
        auto* sub = dynamic_cast<CInstCustom*>(inner);
        // Components that are not modules give a null cast and are passed over.
        if (!sub || sub->GetLabel().str() != label) continue;
        found = true;
        EXPECT_EQ(sub->GetSyncId(), syncId) << label;
      }
      EXPECT_TRUE(found) << label;
    }
    // The "Properties" wireless inputs come after the panels already in the schematic.
    for (CInst* inner : module.GetContents()->GetComponents())
      if (auto* wireless = dynamic_cast<CInstWirelessIn*>(inner))
        EXPECT_EQ(wireless->GetOrderValue(), c.orderValue + 10000);
    const std::vector<BYTE> saved = wb::WriteModuleBlob(module);
    s.synth.Phases().SetLoading(true);  // read back as part of a schematic
    std::unique_ptr<CInstCustom> again = wb::ReadModuleBlob(saved, &s.synth);
    // The flag is lowered before any assertion can leave the test body, and the second save runs
    // with it lowered, just as the first did.
    s.synth.Phases().SetLoading(false);
    ASSERT_NE(again, nullptr);
    const std::vector<BYTE> resaved = wb::WriteModuleBlob(*again);
    // Equal sizes are needed before the loop indexes both buffers. The loop asserts too, so it
    // stops at the first differing byte instead of reporting all that follow.
    ASSERT_EQ(resaved.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(resaved[i], saved[i]) << "byte " << i;
  }
}

// The expected layout of one captured panel. The last two reference numbers repeat the content
// size in every row. Within an editor such as 4007 the first two move with the view: viewX 9
// against 0 gives -12 against -21, and viewY 0, 2 and 4 give -13, -11 and -9.
struct PanelCase {
  float viewX, viewY;
  int width, height;
  float contentWidth, contentHeight;
  float reference[4];
};

// The controls' panels in the order in which the "Properties" input's links feed them.
TEST(BuiltinEditorModules, EachEditorCapturesTheLayoutOfItsControlsPanels) {
  // Several editors end with the same label panel, so it is written once and reused as their last
  // row.
  const PanelCase label{0, 0, 13, 6, 9, 2, {-21, -13, 9, 2}};
  const struct {
    UINT resource;
    std::vector<PanelCase> panels;
  } cases[] = {
      {4000, {{9, 0, 13, 6, 9, 2, {-12, -13, 9, 2}}, label}},
      {4002, {{9, 0, 13, 4, 9, 2, {-12, -13, 9, 2}}}},
      {4003, {{9, 0, 6, 6, 2, 2, {-12, -13, 2, 2}}, label}},
      {4004, {{9, 0, 13, 8, 9, 2, {-12, -13, 9, 2}}, label}},
      {4007,
       {{9, 0, 13, 8, 9, 2, {-12, -13, 9, 2}}, {9, 4, 13, 8, 9, 5, {-12, -9, 9, 5}}, {9, 2, 13, 8, 9, 2, {-12, -11, 9, 2}},
        label}},
      {4008,
       {{9, 0, 13, 10, 9, 8, {-12, -17, 9, 8}}, {9, 8, 8, 6, 4, 2, {-31, -10, 4, 2}}, {9, 10, 13, 6, 9, 2, {-31, -8, 9, 2}},
        {13, 8, 9, 6, 5, 2, {-27, -10, 5, 2}}, {0, 0, 13, 6, 9, 2, {-40, -18, 9, 2}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resource);
    wbtest::Schematic s;
    // The owner is the same kind of component for every row, so differences between the layouts
    // come from the resource alone.
    CInst* owner = wb::test::Place(s.root(), TypeIds::AllEdit_88, 2, 2);
    CPropertyEditor editor(owner);
    ASSERT_TRUE(wb::OpenEditorModule(editor, c.resource));
    const std::vector<wb::PropertyPanelLayout>& panels = editor.GetPanelLayouts();
    // The panels are matched by position, so a missing or extra one must end the row before the
    // loop indexes the expected list.
    ASSERT_EQ(panels.size(), c.panels.size());
    for (size_t i = 0; i < panels.size(); ++i) {
      SCOPED_TRACE(i);
      const wb::PropertyPanelLayout& p = panels[i];
      const PanelCase& e = c.panels[i];
      EXPECT_EQ(p.viewX, e.viewX);
      EXPECT_EQ(p.viewY, e.viewY);
      EXPECT_EQ(p.width, e.width);
      EXPECT_EQ(p.height, e.height);
      EXPECT_EQ(p.contentWidth, e.contentWidth);
      EXPECT_EQ(p.contentHeight, e.contentHeight);
      // Copying the four flags into a vector compares them at once and prints them all on a
      // mismatch; the reference numbers below are handled in the same way.
      EXPECT_EQ(std::vector<int>(p.flags, p.flags + 4), std::vector<int>(4, 0));
      // The extra numbers are compared only when the layout says that it has them.
      ASSERT_TRUE(p.hasExtra);
      EXPECT_EQ(std::vector<float>(p.extra, p.extra + 4), std::vector<float>(e.reference, e.reference + 4));
    }
    // There is one order value for the whole editor, however many panels it has: 4008 has five and
    // still gives one.
    EXPECT_EQ(editor.GetOrderValues().size(), 1u);
  }
}

// The white pixels that a module's property panel draws on black: the edit box's field is white.
int WhitePixelsOfPropertyPanel(CInstCustom* module) {
  // Sends a draw trigger from the panel's first output into a bitmap and counts the result. At
  // zoom 8 the 200 x 80 pixels cover 25 x 10 grid units, and the dirty rectangle spans the whole
  // bitmap so that nothing is left out.
  CInstModuleGui* panel = module->GetPropertyChain()->GetPanel();
  Gdiplus::Bitmap image(200, 80, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(&image);
  g.Clear(0xFF000000);
  Gdiplus::PointF offset(0, 0);
  Gdiplus::RectF dirty(0, 0, 200, 80);
  panel->GetOutput(0)->L2R_TriggerIdDraw(panel->NewTriggerId(), &g, &offset, 8, &dirty, 0);
  // GDI+ may batch drawing, so it is flushed before the pixels are read from the bitmap.
  g.Flush();
  int white = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x) {
      Gdiplus::ARGB c = 0;
      image.GetPixel(x, y, &c);
      // The mask drops alpha and the test is for exact white, so edge pixels blended with the
      // black background do not count.
      if ((c & 0xFFFFFF) == 0xFFFFFF) ++white;
    }
  return white;
}

// A module showing its property panel, with a String value box "hello" made a property.
CInstCustom* PlaceModuleWithValueBoxProperty(wbtest::Schematic& s) {
  // The box is the last component placed in the module, and the first test below relies on that
  // when it fetches the box with back().
  auto* module = static_cast<CInstCustom*>(wb::test::Place(s.root(), TypeIds::Custom, 4, 2));
  module->EnablePropertyPanelChain();
  module->ChoosePanels(1);
  auto* box = static_cast<CInstAllEdit*>(wb::test::Place(module, TypeIds::AllEdit_88, 2, 12));
  // The type is set before the text, so that "hello" is entered into a String box.
  box->SetValueType(ConnectorTypes::String);
  box->OnEditorText("hello");
  box->ToggleMakeProperty();
  return module;
}

// The edit box's white field (about 70 x 14 pixels at zoom 8) on the panel's black.
constexpr int kEditFieldPixels = 600;

// Follows the property from the box to its editor module, then from the module's chain output to
// that editor's input, and last to the pixels. A full field is about 70 x 14 = 980 pixels, so the
// limit of 600 leaves some room for text and edges.
TEST(BuiltinEditorModules, AValueBoxMadeAPropertyJoinsItsModulesPropertyPanel) {
  wbtest::Schematic s;
  CInstCustom* module = PlaceModuleWithValueBoxProperty(s);
  auto* box = module->GetContents()->GetComponents().back();
  ASSERT_NE(box->GetPropertyEditor(), nullptr);
  CInstCustom* editor = box->GetPropertyEditor()->GetModule();
  ASSERT_NE(editor, nullptr);
  EXPECT_STREQ(editor->GetLabel().GetString(), "editcontrol");
  auto* chainOutput = static_cast<CInstWirelessOut*>(module->GetPropertyChainOutput());
  // The module's property panel reaches the editor module's "Properties" input.
  ASSERT_EQ(chainOutput->GetPartners().size(), 1u);
  EXPECT_STREQ(chainOutput->GetPartners()[0]->GetLabel().GetString(), "Properties");
  EXPECT_GT(WhitePixelsOfPropertyPanel(module), kEditFieldPixels);
}

TEST(BuiltinEditorModules, AValueBoxPropertyShowsItsFieldAfterASaveAndLoad) {
  wbtest::Schematic s;
  const std::vector<BYTE> saved = wb::WriteModuleBlob(*PlaceModuleWithValueBoxProperty(s));
  // Read back as a schematic is read: the wireless outputs then take their stored partners.
  wbtest::Schematic t;
  // The order of the steps matters: the module is read and added to the root while the loading
  // flag is set, the wireless links are resolved once it is in place, and the queued work runs
  // after the flag is cleared.
  t.synth.Phases().SetLoading(true);
  std::unique_ptr<CInstCustom> read = wb::ReadModuleBlob(saved, &t.synth, nullptr, t.root());
  // The plain pointer is taken before release() empties the unique_ptr on the next line.
  CInstCustom* module = read.get();
  t.root()->GetContents()->AddComponent(read.release());
  WirelessOutputsOf(t.synth).ResolveLinks();
  t.synth.Phases().SetLoading(false);
  t.synth.Phases().RunQueuedAfterLoad();
  auto* chainOutput = static_cast<CInstWirelessOut*>(module->GetPropertyChainOutput());
  ASSERT_EQ(chainOutput->GetPartners().size(), 1u);
  EXPECT_STREQ(chainOutput->GetPartners()[0]->GetLabel().GetString(), "Properties");
  EXPECT_GT(WhitePixelsOfPropertyPanel(module), kEditFieldPixels);
}

}  // namespace
