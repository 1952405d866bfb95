// CInstProperty: the base of the components that hold one value the user sets in the schematic
// and that can be made a property of their module (colour, font, pen, string format, bitmap
// file, value box, push button). Such a component has a property editor (CPropertyEditor) once it
// was made a property or loaded with one; the editor's module, a built-in module, is opened when
// the component's module shows its property panel, and its panels then appear there.
//
// The property record, after the common component record: u8 property flag, u8 has editor, and
// the editor layout record when it has one. Kinds write it where their own record puts it
// (LoadPropertyRecord, SavePropertyRecord) and append their value after it.
#pragma once

#include <memory>

#include "model/Inst.h"
#include "model/PropertyEditor.h"

class CInstProperty : public CInst, public IPropertyEditorOwner {
 public:
  using CInst::CInst;
  // The editor, and with it its module, goes before the component.
  ~CInstProperty() override;

  // The property record alone; kinds with more override and call the record helpers.
  void LoadData(CArchive& ar, int fileVersion) override { LoadPropertyRecord(ar, fileVersion); }
  void SaveData(CArchive& ar) override { SavePropertyRecord(ar); }
  // In and out of a live schematic: the module's property panel gains or drops the editor's.
  void Unregister(CInst*) override { RelinkEditorPanels(); }
  void Register(CInst*) override { RelinkEditorPanels(); }
  bool IsPropertyEnabled() override { return m_propertyFlag; }
  bool CanMakeProperty() override { return true; }
  CPropertyEditor* GetPropertyEditor() override { return m_editor.get(); }
  // On: an editor (made when missing) with its module opened, input 1 fired, the component in
  // its module's register list; off: out of that list, editor and module kept. Then the flag
  // flips and the module's "Properties" outputs relink.
  void ToggleMakeProperty() override;
  // Builds the editor module from the kind's built-in module when the editor has none. A
  // missing or damaged built-in module leaves the editor without one.
  void OpenEditor() override;
  // Fires the module's inputs 0 (the label) and 1 (the first value).
  void TriggerEditor() override;
  bool DropPropertyEditor() override;
  // Lets the editor module go (its layout kept in the editor) and deletes it; the events queued
  // for its components are dropped first, so none fires on a deleted component.
  void CloseEditor() override;

  // Makes the editor (owner: this) and returns it.
  virtual CPropertyEditor* CreateEditor();
  // The built-in module that edits the kind's value.
  virtual UINT EditorModuleId() const = 0;
  // The parent's "Properties" View outputs relink, so that its property panel shows or drops
  // the editor's panels.
  void RelinkEditorPanels();

  // Fires the editor module's input, when there is a module (a fresh trigger id).
  void TriggerEditorInput(WORD inIndex);
  bool HasEditorModule() const { return m_editor && m_editor->GetModule(); }

 protected:
  void LoadPropertyRecord(CArchive& ar, int fileVersion);
  void SavePropertyRecord(CArchive& ar);

  bool m_propertyFlag = false;
  std::unique_ptr<CPropertyEditor> m_editor;
};

namespace wb {
// Opens the editor module of an editor that has none: a new module on the owner's engine, filled
// from the built-in module of the id and attached. False (no module) when the built-in module is
// missing or damaged.
bool OpenEditorModule(CPropertyEditor& editor, UINT moduleId);
// Drops the events queued for every component of the editor's module tree (with a schematic
// window, what is due fires first), detaches the module (capturing its layout) and deletes it;
// nothing while the editor is kept open.
void CloseEditorModule(CPropertyEditor& editor);
// Drops the events queued for every component of the editor's module tree, so that none fires on
// a component deleted with the module.
void DropEditorModuleEvents(CPropertyEditor& editor);
// Closes the editor's module and deletes the editor; false (the editor kept) when it is kept open.
bool DropEditor(std::unique_ptr<CPropertyEditor>& editor);
}  // namespace wb
