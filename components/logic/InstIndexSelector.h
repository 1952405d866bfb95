// CInstIndexSelector (TypeIds::IndexSelector): a list of options on its body, made from the text
// at input 0 (separated by commas or line breaks, trimmed, sorted when input 1 is true at the time
// the text changes); a click picks one, and output 0 gives the picked index (0 with no options),
// output 1 its text. A text at input 2 picks the first option equal to it. A trigger at any input
// is passed on only when the options or the selection changed. Single choice; clicking the
// selected option keeps it. Shown, its editor (built-in module 4004, a drop list) offers the same
// choice on a front panel through the "Properties" wireless links. The selection is saved, with
// the editor flag and the layout of its editor's property panels.
#pragma once

#include <memory>
#include <vector>

#include "components/logic/InstOptionSelector.h"
#include "model/PropertyEditor.h"

class CInstIndexSelector : public CInstOptionSelector, public IPropertyEditorOwner {
 public:
  CInstIndexSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  // The editor's module goes with the component; its queued events are dropped first.
  ~CInstIndexSelector() override;

  // The options a text gives: split at ",", "\r\n" and "\n"; each piece trimmed of blanks. A
  // piece of blanks gives an empty option; an empty piece only between two separators of the
  // same kind (",," or two line breaks alike), never at either end.
  static std::vector<CString> SplitOptions(const CString& text);

  // Rebuilds the options when the text at input 0 changed, repairs the selection against them
  // and applies input 2; answers whether the options or the selection changed.
  bool UpdateOptions();

  void SelectOption(int index, bool notify) override;
  void DeselectOption(int) override {}
  // At least 2 * inputs + 3, so 9 with its three inputs.
  int GetHeight() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  // 1: the selected option's text; 2: while the editor is shown, the non-empty options joined
  // with ",".
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void AfterLoad() override;
  bool CanMakeProperty() override { return true; }
  bool IsPropertyEnabled() override { return m_editorShown; }
  CPropertyEditor* GetPropertyEditor() override { return m_editor.get(); }
  void ToggleMakeProperty() override { ToggleEditor(); }
  void OpenEditor() override;
  void CloseEditor() override;
  bool DropPropertyEditor() override;
  // While shown (with an engine): the editor's inputs 0, 3 and 1.
  void TriggerEditor() override;
  // The drop list picked: the option of the editor's output 0 is selected and outputs 0 and 1
  // fire.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;
  void SetData(CStateData* data) override;
  void Unregister(CInst*) override { RelinkProperties(); }
  void Register(CInst*) override { RelinkProperties(); }

  // The option selector's record, then u8 editor shown, u8 has editor and the editor's layout.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  bool IsEditorShown() const { return m_editorShown; }
  // Shows or hides the editor: shown, it has its module (built when missing), the component
  // joins its module's register list and the editor's inputs 3 and 1 fire; then the
  // "Properties" outputs relink.
  void ToggleEditor();

 private:
  void RelinkProperties();
  // The editor's input, with a fresh trigger id, while the editor is shown and has its module.
  void TriggerShownEditor(WORD inIndex);

  bool m_editorShown = false;
  std::unique_ptr<CPropertyEditor> m_editor;
  CString m_optionsText;
  bool m_changed = false;
};
