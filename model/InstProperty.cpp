// Property components: the property record, making a component a property, and opening,
// triggering and closing its editor module.
#include "model/InstProperty.h"

#include <optional>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/Resources.h"

namespace wb {

bool OpenEditorModule(CPropertyEditor& editor, UINT moduleId) {
  if (editor.GetModule()) return true;
  // Without its built-in module the value has no editor; the editor keeps its layout.
  if (wb::FindBinaryResource("MODULE", moduleId).empty()) return false;
  CInst* owner = editor.GetOwner();
  // The editor module is complete when it is attached: none of its components waits for the
  // after-load pass of a schematic being read (the module may be closed before that pass).
  std::optional<CScopedPhaseFlag> notCollecting;
  if (CSynth* synth = owner->GetSynth())
    notCollecting.emplace(PhasesOf(*synth), &CEnginePhases::IsCollectingAfterLoad, &CEnginePhases::SetCollectingAfterLoad,
                          false);
  auto* module = new CInstCustom(TypeIds::Custom, nullptr, Gdiplus::PointF(0.0f, 0.0f), owner->GetSynth());
  try {
    module->LoadFromResource(moduleId);
  } catch (...) {
    // A built-in module that is missing or damaged leaves the value without its editor.
    wb::LogOnce("property editor module", FormatString("built-in module %u cannot be opened", moduleId).GetString());
    delete module;
    return false;
  }
  editor.SetModule(module);
  return true;
}

void DropEditorModuleEvents(CPropertyEditor& editor) {
  CInstCustom* module = editor.GetModule();
  CSynth* synth = module ? module->GetSynth() : nullptr;
  CTimedEventQueue* queue = synth ? PhasesOf(*synth).GetEventQueue() : nullptr;
  if (!queue) return;
  std::vector<CInst*> tree;
  CollectComponentTree(module, tree);
  for (CInst* component : tree) queue->RemoveEventsFor(component, true, {});
}

void CloseEditorModule(CPropertyEditor& editor) {
  CInstCustom* module = editor.GetModule();
  if (!module || editor.IsKeptOpen()) return;
  if (CSynth* synth = module->GetSynth()) {
    // With a schematic window, what is due fires first, as the window's timer would have fired it.
    CTimedEventQueue* queue = PhasesOf(*synth).GetEventQueue();
    if (queue && SessionOf(*synth).GetSchematicView()) queue->FlushDue();
  }
  DropEditorModuleEvents(editor);
  editor.SetModule(nullptr);
  delete module;
}

bool DropEditor(std::unique_ptr<CPropertyEditor>& editor) {
  if (!editor) return true;
  if (editor->IsKeptOpen()) return false;
  CloseEditorModule(*editor);
  editor.reset();
  return true;
}

}  // namespace wb

CInstProperty::~CInstProperty() {
  if (m_editor && !IsSynthClosing()) wb::DropEditorModuleEvents(*m_editor);
  m_editor.reset();
}

CPropertyEditor* CInstProperty::CreateEditor() {
  m_editor = std::make_unique<CPropertyEditor>(this);
  return m_editor.get();
}

void CInstProperty::LoadPropertyRecord(CArchive& ar, int fileVersion) {
  BYTE flag = 0, hasEditor = 0;
  ar >> flag >> hasEditor;
  m_propertyFlag = flag != 0;
  if (hasEditor == 0) return;
  CPropertyEditor* editor = m_editor ? m_editor.get() : CreateEditor();
  editor->Load(ar, fileVersion);
  AddToParentRegisterList();
}

void CInstProperty::SavePropertyRecord(CArchive& ar) {
  ar << static_cast<BYTE>(m_propertyFlag ? 1 : 0) << static_cast<BYTE>(m_editor ? 1 : 0);
  if (m_editor) m_editor->Save(ar);
}

void CInstProperty::ToggleMakeProperty() {
  if (!m_propertyFlag) {
    if (!m_editor) CreateEditor();
    if (!m_editor->GetModule()) OpenEditor();
    TriggerEditorInput(1);
    AddToParentRegisterList();
  } else {
    RemoveFromParentRegisterList();
  }
  m_propertyFlag = !m_propertyFlag;
  RelinkEditorPanels();
}

void CInstProperty::OpenEditor() {
  if (m_editor && !m_editor->GetModule()) wb::OpenEditorModule(*m_editor, EditorModuleId());
}

bool CInstProperty::DropPropertyEditor() { return !m_propertyFlag && wb::DropEditor(m_editor); }

void CInstProperty::TriggerEditor() {
  TriggerEditorInput(0);
  TriggerEditorInput(1);
}

void CInstProperty::TriggerEditorInput(WORD inIndex) {
  if (HasEditorModule()) m_editor->L2R_TriggerId(NewTriggerId(), inIndex);
}

void CInstProperty::CloseEditor() {
  if (m_editor) wb::CloseEditorModule(*m_editor);
}

void CInstProperty::RelinkEditorPanels() {
  if (!m_synth || !HasEditorModule() || !m_parent) return;
  m_parent->RelinkVisibleOutputs(ConnectorTypes::View, "Properties");
}
