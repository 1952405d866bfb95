// The property editor: its layout record against fixtures written by
// tests/model/make_property_layouts.py (before and from version 157, the colour's widening,
// damaged counts), an editor module's inputs and outputs turned into the property forms that
// read the owner and report to it, the layout captured from and applied to the module's property
// panels, and "Make Property" on a push button whose editor module is a registered built-in module.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/logic/InstButtonTrigger.h"
#include "editor/items/ItemHandle.h"
#include "engine/Synth.h"
#include "model/InstAllIn.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstProperty.h"
#include "model/InstWireless.h"
#include "model/ItemPath.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/Resources.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

using wb::test::Place;
using wb::test::ReadFixture;
using wb::test::ReadThrough;
using wb::test::StoreBytes;

// A property component with two String outputs and a third value of its own.
class CTestOwner : public CInstProperty {
 public:
  explicit CTestOwner(CInstCustom* parent) : CInstProperty(wbtest::kTestTypeId, parent, Gdiplus::PointF(0, 0)) {
    AddOutput(ConnectorTypes::String, 4, 1);
    AddOutput(ConnectorTypes::String, 4, 3);
  }
  UINT EditorModuleId() const override { return 4990; }
  CString R2L_GetString(DWORD, WORD outIndex) override { return FormatString("value %d", outIndex); }
  void OnEditorOutput(DWORD triggerId, int outputIndex) override { reports.push_back({triggerId, outputIndex}); }
  std::vector<std::pair<DWORD, int>> reports;
  using CInstProperty::CreateEditor;
};

// An editor module as the built-in ones are made: four String module inputs (read by a probe,
// whose trigger output is module output 0, unless the module is to be saved), and a control
// sub-module with a "Properties" View wireless input feeding its property panel.
struct EditorModule {
  explicit EditorModule(CSynth* synth, bool withProbe = true)
      : module(new CInstCustom(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), synth)) {
    for (int k = 0; k < 4; ++k) {
      inputs[k] = static_cast<CInstAllIn*>(Place(module, TypeIds::AllIn, 1, 2.0f + 3.0f * k));
      inputs[k]->SetOutputType(0, ConnectorTypes::String);
    }
    output = Place(module, TypeIds::AllOut, 20, 2);
    if (withProbe) {
      probe = new wbtest::CProbe(module, {ConnectorTypes::String, ConnectorTypes::String, ConnectorTypes::String,
                                          ConnectorTypes::String},
                                 {ConnectorTypes::Trigger});
      probe->SetPosition(10, 2);
      module->GetContents()->AddComponent(probe);
      for (int k = 0; k < 4; ++k) module->CreateLink(inputs[k], 0, probe, k);
      module->CreateLink(probe, 0, output, 0);
    }
    control = static_cast<CInstCustom*>(Place(module, TypeIds::Custom, 10, 20));
    properties = Place(control, TypeIds::WirelessInStatic, 1, 1);
    properties->SetLabel("Properties");
    properties->SetOutputType(0, ConnectorTypes::View);
    panel = static_cast<CInstModuleGui*>(Place(control, TypeIds::ModuleGui_1192, 5, 1));
    control->CreateLink(properties, 0, panel, 0);
    module->RebuildConnectors();
  }
  CInstCustom* module;
  CInstAllIn* inputs[4] = {};
  wbtest::CProbe* probe = nullptr;
  CInst* output = nullptr;
  CInstCustom* control = nullptr;
  CInst* properties = nullptr;
  CInstModuleGui* panel = nullptr;
};

// The push button's editor module, registered in place of the built-in one.
void RegisterButtonEditor(CSynth* synth) {
  EditorModule e(synth, false);
  const std::vector<BYTE> blob = wb::WriteModuleBlob(*e.module);
  wb::SetBinaryResource("MODULE", 4002, blob);
  delete e.module;
}

std::vector<BYTE> SaveLayout(CPropertyEditor& editor) {
  return StoreBytes([&](CArchive& ar) { editor.Save(ar); });
}

}  // namespace

TEST(PropertyEditor, LayoutRecordsByVersion) {
  const struct {
    const char* fixture;
    int version;
    const char* saved;  // what the current form writes
    size_t panels;
  } cases[] = {
      {"layout_v156.bin", 156, "layout_v156_saved.bin", 1},
      {"layout_v157.bin", 157, "layout_v157.bin", 2},
      {"layout_v157.bin", 175, "layout_v157.bin", 2},
  };
  wbtest::Schematic s;
  CTestOwner owner(s.root());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    CPropertyEditor editor(&owner);
    EXPECT_EQ(ReadThrough(ReadFixture(c.fixture), [&](CArchive& ar) { editor.Load(ar, c.version); }), 0u);
    ASSERT_EQ(editor.GetPanelLayouts().size(), c.panels);
    EXPECT_EQ(SaveLayout(editor), ReadFixture(c.saved));
  }
  // The second panel of the version-157 record carries its flags and extra rectangle.
  CPropertyEditor editor(&owner);
  ReadThrough(ReadFixture("layout_v157.bin"), [&](CArchive& ar) { editor.Load(ar, 157); });
  const wb::PropertyPanelLayout& second = editor.GetPanelLayouts()[1];
  EXPECT_EQ(second.flags[1], 1);
  EXPECT_EQ(second.flags[3], 1);
  EXPECT_TRUE(second.hasExtra);
  EXPECT_EQ(second.extra[3], 4.0f);
  EXPECT_EQ(editor.GetOrderValues(), (std::vector<short>{3, -2}));
}

TEST(PropertyEditor, ColourLayoutOfTwoPanelsLoadsAsThree) {
  wbtest::Schematic s;
  CInst* colour = Place(s.root(), TypeIds::Color);
  CPropertyEditor editor(colour);
  ReadThrough(ReadFixture("layout_colour_two.bin"), [&](CArchive& ar) { editor.Load(ar, 175); });
  EXPECT_EQ(SaveLayout(editor), ReadFixture("layout_colour_three.bin"));
  // Three records stay three; another owner keeps two.
  CPropertyEditor again(colour);
  ReadThrough(ReadFixture("layout_colour_three.bin"), [&](CArchive& ar) { again.Load(ar, 175); });
  EXPECT_EQ(SaveLayout(again), ReadFixture("layout_colour_three.bin"));
  CTestOwner owner(s.root());
  CPropertyEditor other(&owner);
  ReadThrough(ReadFixture("layout_colour_two.bin"), [&](CArchive& ar) { other.Load(ar, 175); });
  EXPECT_EQ(other.GetPanelLayouts().size(), 2u);
}

TEST(PropertyEditor, DamagedCountsAreRefusedBeforeAllocating) {
  wbtest::Schematic s;
  CTestOwner owner(s.root());
  for (const char* fixture : {"layout_negative_panels.bin", "layout_huge_panels.bin", "layout_negative_orders.bin",
                              "layout_huge_orders.bin"}) {
    SCOPED_TRACE(fixture);
    CPropertyEditor editor(&owner);
    EXPECT_THROW(ReadThrough(ReadFixture(fixture), [&](CArchive& ar) { editor.Load(ar, 175); }), std::runtime_error);
  }
}

TEST(PropertyEditor, ModuleInputsReadTheOwnerAndOutputsReportToIt) {
  wbtest::Schematic s;
  auto* owner = s.Add(new CTestOwner(s.root()));
  owner->SetLabel("Size");
  CPropertyEditor* editor = owner->CreateEditor();
  EditorModule e(&s.synth);
  CLink* firstLink = e.inputs[0]->GetOutput(0)->GetLinks().front();
  editor->SetModule(e.module);

  // Every module input and output was replaced, in place and with its links.
  ASSERT_EQ(e.module->GetInnerInputs().size(), 4u);
  for (int k = 0; k < 4; ++k) {
    CInstAllIn* made = e.module->GetInnerInputs()[static_cast<size_t>(k)];
    EXPECT_NE(made, e.inputs[k]);
    EXPECT_EQ(made->GetInIndex(), k);
    EXPECT_EQ(made->GetOutput(0)->GetType(), ConnectorTypes::String);
    ASSERT_EQ(made->GetOutput(0)->GetLinks().size(), 1u);
  }
  EXPECT_EQ(e.module->GetInnerInputs()[0]->GetOutput(0)->GetLinks().front(), firstLink);
  EXPECT_EQ(e.module->GetInputCount(), 4);

  // Input 0 the label (a float pull 0), input k the owner's value k - 1: its outputs, then its own.
  const struct {
    int input;
    const char* text;
  } cases[] = {{0, "Size"}, {1, "value 0"}, {2, "value 1"}, {3, "value 2"}};
  for (const auto& c : cases) EXPECT_EQ(e.probe->GetInput(c.input)->GetString(900), c.text) << c.input;
  EXPECT_EQ(e.module->GetInnerInputs()[0]->R2L_GetFloat(901, 0), 0.0f);

  // A trigger out of the module's output reaches the owner with the output index.
  e.probe->GetOutput(0)->SendTrigger(902);
  ASSERT_EQ(owner->reports.size(), 1u);
  EXPECT_EQ(owner->reports[0], (std::pair<DWORD, int>{902, 0}));

  // The module's own layout was captured: one property panel, one "Properties" input.
  EXPECT_EQ(editor->GetPanelLayouts().size(), 1u);
  EXPECT_EQ(editor->GetOrderValues().size(), 1u);
  editor->SetModule(nullptr);
  delete e.module;
}

TEST(PropertyEditor, StoredLayoutIsAppliedToTheModulesPanels) {
  wbtest::Schematic s;
  auto* owner = s.Add(new CTestOwner(s.root()));
  CPropertyEditor* editor = owner->CreateEditor();
  // Two records for one panel: the first applies, the second is skipped.
  ReadThrough(ReadFixture("layout_v157.bin"), [&](CArchive& ar) { editor->Load(ar, 175); });
  EditorModule e(&s.synth);
  editor->SetModule(e.module);
  const wb::PanelLayout& l = e.panel->GetLayout();
  EXPECT_EQ(l.outline.Width, 12.0f);
  EXPECT_EQ(l.outline.Height, 5.0f);
  EXPECT_EQ(l.anchorFlags, 1 | 4);
  EXPECT_FALSE(l.anchorReference.has_value());
  EXPECT_EQ(static_cast<CInstWirelessIn*>(e.properties)->GetOrderValue(), 3);
  // Finding the panels again renumbers nothing.
  std::vector<CInstModuleGui*> panels;
  CPropertyEditor::CollectPropertyPanels(e.module, &panels, nullptr);
  EXPECT_EQ(panels, (std::vector<CInstModuleGui*>{e.panel}));
  EXPECT_EQ(static_cast<CInstWirelessIn*>(e.properties)->GetOrderValue(), 3);
  // Closing captures what the panel holds now; the stored record follows it.
  editor->SetModule(nullptr);
  ASSERT_EQ(editor->GetPanelLayouts().size(), 1u);
  EXPECT_EQ(editor->GetPanelLayouts()[0].width, 12);
  EXPECT_EQ(editor->GetPanelLayouts()[0].flags[2], 1);
  delete e.module;
}

TEST(PropertyEditor, MakePropertyOpensTheBuiltInModuleAndToggledTwiceKeepsIt) {
  wbtest::Schematic s;
  RegisterButtonEditor(&s.synth);
  s.root()->EnablePropertyPanelChain();
  auto* button = static_cast<CInstButtonTrigger*>(Place(s.root(), TypeIds::ButtonTrigger));
  auto* chainOutput = static_cast<CInstWirelessOut*>(s.root()->GetPropertyChainOutput());
  const auto& registered = s.root()->GetRegisterList();

  button->ToggleMakeProperty();
  EXPECT_TRUE(button->IsPropertyEnabled());
  ASSERT_NE(button->GetPropertyEditor(), nullptr);
  CInstCustom* module = button->GetPropertyEditor()->GetModule();
  ASSERT_NE(module, nullptr);
  EXPECT_NE(std::find(registered.begin(), registered.end(), button), registered.end());
  // The module's property panel joined its module's property panel through "Properties".
  EXPECT_EQ(chainOutput->GetPartners().size(), 1u);
  // The statistics count the editor module's tree apart: five module inputs and outputs, the
  // control module with its two components and its one link.
  CModuleStats stats;
  s.root()->GetContents()->CountComponents(stats, false);
  EXPECT_EQ(stats.components, 1);
  EXPECT_EQ(stats.modules, 0);
  EXPECT_EQ(stats.editorModules, 1);
  EXPECT_EQ(stats.editorComponents, 7);
  EXPECT_EQ(stats.editorLinks, 1);
  EXPECT_EQ(stats.editorDepth, 0);

  button->ToggleMakeProperty();
  EXPECT_FALSE(button->IsPropertyEnabled());
  EXPECT_EQ(std::find(registered.begin(), registered.end(), button), registered.end());
  EXPECT_EQ(button->GetPropertyEditor()->GetModule(), module);
  EXPECT_TRUE(chainOutput->GetPartners().empty());

  // Saved with its editor: flag 0, has editor 1 and the layout of the one panel.
  const std::vector<BYTE> record = StoreBytes([&](CArchive& ar) { button->SaveData(ar); });
  ASSERT_GE(record.size(), 6u);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[1], 1);
  EXPECT_EQ(record[2], 1);  // one panel record

  // Closing keeps the editor and its layout; the module goes.
  button->CloseEditor();
  EXPECT_EQ(button->GetPropertyEditor()->GetModule(), nullptr);
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { button->SaveData(ar); }), record);
}

TEST(PropertyEditor, ComponentWithoutEditorWritesTwoBytes) {
  wbtest::Schematic s;
  auto* button = static_cast<CInstButtonTrigger*>(Place(s.root(), TypeIds::ButtonTrigger));
  const std::vector<BYTE> record = StoreBytes([&](CArchive& ar) { button->SaveData(ar); });
  EXPECT_EQ(record, (std::vector<BYTE>{0, 0}));
  CInstButtonTrigger* back = static_cast<CInstButtonTrigger*>(Place(s.root(), TypeIds::ButtonTrigger));
  EXPECT_EQ(ReadThrough(record, [&](CArchive& ar) { back->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(back->GetPropertyEditor(), nullptr);
}

// A button in the root module made a property: its editor module (the registered button editor)
// is open.
CInstButtonTrigger* PlaceButtonWithEditor(wbtest::Schematic& s) {
  RegisterButtonEditor(&s.synth);
  auto* button = static_cast<CInstButtonTrigger*>(Place(s.root(), TypeIds::ButtonTrigger));
  button->ToggleMakeProperty();
  return button;
}

// Runs what the queue still holds (a render pass, then the due events): nothing may reach a
// component that is gone.
void RunWhatIsQueued(CTimedEventQueue& queue) {
  queue.RenderPass(1, [](int, int) {});
  queue.FlushDue();
}

// Closing drops the events queued for the editor module's components, with or without a
// schematic window, so that none fires on a deleted component.
TEST(PropertyEditor, ClosingDropsTheEventsOfTheModule) {
  wbtest::Schematic s(false);
  CInstButtonTrigger* button = PlaceButtonWithEditor(s);
  CInstCustom* module = button->GetPropertyEditor()->GetModule();
  ASSERT_NE(module, nullptr);
  CTimedEventQueue& queue = *s.synth.Phases().GetEventQueue();
  CInst* inner = module->GetContents()->GetComponents().back();
  queue.PushGuiEvent(new CTimedEventBase(inner, 0.0));
  queue.PushGuiEvent(new CTimedEventBase(module, 0.0));
  EXPECT_EQ(queue.GetGuiEventCount(), 2u);
  button->CloseEditor();
  EXPECT_EQ(queue.GetGuiEventCount(), 0u);
  RunWhatIsQueued(queue);
}

// Deleting a property component drops the events queued for its editor module's components.
TEST(PropertyEditor, DeletingTheOwnerDropsTheEventsOfItsModule) {
  wbtest::Schematic s(false);
  CInstButtonTrigger* button = PlaceButtonWithEditor(s);
  CInstCustom* module = button->GetPropertyEditor()->GetModule();
  ASSERT_NE(module, nullptr);
  CTimedEventQueue& queue = *s.synth.Phases().GetEventQueue();
  queue.PushGuiEvent(new CTimedEventBase(module->GetContents()->GetComponents().front(), 0.0));
  s.root()->GetContents()->RemoveComponent(button);
  delete button;
  EXPECT_EQ(queue.GetGuiEventCount(), 0u);
  RunWhatIsQueued(queue);
}

// Item paths reach into an editor module through the component that owns the editor: no entry
// for entering the editor, the editor kept open by building a path into it (so closing it does
// nothing), and an editor whose module is closed built again only when resolving may build.
TEST(PropertyEditor, ItemPathsReachIntoTheEditorModuleThroughItsOwner) {
  wbtest::Schematic s(false);
  RegisterButtonEditor(&s.synth);
  auto* outer = static_cast<CInstCustom*>(Place(s.root(), TypeIds::Custom, 1, 1));
  Place(outer, TypeIds::ButtonTrigger, 1, 1);
  auto* button = static_cast<CInstButtonTrigger*>(Place(outer, TypeIds::ButtonTrigger, 1, 5));
  button->ToggleMakeProperty();
  CPropertyEditor* editor = button->GetPropertyEditor();
  ASSERT_NE(editor, nullptr);
  CInstCustom* module = editor->GetModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(wb::EditorOfModule(module), editor);
  EXPECT_EQ(wb::EditorOfModule(outer), nullptr);
  // The editor module as built: four inputs, the output, then the control module.
  auto* control = static_cast<CInstCustom*>(module->GetContents()->GetComponents().back());
  CInst* panel = control->GetContents()->GetComponents()[1];
  EXPECT_FALSE(editor->IsKeptOpen());

  std::vector<int> path;
  ASSERT_TRUE(wb::BuildItemPath(s.root(), panel, path));
  EXPECT_EQ(path, (std::vector<int>{1, 5, 1, 0}));
  EXPECT_TRUE(editor->IsKeptOpen());
  EXPECT_EQ(wb::ResolveItemPath(s.root(), path), panel);
  button->CloseEditor();
  EXPECT_EQ(editor->GetModule(), module);

  // A second button made a property, its editor module closed: found only by building it.
  auto* other = static_cast<CInstButtonTrigger*>(Place(outer, TypeIds::ButtonTrigger, 1, 9));
  other->ToggleMakeProperty();
  other->CloseEditor();
  ASSERT_EQ(other->GetPropertyEditor()->GetModule(), nullptr);
  const std::vector<int> into{1, 5, 2, 0};
  EXPECT_EQ(wb::ResolveItemPath(s.root(), into), nullptr);
  CInst* found = wb::ResolveItemPath(s.root(), into, true);
  ASSERT_NE(other->GetPropertyEditor()->GetModule(), nullptr);
  EXPECT_TRUE(other->GetPropertyEditor()->IsKeptOpen());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetParent()->GetParent(), other->GetPropertyEditor()->GetModule());

  // The editor layer's question from an item inside the module, and from one outside any.
  CInstCustom* otherModule = other->GetPropertyEditor()->GetModule();
  auto* otherControl = static_cast<CInstCustom*>(otherModule->GetContents()->GetComponents().back());
  EXPECT_TRUE(CItemHandle(otherControl->GetContents()->GetComponents()[1]).KeepEnclosingEditorOpen());
  EXPECT_FALSE(CItemHandle(button).KeepEnclosingEditorOpen());
  EXPECT_FALSE(CItemHandle().KeepEnclosingEditorOpen());
}
